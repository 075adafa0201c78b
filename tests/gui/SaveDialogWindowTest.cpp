// The save dialogs in a real window, driven by real X input: a name typed as soon as the dialog
// is there lands in its name field, and Return saves under that name; once a dialog has closed,
// the keys work in the editor at once (here no window manager hands the keyboard back), also where
// the editor sits inside a document window as in the standalone application.

#include <gtest/gtest.h>
#include "WindowHarness.h"
#include "pad/TemplatesFile.h"
#include "sound/ParamSpec.h"

using windowtest::EditorWindow;
using windowtest::waitUntil;

namespace
{
/** The dialog open now, as soon as its window is on the screen; nullptr (and why in w.lastError)
    when none opens. Nothing waits for the keyboard: a name typed at once must land. */
juce::Component* waitForDialog (EditorWindow& w)
{
    return w.waitForModal();
}

/** The SAVE key's file dialog, opened by a click on the key. nullptr (and why in w.lastError) when
    it does not open. */
juce::Component* openPresetDialog (EditorWindow& w)
{
    auto* saveKey = windowtest::find<juce::Button> (*w.editor, [] (juce::Button& b) { return b.getButtonText() == "SAVE"; });
    if (saveKey == nullptr)
    {
        w.lastError = "no SAVE key";
        return nullptr;
    }
    return w.click (w.screenPoint (*saveKey)) ? waitForDialog (w) : nullptr;
}

/** The pad's "save as a template" dialog, opened as a person does: TEMPLATES, then its last item.
    nullptr (and why in w.lastError) when it does not open. */
juce::Component* openTemplateDialog (EditorWindow& w, vorn::pad::Panel& panel)
{
    if (! w.click (w.screenPoint (panel.templatesKey)))
        return nullptr;
    auto* menu = w.waitForModal();
    if (menu == nullptr || ! w.pickMenuItem (menu->getNumChildComponents() - 1))
        return nullptr;
    return waitForDialog (w);
}
/** An editor in a real window whose user-preset folder starts and ends empty; skipped where the
    platform's own file dialog would open instead of JUCE's. */
struct PresetSaveDialog : ::testing::Test
{
    explicit PresetSaveDialog (windowtest::Placement placement = {})
        : standalone (placement.inDocumentWindow ? std::make_unique<windowtest::StandaloneStandIn>() : nullptr), w (placement)
    {
    }

    void SetUp() override
    {
        if (juce::FileChooser::isPlatformDialogAvailable())
            GTEST_SKIP() << "the platform's own file dialog opens here, not JUCE's";
        ASSERT_TRUE (w.isReady()) << w.lastError;
        folder.deleteRecursively();
    }
    void TearDown() override { folder.deleteRecursively(); }

    void ctrlZRightAfterEachDialogUndoesTheLastChange();

    std::unique_ptr<windowtest::StandaloneStandIn> standalone;
    EditorWindow w;
    const juce::File folder = VornTarneloProcessor::getUserPresetFolder();
};

/** The same with the editor inside a document window, as the standalone application shows it. */
struct PresetSaveDialogInStandaloneWindow : PresetSaveDialog
{
    PresetSaveDialogInStandaloneWindow() : PresetSaveDialog ({ 24, 24, true }) {}
};
} // namespace

TEST (SaveDialogWindow, TheNameTypedIntoThePadTemplateDialogIsTheNameSaved)
{
    EditorWindow w;
    ASSERT_TRUE (w.isReady()) << w.lastError;
    auto& pad = *w.processor.padEngine;
    pad.setup.templatesFile.deleteFile();

    auto* panel = w.openPad();
    ASSERT_NE (panel, nullptr) << w.lastError;

    juce::Component::SafePointer<juce::Component> dialog (openTemplateDialog (w, *panel));
    ASSERT_NE (dialog, nullptr) << w.lastError;
    ASSERT_TRUE (windowtest::xdotool ({ "type", "--delay", "20", "warm pad" }));
    ASSERT_TRUE (w.key ("Return")) << w.lastError;

    EXPECT_TRUE (waitUntil ([&] { return dialog == nullptr && pad.templateName() == "WARM PAD"; })) << pad.templateName();
    const auto saved = pad.userTemplates();
    ASSERT_EQ (saved.size(), 1u);
    EXPECT_EQ (saved.front().name, "WARM PAD");

    // Escape in the name field still cancels: nothing is saved.
    panel->askTemplateName();
    dialog = waitForDialog (w);
    ASSERT_NE (dialog, nullptr) << w.lastError;
    ASSERT_TRUE (windowtest::xdotool ({ "type", "--delay", "20", "other" }));
    ASSERT_TRUE (w.key ("Escape")) << w.lastError;
    EXPECT_TRUE (waitUntil ([&] { return dialog == nullptr; }));
    EXPECT_EQ (pad.userTemplates().size(), 1u);
    EXPECT_EQ (pad.templateName(), "WARM PAD");
    pad.setup.templatesFile.deleteFile();
}

TEST (SaveDialogWindow, EscapeRightAfterThePadTemplateDialogClosesThePad)
{
    EditorWindow w;
    ASSERT_TRUE (w.isReady()) << w.lastError;
    auto& pad = *w.processor.padEngine;
    pad.setup.templatesFile.deleteFile();
    auto padIsOpen = [&] { return windowtest::find<vorn::pad::Panel> (*w.editor, [] (vorn::pad::Panel&) { return true; }) != nullptr; };

    // Saved (a name, Return), then cancelled (Escape): each time the next Escape closes the pad.
    for (const auto* closing : { "Return", "Escape" })
    {
        auto* panel = w.openPad();
        ASSERT_NE (panel, nullptr) << w.lastError;
        juce::Component::SafePointer<juce::Component> dialog (openTemplateDialog (w, *panel));
        ASSERT_NE (dialog, nullptr) << w.lastError;
        ASSERT_TRUE (w.moveAway()) << w.lastError;
        ASSERT_TRUE (windowtest::xdotool ({ "type", "--delay", "20", "dub" }));
        ASSERT_TRUE (w.key (closing)) << w.lastError;
        ASSERT_TRUE (waitUntil ([&] { return dialog == nullptr; })) << closing;

        ASSERT_TRUE (w.key ("Escape")) << w.lastError;
        ASSERT_TRUE (waitUntil ([&] { return ! padIsOpen(); })) << "after " << closing;
    }
    EXPECT_EQ (pad.userTemplates().size(), 1u);
    pad.setup.templatesFile.deleteFile();
}

TEST_F (PresetSaveDialog, TheNameTypedIntoThePresetSaveDialogIsTheFileSaved)
{

    juce::Component::SafePointer<juce::Component> dialog (openPresetDialog (w));
    ASSERT_NE (dialog, nullptr) << w.lastError;
    ASSERT_TRUE (windowtest::xdotool ({ "type", "--delay", "20", "Warm" }));
    ASSERT_TRUE (w.key ("Return")) << w.lastError;

    const auto file = folder.getChildFile ("Warm.tarnelo");
    EXPECT_TRUE (waitUntil ([&] { return dialog == nullptr && file.existsAsFile(); }))
        << folder.findChildFiles (juce::File::findFiles, false).size() << " files";
    EXPECT_EQ (w.processor.getHeld().name, "Warm");
    EXPECT_FALSE (folder.getChildFile ("INIT.tarnelo").exists());

    // Escape in the name field still cancels the dialog, and nothing is written.
    dialog = openPresetDialog (w);
    ASSERT_NE (dialog, nullptr) << w.lastError;
    ASSERT_TRUE (w.key ("Escape")) << w.lastError;
    EXPECT_TRUE (waitUntil ([&] { return dialog == nullptr || ! dialog->isShowing(); }));
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false).size(), 1);
}

TEST_F (PresetSaveDialog, ANameTypedAsAPathOutOfTheFolderSavesInMyPresets)
{
    juce::Component::SafePointer<juce::Component> dialog (openPresetDialog (w));
    ASSERT_NE (dialog, nullptr) << w.lastError;
    auto* browser = windowtest::find<juce::FileBrowserComponent> (*dialog, [] (juce::FileBrowserComponent&) { return true; });
    ASSERT_NE (browser, nullptr);

    // Return on a path walks the dialog to its folder, two above MY PRESETS; Return again saves.
    const auto above = folder.getParentDirectory().getParentDirectory();
    ASSERT_TRUE (windowtest::xdotool ({ "type", "--delay", "20", "../../escaped" }));
    ASSERT_TRUE (w.key ("Return")) << w.lastError;
    ASSERT_TRUE (waitUntil ([&] { return dialog == nullptr || browser->getRoot() == above; }));
    ASSERT_TRUE (w.key ("Return")) << w.lastError;

    const auto file = folder.getChildFile ("escaped.tarnelo");
    EXPECT_TRUE (waitUntil ([&] { return dialog == nullptr && file.existsAsFile(); }))
        << folder.findChildFiles (juce::File::findFiles, false).size() << " files";
    EXPECT_FALSE (above.getChildFile ("escaped.tarnelo").existsAsFile());
    EXPECT_EQ (w.processor.getHeld().name, "escaped");
    above.getChildFile ("escaped.tarnelo").deleteFile();
}

// A preset whose name starts with '~' is offered in MY PRESETS, under its own name, and Return
// saves it there (JUCE would read "~draft.tarnelo" as a path from a user's home).
TEST_F (PresetSaveDialog, ANameStartingWithATildeIsOfferedAndSavedInMyPresets)
{
    w.processor.setHeld ({ "~draft", 0, -1 });
    juce::Component::SafePointer<juce::Component> dialog (openPresetDialog (w));
    ASSERT_NE (dialog, nullptr) << w.lastError;
    auto* browser = windowtest::find<juce::FileBrowserComponent> (*dialog, [] (juce::FileBrowserComponent&) { return true; });
    ASSERT_NE (browser, nullptr);
    EXPECT_EQ (browser->getRoot().getFullPathName(), folder.getFullPathName());
    auto* field = windowtest::find<juce::TextEditor> (*browser, [] (juce::TextEditor&) { return true; });
    ASSERT_NE (field, nullptr);
    EXPECT_EQ (field->getText(), "~draft.tarnelo");

    ASSERT_TRUE (w.key ("Return")) << w.lastError;
    const auto file = juce::File (folder.getFullPathName() + "/~draft.tarnelo");
    EXPECT_TRUE (waitUntil ([&] { return dialog == nullptr && file.existsAsFile(); }))
        << folder.findChildFiles (juce::File::findFiles, false).size() << " files";
    EXPECT_EQ (w.processor.getHeld().name, "~draft");
}

void PresetSaveDialog::ctrlZRightAfterEachDialogUndoesTheLastChange()
{
    auto& p = w.processor;

    // A knob dragged: one step to undo.
    const int param = vorn::tarnelo::pid::toneLevel;
    auto* knob = windowtest::findByTarget<juce::Slider> (*w.editor, param);
    ASSERT_NE (knob, nullptr);
    const float before = p.raw[(size_t) param]->load();
    const auto at = w.screenPoint (*knob);
    ASSERT_TRUE (w.drag (at, at + juce::Point<int> (0, p.params[(size_t) param]->getValue() < 0.5f ? -60 : 60))) << w.lastError;
    ASSERT_TRUE (waitUntil ([&] { return p.undoManager.canUndo(); }));
    const float dragged = p.raw[(size_t) param]->load();
    ASSERT_NE (dragged, before);

    // SAVE, a name, Return; then ctrl+Z at once, the pointer wherever it may be.
    juce::Component::SafePointer<juce::Component> dialog (openPresetDialog (w));
    ASSERT_NE (dialog, nullptr) << w.lastError;
    ASSERT_TRUE (w.moveAway()) << w.lastError;
    ASSERT_TRUE (windowtest::xdotool ({ "type", "--delay", "20", "Dub" }));
    ASSERT_TRUE (w.key ("Return")) << w.lastError;
    ASSERT_TRUE (waitUntil ([&] { return dialog == nullptr && folder.getChildFile ("Dub.tarnelo").existsAsFile(); }));

    ASSERT_TRUE (w.key ("ctrl+z")) << w.lastError;
    EXPECT_TRUE (waitUntil ([&] { return p.raw[(size_t) param]->load() == before; })) << p.raw[(size_t) param]->load();

    // Cancelled (Escape): ctrl+shift+Z at once brings the drag back.
    dialog = openPresetDialog (w);
    ASSERT_NE (dialog, nullptr) << w.lastError;
    ASSERT_TRUE (w.moveAway()) << w.lastError;
    ASSERT_TRUE (w.key ("Escape")) << w.lastError;
    ASSERT_TRUE (waitUntil ([&] { return dialog == nullptr || ! dialog->isShowing(); }));
    ASSERT_TRUE (w.key ("ctrl+shift+z")) << w.lastError;
    EXPECT_TRUE (waitUntil ([&] { return p.raw[(size_t) param]->load() == dragged; })) << p.raw[(size_t) param]->load();

    // Saved under the same name, confirmed in the second dialog (Return replaces): ctrl+Z at once.
    dialog = openPresetDialog (w);
    ASSERT_NE (dialog, nullptr) << w.lastError;
    ASSERT_TRUE (w.moveAway()) << w.lastError;
    ASSERT_TRUE (windowtest::xdotool ({ "type", "--delay", "20", "Dub" }));
    ASSERT_TRUE (w.key ("Return")) << w.lastError;
    ASSERT_TRUE (waitUntil ([&] { return dialog == nullptr; }));
    juce::Component::SafePointer<juce::Component> confirm (w.waitForModal());
    ASSERT_NE (confirm, nullptr) << w.lastError;
    const auto file = folder.getChildFile ("Dub.tarnelo");
    ASSERT_TRUE (file.replaceWithText ("older"));
    ASSERT_TRUE (w.key ("Return")) << w.lastError;
    ASSERT_TRUE (waitUntil ([&] { return confirm == nullptr && file.loadFileAsString().contains ("<VORN_TARNELO"); }));
    ASSERT_TRUE (w.key ("ctrl+z")) << w.lastError;
    EXPECT_TRUE (waitUntil ([&] { return p.raw[(size_t) param]->load() == before; })) << p.raw[(size_t) param]->load();
}

TEST_F (PresetSaveDialog, CtrlZRightAfterSavingAPresetUndoesTheLastChange)
{
    ctrlZRightAfterEachDialogUndoesTheLastChange();
}

TEST_F (PresetSaveDialogInStandaloneWindow, CtrlZRightAfterSavingAPresetUndoesTheLastChange)
{
    ctrlZRightAfterEachDialogUndoesTheLastChange();
}
