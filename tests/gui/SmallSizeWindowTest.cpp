// Menus and dialogs opened from an editor shown at 50 % draw at full size, measured in the
// screen's pixels as X shows them: the view menu (the way back to 100 %) and the pad's name dialog.

#include <gtest/gtest.h>
#include "WindowHarness.h"
#include "pad/PadPanel.h"

using windowtest::EditorWindow;
using windowtest::waitUntil;

namespace
{
/** A component's height on the screen, in X's pixels. */
int screenHeight (EditorWindow& w, const juce::Component& c)
{
    return w.screenPoint (c, { 0.0f, (float) c.getHeight() }).y - w.screenPoint (c, { 0.0f, 0.0f }).y;
}

/** Shows the editor at a scale (its width over 1180). */
void showAt (EditorWindow& w, float scale)
{
    w.editor->setSize (juce::roundToInt (1180.0f * scale), juce::roundToInt (760.0f * scale));
}
} // namespace

TEST (SmallSizeWindow, TheViewMenuDrawsItsItemsAtFullSizeWhenTheEditorIsAtHalfSize)
{
    EditorWindow w;
    ASSERT_TRUE (w.isReady()) << w.lastError;
    auto* skinKey = windowtest::find<juce::Button> (*w.editor, [] (juce::Button& b) { return b.getName() == "skin"; });
    ASSERT_NE (skinKey, nullptr);

    // The height of the view menu's first item (SILVER, after the SKIN header) on the screen.
    auto itemHeight = [&] (float scale) {
        showAt (w, scale);
        if (! w.click (w.screenPoint (*skinKey)))
            return -1;
        auto* menu = w.waitForModal();
        auto* item = menu != nullptr ? menu->getChildComponent (1) : nullptr;
        const int height = item != nullptr ? screenHeight (w, *item) : -1;
        // Closed as a user would: SILVER again, which changes nothing but the stored skin.
        return w.pickMenuItem (1) ? height : -1;
    };

    // (That menus grow with an editor shown larger is the look-and-feel's own test.)
    const int full = itemHeight (1.0f);
    ASSERT_GT (full, 0) << w.lastError;
    EXPECT_GE (full, 18) << "an item holds the menu's 15 px text";
    EXPECT_EQ (itemHeight (0.5f), full) << w.lastError;
}

TEST (SmallSizeWindow, ThePadsNameDialogDrawsAtFullSizeWhenTheEditorIsAtHalfSize)
{
    EditorWindow w;
    ASSERT_TRUE (w.isReady()) << w.lastError;
    w.editor->togglePad();
    auto* panel = windowtest::find<vorn::pad::Panel> (*w.editor, [] (vorn::pad::Panel&) { return true; });
    ASSERT_NE (panel, nullptr);

    // The height of the dialog's name field on the screen.
    auto fieldHeight = [&] (float scale) {
        showAt (w, scale);
        panel->askTemplateName();
        juce::Component::SafePointer<juce::Component> dialog (w.waitForModal());
        auto* field = dialog != nullptr ? windowtest::find<juce::TextEditor> (*dialog, [] (juce::TextEditor&) { return true; })
                                        : nullptr;
        const int height = field != nullptr ? screenHeight (w, *field) : -1;
        if (dialog != nullptr)
            dialog->exitModalState (0); // CANCEL: nothing is saved, the dialog deletes itself
        waitUntil ([&] { return dialog == nullptr; });
        return height;
    };

    const int full = fieldHeight (1.0f);
    ASSERT_GT (full, 0) << w.lastError;
    EXPECT_EQ (fieldHeight (0.5f), full) << w.lastError;
    EXPECT_NEAR (fieldHeight (1.15f), 1.15f * (float) full, 1.5f) << w.lastError;
}
