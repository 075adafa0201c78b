#pragma once

#include <juce_graphics/juce_graphics.h>

namespace standalonetest
{
/** Where the editor's parts lie at 100 %, the application's first size from a fresh home: read
    from an editor made in the test's process, with its RANDOM dock open. Every part a test
    clicks lies where the open dock leaves it free. */
struct EditorLayout
{
    juce::Rectangle<int> saveKey, randomKey, midiKey, skinKey, dock;

    juce::Rectangle<int> knob; // a sound knob
    juce::String knobId;
    bool knobUp = true; // the drag's way: up raises the value

    juce::Point<int> panelSpot; // bare canvas in the knob's panel, where its module menu opens

    juce::Rectangle<int> choiceBox; // a choice box, its list's length and the item to pick in it
    int choices = 0, choicePick = -1;

    int viewItems = 0, viewPick = -1; // the view menu's length (headers too) and its 100 % item
    int menuBorder = 0;               // the popup menus' border

    bool isComplete() const { return ! knob.isEmpty() && choices > 0 && viewItems > 0 && menuBorder > 0; }
};

/** The layout; incomplete when a part could not be found. */
EditorLayout readEditorLayout();
} // namespace standalonetest
