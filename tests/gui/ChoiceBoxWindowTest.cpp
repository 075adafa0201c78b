// The choice boxes in a real window, driven by real X input: a pick from a box's list is named
// like any other gesture, and a ctrl+click opens the MIDI menu alone.

#include <gtest/gtest.h>
#include "WindowHarness.h"
#include "processor/UndoStepNames.h"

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

juce::String valueText (VornTarneloProcessor& p, int param, float plainValue)
{
    auto& parameter = *p.params[(size_t) param];
    return parameter.getText (parameter.convertTo0to1 (plainValue), 24).trim();
}
} // namespace

TEST (ChoiceBoxWindow, AChoicePickedFromTheListIsNamedAfterTheBoxAndBothValues)
{
    EditorWindow w;
    ASSERT_TRUE (w.isReady()) << w.lastError;
    auto& p = w.processor;

    for (const int param : { (int) pid::plateShape, (int) pid::genChord, (int) pid::plateMaterial, (int) pid::fxType })
    {
        SCOPED_TRACE (getParamSpec (param).name);
        auto* box = windowtest::findByTarget<juce::ComboBox> (*w.editor, param);
        ASSERT_NE (box, nullptr);
        const float before = p.raw[(size_t) param]->load();
        const int next = (box->getSelectedItemIndex() + 1) % box->getNumItems();

        // The list opens at the press; the pick comes well after the release's later naming.
        ASSERT_TRUE (w.click (w.screenPoint (*box))) << w.lastError;
        settle (400);
        ASSERT_TRUE (w.pickMenuItem (next)) << w.lastError;
        ASSERT_TRUE (waitUntil ([&] { return box->getSelectedItemIndex() == next; }));
        const float after = p.raw[(size_t) param]->load();
        ASSERT_NE (after, before);

        const auto expected = getParamSpec (param).name.toUpperCase() + "  " + valueText (p, param, before) + " > "
                              + valueText (p, param, after);
        EXPECT_TRUE (waitUntil ([&] { return UndoStepNames::labelOf (p.undoManager.getUndoDescription()) == expected; }))
            << p.undoManager.getUndoDescription();
    }
}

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
