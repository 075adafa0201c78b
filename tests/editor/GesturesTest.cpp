// Mouse gestures as undo steps named after what moved, the Escape chain and the undo keys.

#include "HandFixture.h"
#include "processor/ProcessorFixture.h"
#include "sound/FactoryPresets.h"
#include <thread>

using namespace vorn::tarnelo;
using Gestures = editortest::HandFixture;

TEST_F (Gestures, AStepIsNamedAfterWhatMovedSinceTheGrab)
{
    auto& size = *processor.params[pid::plateSize];
    auto text = [&size] (float plain) { return size.getText (size.convertTo0to1 (plain), 24).trim(); };
    const float sizeBefore = value (pid::plateSize);

    struct Case
    {
        const char* what;
        std::function<void (Gestures&)> gesture;
        std::function<juce::String()> label; // "" : no step at all
    };
    const Case cases[] = {
        { "one knob", [] (Gestures& t) { t.turn (pid::plateSize, 300.0f); },
          [&] { return "SIZE  " + text (sizeBefore) + " > " + text (300.0f); } },
        { "three parameters", [] (Gestures& t) {
              t.turn (pid::exciteY, 0.9f);
              t.turn (pid::toneLevel, 0.2f);
              t.turn (pid::exciteX, 0.1f);
          },
          [] { return getParamSpec (pid::toneLevel).name.toUpperCase() + " + 2 MORE"; } },
        { "back where it began", [] (Gestures& t) {
              const float was = t.value (pid::toneLevel);
              t.turn (pid::toneLevel, 0.77f);
              t.processor.apvts.copyState(); // the tree wrote the first move before the second
              t.turn (pid::toneLevel, was);
          },
          [] { return juce::String ("CHANGE"); } },
        { "nothing moved", [] (Gestures&) {}, [] { return juce::String(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        processor.undoManager.clearUndoHistory();
        editor->grabGesture();
        c.gesture (*this);
        editor->nameGesture();
        EXPECT_EQ (undoLabel(), c.label());
        EXPECT_EQ (undoSteps(), c.label().isEmpty() ? 0 : 1);
        // A named step keeps its name.
        editor->nameGesture();
        EXPECT_EQ (undoLabel(), c.label());
        // Undo of a knob's step puts it back.
        if (c.label().isNotEmpty())
        {
            processor.undoManager.undo();
            editor->grabGesture(); // the next test case starts from a fresh transaction
        }
    }
    EXPECT_FLOAT_EQ (value (pid::plateSize), sizeBefore);
}

TEST_F (Gestures, TheDelayedNamingLeavesASecondPressAlone)
{
    auto& key = probe.presetKey();

    // A change that reaches the history only after the release is named by the delayed call.
    editor->grabGesture();
    editor->mouseUp (mouseOn (key));
    turn (pid::toneLevel, 0.31f);
    processor.apvts.copyState();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (450);
    EXPECT_TRUE (undoLabel().startsWith (getParamSpec (pid::toneLevel).name.toUpperCase() + "  "));

    // A press within 300 ms of a release grabs a gesture of its own: the delayed call of the
    // first release leaves the second gesture's step for its own release to name.
    editor->grabGesture();
    editor->mouseUp (mouseOn (key));
    editor->grabGesture();
    turn (pid::toneLevel, 0.62f);
    processor.apvts.copyState();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (450);
    EXPECT_EQ (processor.undoManager.getCurrentTransactionName(), juce::String());
    editor->nameGesture();
    EXPECT_TRUE (undoLabel().startsWith (getParamSpec (pid::toneLevel).name.toUpperCase() + "  "));
    EXPECT_EQ (undoSteps(), 2);
}

TEST_F (Gestures, AChoiceIsNamedWhenItArrivesOnlyForThePressThatOpenedItsList)
{
    juce::ComboBox* box = nullptr;
    for (auto* c : probe.content().getChildren())
        if (c->getProperties()["midiTarget"] == juce::var ((int) pid::plateShape))
            box = dynamic_cast<juce::ComboBox*> (c);
    ASSERT_NE (box, nullptr);
    auto* knob = probe.fxKnobA();
    ASSERT_NE (knob, nullptr);
    auto& shape = *processor.params[pid::plateShape];
    auto text = [&shape] (float plain) { return shape.getText (shape.convertTo0to1 (plain), 24).trim(); };

    // The pick comes from the list's window after the release: the box changes, its attachment
    // sets the parameter, and the press's step is named then.
    const float before = value (pid::plateShape);
    editor->mouseDown (mouseOn (*box));
    editor->mouseUp (mouseOn (*box));
    box->setSelectedItemIndex (box->getSelectedItemIndex() + 1, juce::sendNotificationSync);
    EXPECT_EQ (undoLabel(), "SHAPE  " + text (before) + " > " + text (value (pid::plateShape)));

    // A box that follows its parameter from outside, while a knob is held, names nothing: the
    // knob's step is named at its own release.
    editor->mouseDown (mouseOn (*knob));
    turn (pid::toneLevel, 0.25f);
    processor.apvts.copyState();
    processor.setParameterPlain (pid::plateShape, 0.0f);
    EXPECT_EQ (box->getSelectedItemIndex(), 0);
    EXPECT_EQ (processor.undoManager.getCurrentTransactionName(), juce::String());
    editor->mouseUp (mouseOn (*knob));
    EXPECT_TRUE (undoLabel().startsWith (getParamSpec (pid::toneLevel).name.toUpperCase())) << undoLabel();
}

TEST_F (Gestures, APressBeginsAStepOfItsOwn)
{
    auto* knob = probe.fxKnobA();
    ASSERT_NE (knob, nullptr);
    turn (pid::toneLevel, 0.4f);
    processor.apvts.copyState();
    const int before = undoSteps();

    editor->mouseDown (mouseOn (*knob));
    turn (pid::toneLevel, 0.6f);
    editor->mouseUp (mouseOn (*knob));
    EXPECT_EQ (undoSteps(), before + 1);
    EXPECT_TRUE (undoLabel().startsWith (getParamSpec (pid::toneLevel).name.toUpperCase() + "  "));

    // A press on the plate view is the view's own gesture.
    editor->mouseDown (mouseOn (probe.plateView()));
    turn (pid::toneLevel, 0.7f);
    processor.apvts.copyState();
    EXPECT_EQ (undoSteps(), before + 1);
}

TEST_F (Gestures, ModuleZonesAreFoundByTheirRectangles)
{
    const auto& modules = probe.modules();
    ASSERT_FALSE (modules.empty());
    const auto plate = editor->moduleZoneAt (probe.plateArea().getCentre());
    ASSERT_TRUE (plate.has_value());
    EXPECT_EQ (plate->title, "LA PLACA");

    const auto gen = editor->moduleZoneAt (modules.front().bounds.getTopLeft());
    ASSERT_TRUE (gen.has_value());
    EXPECT_EQ (gen->title, "GENERADOR");
    EXPECT_EQ (editor->moduleZoneAt (modules.front().bounds.getBottomRight() - juce::Point<int> (1, 1))->title, "GENERADOR");
    EXPECT_FALSE (editor->moduleZoneAt ({ -5, -5 }).has_value());
}

TEST_F (Gestures, EscapeCancelsAnArmedLearnBeforeAnythingElse)
{
    const juce::KeyPress escape (juce::KeyPress::escapeKey);
    setPlain (pid::plateHand, 1.0f);
    processor.midiMap->learnTarget = 14;
    probe.openDock (false);

    EXPECT_TRUE (editor->keyPressed (escape));
    EXPECT_EQ (processor.midiMap->learnTarget.load(), -1);
    EXPECT_EQ (probe.status(), "MIDI LEARN CANCELLED");
    EXPECT_EQ (value (pid::plateHand), 1.0f);

    // The next press is the open dock's; MANO stays on the plate.
    editor->say ({});
    EXPECT_TRUE (editor->keyPressed (escape));
    EXPECT_EQ (value (pid::plateHand), 1.0f);
    EXPECT_EQ (probe.status(), juce::String());
}

TEST_F (Gestures, EscapeLiftsOneSwitchAtATimeAsANamedStep)
{
    const juce::KeyPress escape (juce::KeyPress::escapeKey);
    setPlain (pid::plateHand, 1.0f);
    setPlain (pid::spaceFreeze, 1.0f);
    setPlain (pid::genOn, 1.0f);
    processor.apvts.copyState();
    processor.undoManager.clearUndoHistory();

    struct Step
    {
        float hand, freeze, gen;
        const char* label;
        const char* status;
    };
    const Step steps[] = {
        { 0, 1, 1, "MANO LIFTED", "MANO  |  LIFTED: THE PLATE RINGS AGAIN" },
        { 0, 0, 1, "FREEZE OFF", "ESPACIO  |  FREEZE OFF  |  THE SPACE LETS GO" },
        { 0, 0, 0, "GENERADOR OFF", "GENERADOR  |  OFF  |  ITS TONES LET GO (ON BRINGS THEM BACK)" },
        { 0, 0, 0, "GENERADOR OFF", "GENERADOR  |  OFF  |  ITS TONES LET GO (ON BRINGS THEM BACK)" }, // nothing left: used, nothing happens
    };
    int n = 0;
    for (const auto& s : steps)
    {
        SCOPED_TRACE (++n);
        EXPECT_TRUE (editor->keyPressed (escape));
        EXPECT_EQ (value (pid::plateHand), s.hand);
        EXPECT_EQ (value (pid::spaceFreeze), s.freeze);
        EXPECT_EQ (value (pid::genOn), s.gen);
        EXPECT_EQ (undoLabel(), s.label);
        EXPECT_EQ (probe.status(), s.status);
    }
    EXPECT_EQ (undoSteps(), 3);

    // Escape with a modifier is left to others.
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::commandModifier, 0)));
}

TEST_F (Gestures, TheUndoKeysAsOneTable)
{
    const auto cmd = juce::ModifierKeys::commandModifier, shift = juce::ModifierKeys::shiftModifier,
               alt = juce::ModifierKeys::altModifier;
    struct Case
    {
        const char* what;
        juce::KeyPress key;
        bool used;
        const char* undo; // the newest undo step's label afterwards
        const char* redo;
    };
    const Case cases[] = {
        { "ctrl+Z", { 'z', cmd, 0 }, true, "", "FIRST" },
        { "ctrl+Z by its capital", { 'Z', cmd, 0 }, true, "", "FIRST" },
        { "ctrl+shift+Z", { 'z', cmd | shift, 0 }, true, "SECOND", "" },
        { "ctrl+Y", { 'y', cmd, 0 }, true, "SECOND", "" },
        { "ctrl+shift+Y", { 'y', cmd | shift, 0 }, false, "FIRST", "SECOND" },
        { "ctrl+alt+Z", { 'z', cmd | alt, 0 }, false, "FIRST", "SECOND" },
        { "Z alone", { 'z', {}, 0 }, false, "FIRST", "SECOND" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Two named steps, the second undone.
        setPlain (pid::toneLevel, 0.5f);
        processor.apvts.copyState();
        processor.undoManager.clearUndoHistory();
        processor.setValues ([this] { auto v = values(); v[pid::toneLevel] = 0.25f; return v; }(),
                             ui::HistoryPanel::name ("FIRST"));
        processor.setValues ([this] { auto v = values(); v[pid::toneLevel] = 0.75f; return v; }(),
                             ui::HistoryPanel::name ("SECOND"));
        processor.undoManager.undo();

        EXPECT_EQ (editor->keyPressed (c.key), c.used);
        EXPECT_EQ (undoLabel().toStdString(), c.undo);
        EXPECT_EQ (redoLabel().toStdString(), c.redo);
    }
}

TEST_F (Gestures, ADragAfterAHostsProgramChangeTakesItInBeforeItsGestureBegins)
{
    // The take-in runs before the slider's gesture, outside the parameter's notice: the host has
    // heard of the program's values (which a VST3 host hears of from nothing else) before it hears
    // the gesture begin, and the drag is a step after the program's.
    testsupport::NoMapFile noMap;
    processor.loadFactoryPreset (5);
    VornTarneloEditor::Knob* size = nullptr;
    for (auto* k : probe.knobs())
        if ((int) k->getProperties()["midiTarget"] == pid::plateSize)
            size = k;
    ASSERT_NE (size, nullptr);
    size->setPopupDisplayEnabled (false, false, nullptr);

    struct Host : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++heard; }
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { heardAtTheGesture = heard; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        int heard = 0, heardAtTheGesture = -1;
    } host;
    processor.addListener (&host);

    std::thread ([&] { processor.setCurrentProgram (40); }).join();
    const auto at = size->getLocalBounds().getCentre().toFloat();
    auto event = [&] (juce::Point<float> p, bool dragged)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys::leftButtonModifier, 1.0f,
                                 0.0f, 0.0f, 0.0f, 0.0f, size, size, now, at, now, 1, dragged);
    };
    size->mouseDown (event (at, false));
    size->mouseDrag (event (at.translated (0.0f, -30.0f), true));
    size->mouseUp (event (at.translated (0.0f, -30.0f), true));
    processor.removeListener (&host);

    EXPECT_GT (host.heardAtTheGesture, 0);
    const auto labels = processor.undoManager.getUndoDescriptions();
    ASSERT_GE (labels.size(), 2);
    EXPECT_EQ (UndoStepNames::labelOf (labels[1]), "PRESET  " + getFactoryPresets()[40].name);
}
