#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "EngineRig.h"

using namespace enginetest;

namespace
{
// Settings that between them reach every branch of the block: each wave, each insert, echo
// and room type, LOSS, the whole movement, the hail, the hand and a mono bus.
std::vector<Values> everySetting()
{
    std::vector<Values> list;
    auto v = defaultValues();
    v[pid::genOn] = 1.0f;
    v[pid::genChord] = 3.0f;
    v[pid::fxOn] = 1.0f;
    v[pid::outLoss] = 0.6f;
    v[pid::moveOrbit] = v[pid::moveDrift] = v[pid::moveSize] = v[pid::moveTilt] = 1.0f;
    v[pid::granOn] = 1.0f;
    v[pid::granRate] = 5.0f;
    v[pid::granDensity] = 1.0f;
    for (int i = 0; i < 13; ++i)
    {
        auto w = v;
        w[pid::fxType] = (float) i;
        w[pid::toneWave] = (float) (i % 4);
        w[pid::ecoType] = (float) (i % 4);
        w[pid::spaceType] = (float) (i % 6);
        w[pid::toneMode] = (float) (i % 2);
        w[pid::plateShape] = (float) (i % 3);
        w[pid::plateFigure] = (float) (i % 5);
        w[pid::plateTrack] = 0.5f;
        w[pid::toneGlide] = i % 2 == 0 ? 0.0f : 300.0f;
        w[pid::ecoOn] = i % 5 == 4 ? 0.0f : 1.0f;   // and on again: cleared
        w[pid::spaceOn] = i % 6 == 5 ? 0.0f : 1.0f;
        w[pid::spaceFreeze] = i == 7 ? 1.0f : 0.0f;
        w[pid::plateHand] = i == 9 ? 1.0f : 0.0f;
        list.push_back (w);
    }
    return list;
}
} // namespace

TEST (EngineRealtime, ProcessNeverAllocatesAfterPrepare)
{
    Engine engine;
    engine.prepare (44100.0);
    const auto settings = everySetting();
    const int sizes[] = { 256, 1000, 1, 4096, 64, 333 };

    // Everything the audio thread is handed is built before counting starts.
    std::vector<juce::AudioBuffer<float>> buffers;
    for (int size : sizes)
        for (int channels : { 2, 1, 3 })
            buffers.emplace_back (channels, size);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 67, (juce::uint8) 80), 0);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 9000), 0);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 50), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 123, 0), 0);
    juce::MidiBuffer none;
    Transport transport;
    transport.hosted = true;
    transport.playing = true;

    {
        // The counter sees what it should.
        testsupport::AllocationCounter check;
        juce::String made;
        for (int i = 0; i < 64; ++i)
            made << juce::String (i);
        EXPECT_GT (check.count(), 0);
        EXPECT_GT (made.length(), 0);
    }

    testsupport::AllocationCounter counter;
    int round = 0;
    for (auto& buffer : buffers)
    {
        for (const auto& values : settings)
        {
            ++engine.tapCount;
            if (round % 7 == 0)
                ++engine.spillCount;
            engine.pictureWanted = true;
            transport.playing = round % 11 != 10;
            transport.ppqPosition += 0.25;
            engine.process (values, buffer, round % 3 == 0 ? midi : none, transport);
            ++round;
        }
    }
    EXPECT_EQ (counter.count(), 0);
    EXPECT_GT (round, 200);
}

TEST (EngineRealtime, AudioThreadNeverWaitsForThePictureLock)
{
    Rig rig;
    auto v = dryValues();
    rig.render (v, 256, 256, { noteOn (0, 60) });
    ASSERT_EQ (rig.engine->hitCount, 1);

    {
        // The editor is copying: a block on this very thread would hang if it waited.
        const juce::SpinLock::ScopedLockType editorCopies (rig.engine->pictureLock);
        rig.engine->pictureWanted = true;
        rig.render (v, 1024);
        EXPECT_TRUE (rig.engine->pictureWanted.load()); // asked again for the next tick
        EXPECT_EQ (rig.engine->picture.hitCount, 0);    // untouched
    }

    rig.render (v, 256);
    EXPECT_FALSE (rig.engine->pictureWanted.load());
    EXPECT_EQ (rig.engine->picture.hitCount, 1);
}
