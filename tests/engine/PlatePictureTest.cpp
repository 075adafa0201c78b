#include <gtest/gtest.h>

#include "EngineRig.h"

using namespace enginetest;

namespace
{
vorn::tarnelo::PlatePicture takePicture (Rig& rig, const Values& v)
{
    rig.engine->pictureWanted = true;
    rig.render (v, 256); // one control tick
    const juce::SpinLock::ScopedLockType lock (rig.engine->pictureLock);
    return rig.engine->picture;
}
} // namespace

TEST (PlatePicture, DefaultBeforeAnyRequest)
{
    const vorn::tarnelo::PlatePicture p;
    EXPECT_EQ (p.topMode, -1);
    EXPECT_EQ (p.hailStep, -1);
    EXPECT_EQ (p.grainCount, 0);
    EXPECT_EQ (p.hitCount, 0);

    Rig rig;
    rig.render (defaultValues(), 4096);
    EXPECT_EQ (rig.engine->picture.baseFreq, 0.0f); // nobody asked
}

TEST (PlatePicture, HitsAreNewestFirst)
{
    Rig rig;
    auto v = dryValues();
    v[pid::moveOn] = 0.0f; // strike exactly at the exciter's set point
    for (int k = 0; k < 20; ++k)
    {
        v[pid::exciteX] = 0.05f + 0.04f * (float) k;
        rig.render (v, 256, 256, { noteOn (rig.rendered, 60 + k % 5) });
    }
    const auto p = takePicture (rig, v);
    EXPECT_EQ (p.hitCount, 20);
    EXPECT_FLOAT_EQ (p.hits[0].x, 0.05f + 0.04f * 19.0f); // the 20th strike
    EXPECT_FLOAT_EQ (p.hits[15].x, 0.05f + 0.04f * 4.0f); // the 5th
    EXPECT_FLOAT_EQ (p.hits[0].y, v[pid::exciteY]);
}

TEST (PlatePicture, HeldTonesInVoiceOrderAndTheLoudestMode)
{
    Rig rig;
    auto v = dryValues();
    v[pid::genOn] = 1.0f;     // one tone at 110 Hz, the first voice
    v[pid::toneMode] = 0.0f;  // BOW, one voice per key
    rig.render (v, 512, 256, { noteOn (300, 72), noteOn (301, 67), noteOn (302, 64), noteOn (303, 60) });
    const auto p = takePicture (rig, v);

    const float expected[] = { 110.0f, 523.2511f, 391.9954f, 329.6276f, 261.6256f };
    ASSERT_EQ (p.toneCount, 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR (p.toneFreqs[i], expected[i], 0.01f) << i;

    EXPECT_GE (p.topMode, 0);
    EXPECT_EQ (p.topFreq, rig.engine->modeFreq[p.topMode]);
    EXPECT_EQ (p.baseFreq, rig.engine->modeFreq[0]);
    EXPECT_TRUE (p.running);
    EXPECT_EQ (p.exciter, rig.engine->exciter);
}

TEST (PlatePicture, SilentPlateHasNoTopMode)
{
    Rig rig;
    const auto p = takePicture (rig, defaultValues());
    EXPECT_EQ (p.topMode, -1);
    EXPECT_EQ (p.topM, 0);
    EXPECT_EQ (p.topN, 0);
    EXPECT_EQ (p.topFreq, 0.0f);
    EXPECT_EQ (p.topLevel, 0.0f);
    EXPECT_NEAR (p.baseFreq, 110.0f, 1.0f);
    EXPECT_EQ (p.hitCount, 0);
    for (const auto& hit : p.hits) // read backwards from "no strike yet": never before the ring
        EXPECT_EQ (hit, juce::Point<float>());
}
