#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "EngineRig.h"

using namespace enginetest;

// ECO and ESPACIO switched on start from silence. The switch must cost the block that sees it no
// more than its neighbours, however long the lines are, so it leaves the lines' memory alone; and
// what is heard afterwards must be what zeroed lines give: no old echo or tail comes back.

namespace
{
/** The clear-at-once reference: every buffer of the echo, or of the reverb, zeroed. */
void zeroLines (Engine& engine, bool echo, bool space)
{
    auto& fx = engine.effects;
    std::vector<std::vector<float>*> buffers;
    if (echo)
        buffers = { &fx.echo.bufferL, &fx.echo.bufferR };
    if (space)
    {
        buffers.insert (buffers.end(), { &fx.reverb.predelayBuffer, &fx.reverb.shimmerBuffer });
        for (auto& d : fx.reverb.diffusers)
            buffers.push_back (&d);
        for (auto& line : fx.reverb.lines)
            buffers.push_back (&line);
    }
    for (auto* buffer : buffers)
        std::fill (buffer->begin(), buffer->end(), 0.0f);
}

/** A held chord through a long, loud echo and a long room. */
Values ringing (int echoType, int room)
{
    auto v = defaultValues();
    v[pid::genOn] = 1.0f;
    v[pid::genChord] = 4.0f;
    v[pid::tempo] = 40.0f;
    v[pid::ecoOn] = 1.0f;
    v[pid::ecoType] = (float) echoType;
    v[pid::ecoTime] = 7.0f;      // two beats: three seconds at 40 BPM
    v[pid::ecoFeedback] = 0.9f;
    v[pid::ecoWow] = 0.6f;
    v[pid::ecoMix] = 1.0f;
    v[pid::spaceOn] = 1.0f;
    v[pid::spaceType] = (float) room;
    v[pid::spaceDecay] = 20.0f;
    v[pid::spaceSize] = 1.0f;
    v[pid::spacePredelay] = 120.0f;
    v[pid::spaceMix] = 1.0f;
    return v;
}

Values switched (Values v, bool echo, bool space)
{
    v[pid::ecoOn] = echo ? 1.0f : 0.0f;
    v[pid::spaceOn] = space ? 1.0f : 0.0f;
    return v;
}
} // namespace

TEST (EffectSwitch, SwitchedOnSoundsAsFromZeroedLinesAndLeavesTheLinesAlone)
{
    struct Case
    {
        int echoType, room;
    };
    for (const Case c : { Case { 0, 5 }, Case { 3, 4 } }) // TAPE into CLOUD, REVERSE into SHIMMER
    {
        SCOPED_TRACE (testing::Message() << "echo type " << c.echoType << ", room " << c.room);
        const auto on = ringing (c.echoType, c.room);
        Rig lazy (22050.0), zeroed (22050.0);
        // The reference's lines are zeroed where a block switches an effect on.
        const auto both = [&] (const Values& v, long samples) {
            const auto& fx = zeroed.engine->effects;
            zeroLines (*zeroed.engine, v[pid::ecoOn] > 0.5f && ! fx.echoWasOn, v[pid::spaceOn] > 0.5f && ! fx.spaceWasOn);
            lazy.render (v, samples, 64);
            zeroed.render (v, samples, 64);
        };

        // Long enough to fill the echo's lines: whatever old sample is read, it is heard.
        both (on, 22050 * 9 / 2);
        // ECO off for one block and on again: the switch leaves the old repeats in the lines.
        both (switched (on, false, true), 64);
        const auto before = lazy.engine->effects.echo.bufferL;
        both (on, 64);
        const auto& after = lazy.engine->effects.echo.bufferL;
        const auto written = (long) lazy.engine->effects.echo.writeIndex;
        EXPECT_TRUE (std::equal (after.begin() + written, after.end(), before.begin() + written))
            << "the switch went through the echo's lines";

        // Both off and on, twice within a tenth of a second; then ESPACIO alone.
        both (on, 2205);
        both (switched (on, false, false), 64);
        both (on, 1000);
        both (switched (on, false, false), 128);
        both (on, 22050);
        both (switched (on, true, false), 64);
        both (on, 4410);

        // At another rate: prepared afresh, switched off and on, and on past the point where the
        // echo's writes have gone round its lines.
        lazy.engine->prepare (32000.0);
        zeroed.engine->prepare (32000.0);
        both (on, 32000 * 9 / 2);
        both (switched (on, false, false), 64);
        both (on, 32000 * 5);

        EXPECT_GT (rms (zeroed.left(), 0, (long) zeroed.left().size()), 1e-3);
        EXPECT_TRUE (lazy.left() == zeroed.left());
        EXPECT_TRUE (lazy.right() == zeroed.right());
    }
}
