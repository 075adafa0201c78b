// A host that holds a lock of its own around its calls (restores and saves, on a thread of its
// own) and takes the same lock whenever it hears of a parameter, while its audio thread moves a
// parameter (host automation, or a learned MIDI controller in processBlock) and the message thread
// turns its loop and flushes, as its timers do. Automation may move the parameter at any moment,
// also while the message thread takes in a restored tree: no thread may come to wait for another
// for good, and the instance ends as the last state the host restored.

#include "HostThreadFixture.h"
#include "sound/FactoryPresets.h"
#include "sound/ParamSpec.h"
#include <gtest/gtest.h>
#include <chrono>
#include <map>
#include <thread>
#include <utility>
#include <vector>

using namespace testsupport;
namespace pid = vorn::tarnelo::pid;
using Way = AudioThreadAutomation::Way;

namespace
{
constexpr int automated = pid::toneLevel;

/** A host state: a factory preset, a size of the plate and the pad's settings, with the
    controller that the automation moves learned (a restore puts the state's MIDI map in place). */
juce::MemoryBlock stateOf (int preset, float size, bool padHold)
{
    VornTarneloProcessor source;
    source.loadFactoryPreset (preset);
    source.setParameterPlain (pid::plateSize, size);
    source.padEngine->set ("hold", padHold);
    source.padEngine->set ("corners", padHold);
    source.padEngine->axisParams[1]->setValueNotifyingHost (padHold ? 0.8f : 0.1f);
    AudioThreadAutomation::learn (source, automated);
    return saveState (source);
}

/** A state's parts as text, by child (a parameter's by its id), without parameter `leftOut`. */
std::map<juce::String, juce::String> partsOf (const juce::MemoryBlock& state, const juce::String& leftOut)
{
    std::map<juce::String, juce::String> parts;
    auto xml = stateXml (state);
    if (xml == nullptr)
        return parts;
    const auto format = juce::XmlElement::TextFormat().singleLine().withoutHeader();
    for (auto* child : xml->getChildIterator())
        if (const auto id = child->getStringAttribute ("id"); id.isEmpty() || id != leftOut)
            parts[child->getTagName() + " " + id] = child->toString (format);
    xml->deleteAllChildElements();
    parts["the root"] = xml->toString (format);
    return parts;
}

/** Where two states differ, all but parameter `leftOut`; empty when nowhere. */
juce::String differences (const juce::MemoryBlock& expected, const juce::MemoryBlock& actual, const juce::String& leftOut)
{
    const auto x = partsOf (expected, leftOut), y = partsOf (actual, leftOut);
    juce::StringArray found;
    for (const auto& [key, text] : x)
        if (const auto other = y.find (key); other == y.end())
            found.add (key + " missing");
        else if (other->second != text)
            found.add (text + " became " + other->second);
    for (const auto& [key, text] : y)
        if (x.count (key) == 0)
            found.add (key + " added");
    return found.joinIntoString ("; ");
}

/** Whether parameter `index` holds the value that the state stores for it. */
bool holdsTheStatesValue (VornTarneloProcessor& p, const juce::MemoryBlock& state, int index)
{
    auto& param = *p.params[(size_t) index];
    const auto xml = stateXml (state);
    const auto* child = xml == nullptr ? nullptr : xml->getChildByAttribute ("id", param.getParameterID());
    return child != nullptr
        && std::abs (param.convertTo0to1 ((float) child->getDoubleAttribute ("value")) - param.getValue()) <= 1.0e-6f;
}

struct Case
{
    const char* name;
    bool saveAfterEachRestore; // within the same hold of the host's lock, 10 ms after the restore
    Way automation;
    int runMs; // how long the host calls: with a save after each, it restores a third as often
};

const Case cases[] = {
    { "RestoresBackToBack_HostAutomation", false, Way::hostAutomation, 2000 },
    { "ARestoreAndASave10msAfterIt_HostAutomation", true, Way::hostAutomation, 4000 },
    { "RestoresBackToBack_ALearnedController", false, Way::learnedController, 2000 },
    { "ARestoreAndASave10msAfterIt_ALearnedController", true, Way::learnedController, 4000 },
};

void PrintTo (const Case& c, std::ostream* out)
{
    *out << c.name;
}

struct HostLockAutomation : ::testing::TestWithParam<Case>
{
};
} // namespace

INSTANTIATE_TEST_SUITE_P (Cases, HostLockAutomation, ::testing::ValuesIn (cases),
                          [] (const ::testing::TestParamInfo<Case>& info) { return std::string (info.param.name); });

TEST_P (HostLockAutomation, AHostsLockedCallsNeverDeadlockWithAutomationOnTheAudioThread)
{
    NoMapFile noMap;
    const juce::MemoryBlock states[] = { stateOf (12, 300.0f, false), stateOf (40, 700.0f, true) };
    const auto automatedId = vorn::tarnelo::getParamSpec (automated).id;
    ASSERT_NE (differences (states[0], states[1], automatedId), "");
    const auto& c = GetParam();

    VornTarneloProcessor p;
    LockingHost host (p);
    int restores = 0, last = 0, turns = 0;
    std::vector<std::pair<int, juce::MemoryBlock>> saves; // which state went in, what the host saved after it
    AudioThreadAutomation automation (p, automated, c.automation, 17);

    whileTheHostRuns ([&]
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) c.runMs;
        while (juce::Time::getMillisecondCounter() < end)
        {
            const int which = restores++ % 2;
            host.call ([&]
            {
                restoreState (p, states[which]);
                last = which;
                if (c.saveAfterEachRestore)
                {
                    std::this_thread::sleep_for (std::chrono::milliseconds (10));
                    saves.emplace_back (which, saveState (p));
                }
            });
        }
    },
    [&]
    {
        turnTheMessageLoop (1);
        p.apvts.flush();
        ++turns;
    },
    std::chrono::seconds (20));
    automation.stop();
    EXPECT_GT (automation.moves.load(), 20);
    EXPECT_GT (turns, 0);

    // Once the message thread has taken it in, the instance is the last state restored, but for
    // the automated parameter, which holds that state's value or one the automation sent.
    turnTheMessageLoop (5);
    p.apvts.flush();
    EXPECT_EQ (differences (states[last], saveState (p), automatedId), "") << "after " << restores << " restores";
    EXPECT_TRUE (holdsTheStatesValue (p, states[last], automated) || automation.holdsASentValue());

    // A save the host made right after its restore is that state too.
    int savesOff = 0;
    juce::String firstOff;
    for (const auto& [which, save] : saves)
        if (const auto off = differences (states[which], save, automatedId); off.isNotEmpty() && ++savesOff == 1)
            firstOff = off;
    EXPECT_EQ (savesOff, 0) << "of " << saves.size() << " saves; the first: " << firstOff;
}
