/*
 * Takes the plug-in processor through what a host does with it: construction, fixed queries, good
 * and bad sample rates, rendered notes, editors, and destruction on another thread. Tests build
 * their own processors, so the state they can share is the MIDI map file on disk. The processor
 * reads that file while it is constructed, so a test that depends on it has to place or remove the
 * file first. Sound is judged through renderBlock, either by its peak or by the energy an effect
 * adds to a dry render.
 */
#include "ProcessorFixture.h"
#include "sound/FactoryPresets.h"
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

using namespace testsupport;
using vorn::tarnelo::getParamSpec;

namespace
{
juce::File mapFile()
{
    return VornTarneloProcessor::getUserPresetFolder().getSiblingFile ("MIDI Map.xml");
}

// Removes the map file on both sides of a test. It must be declared before the processor: the file
// is then gone when the constructor looks for it, and, as locals are destroyed in reverse order,
// the second deletion comes after the processor has ended.
struct CleanMap
{
    CleanMap() { mapFile().deleteFile(); }
    ~CleanMap() { mapFile().deleteFile(); }
};
} // namespace

TEST (Lifecycle, FixedAnswers)
{
    VornTarneloProcessor p;
    EXPECT_EQ (p.getName(), "VORN TARNELO");
    EXPECT_EQ (p.getTailLengthSeconds(), 12.0);
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getTotalNumInputChannels(), 0);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (VornTarneloProcessor::getUserPresetFolder().getFullPathName(),
               juce::File::getSpecialLocation (juce::File::userMusicDirectory).getFullPathName() + "/Kelmwright/VORN TARNELO/Presets");
}

TEST (Lifecycle, BusLayouts)
{
    VornTarneloProcessor p;
    using Set = juce::AudioChannelSet;
    struct Case { std::vector<Set> inputs; std::vector<Set> outputs; bool ok; };
    // In these rows the output decides: one mono or stereo bus is accepted even beside a 5.1
    // input, while a wider output or no output at all is turned down.
    const Case cases[] = {
        { {}, { Set::stereo() }, true },
        { {}, { Set::mono() }, true },
        { {}, { Set::create5point1() }, false },
        { {}, { Set::quadraphonic() }, false },
        { {}, {}, false },
        { { Set::create5point1() }, { Set::stereo() }, true },
        { { Set::mono() }, { Set::mono() }, true },
        { { Set::stereo() }, {}, false },
    };
    for (auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        for (auto& s : c.inputs)
            layout.inputBuses.add (s);
        for (auto& s : c.outputs)
            layout.outputBuses.add (s);
        EXPECT_EQ (p.isBusesLayoutSupported (layout), c.ok);
    }
}

TEST (Lifecycle, AFreshProcessorHoldsPresetZeroAndAnEmptyHistory)
{
    CleanMap clean;
    VornTarneloProcessor p;
    EXPECT_EQ (p.getHeld().name, "INIT");
    EXPECT_EQ (p.getHeld().program, 0);
    EXPECT_EQ (p.getHeld().held, -1);
    EXPECT_FALSE (p.getRandomMemory().randomOriginal.has_value());
    EXPECT_FALSE (p.randomRequested);
    EXPECT_EQ (p.midiSettings.channel.load(), 0);
    EXPECT_EQ (p.midiSettings.outChannel.load(), 1);
    EXPECT_TRUE (p.midiSettings.programChange.load());
    EXPECT_FALSE (p.midiSettings.thru.load());

    const auto& init = vorn::tarnelo::getFactoryPresets().front();
    EXPECT_EQ (init.name, "INIT");
    // Values are compared through the parameter object and through the raw atomic. The tolerance
    // grows with the range, because the trip through the normalised 0 to 1 scale loses precision
    // in proportion to it: a range of 100 allows 0.001001.
    for (int i = 0; i < 91; ++i)
    {
        const auto& row = getParamSpec (i);
        EXPECT_NEAR (plainOf (*p.params[(size_t) i]), init.values[(size_t) i], 1e-5f * (row.max - row.min) + 1e-6f) << row.id;
        EXPECT_NEAR (p.raw[(size_t) i]->load(), init.values[(size_t) i], 1e-5f * (row.max - row.min) + 1e-6f) << row.id;
    }
    const float padDefaults[] = { 0.5f, 0.5f, 0.0f, 0.0f };
    for (int a = 0; a < 4; ++a)
        EXPECT_FLOAT_EQ (p.padEngine->axisParams[(size_t) a]->getValue(), padDefaults[a]);

    // The history is empty, and stays so when the tree is brought up to date later.
    EXPECT_FALSE (p.undoManager.canUndo());
    EXPECT_EQ (p.undoManager.getNumActionsInCurrentTransaction(), 0);
    // copyState() first flushes pending parameter values into the tree, which is where a late
    // write could enter the undo history.
    p.apvts.copyState();
    EXPECT_FALSE (p.undoManager.canUndo());

    // The pad has its setup: a "PAD" child holding the first template, not undoable.
    auto pad = p.apvts.state.getChildWithName ("PAD");
    ASSERT_TRUE (pad.isValid());
    EXPECT_EQ (pad.getProperty ("t0").toString(), "exciteX");
    EXPECT_EQ (pad.getProperty ("template").toString(), "THE EXCITER");

    // No map file: no links, and construction writes none.
    EXPECT_TRUE (p.midiMap->getLinks().empty());
    EXPECT_FALSE (mapFile().exists());
    EXPECT_EQ (p.midiMap->defaultFile(), mapFile());
}

TEST (Lifecycle, TheMapFileIsReadAtConstructionAndNotRewritten)
{
    CleanMap clean;
    ASSERT_TRUE (mapFile().getParentDirectory().createDirectory());
    const juce::String text = "<MIDI_MAP><LINK channel=\"2\" cc=\"20\" param=\"plateSize\"/>"
                              "<LINK channel=\"1\" cc=\"21\" param=\"padW\"/><LINK channel=\"1\" cc=\"22\" action=\"4\"/>"
                              "<LINK channel=\"1\" cc=\"23\" param=\"noSuchThing\"/></MIDI_MAP>";
    ASSERT_TRUE (mapFile().replaceWithText (text));

    VornTarneloProcessor p;
    // Links come back in slot order, not file order. With a slot of (channel - 1) * 128 + cc, the
    // padW link is 21, the action 22 and plateSize 128 + 20 = 148, so the first link of the file
    // is last here. The one with the unknown parameter is dropped, which leaves three of four.
    auto links = p.midiMap->getLinks();
    ASSERT_EQ (links.size(), 3u);
    EXPECT_EQ (links[0].target, 94);
    EXPECT_EQ (links[1].target, vorn::MidiMap::actionBase + 4);
    EXPECT_EQ (links[2].target, vorn::tarnelo::pid::plateSize);
    // A rewrite after loading would lose the link whose parameter is not known.
    EXPECT_EQ (mapFile().loadFileAsString(), text);
}

TEST (Lifecycle, AHostileMapFileGivesAnEmptyMap)
{
    CleanMap clean;
    ASSERT_TRUE (mapFile().getParentDirectory().createDirectory());
    for (auto text : { juce::String ("<<<\x01 nonsense"), juce::String ("<PRESET/>"), juce::String() })
    {
        ASSERT_TRUE (mapFile().replaceWithText (text));
        VornTarneloProcessor p;
        EXPECT_TRUE (p.midiMap->getLinks().empty());
    }
}

TEST (Lifecycle, PrepareTakesAFinitePositiveRateAndRefusesAnyOther)
{
    VornTarneloProcessor p;
    // Renders 8 * 512 = 4096 frames with one note at the start and reports whether anything was
    // heard. A NaN has to be caught by itself, because std::max (peak, NaN) returns peak and would
    // hide it. The events are cleared after the first block so that the note is struck once.
    auto plays = [] (VornTarneloProcessor& p)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 110), 0);
        float peak = 0.0f;
        for (int k = 0; k < 8; ++k)
        {
            const auto block = renderBlock (p, midi, 512);
            midi.clear();
            for (int c = 0; c < block.getNumChannels(); ++c)
                for (int s = 0; s < block.getNumSamples(); ++s)
                {
                    if (! std::isfinite (block.getSample (c, s)))
                        return false;
                    peak = std::max (peak, std::abs (block.getSample (c, s)));
                }
        }
        return peak > 0.0f;
    };

    // The announced block size is 64 while plays() renders blocks of 512, so this also covers a
    // host that sends more than it announced.
    p.prepareToPlay (96000.0, 64);
    EXPECT_EQ (p.engine.sampleRate, 96000.0);
    EXPECT_TRUE (plays (p));

    // Odd host input changes nothing, not even the audio thread's copy of the values.
    p.setParameterPlain (vorn::tarnelo::pid::plateSize, 300.0f);
    // No block has been rendered since the plate size was set, so a refused call that still
    // refreshed the copy would pull the 300 into it and differ from this snapshot.
    const auto before = p.values;
    // NaN needs its own entry because ordered comparisons with it are false: a check written as
    // rate <= 0 would let it through.
    const double refused[] = { 0.0, -0.0, -5.0, -std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
                               // finite, but above what audio hardware offers
                               768000.5, 1.0e8, 4.0e11, 1.0e12, std::numeric_limits<double>::max() };
    for (double rate : refused)
    {
        p.prepareToPlay (rate, 512);
        EXPECT_EQ (p.engine.sampleRate, 96000.0) << rate;
        EXPECT_EQ (p.values, before) << rate;
    }
    EXPECT_TRUE (plays (p));

    // A good rate afterwards prepares as ever, and refreshes the values.
    p.prepareToPlay (44100.0, 512);
    EXPECT_EQ (p.engine.sampleRate, 44100.0);
    EXPECT_NEAR (p.values[vorn::tarnelo::pid::plateSize], 300.0f, 0.05f);
    EXPECT_TRUE (plays (p));

    // The highest rate that audio hardware offers is taken.
    p.prepareToPlay (768000.0, 512);
    EXPECT_EQ (p.engine.sampleRate, 768000.0);
    EXPECT_TRUE (plays (p));

    // A fresh instance whose only preparation was refused still renders, at its own rate.
    VornTarneloProcessor q;
    q.prepareToPlay (std::numeric_limits<double>::quiet_NaN(), 512);
    EXPECT_EQ (q.engine.sampleRate, 48000.0);
    EXPECT_TRUE (plays (q));
}

// A host whose first rate is refused still gets the whole instrument at the default rate: the
// echo and the reverb too, not only the dry tone.
TEST (Lifecycle, AnInstanceWhoseFirstPrepareWasRefusedPlaysWholeAtTheDefaultRate)
{
    using namespace vorn::tarnelo;
    struct Effect { const char* name; int on, mix; };
    const Effect effects[] = { { "ECO", pid::ecoOn, pid::ecoMix }, { "ESPACIO", pid::spaceOn, pid::spaceMix } };

    // One note and what follows it (0.5 s at 48 kHz), with one effect on or none.
    auto render = [] (double firstRate, const Effect* effect)
    {
        VornTarneloProcessor p;
        // Both effects are switched off first, whatever the starting preset says, so that a render
        // without an effect is dry and a wet one holds just the effect under test.
        p.setParameterPlain (pid::ecoOn, 0.0f);
        p.setParameterPlain (pid::spaceOn, 0.0f);
        if (effect != nullptr)
        {
            p.setParameterPlain (effect->on, 1.0f);
            p.setParameterPlain (effect->mix, 0.8f);
        }
        p.prepareToPlay (firstRate, 512);

        std::vector<float> out;
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 110), 0);
        for (int k = 0; k < 47; ++k)
        {
            const auto block = renderBlock (p, midi, 512);
            midi.clear();
            for (int c = 0; c < 2; ++c)
                out.insert (out.end(), block.getReadPointer (c), block.getReadPointer (c) + 512);
        }
        return out;
    };
    // The energy of what the effect adds to the dry sound.
    auto added = [] (const std::vector<float>& wet, const std::vector<float>& dry)
    {
        // Subtracting sample by sample cancels the dry tone only if two renders of the same note
        // match, so this relies on the synthesis being repeatable between instances. The loop runs
        // over wet and needs dry to be at least as long, which render() ensures with its fixed
        // length.
        double energy = 0.0;
        for (size_t i = 0; i < wet.size(); ++i)
            energy += ((double) wet[i] - dry[i]) * ((double) wet[i] - dry[i]);
        return energy;
    };

    const auto prepared = render (48000.0, nullptr);
    const auto refused = render (std::numeric_limits<double>::quiet_NaN(), nullptr);
    for (const auto& effect : effects)
    {
        SCOPED_TRACE (effect.name);
        const auto inPrepared = added (render (48000.0, &effect), prepared);
        const auto inRefused = added (render (std::numeric_limits<double>::quiet_NaN(), &effect), refused);
        // Stops here if the effect added next to nothing, since the ratio below would then divide
        // by zero or by noise.
        ASSERT_GT (inPrepared, 1.0e-3) << "the effect is heard where the rate was taken";
        EXPECT_NEAR (inRefused / inPrepared, 1.0, 0.01) << "and as much where it was refused";
    }
}

TEST (Lifecycle, MidiTargetsAndActionNames)
{
    VornTarneloProcessor p;
    struct Case { int target; const char* text; };
    // Targets fall into three groups: 0 to 90 are parameters, 91 to 94 pad axes, and 100000 to
    // 100004 actions. The rows also test the neighbours of these groups, -1, 95, 99999 and 100005,
    // where the answer is an empty text.
    const Case cases[] = {
        { 0, "GENERADOR" },        { 14, "SIZE" },         { 90, "DAMPER" },          { 91, "PAD X" },
        { 94, "PAD W" },           { 95, "" },             { -1, "" },                { 99999, "" },
        { 100000, "RANDOM" },      { 100001, "NEXT PRESET" }, { 100002, "PREVIOUS PRESET" },
        { 100003, "SPILL SALT" },  { 100004, "TAP THE PLATE" }, { 100005, "" },
    };
    for (auto& c : cases)
        EXPECT_EQ (p.describeMidiTarget (c.target), c.text) << c.target;
    EXPECT_EQ (VornTarneloProcessor::getMidiActionName (-1), "");
    EXPECT_EQ (VornTarneloProcessor::getMidiActionName (5), "");
}

TEST (Lifecycle, EachEditorIsAFreshOne)
{
    VornTarneloProcessor p;
    std::unique_ptr<juce::AudioProcessorEditor> a (p.createEditor());
    ASSERT_NE (a, nullptr);
    // The caller owns what createEditor() returns. The first editor is destroyed before the second
    // is made, and both are gone before the processor, which is declared ahead of them.
    a.reset();
    std::unique_ptr<juce::AudioProcessorEditor> b (p.createEditor());
    EXPECT_NE (b, nullptr);
}

// A host may destroy an instance on its own thread while the plug-in's message thread is inside
// one of the instance's timer callbacks (here the parameter tree's flush, held up by a slow
// listener of the state). The destruction must wait for the callback to end, or the callback
// goes on in a destroyed instance.
TEST (Lifecycle, DestroyedOnAHostThreadWaitsForATimerCallbackUnderWay)
{
    struct SlowListener : juce::ValueTree::Listener
    {
        std::atomic<bool> entered { false }, left { false };
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override
        {
            if (entered.exchange (true))
                return;
            // The 60 ms are the window in which the host thread starts the destruction. left turns
            // true only afterwards, so it marks the end of the slow part of the callback.
            juce::Thread::sleep (60);
            left = true;
        }
    };
    SlowListener listener;
    auto p = std::make_unique<VornTarneloProcessor>();
    p->apvts.state.addListener (&listener);

    std::atomic<bool> done { false }, callbackEndedFirst { false };
    std::thread host ([&]
    {
        // A change without a gesture: the next flush writes it, past the history.
        p->getParameters()[3]->setValueNotifyingHost (0.25f);
        const auto giveUp = juce::Time::getMillisecondCounter() + 5000;
        while (! listener.entered && juce::Time::getMillisecondCounter() < giveUp)
            juce::Thread::yield();
        // The destructor runs on this thread. left is read directly after it returns, so a
        // destructor that did not wait would find it still false.
        p.reset();
        callbackEndedFirst = listener.left.load();
        done = true;
    });
    // Timer callbacks need a running message loop, so this thread keeps dispatching while the host
    // thread waits for the flush and then destroys the instance. done is set last, after the
    // result is stored.
    while (! done)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    host.join();

    EXPECT_TRUE (listener.entered.load()) << "no flush came within 5 s";
    EXPECT_TRUE (callbackEndedFirst.load());
}
