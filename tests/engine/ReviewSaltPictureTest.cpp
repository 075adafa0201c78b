/*
 * Plays a busy setup on three plate shapes and, on every third one-tick block, asks the engine for
 * a picture and checks it against the engine state read right after that render. Floats are
 * compared exactly, so the expected values have to come from the same single-precision arithmetic
 * the engine uses. The last part of the test holds the picture lock across several ticks to show
 * that an unmet request stays raised and is met once the lock is free.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "EngineRig.h"
#include "sound/ShapeTable.h"

// The picture filled at a tick, field by field, against the engine's own state. Blocks are one
// tick interval long, so the state after a block is the state its closing tick saw, except for
// the meters, which the picture takes as the previous block left them.

using namespace enginetest;

namespace
{
// With saltRim at 0, grains that leave the plate are lost, which the liveCount check after the
// loop depends on. Density and accent sit strictly between 0 and 1, so a slip in either shows up
// in the hail levels.
Values busy (int shape)
{
    auto v = dryValues();
    v[pid::plateShape] = (float) shape;
    v[pid::toneMode] = 1.0f;
    v[pid::granOn] = 1.0f;
    v[pid::granDensity] = 0.6f;
    v[pid::granAccent] = 0.7f;
    v[pid::granLength] = 6.0f;
    v[pid::saltRim] = 0.0f;
    v[pid::saltJump] = 1.0f;
    v[pid::saltGrip] = 0.0f;
    return v;
}
} // namespace

TEST (ReviewSaltPicture, EveryFieldAsTheTickSawIt)
{
    for (int shape : { 0, 1, 2 })
    {
        SCOPED_TRACE ("shape " + juce::String (shape));
        Rig rig;
        Engine& e = *rig.engine;
        ASSERT_EQ (e.tickInterval, 256);
        const auto v = busy (shape);
        std::vector<Event> events { noteOn (1000, 60), noteOn (1300, 64), noteOn (5000, 67), noteOff (20000, 64) };
        // The spacing is 30 ticks plus 239 samples, so successive strikes fall at different places
        // inside a tick. The last one, at sample 259651, is still within the 307200 samples
        // rendered.
        for (int n = 0; n < 30; ++n)
            events.push_back (noteOn (30000 + 7919 * n, 40 + n, 100));

        int fills = 0;
        for (int block = 0; block < 1200; ++block)
        {
            // Has to be read before the render, which replaces both meters.
            const float peakBefore = e.peak, cpuBefore = e.cpu;
            const bool ask = block % 3 == 0;
            if (ask)
                e.pictureWanted = true;
            rig.render (v, 256, 256, events);
            if (! ask)
                continue;
            ++fills;
            const auto& p = e.picture;
            ASSERT_FALSE (e.pictureWanted.load());
            ASSERT_EQ (p.shape, e.plate.shape);

            // The picture closes the gaps left by dead grains and keeps index order: with grains 0
            // and 2 alive and 1 dead, they take slots 0 and 1.
            int packed = 0;
            for (int i = 0; i < e.salt.grainCount; ++i)
                if (e.salt.grainAlive[i])
                {
                    ASSERT_EQ (p.grains[packed].x, e.salt.grainX[i]);
                    ASSERT_EQ (p.grains[packed].y, e.salt.grainY[i]);
                    ++packed;
                }
            ASSERT_EQ (p.grainCount, packed);
            ASSERT_EQ (packed, e.salt.liveCount);
            ASSERT_EQ (std::memcmp (p.amplitude, e.salt.motionGrid, sizeof (p.amplitude)), 0);

            int top = -1;
            float level = 0.0f;
            for (int k = 0; k < e.plate.modeCount; ++k)
            {
                const float s = std::sqrt (e.plate.modeRe[k] * e.plate.modeRe[k] + e.plate.modeIm[k] * e.plate.modeIm[k]);
                // The strict comparison leaves the lowest index on top when levels tie, and a
                // plate with no mode above 0.001 keeps top at -1.
                if (s > 0.001f && (top < 0 || s > level))
                {
                    top = k;
                    level = s;
                }
            }
            ASSERT_EQ (p.topMode, top);
            if (top >= 0)
            {
                const auto& mode = vorn::tarnelo::getShapeTable (e.plate.shape).modes[(size_t) top];
                ASSERT_EQ (p.topLevel, level);
                ASSERT_EQ (p.topM, mode.m);
                ASSERT_EQ (p.topN, mode.n);
                ASSERT_EQ (p.topFreq, e.plate.modeFreq[top]);
            }
            else
            {
                ASSERT_EQ (p.topLevel, 0.0f);
                ASSERT_EQ (p.topFreq, 0.0f);
                ASSERT_EQ (p.topM, 0);
                ASSERT_EQ (p.topN, 0);
            }
            ASSERT_EQ (p.baseFreq, e.plate.modeFreq[0]);
            ASSERT_EQ (p.exciter, e.exciter);
            ASSERT_EQ (p.pickupL, e.pickupL);
            ASSERT_EQ (p.pickupR, e.pickupR);
            ASSERT_EQ (p.hand, e.hand);
            ASSERT_EQ (p.hitCount, e.hitCount);
            // The picture lists hits newest first, while the engine writes them round a ring of
            // 16. With hitCount 3, i = 0 reads slot 2 and i = 3 gives -1, which the added 16 turns
            // into slot 15; the remainder of a negative number is negative in C++.
            for (int i = 0; i < 16; ++i)
                ASSERT_EQ (p.hits[i], e.hits[(((e.hitCount - 1 - i) % 16) + 16) % 16]);
            ASSERT_EQ (p.hailStep, e.hail.step);
            ASSERT_EQ (p.hailLength, e.hail.step >= 0 ? 6 : 0);
            // At density 0.6 and accent 0.7, a step with gate 0.5 and accent 1 shows 1 - 0.8 x 0.7
            // = 0.44, and a step with gate 0.6 or more shows 0.
            for (int j = 0; j < 16; ++j)
                ASSERT_EQ (p.hailLevels[j], v[pid::granDensity] > e.hail.steps[j].gate
                                                ? 1.0f - 0.8f * e.hail.steps[j].accent * v[pid::granAccent] : 0.0f);
            ASSERT_EQ (p.landingRate, e.salt.landingRate);
            int tones = 0;
            for (const auto& t : e.tones)
                if (t.active && t.held)
                    ASSERT_EQ (p.toneFreqs[tones++], t.hz);
            ASSERT_EQ (p.toneCount, tones);
            ASSERT_TRUE (p.running);
            ASSERT_EQ (p.peak, peakBefore);
            ASSERT_EQ (p.cpu, cpuBefore);
        }
        EXPECT_GT (fills, 300);
        EXPECT_GT (e.hitCount, 40);
        EXPECT_LT (e.salt.liveCount, e.salt.grainCount); // RIM off: some fell

        // The editor holds the lock at the tick: no wait, no fill, asked again.
        const auto copy = e.picture.hitCount;
        e.pictureWanted = true;
        e.pictureLock.enter();
        // The new strike gives the engine a hit the picture lacks, so an unchanged
        // picture.hitCount proves that nothing was filled.
        rig.render (v, 256 * 4, 256, { noteOn (rig.rendered + 10, 70) });
        EXPECT_TRUE (e.pictureWanted.load());
        EXPECT_EQ (e.picture.hitCount, copy);
        e.pictureLock.exit();
        rig.render (v, 256);
        EXPECT_FALSE (e.pictureWanted.load());
        EXPECT_EQ (e.picture.hitCount, e.hitCount);
    }
}
