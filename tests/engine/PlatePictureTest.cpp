#include <gtest/gtest.h>

#include <atomic>
#include <thread>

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
    EXPECT_FALSE (p.filled);

    Rig rig;
    rig.render (defaultValues(), 4096);
    EXPECT_EQ (rig.engine->picture.baseFreq, 0.0f); // nobody asked
    EXPECT_FALSE (rig.engine->picture.filled);
    EXPECT_TRUE (takePicture (rig, defaultValues()).filled);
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
    EXPECT_EQ (p.topFreq, rig.engine->plate.modeFreq[p.topMode]);
    EXPECT_EQ (p.baseFreq, rig.engine->plate.modeFreq[0]);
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

TEST (PlatePicture, AReaderHammeringTheLockNeverHoldsUpTheAudioThread)
{
    // One strike per 8 blocks, each at a point that tells its number: a picture whose newest
    // hit does not match its hit count was torn between two fills.
    auto strikePoint = [] (int number) { return 0.1f + 0.015f * (float) (number % 50); };
    auto v = dryValues();
    v[pid::moveOn] = 0.0f;
    v[pid::saltJump] = 1.0f;
    v[pid::saltGrip] = 0.0f;
    v[pid::saltAmount] = 1.0f;

    Rig rig;
    auto& engine = *rig.engine;
    std::atomic<int> blocksDone { 0 };
    std::atomic<bool> stop { false };
    std::atomic<int> copies { 0 }, torn { 0 }, heldUp { 0 }, longHolds { 0 }, highestHit { 0 };

    std::thread editor ([&] {
        auto copy = std::make_unique<vorn::tarnelo::PlatePicture>();
        int lastHold = 0;
        while (! stop.load())
        {
            {
                const juce::SpinLock::ScopedLockType lock (engine.pictureLock);
                *copy = engine.picture;

                // Now and then the editor holds on for a while: the audio thread must go on.
                if (blocksDone.load() >= lastHold + 40)
                {
                    lastHold = blocksDone.load();
                    ++longHolds;
                    engine.pictureWanted = true; // the ticks of the next blocks find the lock taken
                    const int target = blocksDone.load() + 4;
                    const auto until = juce::Time::getMillisecondCounter() + 2000;
                    while (blocksDone.load() < target && ! stop.load())
                    {
                        if (juce::Time::getMillisecondCounter() > until)
                        {
                            ++heldUp;
                            break;
                        }
                        std::this_thread::yield();
                    }
                }
            }
            engine.pictureWanted = true;
            ++copies;

            const auto& p = *copy;
            bool ok = p.grainCount >= 0 && p.grainCount <= vorn::tarnelo::PlatePicture::maxGrains
                      && p.hitCount >= 0 && std::isfinite (p.landingRate);
            if (ok && p.hitCount > 0)
                ok = p.hits[0].x == strikePoint (p.hitCount - 1);
            for (int i = 0; ok && i < p.grainCount; ++i)
                ok = p.grains[i].x >= 0.0f && p.grains[i].x <= 1.0f && p.grains[i].y >= 0.0f && p.grains[i].y <= 1.0f;
            if (! ok)
                ++torn;
            highestHit = std::max (highestHit.load(), p.hitCount);
        }
    });

    // The audio thread renders on until the editor has had its share of turns and has seen a
    // fill with hits, however the two threads are scheduled (one core or many: a reader that
    // loses its core while holding the lock can make many ticks in a row miss); it lets other
    // threads run now and then, as a real audio callback does between blocks.
    juce::AudioBuffer<float> buffer (2, 256);
    int strikes = 0;
    for (int b = 0; b < 1600 || ((copies.load() < 200 || highestHit.load() == 0) && b < 100000); ++b)
    {
        juce::MidiBuffer midi;
        if (b % 8 == 0)
        {
            v[pid::exciteX] = strikePoint (strikes++);
            midi.addEvent (juce::MidiMessage::noteOn (1, 48 + b % 24, (juce::uint8) 110), 17);
        }
        engine.process (v, buffer, midi, {});
        ++blocksDone;
        if (b % 4 == 3)
            std::this_thread::yield();
    }
    stop = true;
    editor.join();

    EXPECT_EQ (engine.hitCount, strikes);
    EXPECT_EQ (heldUp.load(), 0);       // the audio thread rendered on while the editor held the lock
    EXPECT_GT (longHolds.load(), 0);
    EXPECT_GT (engine.pictureMisses, 0); // it found the lock taken and asked again a tick later
    EXPECT_GT (copies.load(), 100);
    EXPECT_EQ (torn.load(), 0);
    EXPECT_GT (highestHit.load(), 0); // fills came through while it hammered

    // And the hand-off goes on as before.
    engine.pictureWanted = true;
    engine.process (v, buffer, {}, {});
    const juce::SpinLock::ScopedLockType lock (engine.pictureLock);
    EXPECT_EQ (engine.picture.hitCount, strikes);
    EXPECT_EQ (engine.picture.hits[0].x, strikePoint (strikes - 1));
}
