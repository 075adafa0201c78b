/*
 * Plays notes through the whole engine and judges the result at its output. One test poisons the
 * tone level for a single block and plays on with the same rig, so a bad value left in the filters
 * would show. The other compares the two sides at zero width and measures the peak with eight
 * notes at full velocity.
 */
#include <gtest/gtest.h>

#include <limits>

#include "EngineRig.h"

using namespace enginetest;

TEST (OutputStage, BadSampleIsSilencedAndTheStageRecovers)
{
    // One block whose tones carry a NaN or an infinity into the mix. The guard silences it,
    // clears the stage's filters, and the next note is heard again.
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        SCOPED_TRACE (bad);
        for (float loss : { 0.0f, 0.5f })
        {
            SCOPED_TRACE (loss);
            Rig rig;
            auto v = dryValues();
            v[pid::outLoss] = loss;

            // Only this copy is poisoned: the next render has finite settings again, so just the
            // state kept in the rig can carry the bad value on.
            auto poisoned = v;
            poisoned[pid::toneLevel] = bad;
            rig.render (poisoned, 256, 256, { noteOn (10, 60) });
            EXPECT_TRUE (allFinite (rig.left()));
            EXPECT_TRUE (allFinite (rig.right()));

            rig.render (v, 4800, 256, { noteOn (256 + 100, 64) });
            EXPECT_TRUE (allFinite (rig.left()));
            // Event times count from the rig's first sample: the second note starts at 356 and the
            // window covers 1256 to 4256.
            EXPECT_GT (rms (rig.left(), 256 + 1000, 3000), 1e-3);
            EXPECT_GT (rms (rig.right(), 256 + 1000, 3000), 1e-3);
            for (int c = 0; c < 2; ++c)
            {
                EXPECT_TRUE (std::isfinite (rig.engine->output.dcIn[c]));
                EXPECT_TRUE (std::isfinite (rig.engine->output.lossLow[c]));
            }
        }
    }
}

TEST (OutputStage, WidthZeroIsMonoAndTheOutputNeverPassesTwo)
{
    auto v = defaultValues();
    v[pid::outWidth] = 0.0f;
    Rig narrow;
    narrow.render (v, 9600, 256, { noteOn (0, 48, 127), noteOn (50, 55, 127) });
    EXPECT_TRUE (narrow.left() == narrow.right());
    // Two silent sides would be equal as well, so the sound itself is checked.
    EXPECT_GT (rms (narrow.left(), 0, 9600), 1e-3);

    // As loud as it goes: the clamp holds.
    v[pid::outWidth] = 2.0f;
    v[pid::outOutput] = 6.0f;
    v[pid::outDrive] = 0.0f;
    v[pid::toneHit] = 1.0f;
    v[pid::outPlate] = 1.0f;
    v[pid::toneDirect] = 1.0f;
    Rig loud;
    std::vector<Event> events;
    for (int i = 0; i < 8; ++i)
        events.push_back (noteOn (i * 300, 40 + 5 * i, 127));
    loud.render (v, 9600, 256, events);
    float largest = 0.0f;
    for (const auto* ch : { &loud.left(), &loud.right() })
        for (float x : *ch)
            largest = std::max (largest, std::abs (x));
    EXPECT_LE (largest, 2.0f);
    // Silence would pass the limit above; this floor rules it out.
    EXPECT_GT (largest, 0.5f);
}
