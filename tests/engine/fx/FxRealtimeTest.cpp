/*
 * Plays the insert, the echo and the reverb through their type codes and expects no allocation to
 * be counted. The effects are prepared and the signal vectors built before the counter exists, so
 * only processing, resets and the parameter structs fall under it. Two rounds push the settings to
 * opposite ends, with a reset of each effect closing its part of the round.
 */
#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "engine/fx/InsertFx.h"
#include "engine/fx/SpaceReverb.h"
#include "engine/fx/TapeEcho.h"
#include "FxSignals.h"

// Once prepared, no effect allocates while it processes: not on a type change (which clears
// it inside process), not in FREEZE, not at the extremes of its settings.
TEST (FxRealtime, ProcessNeverAllocates)
{
    const double rate = 44100.0;
    const fxtest::Chord chord (rate, 256 * 8);
    std::vector<float> outL (256), outR (256);

    vorn::InsertFx insert;
    vorn::TapeEcho echo;
    vorn::SpaceReverb reverb;
    insert.prepare (rate);
    echo.prepare (rate);
    reverb.prepare (rate, 256);

    testsupport::AllocationCounter counter;
    for (int round = 0; round < 2; ++round)
    {
        for (int code = 0; code <= 26; ++code)
            for (size_t i = 0; i < chord.left.size(); ++i)
            {
                float l = chord.left[i], r = chord.right[i];
                // Round 0 gives a beat of one sample and round 1 a beat of 1e9, so a length
                // derived from the tempo is driven to both ends.
                insert.process (l, r, code, round == 0 ? 1.0f : 0.0f, 0.7f, 1.0f, round == 0 ? 1.0 : 1e9);
            }
        insert.reset();

        for (int type = 0; type < 4; ++type)
            for (size_t start = 0; start < chord.left.size(); start += 256)
            {
                vorn::TapeEcho::Params p;
                p.type = type;
                p.delaySamples = round == 0 ? 0.0 : 1e9;
                p.feedback = 1.05f;
                p.wow = 1.0f;
                p.pingPong = round == 1;
                p.mix = 1.0f;
                echo.process (chord.left.data() + start, chord.right.data() + start, outL.data(), outR.data(), 256, p);
            }
        echo.reset();

        for (int type = 0; type < 6; ++type)
            for (size_t start = 0; start < chord.left.size(); start += 256)
            {
                vorn::SpaceReverb::Params p;
                p.type = type;
                p.size = round == 0 ? 1.0f : 0.0f;
                p.decay = 30.0f;
                p.predelayMs = 250.0f;
                // Each type gets 2048 samples in eight calls of 256; freeze comes on at sample
                // 1024, the fifth call, so entering it is counted too.
                p.freeze = start >= chord.left.size() / 2;
                p.mix = 1.0f;
                reverb.process (chord.left.data() + start, chord.right.data() + start, outL.data(), outR.data(), 256, p);
            }
        reverb.reset();
    }
    EXPECT_EQ (counter.count(), 0);
}
