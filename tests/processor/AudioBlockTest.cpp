/*
 * Runs the whole processor block by block with hand-made MIDI and a fake play head, then looks
 * into its engine, MIDI map, pad and parameters to see what got through. Most tests share a
 * fixture prepared at 48 kHz with 512 samples, and bind controllers through the map's learn state
 * before sending them. A controller moves its parameter during a block, but the engine renders
 * with the new value only from the next one. The standalone case builds its own processor, because
 * the wrapper type is taken at construction.
 */
#include "AllocationCounter.h"
#include "ProcessorFixture.h"
#include <gtest/gtest.h>

using namespace testsupport;
namespace pid = vorn::tarnelo::pid;

namespace
{
struct AudioBlockTest : ::testing::Test
{
    AudioBlockTest()
    {
        processor->setPlayHead (&playHead);
        processor->prepareToPlay (48000.0, 512);
    }
    // The processor keeps only a pointer to the play head, so it is detached before the fixture's
    // members go.
    ~AudioBlockTest() override { processor->setPlayHead (nullptr); }

    // The MIDI buffer is passed by reference, so a test can see what the block left in it.
    juce::AudioBuffer<float> block (juce::MidiBuffer& midi, int samples = 512) { return renderBlock (*processor, midi, samples); }
    // All messages sit at sample 0, and MidiBuffer keeps events of equal time in the order they
    // were added, so the order of the list is the order in which they are handled.
    juce::AudioBuffer<float> block (std::initializer_list<juce::MidiMessage> messages, int samples = 512)
    {
        juce::MidiBuffer midi;
        for (auto& m : messages)
            midi.addEvent (m, 0);
        return block (midi, samples);
    }

    // Arms the target, then hands one controller message straight to the map, past the channel
    // filter of processBlock. That message only makes the binding: its value of 0 does not move
    // the parameter, as the listen channel test shows by still finding 0.5.
    void learn (int target, int channel, int controller)
    {
        processor->midiMap->learnTarget = target;
        processor->midiMap->handleController (channel, controller, 0);
    }

    // Each sample is checked on its own because std::max (peak, NaN) returns peak, so a NaN would
    // vanish from the result unnoticed.
    static float peakOf (const juce::AudioBuffer<float>& b)
    {
        float peak = 0.0f;
        for (int c = 0; c < b.getNumChannels(); ++c)
            for (int s = 0; s < b.getNumSamples(); ++s)
            {
                EXPECT_TRUE (std::isfinite (b.getSample (c, s)));
                peak = std::max (peak, std::abs (b.getSample (c, s)));
            }
        return peak;
    }

    // Declared before the processor and so destroyed after it.
    FakePlayHead playHead;
    std::unique_ptr<VornTarneloProcessor> processor = std::make_unique<VornTarneloProcessor>();
};

// An empty tempo, position or numerator stands for a host that does not report it. A numerator of
// 0 counts as given and is passed on.
juce::AudioPlayHead::PositionInfo position (juce::Optional<double> bpm, bool playing, juce::Optional<double> ppq = {},
                                            juce::Optional<int> numerator = {})
{
    juce::AudioPlayHead::PositionInfo info;
    info.setBpm (bpm);
    info.setIsPlaying (playing);
    info.setPpqPosition (ppq);
    if (numerator.hasValue())
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { *numerator, 4 });
    return info;
}
} // namespace

TEST_F (AudioBlockTest, ANoteSoundsAndTheBufferComesBackEmpty)
{
    auto quiet = block ({});
    const float before = peakOf (quiet);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 110), 100);
    auto first = block (midi);
    EXPECT_TRUE (midi.isEmpty()) << "no MIDI leaves the processor";
    EXPECT_TRUE (processor->engine.heldKeys[60]);

    float peak = peakOf (first);
    // With the first block this covers 9 x 512 = 4608 samples, 96 ms at 48 kHz, so a slow onset
    // still reaches a clear level.
    for (int i = 0; i < 8; ++i)
        peak = std::max (peak, peakOf (block ({})));
    // The small constant keeps the test meaningful when the quiet block is fully silent, where ten
    // times zero would accept the faintest signal.
    EXPECT_GT (peak, 10.0f * before + 1e-4f);
}

TEST_F (AudioBlockTest, EveryChannelAndProgramsOnLeaveTheMidiAsItCame)
{
    learn (pid::plateBright, 16, 74);
    // Three different channels in one block: with the settings untouched, none of them may be
    // filtered out.
    block ({ juce::MidiMessage::noteOn (9, 64, 0.8f), juce::MidiMessage::controllerEvent (16, 74, 127),
             juce::MidiMessage::programChange (4, 12) });
    EXPECT_TRUE (processor->engine.heldKeys[64]);
    EXPECT_FLOAT_EQ (processor->raw[pid::plateBright]->load(), 1.0f);
    // The block only leaves the program number pending in the map.
    EXPECT_EQ (processor->midiMap->pendingProgram.load(), 12);
}

TEST_F (AudioBlockTest, TheListenChannelFiltersBeforeTheMapAndTheEngine)
{
    // Both bindings are on channel 4, so if the filter ran after the map, the two controllers
    // below would move the parameter and raise an action.
    learn (pid::plateBright, 4, 74);
    learn (vorn::MidiMap::actionBase + 3, 4, 75);
    processor->midiSettings.channel = 3;
    processor->midiMap->learnTarget = pid::plateGong; // armed: only a passing controller may complete it

    block ({ juce::MidiMessage::noteOn (4, 62, 0.8f), juce::MidiMessage::controllerEvent (4, 74, 127),
             juce::MidiMessage::controllerEvent (4, 75, 127), juce::MidiMessage::midiClock(),
             juce::MidiMessage::noteOn (3, 60, 0.8f) });
    EXPECT_TRUE (processor->engine.heldKeys[60]);
    EXPECT_FALSE (processor->engine.heldKeys[62]);
    EXPECT_NEAR (processor->raw[pid::plateBright]->load(), 0.5f, 1e-6f);
    EXPECT_EQ (processor->midiMap->pendingAction.load(), -1);
    // Still armed, which shows that the dropped controllers never reached the map: the first one
    // to arrive would have completed the learn.
    EXPECT_EQ (processor->midiMap->learnTarget.load(), pid::plateGong);
}

TEST_F (AudioBlockTest, ProgramChangesOffDropsThemOnEveryChannel)
{
    struct Case { int listen; int channel; };
    // Listening on 0 accepts every channel, so both ends of the range are tried, followed by a
    // single listened channel.
    for (auto c : { Case { 0, 1 }, Case { 0, 16 }, Case { 5, 5 } })
    {
        SCOPED_TRACE (c.listen);
        processor->midiSettings.channel = c.listen;
        processor->midiSettings.programChange = false;
        // Reset for each case, so a program change that slipped through could not hide behind an
        // earlier value.
        processor->midiMap->pendingProgram = -1;
        learn (pid::plateBright, c.channel, 74);
        block ({ juce::MidiMessage::programChange (c.channel, 7), juce::MidiMessage::controllerEvent (c.channel, 74, 0),
                 juce::MidiMessage::noteOn (c.channel, 70, 0.5f) });
        EXPECT_EQ (processor->midiMap->pendingProgram.load(), -1);
        EXPECT_FLOAT_EQ (processor->raw[pid::plateBright]->load(), 0.0f) << "a controller on the channel passes";
        EXPECT_TRUE (processor->engine.heldKeys[70]);
        // Releases the key and moves the controller off zero, so the next case has to bring about
        // both results itself.
        block ({ juce::MidiMessage::noteOff (c.channel, 70), juce::MidiMessage::controllerEvent (c.channel, 74, 64) });
    }
    processor->midiSettings.programChange = true;
    processor->midiSettings.channel = 5;
    block ({ juce::MidiMessage::programChange (6, 9) });
    EXPECT_EQ (processor->midiMap->pendingProgram.load(), -1) << "another channel";
    block ({ juce::MidiMessage::programChange (5, 9) });
    EXPECT_EQ (processor->midiMap->pendingProgram.load(), 9);
}

TEST_F (AudioBlockTest, ALearnedControllerReachesTheEngineInTheNextBlock)
{
    learn (pid::plateSize, 1, 20);
    const float before = processor->raw[pid::plateSize]->load();
    block ({ juce::MidiMessage::controllerEvent (1, 20, 127) });
    EXPECT_FLOAT_EQ (processor->raw[pid::plateSize]->load(), 1500.0f) << "moved during this block";
    // The engine's values are taken over before the block handles its controllers, so this block
    // still renders with the size from before.
    EXPECT_FLOAT_EQ (processor->values[pid::plateSize], before) << "the engine rendered with the old value";
    block ({});
    EXPECT_FLOAT_EQ (processor->values[pid::plateSize], 1500.0f);

    // A learned pad axis moves the pad parameter.
    learn (93, 1, 21);
    // Target 93 belongs to the pad rather than to a sound parameter and moves the entry at index 2
    // of its axis parameters.
    block ({ juce::MidiMessage::controllerEvent (1, 21, 127) });
    EXPECT_FLOAT_EQ (processor->padEngine->axisParams[2]->getValue(), 1.0f);
}

TEST_F (AudioBlockTest, BendWheelPedalAndAllNotesOffAct)
{
    block ({ juce::MidiMessage::pitchWheel (1, 16383), juce::MidiMessage::controllerEvent (1, 1, 64) });
    // Bend is 14 bits wide with its centre at 8192, so the top value gives (16383 - 8192) / 8192
    // of the range of 2, just short of the full 2.
    EXPECT_FLOAT_EQ (processor->engine.bend, 2.0f * 8191.0f / 8192.0f);
    EXPECT_FLOAT_EQ (processor->engine.modWheel, 64.0f / 127.0f);

    // The pedal message comes first, so the note is already under the pedal when it starts.
    block ({ juce::MidiMessage::controllerEvent (1, 64, 127), juce::MidiMessage::noteOn (1, 60, 0.9f) });
    EXPECT_TRUE (processor->engine.pedal);
    block ({ juce::MidiMessage::noteOff (1, 60) });
    bool sustained = false;
    for (auto& t : processor->engine.tones)
        sustained = sustained || (t.active && t.key == 60 && t.sustained);
    EXPECT_TRUE (sustained) << "a note off under the pedal only marks its tones";
    block ({ juce::MidiMessage::controllerEvent (1, 64, 0) });
    EXPECT_FALSE (processor->engine.pedal);
    for (auto& t : processor->engine.tones)
        if (t.key == 60)
            EXPECT_FALSE (t.held || t.sustained);

    // Controllers 120 and 123 are All Sound Off and All Notes Off in the MIDI standard; both must
    // release the keys and lift the pedal.
    for (int controller : { 120, 123 })
    {
        SCOPED_TRACE (controller);
        // The pedal goes down before the notes, so a release that only marked the tones as
        // sustained would be caught below.
        block ({ juce::MidiMessage::controllerEvent (1, 64, 127), juce::MidiMessage::noteOn (1, 64, 0.9f),
                 juce::MidiMessage::noteOn (1, 67, 0.9f) });
        EXPECT_EQ (processor->engine.heldCount, 2);
        block ({ juce::MidiMessage::controllerEvent (1, controller, 0) });
        EXPECT_EQ (processor->engine.heldCount, 0);
        EXPECT_FALSE (processor->engine.pedal);
        EXPECT_FALSE (processor->engine.heldKeys[64] || processor->engine.heldKeys[67]);
        for (auto& t : processor->engine.tones)
            if (t.key >= 0)
                EXPECT_FALSE (t.held || t.sustained);
    }
}

TEST_F (AudioBlockTest, TheTransportFromThePlayHead)
{
    auto& pad = *processor->padEngine;
    struct Case
    {
        const char* what;
        std::optional<juce::AudioPlayHead::PositionInfo> info;
        double bpm, ppq;
        bool playing;
    };
    // The expected values show the fallbacks: 120 for a tempo that is absent, zero or not a
    // number, and 0 for a position that is absent or infinite. The playing flag is kept even when
    // the numbers beside it are unusable.
    const Case cases[] = {
        { "no position", std::nullopt, 120.0, 0.0, false },
        { "stopped at 90", position (90.0, false), 90.0, 0.0, false },
        { "playing", position (133.0, true, 7.5, 3), 133.0, 7.5, true },
        { "no tempo", position ({}, true, 2.0), 120.0, 2.0, true },
        { "tempo zero", position (0.0, true, 1.0, 0), 120.0, 1.0, true },
        { "tempo and position not numbers", position (std::nan (""), true, std::numeric_limits<double>::infinity()), 120.0, 0.0, true },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The play head is cleared when a case has no position, or it would still report that of
        // the case before.
        if (c.info)
            playHead.position = *c.info;
        else
            playHead.position = {};
        block ({});
        EXPECT_DOUBLE_EQ (pad.bpm.load(), c.bpm);
        EXPECT_DOUBLE_EQ (pad.ppq.load(), c.ppq);
        EXPECT_EQ (pad.playing.load(), c.playing);
    }

    // In a host whose transport stands, the engine's own clock does not move.
    playHead.position = position (90.0, false);
    const double clock = processor->engine.beatClock;
    block ({});
    EXPECT_EQ (processor->engine.beatClock, clock);

    // The last position said 90, so reading 120 shows that the old tempo is not held once the play
    // head is gone.
    processor->setPlayHead (nullptr);
    block ({});
    EXPECT_DOUBLE_EQ (pad.bpm.load(), 120.0);
}

TEST_F (AudioBlockTest, AHostTempoThatIsNotANumberLeavesTheSoundIntact)
{
    // Movement and sweep follow the tempo; a NaN from the host must not reach them.
    processor->setParameterPlain (vorn::tarnelo::pid::moveOrbit, 1.0f);
    processor->setParameterPlain (vorn::tarnelo::pid::toneSweep, 1.0f);
    playHead.position = position (std::nan (""), false, std::nan (""));
    for (int k = 0; k < 4; ++k)
        block ({});
    // A phase that accumulates never recovers from a NaN, so one bad block would still show after
    // four.
    EXPECT_TRUE (std::isfinite (processor->engine.movePhase));

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    auto out = renderBlock (*processor, midi, 2048);
    EXPECT_GT (peakOf (out), 1.0e-4f);
}

TEST (AudioBlockStandalone, TheTempoParameterStandsInForTheHost)
{
    // The wrapper type is read from this setting while the processor is constructed. It is put
    // back right after, so that processors built by later tests are not standalone.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    VornTarneloProcessor p;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    ASSERT_EQ (p.wrapperType, juce::AudioProcessor::wrapperType_Standalone);

    FakePlayHead head;
    // The play head claims 90 and a running transport, both of which must give way to the tempo
    // parameter and a stopped state.
    head.position = position (90.0, true, 16.0);
    p.setPlayHead (&head);
    p.setParameterPlain (pid::tempo, 150.0f);
    p.prepareToPlay (48000.0, 480);
    juce::MidiBuffer midi;
    renderBlock (p, midi, 480);
    EXPECT_NEAR (p.padEngine->bpm.load(), 150.0, 1e-3);
    EXPECT_FALSE (p.padEngine->playing.load());
    // 480 samples are 0.01 s, and at 150 beats a minute that is 0.025 beats.
    EXPECT_NEAR (p.engine.beatClock, 480.0 * 150.0 / 60.0 / 48000.0, 1e-6) << "the engine's own clock runs";
    // head was declared after p and is destroyed first, so p must let go of it before the scope
    // ends.
    p.setPlayHead (nullptr);
}

TEST_F (AudioBlockTest, BlocksAllocateNothingAfterPrepare)
{
    {
        // Proves that the replaced operator new is linked in and counting; otherwise the zero
        // expected below would mean nothing. Its own scope ends the counter before the real
        // measurement.
        AllocationCounter selfCheck;
        auto probe = std::make_unique<int> (1);
        ASSERT_GE (selfCheck.count(), 1) << "the counter sees allocations";
    }
    // Everything is bound on channel 3, which passes both with no channel filter and when
    // listening on 3.
    learn (pid::plateSize, 3, 20);
    learn (pid::saltOn, 3, 21);
    learn (vorn::MidiMap::actionBase, 3, 22);
    learn (91, 3, 23);
    playHead.position = position (128.0, true, 4.0, 4);

    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    // Fills one block with traffic that differs from block to block. The note off releases the key
    // struck six blocks earlier: block 6 starts key 66 and ends key 60, which block 0 started. The
    // note on channel 4 gives the channel filter something to drop.
    auto fill = [&midi] (int i)
    {
        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOn (3, 60 + i % 12, 0.8f), 0);
        midi.addEvent (juce::MidiMessage::noteOn (4, 50, 0.8f), 5);
        midi.addEvent (juce::MidiMessage::controllerEvent (3, 20, (i * 13) % 128), 10);
        midi.addEvent (juce::MidiMessage::controllerEvent (3, 21, (i % 2) * 127), 20);
        midi.addEvent (juce::MidiMessage::controllerEvent (3, 22, (i % 2) * 127), 30);
        midi.addEvent (juce::MidiMessage::controllerEvent (3, 23, i % 128), 35);
        midi.addEvent (juce::MidiMessage::pitchWheel (3, 1000 + i), 40);
        midi.addEvent (juce::MidiMessage::programChange (3, i % 5), 50);
        midi.addEvent (juce::MidiMessage::midiClock(), 60);
        midi.addEvent (juce::MidiMessage::noteOff (3, 60 + (i + 6) % 12), 300);
    };
    juce::AudioBuffer<float> buffer (2, 512);

    // Every path: unfiltered, channel filter, program filter; a learn completes in between.
    for (auto [listen, programs] : { std::pair { 0, true }, std::pair { 3, true }, std::pair { 0, false }, std::pair { 3, false } })
    {
        processor->midiSettings.channel = listen;
        processor->midiSettings.programChange = programs;
        for (int i = 0; i < 3; ++i) // warm-up outside the count (the host's buffer grows once)
        {
            fill (i);
            processor->processBlock (buffer, midi);
        }
        int allocations = 0;
        for (int i = 0; i < 40; ++i)
        {
            fill (i);
            // Armed after the fill, so the first controller that passes completes the learn inside
            // the counted block.
            if (i == 20)
                processor->midiMap->learnTarget = pid::plateGong;
            // Built only after the test has filled its MIDI, so allocations from that are not
            // charged to processBlock.
            AllocationCounter counter;
            processor->processBlock (buffer, midi);
            allocations += counter.count();
        }
        EXPECT_EQ (allocations, 0) << "listen " << listen << ", programs " << programs;
    }
}

TEST_F (AudioBlockTest, AHostValueThatIsNotANumberNeverReachesTheSound)
{
    // A host may hand any parameter a NaN; the insert's delay reads and every other section
    // must go on with the value it had.
    const int types[] = { 3 /* CHORUS */, 5 /* FLANGER */, 8 /* RESONATOR */, 9 /* TAPE STOP */, 10 /* FREQ SHIFT */ };
    for (int type : types)
    {
        SCOPED_TRACE (type);
        processor->setParameterPlain (pid::fxOn, 1.0f);
        processor->setParameterPlain (pid::fxType, (float) type);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        // Gets the note sounding with the chosen insert before any parameter turns bad.
        block (midi, 256);

        auto& params = processor->getParameters();
        const float nan = std::numeric_limits<float>::quiet_NaN();
        // Written directly to the parameters, as a host would; the ids cover the insert as well as
        // other sections.
        for (int id : { pid::fxA, pid::fxB, pid::fxMix, pid::plateSize, pid::outOutput, pid::ecoTime })
            params[id]->setValue (nan);
        juce::MidiBuffer none;
        // peakOf checks that each sample is finite, and a peak above zero rules out that the
        // output merely fell silent.
        for (int k = 0; k < 8; ++k)
            EXPECT_GT (peakOf (block (none, 512)), 0.0f);
        // The processor is shared by all types, so the NaNs are replaced by defaults, and the
        // short block after that lets the engine take them over before the next type.
        for (auto* p : params)
            p->setValue (p->getDefaultValue());
        block (none, 64);
    }
}
