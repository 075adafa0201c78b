// A host restores a state on a thread of its own while the message thread changes the sound: the
// instance ends as the state the host gave, whatever the message thread did meanwhile, but for
// single writes that came after the restore (the pad's drive), which stand.

#include "HostThreadFixture.h"
#include "sound/FactoryPresets.h"
#include "sound/ParamSpec.h"

using namespace testsupport;
namespace pid = vorn::tarnelo::pid;

namespace
{
juce::MemoryBlock stateOf (int preset, float padX)
{
    VornTarneloProcessor source;
    source.loadFactoryPreset (preset);
    source.padEngine->axisParams[0]->setValueNotifyingHost (padX);
    return saveState (source);
}

/** Parameters whose value differs from the one the state stores, those in `allowed` aside. */
int offTheState (VornTarneloProcessor& p, const juce::MemoryBlock& state, const std::vector<int>& allowed = {})
{
    const auto xml = stateXml (state);
    int off = 0;
    for (auto* param : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        const auto* child = xml->getChildByAttribute ("id", ranged->getParameterID());
        if (std::find (allowed.begin(), allowed.end(), param->getParameterIndex()) != allowed.end())
            continue;
        if (child == nullptr || plainOf (*ranged) != (float) child->getDoubleAttribute ("value"))
            ++off;
    }
    return off;
}

/** The state with the given parameters' values as p holds them. */
juce::MemoryBlock withValuesOf (const juce::MemoryBlock& state, VornTarneloProcessor& p, const std::vector<int>& indices)
{
    auto xml = stateXml (state);
    for (int i : indices)
    {
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (p.getParameters()[i]);
        if (auto* child = xml->getChildByAttribute ("id", param->getParameterID()))
            child->setAttribute ("value", (double) plainOf (*param));
    }
    VornTarneloProcessor copy;
    restoreState (copy, wrapXml (xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())));
    return saveState (copy);
}
} // namespace

TEST (HostRestores, ARestoreThatMeetsAMessageThreadWriterEndsAsTheRestoredState)
{
    NoMapFile noMap;
    const auto start = stateOf (12, 0.7f);
    const auto restored = stateOf (40, 0.3f);

    const auto writers = messageThreadWriters();

    for (const auto& writer : writers)
    {
        SCOPED_TRACE (writer.what);
        VornTarneloProcessor p;
        HostEars ears (p);
        juce::Random random (34);
        constexpr int rounds = 12;
        int mixed = 0, steps = 0;
        for (int round = 0; round < rounds; ++round)
        {
            restoreState (p, start); // on the message thread: in at once
            writer.setUp (p);
            const int delayMs = random.nextInt (4);
            int i = 0;
            const auto live = p.apvts.state; // replaced once the restore has gone in
            whileTheHostRuns ([&]
            {
                std::this_thread::sleep_for (std::chrono::milliseconds (delayMs));
                restoreState (p, restored);
            },
            [&]
            {
                if (p.apvts.state == live)
                    writer.step (p, random, i++);
                else
                    std::this_thread::yield();
            });
            steps += i;
            ears.readEveryValue(); // as a VST3 host's controller does once the host's call returned

            // Once the message thread has taken it in, the restore holds whole and the host sees it.
            // The step that took it in (one that began as the host's call ended) came after it,
            // whole: undoing it leads back to the state as it went in.
            turnTheMessageLoop (5);
            p.apvts.flush();
            EXPECT_EQ (ears.parametersTheHostSeesWrong(), 0);
            while (p.undoManager.undo())
            {
            }
            // A move of the pad's drive after the restore stands: it is no step to undo.
            const auto alone = writer.writesAlone (p);
            if (offTheState (p, restored, alone) > 0 || saveState (p) != withValuesOf (restored, p, alone))
                ++mixed;
        }
        EXPECT_EQ (mixed, 0);
        EXPECT_GT (steps, rounds);
    }
}

TEST (HostRestores, AStepAfterARestoreStartsFromTheRestoredValueWhateverJucesCopyStillHolds)
{
    // JUCE's copy of a value (what the audio thread plays) is written by every notice from what
    // the parameter held when the notice read it: a notice that a host's restore crosses can store
    // the old value after the restore has set the parameter. Until the next telling matches them
    // again, the parameter is what holds: the message thread's next step, and its undo, start from
    // the restored value.
    NoMapFile noMap;
    const auto restored = stateOf (40, 0.3f);
    struct Case
    {
        const char* what;
        std::function<void (VornTarneloProcessor&, int, float)> step;
    };
    const Case cases[] = {
        { "a whole step (RANDOM)",
          [] (VornTarneloProcessor& p, int row, float plain)
          {
              auto values = vorn::tarnelo::getFactoryPresets()[40].values;
              values[(size_t) row] = plain;
              p.setValues (values, vorn::tarnelo::UndoStepNames::name ("RANDOM  ALL"));
          } },
        { "a knob's gesture", [] (VornTarneloProcessor& p, int row, float plain) { p.setParameterPlain (row, plain); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        VornTarneloProcessor p;
        p.loadFactoryPreset (12);
        p.apvts.flush();
        auto& mix = *p.params[pid::spaceMix];
        const float before = plainOf (mix);
        std::thread ([&] { restoreState (p, restored); }).join();
        const float afterTheRestore = plainOf (mix);
        ASSERT_NE (afterTheRestore, before);
        p.apvts.getRawParameterValue (mix.paramID)->store (before); // as a crossed notice leaves it

        p.undoManager.beginNewTransaction();
        c.step (p, pid::spaceMix, afterTheRestore < 0.5f ? 0.9f : 0.1f);
        ASSERT_NE (plainOf (mix), afterTheRestore);
        p.undoManager.undo();
        EXPECT_EQ (plainOf (mix), afterTheRestore) << "the step went back to " << plainOf (mix) << " (before the restore: " << before << ")";
        EXPECT_EQ (p.apvts.getRawParameterValue (mix.paramID)->load(), afterTheRestore);
    }
}
