#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <functional>

namespace vorn::tarnelo
{
/** The processor's undo manager. A state a host restored on its own thread ends the history, but
    goes in on the message thread only at its next turn; an undo or redo in between would work on
    the history the restore ended and move the sound away from what the host just set. So undo and
    redo here first take in a restored state that waits, and then find the history it left (an
    empty one).

    juce::UndoManager's undo and redo are not virtual: call them on this class, never through a
    reference to the base. */
class UndoHistory : public juce::UndoManager
{
public:
    UndoHistory (int maxNumberOfUnitsToKeep, int minimumTransactionsToKeep)
        : juce::UndoManager (maxNumberOfUnitsToKeep, minimumTransactionsToKeep)
    {
    }

    /** Takes in a restored state that waits for the message thread; returns whether one went in.
        Set once by the owner of the state; empty, nothing waits. */
    std::function<bool()> takeInRestored;

    /** Message thread: takes in a restored state that waits; returns whether one went in (the
        history is then new, and any list of its steps shown before is out of date). */
    bool catchUp() { return takeInRestored != nullptr && takeInRestored(); }

    bool undo()
    {
        catchUp();
        return juce::UndoManager::undo();
    }

    bool redo()
    {
        catchUp();
        return juce::UndoManager::redo();
    }
};
} // namespace vorn::tarnelo
