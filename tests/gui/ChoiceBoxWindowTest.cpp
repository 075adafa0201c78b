// The choice boxes in a real window, driven by real X input: a ctrl+click opens the MIDI menu
// alone.

#include <gtest/gtest.h>
#include "WindowHarness.h"

using namespace vorn::tarnelo;
using windowtest::EditorWindow;
using windowtest::waitUntil;

namespace
{
/** The windows of the process that are modal and on the screen now: open menus and dialogs. */
int openMenus()
{
    auto& modal = *juce::ModalComponentManager::getInstance();
    int open = 0;
    for (int i = 0; i < modal.getNumModalComponents(); ++i)
        if (auto* c = modal.getModalComponent (i); c != nullptr && c->isShowing() && c->isOnDesktop())
            ++open;
    return open;
}

/** Runs the message loop for this long, for what would come late if it came at all. */
void settle (int ms)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
    waitUntil ([end] { return juce::Time::getMillisecondCounter() > end; });
}
} // namespace

TEST (ChoiceBoxWindow, CtrlClickOnABoxOpensItsMidiMenuAlone)
{
    EditorWindow w;
    ASSERT_TRUE (w.isReady()) << w.lastError;
    auto& p = w.processor;

    auto* box = windowtest::findByTarget<juce::ComboBox> (*w.editor, pid::plateShape);
    ASSERT_NE (box, nullptr);
    const int selected = box->getSelectedItemIndex();

    ASSERT_TRUE (windowtest::xdotool ({ "keydown", "ctrl" }));
    const bool clicked = w.click (w.screenPoint (*box));
    ASSERT_TRUE (windowtest::xdotool ({ "keyup", "ctrl" }));
    ASSERT_TRUE (clicked) << w.lastError;

    ASSERT_NE (w.waitForModal(), nullptr) << w.lastError;
    settle (500); // the box's own list would open a moment after the press
    EXPECT_EQ (openMenus(), 1);
    EXPECT_FALSE (box->isPopupActive());

    // The one menu is the box's MIDI menu: its first item arms the learn for the box's parameter.
    ASSERT_TRUE (w.pickMenuItem (1)) << w.lastError; // 0 is the header
    EXPECT_TRUE (waitUntil ([&] { return p.midiMap->learnTarget.load() == pid::plateShape; }));
    EXPECT_EQ (box->getSelectedItemIndex(), selected);
    EXPECT_EQ (openMenus(), 0);
}
