/*
 * Drives whole engines through blocks of samples and checks what each block does with notes,
 * controllers, transport and switches. Most tests render through a Rig, which cuts the time into
 * blocks and hands each event to the block its absolute position falls in, then read the engine's
 * own fields (tones, held keys, latch, peak, clock) or the recorded output. State carries over
 * from one render to the next within a test, so later steps rest on earlier ones and event
 * positions keep counting from the rig's first sample. A few tests write a field directly to reach
 * a state that rendering would take long to give.
 */
#include <gtest/gtest.h>

#include <limits>

#include "EngineRig.h"

using namespace enginetest;

namespace
{
// Counts tones, not keys: a key that starts a four-voice chord gives 4, and a tone still fading
// after its note-off counts while it is active. The generator's tones carry key -1.
int countActive (const Engine& e, int key)
{
    int n = 0;
    for (const auto& t : e.tones)
        n += t.active && t.key == key ? 1 : 0;
    return n;
}
} // namespace

TEST (EngineFrame, FreshEnginesGiveBitIdenticalOutput)
{
    // Everything that draws random numbers or keeps state: scatter, the effects, LOSS, bend,
    // the wheel, taps and a spill between blocks.
    auto v = defaultValues();
    v[pid::outLoss] = 0.4f;
    v[pid::fxOn] = 1.0f;
    v[pid::fxType] = 3.0f;
    v[pid::toneWave] = 3.0f;
    v[pid::genOn] = 1.0f;
    v[pid::moveOrbit] = 0.5f;
    v[pid::moveDrift] = 0.5f;
    v[pid::moveSize] = 0.5f;
    const std::vector<Event> events {
        noteOn (100, 60), noteOn (900, 67, 50), { 1500, juce::MidiMessage::pitchWheel (1, 12000) },
        controller (2000, 1, 90), noteOff (3000, 60), noteOn (5000, 72), noteOff (7000, 67),
    };

    Rig a, b;
    for (auto* rig : { &a, &b })
    {
        rig->render (v, 4000, 256, events);
        // Both rigs get the same tap and spill between renders, so the new counts are first seen
        // by the block that starts at sample 4000.
        rig->engine->tapX = 0.7f;
        rig->engine->tapY = 0.2f;
        ++rig->engine->tapCount;
        ++rig->engine->spillCount;
        // The same list can be passed twice because Rig::render picks events by absolute position:
        // those at 5000 and 7000 fall in this call, the others were delivered in the first.
        rig->render (v, 20000, 333, events);
    }

    ASSERT_EQ (a.left().size(), 24000u);
    EXPECT_TRUE (a.left() == b.left());
    EXPECT_TRUE (a.right() == b.right());
    // Two silent engines would also match, so the output has to carry sound for the comparison to
    // mean anything.
    EXPECT_GT (rms (a.left(), 0, 24000), 1e-4);
}

TEST (EngineFrame, NoChannelsOrNoSamplesChangeNothing)
{
    for (int channels : { 0, 2 })
    {
        SCOPED_TRACE (channels);
        Rig rig;
        const auto v = defaultValues();
        rig.render (v, 512, 256, { noteOn (0, 60) });
        // The state is noted after a note has played, so that a reset to zero would show as well
        // as an advance.
        const float peakBefore = rig.engine->peak;
        const double clockBefore = rig.engine->beatClock;
        const int heldBefore = rig.engine->heldCount;
        const int hitsBefore = rig.engine->hitCount;
        // Leaves a tap waiting, to show that an empty block does not use it up.
        ++rig.engine->tapCount;

        juce::AudioBuffer<float> empty (channels, 0);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 0);
        rig.engine->process (v, empty, midi, {});

        EXPECT_EQ (rig.engine->peak, peakBefore);
        EXPECT_EQ (rig.engine->beatClock, clockBefore);
        EXPECT_EQ (rig.engine->heldCount, heldBefore);
        EXPECT_EQ (rig.engine->hitCount, hitsBefore);
        EXPECT_NE (rig.engine->tapServed, rig.engine->tapCount.load()); // served by the next real block
    }
}

TEST (EngineFrame, MidiPlaysAtItsSampleAndNeverAtOrPastTheBlockEnd)
{
    Rig rig;
    const auto v = defaultValues();

    // A note placed exactly at the block's length belongs to no sample of it.
    juce::AudioBuffer<float> buffer (2, 1000);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 1000);
    // Calls the engine directly because Rig::render drops events at or past the block's end. It
    // also leaves rig.rendered at 0, so the positions below still count from the start of the next
    // block.
    rig.engine->process (v, buffer, midi, {});
    EXPECT_EQ (countActive (*rig.engine, 60), 0);
    EXPECT_EQ (rig.engine->heldCount, 0);

    // Events keep their order within the block: on, off and on again of one key at samples 10, 11, 511.
    rig.render (v, 1024, 1024, { noteOn (10, 62), noteOff (11, 62), noteOn (511, 64) });
    // Key 62 was let go one sample after it began, yet its tone is still active at the block's
    // end: the short note was played and not swallowed.
    EXPECT_EQ (countActive (*rig.engine, 62), 1);
    EXPECT_EQ (rig.engine->heldCount, 1);
    EXPECT_TRUE (rig.engine->heldKeys[64]);
    EXPECT_FALSE (rig.engine->heldKeys[62]);
    EXPECT_EQ (rig.engine->latchCount, 1); // the keyboard was empty again: a new set began
    EXPECT_EQ (rig.engine->latch[0], 64);
}

TEST (EngineFrame, HandOnThePlateStartsNothingButStillLatches)
{
    Rig rig;
    auto v = dryValues();
    rig.render (v, 512, 256, { noteOn (0, 60) });
    ASSERT_GT (countActive (*rig.engine, 60), 0);
    ASSERT_TRUE (rig.engine->tones[0].held);

    // The hand comes down: every voice lets go at once and releases in 40 ms.
    v[pid::plateHand] = 1.0f;
    // The rig has rendered 512 samples, so 512 + 5 is sample 5 of this block, the first with the
    // hand down.
    rig.render (v, 256, 256, { noteOn (512 + 5, 67) });
    for (const auto& t : rig.engine->tones)
        EXPECT_FALSE (t.held);
    EXPECT_EQ (countActive (*rig.engine, 67), 0);
    EXPECT_EQ (rig.engine->hitCount, 1);
    // Key 60 is still down when 67 arrives, so 67 joins the latched set instead of beginning a new
    // one.
    EXPECT_EQ (rig.engine->latchCount, 2); // still latched for the hail
    EXPECT_TRUE (rig.engine->heldKeys[67]);

    // 14400 samples are 300 ms, well past the 40 ms release, which leaves the plate time to ring
    // out before the last 256 samples are measured.
    rig.render (v, 48000 * 3 / 10);
    EXPECT_EQ (countActive (*rig.engine, 60), 0);
    EXPECT_LT (rms (rig.left(), rig.rendered - 256, 256), 1e-4);
}

TEST (EngineFrame, Controllers120And123ReleaseMidiTonesButNotTheGenerator)
{
    for (int number : { 120, 123 })
    {
        SCOPED_TRACE (number);
        Rig rig;
        auto v = dryValues();
        v[pid::genOn] = 1.0f;
        v[pid::genChord] = 8.0f; // QUARTAL, four voices
        v[pid::toneMode] = 0.0f; // BOW: each key starts the chord too
        rig.render (v, 512, 256, { controller (0, 64, 127), noteOn (100, 60) });
        ASSERT_EQ (countActive (*rig.engine, -1), 4);
        ASSERT_EQ (countActive (*rig.engine, 60), 4);

        // Key 60 gets no note-off and the pedal is down, so the controller alone has to release
        // the key, its four tones and the pedal.
        rig.render (v, 256, 256, { controller (512 + 3, number, 0) });
        for (const auto& t : rig.engine->tones)
        {
            if (t.key == -1)
                EXPECT_TRUE (t.held);
            else
                EXPECT_FALSE (t.held || t.sustained);
        }
        EXPECT_FALSE (rig.engine->pedal);
        EXPECT_EQ (rig.engine->heldCount, 0);
        EXPECT_EQ (rig.engine->latchCount, 1); // the latch stays until the next note
    }
}

TEST (EngineFrame, SustainPedalHoldsReleasedKeysUntilItLifts)
{
    Rig rig;
    auto v = dryValues();
    v[pid::toneMode] = 0.0f;
    rig.render (v, 1024, 256, { controller (0, 64, 100), noteOn (10, 60), noteOff (300, 60) });

    int sustained = 0;
    for (const auto& t : rig.engine->tones)
        if (t.active && t.key == 60)
        {
            // A tone kept by the pedal stays held and is marked sustained as well, while heldCount
            // follows the keys and is back at 0.
            EXPECT_TRUE (t.held);
            sustained += t.sustained ? 1 : 0;
        }
    EXPECT_EQ (sustained, 1);
    EXPECT_EQ (rig.engine->heldCount, 0);

    // The pedal counts as down at 100 and as up at 10; it need not reach 0 to lift.
    rig.render (v, 256, 256, { controller (1024 + 1, 64, 10) });
    for (const auto& t : rig.engine->tones)
        EXPECT_FALSE (t.held || t.sustained);
    EXPECT_FALSE (rig.engine->pedal);
}

TEST (EngineFrame, PitchBendMovesTheToneFromTheNextBlock)
{
    struct Case
    {
        int wheel;
        double bend;
    };
    // The wheel spans two semitones each way around 8192. Full up is 8191 steps of 8192, just
    // short of 2; full down is exactly -2, which takes 440 Hz to about 392 Hz.
    const Case cases[] = { { 16383, 2.0 * 8191.0 / 8192.0 }, { 8192, 0.0 }, { 0, -2.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.wheel);
        Rig rig;
        auto v = dryValues();
        v[pid::toneMode] = 0.0f;   // BOW: no strike
        v[pid::outPlate] = 0.0f;   // hear the tone alone
        v[pid::toneDirect] = 1.0f;
        rig.render (v, 9600, 256, { { 0, juce::MidiMessage::pitchWheel (1, c.wheel) }, noteOn (0, 69) });
        EXPECT_FLOAT_EQ (rig.engine->bend, (float) c.bend);

        const double expected = 440.0 * std::pow (2.0, c.bend / 12.0);
        // Skips the first 100 ms, then measures the next 100 ms. That length puts the window's
        // main lobe within 20 Hz of the tone, and the 6 % offset is at least 23 Hz away, so the
        // second reading lies outside it.
        const double at = powerAt (rig.left(), 4800, 4800, expected, 48000.0);
        const double off = powerAt (rig.left(), 4800, 4800, expected * 1.06, 48000.0);
        EXPECT_GT (at, 100.0 * off);
    }
}

TEST (EngineFrame, BeatClockRunsStandaloneAndStandsWithAStoppedHost)
{
    auto v = defaultValues();
    v[pid::tempo] = 150.0f;

    Rig standalone;
    Transport stopped;
    stopped.playing = false;
    standalone.render (v, 4800, 480, {}, stopped);
    // 4800 samples are 0.1 s, which at 150 BPM is 0.25 beats. The clock runs although playing is
    // false, since no host is there to stop it.
    EXPECT_NEAR (standalone.engine->beatClock, 4800 * 150.0 / 60.0 / 48000.0, 1e-9);

    Rig host;
    Transport hosted;
    hosted.hosted = true;
    hosted.playing = false;
    host.render (v, 4800, 480, {}, hosted);
    EXPECT_EQ (host.engine->beatClock, 0.0);
}

TEST (EngineFrame, SilentEnginesPeakHalvesEvery80ms)
{
    Rig rig;
    rig.engine->peak = 0.8f;
    rig.render (defaultValues(), 3840, 3840); // 80 ms of silence in one block
    EXPECT_NEAR (rig.engine->peak, 0.4f, 1e-5f);
}

TEST (EngineFrame, MonoBusGetsTheMeanOfBothSides)
{
    auto v = dryValues();
    Rig stereo;
    Rig mono (48000.0, 1);
    for (auto* rig : { &stereo, &mono })
        rig->render (v, 4096, 256, { noteOn (0, 60) });

    // A step of 97 shares no factor with the block size of 256, so the samples compared fall at
    // different places within their blocks.
    for (size_t i = 0; i < 4096; i += 97)
        EXPECT_FLOAT_EQ (mono.left()[i], 0.5f * (stereo.left()[i] + stereo.right()[i])) << i;
}

TEST (EngineFrame, LongestAttackTakesItsFullTimeAtEveryRate)
{
    // 8000 ms: the level reaches 1 about ln(21) x 8 / 3 s (8.1 s) after the start.
    for (double rate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        Rig rig (rate);
        auto v = dryValues();
        v[pid::genOn] = 1.0f;
        v[pid::toneAttack] = 8000.0f;
        // Renders to 7.5 s and then to 8.5 s, one check on each side of the expected 8.1 s.
        // Lengths are scaled by the rate, so an attack counted in samples would miss at one of the
        // two.
        rig.render (v, (long) (7.5 * rate), 4096);
        EXPECT_FALSE (rig.engine->tones[0].attackDone);
        EXPECT_GT (rig.engine->tones[0].level, 0.9f);
        rig.render (v, (long) (1.0 * rate), 4096);
        EXPECT_TRUE (rig.engine->tones[0].attackDone);
    }
}

TEST (EngineFrame, SilenceCountStopsAtItsLimitInsteadOfWrapping)
{
    Rig rig;
    auto v = dryValues();
    v[pid::fxOn] = 1.0f;
    rig.render (v, 256);
    // Only 10 short of the limit, so the next 256 silent samples would overflow a plain int count.
    rig.engine->effects.silentSamples = std::numeric_limits<int>::max() - 10;
    rig.render (v, 256);
    EXPECT_EQ (rig.engine->effects.silentSamples, std::numeric_limits<int>::max());

    // Sound resets the count as always.
    rig.render (v, 256, 256, { noteOn (rig.rendered, 60) });
    EXPECT_LT (rig.engine->effects.silentSamples, 256);
}

TEST (EngineFrame, EchoSwitchedOnStartsFromSilence)
{
    Rig rig;
    auto v = dryValues();
    v[pid::ecoOn] = 1.0f;
    v[pid::ecoFeedback] = 0.9f;
    rig.render (v, 48000, 256, { noteOn (0, 60, 127) });
    auto wetNow = [&] {
        float largest = 0.0f;
        // Reads the first 256 samples that the latest block left in work[2]. The two renders after
        // the switch are one block of 256 each, so the reading then covers exactly that block.
        for (int i = 0; i < 256; ++i)
            largest = std::max (largest, std::abs (rig.engine->work[2][i]));
        return largest;
    };
    ASSERT_GT (wetNow(), 1e-3f); // repeats are sounding

    v[pid::ecoOn] = 0.0f;
    // The values hold for a whole block, so a block has to be rendered with the echo off for the
    // engine to see it go off and on.
    rig.render (v, 256);
    v[pid::ecoOn] = 1.0f;
    rig.render (v, 256); // shorter than the shortest echo time: only the cleared memory is heard
    EXPECT_EQ (wetNow(), 0.0f);
}

TEST (EngineFrame, InsertRestsAfterTwoSecondsOfSilence)
{
    Rig rig;
    auto v = dryValues();
    v[pid::fxOn] = 1.0f;
    v[pid::fxType] = 3.0f; // CHORUS: its sweep runs while it processes
    rig.render (v, 4800, 256, { noteOn (0, 60) });
    ASSERT_NE (rig.engine->effects.insert.lfoPhase, 0.0);

    v[pid::plateHand] = 1.0f; // everything stops
    // Three seconds are 144000 samples. The count must pass 96000, which leaves the sound up to
    // one second to die away first.
    rig.render (v, 48000 * 3);
    EXPECT_GT (rig.engine->effects.silentSamples, 2 * 48000);
    EXPECT_EQ (rig.engine->effects.insert.lfoPhase, 0.0); // reset once, then left alone
}
