// A host that holds a lock of its own around its calls (restores and program changes, on its own
// thread) and takes the same lock whenever the instance tells it of a parameter or a gesture,
// while the user works the editor: its knobs, switches and choices, the preset bar, RANDOM,
// RESET, a module's menu, the pad by mouse, undo and redo, and the pad's drive; and all of that
// again while the host's audio thread moves a parameter (host automation, a learned controller).
// No side may wait for another for good.

#include "HandFixture.h"
#include "processor/HostThreadFixture.h"
#include "sound/FactoryPresets.h"
#include <optional>

using editortest::HandFixture;
using testsupport::LockingHost;
using testsupport::saveState;
using testsupport::restoreState;

namespace hostlock
{
/** What the host's automation moves in the run with automation, a parameter that the restored
    states, the editor's knobs and its steps set too. */
constexpr int automated = vorn::tarnelo::pid::toneLevel;

juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> at, juce::Point<float> downAt, bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f,
             0.0f, 0.0f, &c, &c, now, downAt, now, 1, dragged };
}

/** A press, a drag of `dy` pixels up in a few moves, and the release, on the component. */
void dragUp (juce::Component& c, juce::Point<float> from, float dy)
{
    c.mouseDown (mouseAt (c, from, from, false));
    for (int step = 1; step <= 4; ++step)
        c.mouseDrag (mouseAt (c, from.translated (0.0f, -dy * (float) step / 4.0f), from, true));
    c.mouseUp (mouseAt (c, from.translated (0.0f, -dy), from, true));
}

juce::MemoryBlock stateOf (int preset, float size)
{
    VornTarneloProcessor source;
    source.loadFactoryPreset (preset);
    source.setParameterPlain (vorn::tarnelo::pid::plateSize, size);
    testsupport::AudioThreadAutomation::learn (source, automated); // a restore puts the state's MIDI map in place
    return saveState (source);
}

struct HostLock : HandFixture
{
    /** Each of the editor's writers in turn, while the host restores and changes programs under
        its lock; with `automation`, while the host's audio thread also moves `automated` (host
        automation and a learned controller by turns, from writer to writer). */
    void runTheWritersAgainstTheHost (bool automation, int hostMs);
};
} // namespace hostlock

using hostlock::HostLock;
using testsupport::AudioThreadAutomation;

TEST_F (HostLock, AHostsOwnLockAroundItsCallsNeverDeadlocksWithTheEditorsWriters)
{
    runTheWritersAgainstTheHost (false, 150);
}

// Automation (or a learned controller) may move a parameter at any moment, also while the message
// thread holds what it must not hold while the host is told of a parameter.
TEST_F (HostLock, AHostsOwnLockAroundItsCallsNeverDeadlocksWithTheEditorsWritersAndAutomation)
{
    runTheWritersAgainstTheHost (true, 600);
}

void HostLock::runTheWritersAgainstTheHost (bool automation, int hostMs)
{
    testsupport::NoMapFile noMap;
    const juce::MemoryBlock states[] = { hostlock::stateOf (12, 300.0f), hostlock::stateOf (40, 700.0f) };
    LockingHost host (processor);
    juce::Random random (39);
    // The value's bubble would open a window of its own on the screen.
    for (auto* knob : probe.knobs())
        knob->setPopupDisplayEnabled (false, false, nullptr);
    double now = 1000.0;

    struct Writer
    {
        const char* what;
        std::function<void()> step;
    };
    const Writer writers[] = {
        { "a knob dragged", [&]
          {
              auto* knob = probe.knobs()[(size_t) random.nextInt ((int) probe.knobs().size())];
              hostlock::dragUp (*knob, knob->getLocalBounds().getCentre().toFloat(), random.nextBool() ? 40.0f : -40.0f);
          } },
        { "a switch clicked", [&]
          {
              auto* s = probe.switches()[(size_t) random.nextInt ((int) probe.switches().size())];
              s->setToggleState (! s->getToggleState(), juce::sendNotificationSync);
          } },
        { "a choice picked", [&]
          {
              auto* box = probe.choices()[(size_t) random.nextInt ((int) probe.choices().size())];
              box->setSelectedItemIndex (random.nextInt (box->getNumItems()), juce::sendNotificationSync);
          } },
        { "the preset bar", [&] { editor->stepPreset (random.nextBool() ? 1 : -1); } },
        { "RANDOM", [&] { probe.rollRandom ({ "TONE", "PLATE", "POINTS", "SALT", "ECO" }, 1.0f); } },
        { "RESET", [&] { probe.resetParts ({ "TONE", "PLATE", "SALT" }); } },
        { "a module's menu", [&]
          {
              const auto& module = probe.modules()[(size_t) random.nextInt ((int) probe.modules().size())];
              const VornTarneloEditor::ModuleZone zone { module.title.fromFirstOccurrenceOf ("  ", false, false), module.bounds, {} };
              std::vector<int> params, switches;
              editor->collectModule (zone, params, switches);
              editor->moduleMenuChosen (random.nextBool() ? 1 : 100, zone.title, params, switches);
          } },
        { "the pad by mouse", [&]
          {
              if (probe.padPanel() == nullptr)
                  editor->togglePad();
              auto& panel = *probe.padPanel();
              const auto area = panel.getPadArea().toFloat();
              hostlock::dragUp (panel, { area.getX() + area.getWidth() * random.nextFloat(), area.getBottom() - 10.0f },
                                area.getHeight() * 0.5f);
          } },
        { "undo and redo", [&]
          {
              if (random.nextBool())
                  probe.undoKey().onClick();
              else
                  probe.redoKey().onClick();
          } },
        { "the pad's drive", [&]
          {
              processor.padEngine->setDrive (true);
              processor.padEngine->tick (now += 16.0);
          } },
    };

    for (const auto& writer : writers)
    {
        SCOPED_TRACE (writer.what);
        processor.loadFactoryPreset (3);
        processor.loadFactoryPreset (70);
        int calls = 0, steps = 0;
        const int heardBefore = host.heard.load();
        std::optional<AudioThreadAutomation> audioThread;
        if (automation)
            audioThread.emplace (processor, hostlock::automated,
                                 (&writer - writers) % 2 == 0 ? AudioThreadAutomation::Way::hostAutomation
                                                              : AudioThreadAutomation::Way::learnedController,
                                 (int) (&writer - writers));
        testsupport::whileTheHostRuns ([&]
        {
            juce::Random hostRandom (34);
            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) hostMs;
            while (juce::Time::getMillisecondCounter() < end || calls < 20)
            {
                if (calls % 2 == 0)
                    host.call ([&] { restoreState (processor, states[hostRandom.nextInt (2)]); });
                else
                    host.call ([&] { processor.setCurrentProgram (hostRandom.nextInt (processor.getNumPrograms())); });
                ++calls;
            }
        },
        [&]
        {
            writer.step();
            ++steps;
            if (steps % 4 == 0)
                testsupport::turnTheMessageLoop (0);
        },
        std::chrono::seconds (30), writer.what);
        if (audioThread.has_value())
        {
            audioThread->stop();
            EXPECT_GT (audioThread->moves.load(), 0);
        }
        EXPECT_GT (steps, 0);
        EXPECT_GT (host.heard.load(), heardBefore); // the writer told the host of what it moved

        // What the instance then holds is a whole state that it saves and reads back as it is.
        testsupport::turnTheMessageLoop (5);
        processor.apvts.flush();
        VornTarneloProcessor copy;
        restoreState (copy, saveState (processor));
        EXPECT_EQ (saveState (copy), saveState (processor));
    }
}
