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
/** A processor built as the given wrapper builds it. */
std::unique_ptr<VornTarneloProcessor> builtBy (juce::AudioProcessor::WrapperType wrapper)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper);
    auto p = std::make_unique<VornTarneloProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return p;
}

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
    // (its controller does); after a program change it shows what it last heard. An LV2 host
    // starts from the defaults the bundle declares and learns a value from nothing but a notice.
    NoMapFile noMap;
    const auto state = sizedState (61, 410.0f);

    for (const auto wrapper : { juce::AudioProcessor::wrapperType_VST3, juce::AudioProcessor::wrapperType_LV2 })
    {
        SCOPED_TRACE (juce::AudioProcessor::getWrapperTypeDescription (wrapper));
        const bool vst3 = wrapper == juce::AudioProcessor::wrapperType_VST3;
        auto p = builtBy (wrapper);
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
            turnTheMessageLoop (30);
            EXPECT_EQ (ears.parametersTheHostSeesWrong(), 0) << (program < 0 ? "the restore" : "program ") << program;
        }
    }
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
        ASSERT_EQ (crossing.crossed, 1);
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

TEST (HostNotices, ATakeInCallsNoOneWhileItHoldsTheHostCallsTurn)
{
    // Whatever hears of a value after a take-in (the host, the editor) may have a host make a call
    // of its own on another thread at once: that call would wait for the turn if the take-in still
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
    while (host.last != nullptr && ! host.last->load()) // a call that waited is freed once the take-in ends
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    turnTheMessageLoop (30);
    EXPECT_EQ (host.calls, 3);
    EXPECT_EQ (host.stuck, 0);
    EXPECT_EQ (p.getCurrentProgram(), 23);
}
