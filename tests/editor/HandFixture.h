#pragma once

#include <vector>
#include "EditorProbe.h"
#include "processor/UndoStepNames.h"

namespace editortest
{
/** One line of a popup menu as the user sees it. */
struct MenuLine
{
    int id = 0;
    juce::String text;
    bool enabled = true, ticked = false, header = false, separator = false, submenu = false;
};

/** The lines of a menu in order; a submenu's own lines follow its line when `deep`. */
inline std::vector<MenuLine> linesOf (const juce::PopupMenu& menu, bool deep = false)
{
    std::vector<MenuLine> lines;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        lines.push_back ({ item.itemID, item.text, item.isEnabled, item.isTicked, item.isSectionHeader, item.isSeparator,
                           item.subMenu != nullptr });
        if (deep && item.subMenu != nullptr)
            for (auto& line : linesOf (*item.subMenu, true))
                lines.push_back (line);
    }
    return lines;
}

/** An editor on a processor, with the gestures and undo steps the hand makes. */
struct HandFixture : EditorFixture
{
    float value (int param) const { return processor.raw[(size_t) param]->load(); }

    vorn::tarnelo::Values values() const
    {
        vorn::tarnelo::Values v {};
        for (int i = 0; i < vorn::tarnelo::numParams; ++i)
            v[(size_t) i] = value (i);
        return v;
    }

    /** What a control's attachment does while it is dragged: one gesture on the parameter. */
    void turn (int param, float plain)
    {
        auto* p = processor.params[(size_t) param];
        p->beginChangeGesture();
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
        p->endChangeGesture();
    }

    /** The label of the newest undo step ("" when there is none) and of the next redo. */
    juce::String undoLabel() const
    {
        return processor.undoManager.canUndo() ? vorn::tarnelo::UndoStepNames::labelOf (processor.undoManager.getUndoDescription())
                                              : juce::String();
    }
    juce::String redoLabel() const
    {
        return processor.undoManager.canRedo() ? vorn::tarnelo::UndoStepNames::labelOf (processor.undoManager.getRedoDescription())
                                              : juce::String();
    }
    int undoSteps() const { return processor.undoManager.getUndoDescriptions().size(); }

    /** A mouse event on `c` as the editor's listener hears it. */
    static juce::MouseEvent mouseOn (juce::Component& c, juce::ModifierKeys mods = {})
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), {}, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, {}, now, 1, false };
    }
};
} // namespace editortest
