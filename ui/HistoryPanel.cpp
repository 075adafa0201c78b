/*
 * Shows the undo history as a list and moves through it when a row is clicked. The rows run from
 * the farthest redo step at the top, down through the present one, to the opened state at the
 * bottom; the click handler and the row painter both work from that order. reload() copies the
 * step names out of the undo history, and the constructor, the timer and each click call it.
 * Counting, painting and clicking use those copies, so a click first checks that they are still
 * current.
 */
#include "ui/HistoryPanel.h"

#include "ui/Legible.h"
#include "ui/LookAndFeel.h"

namespace vorn::tarnelo::ui
{
namespace
{
    juce::String steps (int n)
    {
        return juce::String (n) + (n == 1 ? " STEP" : " STEPS");
    }

    /** The moment a name was made, as local time, or empty when it carries none. */
    juce::String timeOf (const juce::String& name)
    {
        // A name without the separator, or with text after it that doesn't parse to a positive
        // number, gives an empty string, and the row then shows no time. The number counts
        // milliseconds since 1970.
        const int at = name.indexOfChar (UndoStepNames::separator);
        if (at < 0)
            return {};
        const auto ms = name.substring (at + 1).getLargeIntValue();
        if (ms <= 0)
            return {};
        return juce::Time (ms).formatted ("%H:%M:%S");
    }
} // namespace

//==============================================================================
HistoryPanel::HistoryPanel (UndoHistory& um) : undoManager (um)
{
    setWantsKeyboardFocus (true);

    list.setModel (this);
    list.setRowHeight (24);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    list.setColour (juce::ListBox::outlineColourId, juce::Colours::transparentBlack);
    addAndMakeVisible (list);

    closeKey.getProperties().set ("style", "pill");
    closeKey.setTooltip ("Close HISTORY (ESC)");
    closeKey.onClick = [this] {
        if (onClose)
            onClose();
    };
    addAndMakeVisible (closeKey);

    reload();
    startTimer (200);
}

HistoryPanel::~HistoryPanel()
{
    list.setModel (nullptr);
}

void HistoryPanel::reload()
{
    const auto undos = undoManager.getUndoDescriptions();
    const auto redos = undoManager.getRedoDescriptions();
    // Unchanged names stop here, so the timer's five calls a second neither repaint the list nor
    // disturb the user's scrolling. A change scrolls the present row, whose index is the number of
    // redo steps, into view.
    if (undos == undoNames && redos == redoNames)
        return;

    undoNames = undos;
    redoNames = redos;
    list.updateContent();
    list.scrollToEnsureRowIsOnscreen (redoNames.size());
    list.repaint();
}

void HistoryPanel::timerCallback()
{
    reload();
}

int HistoryPanel::getNumRows()
{
    return undoNames.size() + redoNames.size() + 1;
}

void HistoryPanel::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    // The rows may show a history that a host's call has changed meanwhile (a restore ended it, a
    // program change added a step): the click then shows the history as it is, and moves nothing.
    if (undoManager.catchUp())
    {
        reload();
        return;
    }
    // R is the present row. With 2 redo and 3 undo steps, row 0 redoes twice, row 2 moves nothing
    // and sends no message, and row 5, the opened state, undoes three times.
    const int R = redoNames.size();
    juce::String message;
    if (row < R)
    {
        const int n = R - row;
        for (int i = 0; i < n; ++i)
            undoManager.redo();
        message = "REDO  |  FORWARD " + steps (n);
    }
    else
    {
        const int n = row - R;
        for (int i = 0; i < n; ++i)
            undoManager.undo();
        if (n > 0)
            message = "UNDO  |  BACK " + steps (n);
    }
    reload();
    if (message.isNotEmpty() && say)
        say (message);
}

bool HistoryPanel::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! key.getModifiers().isAnyModifierKeyDown())
    {
        if (onClose)
            onClose();
        return true;
    }
    return false;
}

//==============================================================================
void HistoryPanel::paint (juce::Graphics& g)
{
    const auto& p = currentPalette();
    g.setColour (p.colours[0].withAlpha ((juce::uint8) 0xf5));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 3.0f);
    LookAndFeel::drawPanel (g, getLocalBounds().toFloat(), 0.0f, "HISTORY");

    g.setColour (legible::reach (p.colours[7], p.colours[1], 5.0f));
    g.setFont (LookAndFeel::font (12.0f));
    g.drawText ("CLICK A STEP TO GO THERE", juce::Rectangle<int> (16, getHeight() - 36, std::max (0, getWidth() - 120), 24),
                juce::Justification::centredLeft, true);
}

void HistoryPanel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    const auto& p = currentPalette();
    const int R = redoNames.size(), U = undoNames.size();
    const bool present = row == R;
    const bool ahead = row < R;
    const bool opened = row == R + U;
    const auto boxH = std::max (0, height - 2);

    if (present)
    {
        g.setColour (p.colours[9].withAlpha ((juce::uint8) (p.light ? 0x29 : 0x38)));
        g.fillRoundedRectangle (juce::Rectangle<int> (2, 1, std::max (0, width - 4), boxH).toFloat(), 3.0f);
        g.setColour (p.colours[9]);
        g.fillRect (2, 5, 2, boxH - 8);
    }

    // Both name lists are read outwards from the present, so redo names run backwards down the
    // rows: with R = 3, row 0 shows redoNames[2] and row 2 shows redoNames[0].
    juce::String stepName;
    if (ahead)
        stepName = redoNames[R - 1 - row];
    else if (! opened)
        stepName = undoNames[row - R];

    // With an empty history, row 0 is both present and opened, so its label joins NOW and OPENED.
    auto label = opened ? juce::String ("OPENED") : labelOf (stepName).toUpperCase();
    if (present)
        label = "NOW   " + label;

    auto aheadColour = p.colours[7].withAlpha ((juce::uint8) 0xff).interpolatedWith (p.colours[1], 0.35f);
    aheadColour = legible::reach (aheadColour, p.colours[1], 3.0f);

    g.setFont (LookAndFeel::font (13.5f));
    g.setColour (present ? p.colours[8] : ahead ? aheadColour : p.colours[8].withAlpha ((juce::uint8) 0xcc));
    // The label ends 76 pixels from the right edge, which leaves 66 for the time, right-aligned 10
    // pixels in.
    g.drawText (label, 12, 1, std::max (0, width - 88), boxH, juce::Justification::centredLeft, true);

    const auto time = opened ? juce::String() : timeOf (stepName);
    if (time.isNotEmpty())
    {
        g.setFont (LookAndFeel::font (12.0f));
        g.setColour (ahead ? aheadColour : legible::reach (p.colours[7], p.colours[1], 5.0f));
        g.drawText (time, 10, 1, std::max (0, width - 20), boxH, juce::Justification::centredRight, true);
    }
}

void HistoryPanel::resized()
{
    // Keeps 40 pixels for the heading and 44 for the foot; a panel shorter than 84 gives the list
    // height 0 instead of a negative one.
    list.setBounds (12, 40, std::max (0, getWidth() - 24), std::max (84, getHeight()) - 84);
    closeKey.setBounds (getWidth() - 92, getHeight() - 36, 76, 24);
    // The first reload ran before the list had a height to scroll in. Later layouts leave the
    // list where the user scrolled it.
    if (! shownPresent && list.getHeight() > 0)
    {
        shownPresent = true;
        list.scrollToEnsureRowIsOnscreen (redoNames.size());
    }
}
} // namespace vorn::tarnelo::ui
