// Every call that JUCE's VST3 and LV2 wrappers pass on from a host's threads, made while the
// message thread runs the instance: its timers, the pad's drive, undo and redo, an open editor.

#include "HostThreadFixture.h"
#include "sound/FactoryPresets.h"

using namespace testsupport;

namespace
{
// Saves what a fresh instance holds after loading the preset, switching the pad's drive on and
// moving its first axis to padX. The instance dies on return, so only the bytes reach the tests.
juce::MemoryBlock drivenState (int preset, float padX)
{
    VornTarneloProcessor source;
    source.loadFactoryPreset (preset);
    source.padEngine->setDrive (true);
    source.padEngine->axisParams[0]->setValueNotifyingHost (padX);
    return saveState (source);
}
} // namespace

// A host that holds its own lock around a restore and takes it again when the instance tells it of
// a parameter: the pad's drive tells it on the message thread while the host's thread restores.
TEST (HostEntryPoints, AHostsOwnLockAroundARestoreNeverDeadlocksWithThePadsTick)
{
    NoMapFile noMap;
    // Built before the threads start, so the host's thread only reads them. They differ in preset
    // and in axis position, so alternating them asks for a real change each time.
    const juce::MemoryBlock states[] = { drivenState (12, 0.2f), drivenState (40, 0.8f) };
    VornTarneloProcessor p;
    p.padEngine->setDrive (true);
    LockingHost host (p);

    // The pad gets a made-up time, not a clock's: the first tick sees 1016, the second 1032. Its
    // steps stay even however the threads are scheduled.
    double now = 1000.0;
    int ticks = 0;
    whileTheHostRuns ([&]
    {
        // Even passes restore the first state, odd ones the second, each inside the host's lock.
        for (int i = 0; i < 150; ++i)
            host.call ([&] { restoreState (p, states[i % 2]); });
    },
    [&]
    {
        p.padEngine->tick (now += 16.0);
        ++ticks;
    },
    std::chrono::seconds (30));

    // Without a single tick the two threads would never have overlapped, and the test would have
    // shown nothing.
    EXPECT_GT (ticks, 0);
    turnTheMessageLoop (5);
    p.apvts.flush();
    EXPECT_EQ (saveState (p).getSize() > 0, true);
}

namespace
{
/** One call a host makes on a thread of its own, through JUCE's VST3 or LV2 wrapper. */
struct EntryPoint
{
    const char* what;
    // Runs over and over on the host's thread against the instance the message thread is using.
    // The random source belongs to that thread and varies the arguments.
    std::function<void (VornTarneloProcessor&, juce::Random&)> call;
};

// Positions 0 to 300 all lie within the 512 samples rendered below. The note falls between 48 and
// 71, and the closing all-notes-off ends it in the same block.
juce::MidiBuffer someMidi (juce::Random& random)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 48 + random.nextInt (24), (juce::uint8) 100), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, random.nextInt (128)), 10);
    midi.addEvent (juce::MidiMessage::programChange (1, random.nextInt (130)), 20);
    midi.addEvent (juce::MidiMessage::allNotesOff (1), 300);
    return midi;
}
} // namespace

TEST (HostEntryPoints, EveryCallAHostMakesOnItsOwnThreadHoldsWhileTheMessageThreadRuns)
{
    NoMapFile noMap;
    const juce::MemoryBlock states[] = { drivenState (12, 0.2f), drivenState (40, 0.8f) };

    const EntryPoint entryPoints[] = {
        { "getStateInformation (VST3 getState, LV2 store)", [] (VornTarneloProcessor& p, juce::Random&) { saveState (p); } },
        { "setStateInformation (VST3 setState, LV2 retrieve)",
          [&states] (VornTarneloProcessor& p, juce::Random& r) { restoreState (p, states[r.nextInt (2)]); } },
        { "setCurrentProgram (VST3 program parameter, LV2 program presets)",
          [] (VornTarneloProcessor& p, juce::Random& r) { p.setCurrentProgram (r.nextInt (p.getNumPrograms() + 2) - 1); } },
        { "program list and names (VST3 unit and program list info)", [] (VornTarneloProcessor& p, juce::Random& r)
          {
              // Reaches one past either end: with 10 programs, nextInt (12) - 1 gives -1 to 10,
              // where 0 to 9 are valid.
              p.getProgramName (r.nextInt (p.getNumPrograms() + 2) - 1);
              p.getCurrentProgram();
              p.getNumPrograms();
              p.changeProgramName (r.nextInt (p.getNumPrograms()), "X");
          } },
        { "prepareToPlay and releaseResources (VST3 setActive, LV2 instantiate)", [] (VornTarneloProcessor& p, juce::Random& r)
          {
              const double rates[] = { 44100.0, 48000.0, 96000.0 };
              // Has to come first: getSampleRate() in the next line returns the rate stored here.
              p.setRateAndBufferSizeDetails (rates[r.nextInt (3)], 512);
              p.prepareToPlay (p.getSampleRate(), 512);
              p.releaseResources();
          } },
        { "processing set-up (VST3 setupProcessing, setProcessing; LV2 free-wheeling)", [] (VornTarneloProcessor& p, juce::Random& r)
          {
              p.setProcessingPrecision (juce::AudioProcessor::singlePrecision);
              p.setNonRealtime (r.nextBool());
              p.reset();
          } },
        { "bus layouts (VST3 setBusArrangements, getBusArrangement, getBusInfo)", [] (VornTarneloProcessor& p, juce::Random& r)
          {
              const juce::AudioChannelSet sets[] = { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono(),
                                                     juce::AudioChannelSet::create5point1() };
              juce::AudioProcessor::BusesLayout layout;
              layout.outputBuses.add (sets[r.nextInt (3)]);
              // A layout the instance refuses is only asked about, not applied.
              if (p.checkBusesLayoutSupported (layout))
                  p.setBusesLayout (layout);
              p.getBusesLayout();
              p.getBusCount (false);
              p.getTotalNumOutputChannels();
              // Asks for stereo output without inputs again, so that the next call does not start
              // from a layout picked at random.
              p.setBusesLayout ({ {}, { juce::AudioChannelSet::stereo() } });
          } },
        { "fixed answers (latency, tail, MIDI, editor, name)", [] (VornTarneloProcessor& p, juce::Random&)
          {
              p.getLatencySamples();
              p.getTailLengthSeconds();
              p.acceptsMidi();
              p.producesMidi();
              p.hasEditor();
              p.getActiveEditor();
              p.getName();
          } },
        { "a parameter the host sets (VST3 setParamNormalized, LV2 patch:Set)", [] (VornTarneloProcessor& p, juce::Random& r)
          {
              auto& params = p.getParameters();
              params[r.nextInt (params.size())]->setValueNotifyingHost (r.nextFloat());
          } },
        { "parameter texts (VST3 getParamStringByValue, getParamValueByString)", [] (VornTarneloProcessor& p, juce::Random& r)
          {
              auto& params = p.getParameters();
              auto* param = params[r.nextInt (params.size())];
              // The parser is fed text the parameter wrote itself. The result is dropped, as only
              // the overlap with the message thread matters.
              param->getValueForText (param->getText (r.nextFloat(), 128));
          } },
        { "processBlock with notes, a controller and a program change (VST3 process, LV2 run)",
          [] (VornTarneloProcessor& p, juce::Random& r)
          {
              auto midi = someMidi (r);
              renderBlock (p, midi, 512);
          } },
        { "another instance made and destroyed (VST3 createInstance, LV2 instantiate and cleanup)",
          [] (VornTarneloProcessor&, juce::Random&) { VornTarneloProcessor other; } },
    };

    VornTarneloProcessor p;
    p.prepareToPlay (48000.0, 512);
    // Two loads give undo and redo steps to walk while the host calls.
    p.loadFactoryPreset (5);
    p.loadFactoryPreset (9);
    p.padEngine->setDrive (true);
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());

    // The rows share one instance, so each starts from whatever the row before left.
    for (const auto& entry : entryPoints)
    {
        SCOPED_TRACE (entry.what);
        int calls = 0, turns = 0;
        whileTheHostRuns ([&]
        {
            // The fixed seed gives each row the same sequence of arguments in every run.
            juce::Random random (34);
            const auto end = juce::Time::getMillisecondCounter() + 150;
            // Runs for at least 150 ms and at least 20 calls: at 30 ms a call, it goes on to about
            // 600 ms.
            while (juce::Time::getMillisecondCounter() < end || calls < 20)
            {
                entry.call (p, random);
                ++calls;
            }
        },
        [&]
        {
            turnTheMessageLoop (1);
            // Every third turn walks the history, alternating: turn 3 redoes, turn 6 undoes, turn
            // 9 redoes.
            if (++turns % 3 == 0)
                turns % 2 == 0 ? p.undoManager.undo() : p.undoManager.redo();
        });

        // The message thread takes in what the host left; what the instance then holds is a whole
        // state that it saves and reads back as it is.
        turnTheMessageLoop (5);
        p.apvts.flush();
        VornTarneloProcessor copy;
        restoreState (copy, saveState (p));
        // Compares the bytes of two new saves, so anything lost or altered on the way through the
        // copy shows up here.
        EXPECT_EQ (saveState (copy), saveState (p));
        EXPECT_GT (turns, 0);
    }
    // An editor refers to its processor and must be gone before p is destroyed.
    editor.reset();
}
