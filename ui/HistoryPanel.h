#pragma once

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>
#include "processor/UndoHistory.h"
#include "processor/UndoStepNames.h"

namespace vorn::tarnelo::ui
{
/** The undo history of the whole sound as a list, newest on top; a click on a row undoes or
    redoes as many steps as it takes to get there. Polls the undo manager five times a second. */
class HistoryPanel : public juce::Component,
                     public UndoStepNames, // name and labelOf
                     private juce::ListBoxModel,
                     private juce::Timer
{
public:
    explicit HistoryPanel (UndoHistory& undoManager);
    ~HistoryPanel() override;

    /** Reads the undo and redo names again; touches the list only when they changed. */
    void reload();

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;

    std::function<void()> onClose;
    std::function<void (const juce::String&)> say;

    UndoHistory& undoManager;
    juce::ListBox list;
    juce::TextButton closeKey { "CLOSE" };
    juce::StringArray undoNames; // newest first
    juce::StringArray redoNames; // the next redo first

private:
    void timerCallback() override;

    bool shownPresent = false; // the first layout with room for rows has scrolled to the present

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HistoryPanel)
};
} // namespace vorn::tarnelo::ui
