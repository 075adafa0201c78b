// What a host knows of the parameters after its own calls on its threads: every value it shows is
// the value the instance holds, once the message thread has turned, and the last word it heard of
// each parameter carries that value.

#include "CrossingCall.h"
#include "HostThreadFixture.h"
#include "sound/FactoryPresets.h"

using namespace testsupport;
namespace pid = vorn::tarnelo::pid;

namespace
{
/** A host state: a factory preset with the plate's size changed. */
juce::MemoryBlock sizedState (int preset, float plateSize)
{
    VornTarneloProcessor source;
    source.loadFactoryPreset (preset);
    source.setParameterPlain (pid::plateSize, plateSize);
    return saveState (source);
}
} // namespace

TEST (HostNotices, AfterItsCallsOnItsThreadTheHostHasHeardEveryValueItShows)
{
    // A VST3 host reads every value as it loads the instance, and again after a restore of its own
    // (its controller does); after a program change it shows what it last heard, which it hears
    // with the next block. An LV2 host starts from the defaults the bundle declares and learns a
    // value from nothing but a notice.
    NoMapFile noMap;
    const auto state = sizedState (61, 410.0f);

    for (const auto wrapper : { juce::AudioProcessor::wrapperType_VST3, juce::AudioProcessor::wrapperType_LV2 })
    {
        SCOPED_TRACE (juce::AudioProcessor::getWrapperTypeDescription (wrapper));
        const bool vst3 = wrapper == juce::AudioProcessor::wrapperType_VST3;
        auto p = processorBuiltBy (wrapper);
        p->prepareToPlay (48000.0, 512);
        HostEars ears (*p);
        if (vst3)
            ears.readEveryValue();
        else
            for (int i = 0; i < p->getParameters().size(); ++i)
                ears.lastHeard[(size_t) i] = p->getParameters()[i]->getDefaultValue();

        for (const int program : { 10, 40, 80, 3, -1, 40 })
        {
            if (program < 0)
            {
                std::thread ([&] { restoreState (*p, state); }).join();
                if (vst3)
                    ears.readEveryValue();
            }
            else
            {
                std::thread ([&] { p->setCurrentProgram (program); }).join();
                EXPECT_EQ (p->getCurrentProgram(), program);
            }
            juce::MidiBuffer midi;
            renderBlock (*p, midi); // as a host plays on
            turnTheMessageLoop (30);
            EXPECT_EQ (ears.parametersTheHostSeesWrong(), 0) << (program < 0 ? "the restore" : "program ") << program;
        }
    }
}

TEST (HostNotices, AVst3HostIsNotAskedToReadBackAProgramChangeItMadeOnItsThread)
{
    // A VST3 host changes programs through its program parameter and shows the program already.
    // Told that the program changed, JUCE's VST3 wrapper asks it to read every value back from the
    // plug-in's controller, which hears of them only with the next block's output changes: a host
    // that then sends what it read back to the plug-in (Ardour does) undoes the program.
    NoMapFile noMap;
    auto p = processorBuiltBy (juce::AudioProcessor::wrapperType_VST3);
    p->prepareToPlay (48000.0, 512);
    struct ProgramNotices : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            programChanges += details.programChanged ? 1 : 0;
        }
        std::atomic<int> programChanges { 0 };
    } host;
    p->addListener (&host);
    for (const int program : { 10, 80 })
    {
        std::thread ([&] { p->setCurrentProgram (program); }).join();
        juce::MidiBuffer midi;
        renderBlock (*p, midi);
        turnTheMessageLoop (30);
        EXPECT_EQ (p->getCurrentProgram(), program);
    }
    EXPECT_EQ (host.programChanges.load(), 0);
    p->removeListener (&host);
}

TEST (HostNotices, ANoticeAHostsCallCrossesIsToldOverWithTheValueHeld)
{
    // The message thread writes the plate's size; its notice has reached the parameter's own
    // listeners but not the host's when a host's call sets the size. The host then hears the
    // overwritten value last, and must be told the held one.
    NoMapFile noMap;
    const auto state = sizedState (40, 700.0f);

    struct Case
    {
        const char* what;
        bool restore;
        bool inAGesture;
    };
    const Case cases[] = {
        { "a program change over a write", false, false },
        { "a restore over a write", true, false },
        { "a program change over a write in a gesture", false, true },
        { "a restore over a write in a gesture", true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        VornTarneloProcessor p;
        p.loadFactoryPreset (5);
        HostEars ears (p);
        ears.readEveryValue();
        CrossingCall crossing (p); // heard before the host's ears
        auto& size = *p.params[pid::plateSize];
        crossing.arm (size.getParameterIndex(), [&]
        {
            if (c.restore)
            {
                restoreState (p, state);
                ears.readEveryValue(); // as a VST3 host's controller does once the restore returned
            }
            else
            {
                p.setCurrentProgram (40);
            }
        });

        if (c.inAGesture)
            size.beginChangeGesture();
        size.setValueNotifyingHost (0.123f);
        if (c.inAGesture)
            size.endChangeGesture();
        ASSERT_EQ (crossing.crossed.load(), 1);
        EXPECT_EQ (ears.lastHeard[(size_t) size.getParameterIndex()].load(), 0.123f); // the crossed notice

        turnTheMessageLoop (30);
        p.apvts.flush();
        const float asked = c.restore ? 700.0f : vorn::tarnelo::getFactoryPresets()[40].values[pid::plateSize];
        EXPECT_NEAR (plainOf (size), asked, 1.0e-3f);
        EXPECT_EQ (p.raw[pid::plateSize]->load(), plainOf (size)); // what plays is what is held
        EXPECT_EQ (ears.lastHeard[(size_t) size.getParameterIndex()].load(), size.getValue());
        EXPECT_EQ (ears.parametersTheHostSeesWrong(), 0);
    }
}

TEST (HostNotices, ATakeInCallsNoOneWhileItHoldsTheChangeLock)
{
    // Whatever hears of a value after a take-in (the host, the editor) may have a host make a call
    // of its own on another thread at once: that call would wait for the lock if the take-in still
    // held it.
    NoMapFile noMap;
    VornTarneloProcessor p;
    p.loadFactoryPreset (5);

    struct HostThatCallsBack : juce::AudioProcessorListener, vorn::tarnelo::ParameterTree::HostValuesListener
    {
        explicit HostThatCallsBack (VornTarneloProcessor& q) : p (q)
        {
            p.addListener (this);
            p.apvts.addHostValuesListener (this);
        }
        ~HostThatCallsBack() override
        {
            p.apvts.removeHostValuesListener (this);
            p.removeListener (this);
        }
        void callBack()
        {
            if (! juce::MessageManager::existsAndIsCurrentThread() || calls >= 3)
                return;
            const int program = 20 + ++calls;
            auto finished = std::make_shared<std::atomic<bool>> (false);
            std::thread ([this, program, finished] { p.setCurrentProgram (program); *finished = true; }).detach();
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds (5);
            while (! finished->load() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            if (! finished->load())
                ++stuck;
            last = finished;
        }
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { callBack(); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void hostSetValue (juce::RangedAudioParameter&) override { callBack(); }

        VornTarneloProcessor& p;
        int calls = 0, stuck = 0;
        std::shared_ptr<std::atomic<bool>> last;
    } host (p);

    std::thread ([&] { p.setCurrentProgram (40); }).join();
    turnTheMessageLoop (100);
    // A call that waited is freed once the take-in ends; one still inside after 5 s is stuck.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds (5);
    while (host.last != nullptr && ! host.last->load() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    ASSERT_TRUE (host.last == nullptr || host.last->load()) << "the last call is still inside after 5 s";
    turnTheMessageLoop (30);
    EXPECT_EQ (host.calls, 3);
    EXPECT_EQ (host.stuck, 0);
    EXPECT_EQ (p.getCurrentProgram(), 23);
}

namespace
{
/** Runs `audio` on a thread of its own as the audio thread, the message thread standing by
    without turning; a crossing that never returns ends the test program through the watchdog. */
void onTheAudioThread (const std::function<void()>& audio)
{
    whileTheHostRuns (audio, [] { std::this_thread::sleep_for (std::chrono::milliseconds (1)); }, std::chrono::seconds (20));
}
} // namespace

TEST (HostNotices, ANoticeFromTheAudioThreadThatARestoreCrossesIsToldOverWithTheValueHeld)
{
    // A learned controller or the host's automation moves a parameter on the audio thread; its
    // notice has set the value but not yet reached the host when the host restores a state on a
    // thread of its own and reads every value back. The notice then reaches the host with the
    // value the restore replaced: the host must be told the value held once the message thread
    // has turned.
    NoMapFile noMap;
    constexpr int channel = 1, controller = 20;
    constexpr float restoredSize = 700.0f, restoredMaterial = 1.0f; // STEEL

    struct Source
    {
        const char* what;
        bool learnedController;
    };
    const Source sources[] = { { "a learned controller", true }, { "the host's automation", false } };

    struct Target
    {
        const char* what;
        int index;
        float automation; // normalised; the controller sends 127 (a switch flips on it)
    };
    const Target targets[] = {
        { "a knob", pid::plateSize, 0.123f },
        { "a switch", pid::saltRim, -1.0f }, // automation flips it too
        { "a choice", pid::plateMaterial, 0.0f },
    };

    for (const auto& source : sources)
        for (const auto& target : targets)
        {
            SCOPED_TRACE (juce::String (source.what) + " moves " + target.what);
            auto p = processorBuiltBy (juce::AudioProcessor::wrapperType_VST3);
            p->loadFactoryPreset (5);
            auto& param = *p->params[(size_t) target.index];
            const size_t at = (size_t) param.getParameterIndex();

            // The state the host restores keeps the switch as it was before the move, so that the
            // moved value differs from both.
            juce::MemoryBlock state;
            {
                VornTarneloProcessor kept;
                kept.loadFactoryPreset (40);
                kept.setParameterPlain (pid::plateSize, restoredSize);
                kept.setParameterPlain (pid::plateMaterial, restoredMaterial);
                kept.setParameterPlain (pid::saltRim, plainOf (*p->params[pid::saltRim]));
                state = saveState (kept);
            }
            const float restored = target.index == pid::plateSize       ? restoredSize
                                   : target.index == pid::plateMaterial ? restoredMaterial
                                                                        : plainOf (*p->params[pid::saltRim]);

            HostEars ears (*p);
            ears.readEveryValue();
            CrossingCall crossing (*p); // heard before the host's ears
            crossing.arm (target.index, [&]
            {
                restoreState (*p, state);
                ears.readEveryValue(); // as a VST3 host's controller does once the restore returned
            }, true);

            if (source.learnedController)
                p->midiMap->map[(size_t) ((channel - 1) * 128 + controller)].store (target.index + 1);
            const float movedTo = target.automation >= 0.0f ? target.automation : 1.0f - param.getValue();
            onTheAudioThread ([&]
            {
                juce::MidiBuffer midi;
                if (source.learnedController)
                    midi.addEvent (juce::MidiMessage::controllerEvent (channel, controller, 127), 0);
                else
                    param.setValueNotifyingHost (movedTo);
                renderBlock (*p, midi);
            });
            ASSERT_EQ (crossing.crossed.load(), 1);
            EXPECT_NEAR (plainOf (param), restored, 1.0e-3f); // the restore came after the move

            // The message thread turns, and the host goes on rendering.
            turnTheMessageLoop (30);
            onTheAudioThread ([&]
            {
                for (int block = 0; block < 4; ++block)
                {
                    juce::MidiBuffer none;
                    renderBlock (*p, none);
                }
            });
            turnTheMessageLoop (30);
            p->apvts.flush();

            EXPECT_NEAR (plainOf (param), restored, 1.0e-3f);
            EXPECT_EQ (p->raw[(size_t) target.index]->load(), plainOf (param)); // what plays is what is held
            EXPECT_EQ (ears.lastHeard[at].load(), param.getValue());
            EXPECT_EQ (ears.parametersTheHostSeesWrong(), 0);
        }
}
