// The pad panel in the editor: opened and closed by its toggle, in the current skin's colours,
// closed later (never inside its own handler), rebuilt by a skin change without touching the pad,
// and its popup click showing the MIDI-learn menu of the four pad axes.

#include "EditorProbe.h"
#include "Snapshots.h"
#include "editor/ViewMenu.h"
#include "ui/Legible.h"
#include "ui/Palette.h"

using editortest::EditorFixture;
using vorn::tarnelo::Skin;

namespace
{
// Opens and closes the pad panel through the editor and checks what belongs to the panel and what
// belongs to the pad engine. The engine lives in the processor, so its reference stays good while
// panels come and go, even after the editor is destroyed. A panel pointer is good only until the
// next close or skin change, after which tests fetch it again from the probe. Closes and dialog
// answers arrive as messages, so tests must run the message loop before they can see them;
// runUntil does so in steps of 10 ms and checks the condition between steps.
struct PadHosting : EditorFixture
{
    vorn::pad::Engine& pad = *processor.padEngine;

    /** Runs the message loop until the condition holds (at most a second). */
    template <typename Fn>
    bool runUntil (Fn&& condition)
    {
        for (int i = 0; i < 100 && ! condition(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        return condition();
    }

    juce::String padXml() { return processor.apvts.state.getChildWithName ("PAD").toXmlString(); }
};

TEST_F (PadHosting, ThePadKeyOpensAndClosesThePanel)
{
    // Counted before opening, so that the count after closing shows the panel was removed from the
    // content and not merely hidden.
    const int children = probe.content().getNumChildComponents();
    editor->togglePad();
    auto* panel = probe.padPanel();
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getParentComponent(), &probe.content());
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (240, 436, 700, 300));
    EXPECT_TRUE (panel->isVisible());
    EXPECT_TRUE (probe.padKey().getToggleState());
    EXPECT_EQ (&panel->engine, &pad);
    EXPECT_EQ (panel->style.title, "PAD");

    editor->togglePad();
    EXPECT_EQ (probe.padPanel(), nullptr);
    EXPECT_FALSE (probe.padKey().getToggleState());
    EXPECT_EQ (probe.content().getNumChildComponents(), children);

    // The key itself is the toggle.
    probe.padKey().onClick();
    EXPECT_NE (probe.padPanel(), nullptr);
    probe.padKey().onClick();
    EXPECT_EQ (probe.padPanel(), nullptr);
}

TEST_F (PadHosting, ThePanelIsDressedInTheCurrentSkin)
{
    for (auto skin : { Skin::vorn, Skin::paper, Skin::silver })
    {
        // Set before the panel is opened, and the panel is closed again at the end of each round,
        // so every skin gets a newly built one.
        vorn::tarnelo::currentSkin() = skin;
        editor->togglePad();
        const auto& style = probe.padPanel()->style;
        const auto& c = vorn::tarnelo::getPalette (skin).colours;
        EXPECT_EQ (style.background, c[0]);
        EXPECT_EQ (style.field, c[3]);
        EXPECT_EQ (style.ink, c[8]);
        // The one colour compared here that is not a palette entry as it stands: it is worked out
        // from entries 7 and 1.
        EXPECT_EQ (style.dim, vorn::legible::reach (c[7], c[1], 5.0f));
        EXPECT_EQ (style.accent, c[9]);
        EXPECT_EQ (style.track, c[6]);
        EXPECT_EQ (style.makeFont (10.5f).getHeight(), vorn::tarnelo::LookAndFeel::font (10.5f).getHeight());
        EXPECT_TRUE ((bool) style.panel);
        editor->togglePad();
    }
}

TEST_F (PadHosting, CloseAndEscapeCloseLaterAndOnce)
{
    editor->togglePad();
    auto* panel = probe.padPanel();
    // Asks for a close twice, by the key and by Escape, before the message loop has run, so two
    // requests are waiting.
    panel->closeKey.onClick();
    EXPECT_TRUE (panel->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    // The panel owns the key whose onClick has just run. Deleting it there would destroy the
    // handler while it is executing, so the close has to wait for the message loop.
    EXPECT_EQ (probe.padPanel(), panel) << "never closed inside its own handler";
    ASSERT_TRUE (runUntil ([&] { return probe.padPanel() == nullptr; }));
    EXPECT_FALSE (probe.padKey().getToggleState());
    // Gives the second request time to arrive. If it toggled instead of closing, the panel would
    // be open again.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_EQ (probe.padPanel(), nullptr) << "the second close finds it closed and does nothing";

    // A close posted by a panel that the editor outlives no longer reaches anything.
    editor->togglePad();
    probe.padPanel()->onClose();
    // The editor goes while the close is still queued. There is nothing left to compare, so the
    // check is that running the loop touches no destroyed object.
    editor.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
}

TEST_F (PadHosting, EscapeOnTheEditorClosesThePadAtOnce)
{
    editor->togglePad();
    ASSERT_NE (probe.padPanel(), nullptr);
    // Here the editor handles the key, not the panel, so the panel is gone when the call returns,
    // without running the message loop.
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (probe.padPanel(), nullptr);
    EXPECT_FALSE (probe.padKey().getToggleState());
}

TEST_F (PadHosting, ThePadOutlivesItsPanel)
{
    editor->togglePad();
    auto* panel = probe.padPanel();
    // The item id is the target's index plus one, because 0 is a popup's answer when it is
    // dismissed.
    panel->targetChosen (0, pad.targetIndexOf ("pickRY") + 1);
    panel->driveKey.onClick();
    // Copied out as text because the panel and its keys are destroyed by the toggle below.
    const auto caption = panel->targetKeys[0].getButtonText();
    const auto setup = padXml();

    editor->togglePad();
    EXPECT_EQ (padXml(), setup) << "closing changes nothing";
    EXPECT_TRUE (pad.isDriveOn());
    const float x = pad.axisValue (0);
    // The engine is ticked directly, twice and 200 apart, so only the drive can have moved the
    // axis: no panel exists at this point.
    pad.tick (1000.0);
    pad.tick (1200.0);
    EXPECT_NE (pad.axisValue (0), x) << "the drive runs on with the panel closed";

    editor->togglePad();
    // The new panel has to take its captions from the engine, as nothing of the old panel is left.
    EXPECT_EQ (probe.padPanel()->targetKeys[0].getButtonText(), caption);
    EXPECT_EQ (probe.padPanel()->driveKey.getButtonText(), "DRIVE ON");
}

TEST_F (PadHosting, ASkinChangeRebuildsThePanelAndLeavesThePad)
{
    editor->togglePad();
    auto* panel = probe.padPanel();
    panel->modeKey.onClick();
    probe.tick();
    // Flushes what the mode change left pending, so that the setup and the action count below are
    // a settled starting point and later differences come from the skin change.
    processor.apvts.copyState();
    const auto setup = padXml();
    const int steps = processor.undoManager.getNumActionsInCurrentTransaction();

    probe.chooseView (vorn::tarnelo::viewmenu::vornItem, {});
    ASSERT_NE (probe.padPanel(), nullptr) << "still open";
    EXPECT_EQ (probe.padPanel()->style.background, vorn::tarnelo::getPalette (Skin::vorn).colours[0]);
    EXPECT_EQ (probe.padPanel()->getBounds(), juce::Rectangle<int> (240, 436, 700, 300));
    EXPECT_TRUE (probe.padKey().getToggleState());
    EXPECT_EQ (probe.padPanel()->modeKey.getButtonText(), "CORNERS");

    // A second, different skin, so that at least one of the two choices really changes it,
    // whichever skin was current at the start.
    probe.chooseView (vorn::tarnelo::viewmenu::paperItem, {});
    EXPECT_EQ (probe.padPanel()->style.background, vorn::tarnelo::getPalette (Skin::paper).colours[0]);
    // Flushes again before comparing, so that a parameter moved by the rebuild would show in the
    // XML or in the action count.
    processor.apvts.copyState();
    EXPECT_EQ (padXml(), setup);
    EXPECT_EQ (processor.undoManager.getNumActionsInCurrentTransaction(), steps);
}

TEST_F (PadHosting, APopupClickShowsTheMidiMenuOfTheFourAxes)
{
    testsupport::tolerateXErrors();
    // The popup is looked for among the desktop's components, so the editor is put on the desktop
    // as a real window first.
    editor->addToDesktop (0);
    editor->setVisible (true);
    editor->togglePad();
    auto* panel = probe.padPanel();
    const auto p = panel->getPadArea().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    // Calls the handler directly with a made-up right-button press at the centre of the pad, so no
    // real mouse is involved.
    panel->mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p,
                                        juce::ModifierKeys::rightButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, panel,
                                        panel, now, p, now, 1, false));

    // The menu: its header and one MIDI LEARN line per axis, nothing else.
    juce::Component* menu = nullptr;
    // The menu opens as a window of its own, not as a child of the editor. JUCE names such windows
    // "menu", and the search goes on until one is showing.
    ASSERT_TRUE (runUntil ([&] {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* c = juce::Desktop::getInstance().getComponent (i); c->getName() == "menu" && c->isShowing())
                menu = c;
        return menu != nullptr;
    }));
    EXPECT_EQ (menu->getNumChildComponents(), 5);

    // The first line arms the learn of PAD X and says so.
    menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (runUntil ([&] { return processor.midiMap->learnTarget.load() >= 0; }));
    // The pad axes are numbered on from the sound parameters, so PAD X is numParams itself.
    EXPECT_EQ (processor.midiMap->learnTarget.load(), vorn::tarnelo::numParams);
    EXPECT_EQ (probe.status(), "MIDI LEARN  |  PAD X  |  MOVE A KNOB OR FADER ON YOUR CONTROLLER");
    processor.midiMap->learnTarget = -1;
}

TEST_F (PadHosting, TheSaveDialogAsksForAName)
{
    testsupport::tolerateXErrors();
    auto file = pad.setup.templatesFile;
    // Templates left on disk by an earlier run would upset the counts below, so the file is
    // removed here and again at the end.
    file.deleteFile();
    editor->togglePad();
    auto* panel = probe.padPanel();

    // The dialog does not block: askTemplateName returns while it is open, and it is then the
    // current modal component. The cast gives null if something else is.
    auto openDialog = [&] {
        panel->askTemplateName();
        return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    };

    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "SAVE THE PAD");
    EXPECT_EQ (dialog->getTextEditorContents ("name"), "MY PAD");
    EXPECT_EQ (dialog->getNumButtons(), 2);
    juce::StringArray keys;
    for (auto* child : dialog->getChildren())
        if (auto* key = dynamic_cast<juce::TextButton*> (child))
            keys.add (key->getButtonText());
    EXPECT_EQ (keys, juce::StringArray ("SAVE", "CANCEL"));
    // Blanks at the ends and small letters go in on purpose: the template has to come out as QUICK
    // ONE.
    dialog->getTextEditor ("name")->setText ("  quick one ");
    // 1 is the answer of SAVE and 0 that of CANCEL. The answer is delivered through the message
    // loop, hence the wait that follows.
    dialog->exitModalState (1);
    ASSERT_TRUE (runUntil ([&] { return pad.templateName() == "QUICK ONE"; }));
    EXPECT_EQ (probe.status(), "PAD  |  SAVED AS QUICK ONE");
    EXPECT_EQ (pad.userTemplates().size(), 1u);

    // CANCEL saves nothing.
    dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    dialog->getTextEditor ("name")->setText ("OTHER");
    dialog->exitModalState (0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_EQ (pad.userTemplates().size(), 1u);

    // The panel closed while its dialog is open: the answer reaches nothing.
    dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    // Closing the panel may take the dialog with it, so the pointer turns null in that case and
    // the dialog is answered only if it still exists.
    juce::Component::SafePointer<juce::AlertWindow> stillThere (dialog);
    editor->togglePad();
    if (stillThere != nullptr)
        stillThere->exitModalState (1);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_EQ (pad.userTemplates().size(), 1u);
    EXPECT_EQ (pad.templateName(), "QUICK ONE");
    file.deleteFile();
}
} // namespace
