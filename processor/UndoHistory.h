#pragma once

#include "processor/HostCallGate.h"
#include <juce_data_structures/juce_data_structures.h>
#include <functional>

namespace vorn::tarnelo
{
/** The processor's undo manager. A state a host restored on its own thread ends the history, but
    goes in on the message thread only at its next turn; an undo or redo in between would work on
    the history the restore ended and move the sound away from what the host just set. So undo and
    redo here first take in a restored state that waits, and then find the history it left (an
    empty one). They also tell the host of the parameters they move: not while a host's call sets
    parameters on its own thread (see HostCallGate); then they move nothing and return false.

    juce::UndoManager's undo and redo are not virtual, so a caller holding this as a plain
    juce::UndoManager would skip all that: it is one only privately. What performs and records
    steps (the parameter tree, the pad's settings) gets recorder(). (Were an undo to run before a
    restored state went in all the same, the state would still end as restored: taking it in sets
    back whatever the message thread changed meanwhile.) */
class UndoHistory : private juce::UndoManager
{
public:
    UndoHistory (int maxNumberOfUnitsToKeep, int minimumTransactionsToKeep)
        : juce::UndoManager (maxNumberOfUnitsToKeep, minimumTransactionsToKeep)
    {
    }

    /** Takes in a restored state that waits for the message thread; returns whether one went in.
        Set once by the owner of the state; empty, nothing waits. */
    std::function<bool()> takeInRestored;

    /** Where undo and redo meet a host's calls on its own threads; set once by the owner (none: they
        never wait for one). */
    HostCallGate* hostCalls = nullptr;

    /** Message thread: takes in a restored state that waits; returns whether one went in (the
        history is then new, and any list of its steps shown before is out of date). */
    bool catchUp() { return takeInRestored != nullptr && takeInRestored(); }

    bool undo() { return walk (&juce::UndoManager::undo); }
    bool redo() { return walk (&juce::UndoManager::redo); }

    /** The undo manager for what performs and records steps: never undo or redo through it. */
    juce::UndoManager& recorder() noexcept { return *this; }

    using juce::UndoManager::beginNewTransaction;
    using juce::UndoManager::canRedo;
    using juce::UndoManager::canUndo;
    using juce::UndoManager::clearUndoHistory;
    using juce::UndoManager::getActionsInCurrentTransaction;
    using juce::UndoManager::getCurrentTransactionName;
    using juce::UndoManager::getNumActionsInCurrentTransaction;
    using juce::UndoManager::getNumberOfUnitsTakenUpByStoredCommands;
    using juce::UndoManager::getRedoDescription;
    using juce::UndoManager::getRedoDescriptions;
    using juce::UndoManager::getUndoDescription;
    using juce::UndoManager::getUndoDescriptions;
    using juce::UndoManager::isPerformingUndoRedo;
    using juce::UndoManager::perform;
    using juce::UndoManager::setCurrentTransactionName;
    using juce::UndoManager::setMaxNumberOfStoredUnits;
    using juce::UndoManager::addChangeListener;
    using juce::UndoManager::removeChangeListener;

private:
    bool walk (bool (juce::UndoManager::*step)())
    {
        const HostCallGate::Telling mayTell (hostCalls);
        if (! mayTell)
            return false;
        catchUp();
        return (this->*step)();
    }
};
} // namespace vorn::tarnelo
