// A host that changes programs back to back on its own thread while the editor is open. Were each
// call to tell of the values it sets there, every control's attachment would answer with a message
// for the message thread; JUCE's Linux loop drains its queue until it is empty, so a queue that the
// host fills as fast as it empties keeps the message thread in one turn: no repaint, no timer, no
// window event meanwhile. The message thread must keep turning, and show the last program as soon
// as the host stops.

#include "EditorProbe.h"
#include "Snapshots.h"
#include "processor/HostThreadFixture.h"
#include "sound/FactoryPresets.h"
#include "sound/ParamSpec.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

namespace hostflood
{
namespace pid = vorn::tarnelo::pid;

double now()
{
    return juce::Time::getMillisecondCounterHiRes();
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool instrumented = true;
#else
constexpr bool instrumented = false;
#endif

/** What a flood of program changes left: the longest turn the message thread took meanwhile
    (the one under way as the host stopped included), and when the host stopped. */
struct Flood
{
    double longestTurn = 0.0; // ms
    double hostStoppedAt = 0.0;
    int calls = 0, turns = 0, lastProgram = -1;
};

/** A host thread sets a new program each call, with no pause, for `milliseconds`, while this
    (message) thread turns the loop in short turns, as a host's GUI thread does between its own
    events. */
Flood changeProgramsBackToBack (VornTarneloProcessor& p, double milliseconds)
{
    Flood flood;
    std::atomic<int> calls { 0 }, lastProgram { -1 };
    std::atomic<double> turnBegan { now() }, hostStoppedAt { 0.0 };
    // A loop that never returns would otherwise hold CTest until its time-out.
    const testsupport::Watchdog watchdog (std::chrono::seconds (30), [&]
    {
        const double stopped = hostStoppedAt.load();
        const auto when = stopped > 0.0 ? juce::String ((now() - stopped) / 1000.0, 1) + " s after the host stopped calling"
                                        : juce::String ("while the host still calls");
        return "the message thread's turn has not come back for " + juce::String ((now() - turnBegan.load()) / 1000.0, 1).toStdString()
               + " s, " + when.toStdString() + ": its queue never empties";
    });
    testsupport::whileTheHostRuns (
        [&]
        {
            const double end = now() + milliseconds;
            int program = p.getCurrentProgram();
            while (now() < end)
            {
                program = (program + 1) % p.getNumPrograms();
                p.setCurrentProgram (program);
                ++calls;
            }
            lastProgram = program;
            hostStoppedAt = now();
        },
        [&]
        {
            const double began = now();
            turnBegan = began;
            testsupport::turnTheMessageLoop (1);
            flood.longestTurn = std::max (flood.longestTurn, now() - began);
            ++flood.turns;
        },
        std::chrono::seconds (30));
    flood.calls = calls.load();
    flood.lastProgram = lastProgram.load();
    flood.hostStoppedAt = hostStoppedAt.load();
    return flood;
}

/** The names of the parameters whose control does not show what the parameter holds, or holds
    other than the preset gives it (the tempo excepted: a preset never moves it). */
juce::StringArray controlsNotShowing (EditorProbe& probe, VornTarneloProcessor& p, const vorn::tarnelo::Values& preset)
{
    auto expected = [&] (int i)
    {
        auto& param = *p.params[(size_t) i];
        if (i == pid::tempo || ! std::isfinite (preset[(size_t) i]))
            return testsupport::plainOf (param);
        return param.convertFrom0to1 (param.convertTo0to1 (preset[(size_t) i])); // as the parameter holds it
    };
    auto near = [] (juce::RangedAudioParameter& param, double a, double b)
    {
        const auto& range = param.getNormalisableRange();
        return std::abs (a - b) <= 1.0e-4 * (range.end - range.start);
    };
    juce::StringArray off;
    auto check = [&] (juce::Component& c, auto&& shows)
    {
        const int i = (int) c.getProperties()["midiTarget"];
        auto& param = *p.params[(size_t) i];
        const float want = expected (i);
        if (! shows (param, want) || ! near (param, testsupport::plainOf (param), want))
            off.add (vorn::tarnelo::getParamSpec (i).id);
    };
    // As JUCE's attachments show a value: a knob's plain value, a box's item, a switch lit from 0.5.
    for (auto* knob : probe.knobs())
        check (*knob, [&] (juce::RangedAudioParameter& param, float want) { return near (param, knob->getValue(), want); });
    for (auto* box : probe.choices())
        check (*box, [&] (juce::RangedAudioParameter& param, float want)
               { return box->getSelectedItemIndex() == juce::roundToInt (param.convertTo0to1 (want) * (float) (box->getNumItems() - 1)); });
    for (auto* s : probe.switches())
        check (*s, [&] (juce::RangedAudioParameter&, float want) { return s->getToggleState() == (want >= 0.5f); });
    return off;
}

struct HostFlood : ::testing::Test
{
    editortest::SettingsFile settingsFile;
    testsupport::NoMapFile noMap;
    vorn::tarnelo::Skin skinBefore = vorn::tarnelo::currentSkin();

    ~HostFlood() override { vorn::tarnelo::currentSkin() = skinBefore; }
};
} // namespace hostflood

using hostflood::HostFlood;

TEST_F (HostFlood, ProgramChangesBackToBackKeepTheMessageThreadTurningAndTheEditorShowsTheLastOne)
{
    // Under LV2 and under VST3 the host's calls set values without a word; the message thread
    // takes them in and tells the controls at a rate of its own, however fast the calls come.
    const struct
    {
        const char* wrapper;
        juce::AudioProcessor::WrapperType type;
    } cases[] = {
        { "LV2", juce::AudioProcessor::wrapperType_LV2 },
        { "VST3", juce::AudioProcessor::wrapperType_VST3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.wrapper);
        auto processor = testsupport::processorBuiltBy (c.type);
        ASSERT_EQ (processor->wrapperType, c.type);
        std::unique_ptr<juce::AudioProcessorEditor> opened (processor->createEditor());
        auto* editor = dynamic_cast<VornTarneloEditor*> (opened.get());
        ASSERT_NE (editor, nullptr);
        EditorProbe probe (*editor);
        // In a window of its own, as a host shows it: what the controls are told is painted too.
        // (Xvfb without a window manager refuses some of a window's properties; JUCE has loaded
        // X11 by now, so its error handler can be replaced.)
        testsupport::tolerateXErrors();
        editor->addToDesktop (0);
        editor->setVisible (true);
        testsupport::turnTheMessageLoop (50); // the editor's first updates and paint

        const auto flood = hostflood::changeProgramsBackToBack (*processor, 4000.0);
        ASSERT_GT (flood.calls, 1);
        // The bounds are the shipped build's: a sanitizer's build runs the same work several
        // times slower, and there the test holds only that nothing waits for ever and the editor
        // comes to show the last program.
        if (! hostflood::instrumented)
            EXPECT_LT (flood.longestTurn, 250.0) << "one turn of the message thread lasted " << juce::roundToInt (flood.longestTurn)
                                                 << " ms (" << flood.turns << " turns, " << flood.calls << " program changes in 4 s)";

        // Once the host stops, the editor shows the last program: its name and its values.
        const auto& preset = vorn::tarnelo::getFactoryPresets()[(size_t) flood.lastProgram];
        EXPECT_EQ (processor->getCurrentProgram(), flood.lastProgram);
        auto shows = [&]
        {
            return probe.presetKey().getButtonText() == preset.name
                   && hostflood::controlsNotShowing (probe, *processor, preset.values).isEmpty();
        };
        while (! shows() && hostflood::now() - flood.hostStoppedAt < 2000.0)
            testsupport::turnTheMessageLoop (1);
        const double shownAfter = hostflood::now() - flood.hostStoppedAt;
        EXPECT_EQ (probe.presetKey().getButtonText(), preset.name);
        EXPECT_EQ (hostflood::controlsNotShowing (probe, *processor, preset.values).joinIntoString (" "), "");
        if (! hostflood::instrumented)
            EXPECT_LE (shownAfter, 100.0) << "program " << flood.lastProgram << " (" << preset.name << ") took "
                                          << juce::roundToInt (shownAfter) << " ms after the host stopped to show";

        opened.reset();
    }
}
