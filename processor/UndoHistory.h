#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <functional>

namespace vorn::tarnelo
{
/** The processor's undo manager. What a host's calls on their own threads left for the message
    thread (a restored state that ends the history, a program change with its step) goes in at the
    message thread's next turn; an undo or redo before that would work on a history that is no
    longer the sound's. And an undo or redo is one whole change: the walk of the history, then the
    parameters it moved, with nothing in between. So undo and redo here go through the owner
    (walkWhole), which takes in first.

    juce::UndoManager's undo and redo are not virtual, so a caller holding this as a plain
    juce::UndoManager would skip that: it is one only privately. What performs and records steps
    (the parameter tree, the pad's settings) gets recorder(). */
class UndoHistory : private juce::UndoManager
{
public:
    UndoHistory (int maxNumberOfUnitsToKeep, int minimumTransactionsToKeep)
        : juce::UndoManager (maxNumberOfUnitsToKeep, minimumTransactionsToKeep)
    {
    }

    /** Catches up with what a host's calls left; returns whether that changed the history. Set
        once by the owner of the state; empty: nothing ever waits. */
    std::function<bool()> catchUpWithHost;

    /** Runs a walk of the history (an undo or a redo) as one whole change; returns what the walk
        returned. Set once by the owner of the state; empty: the walk runs after catching up. */
    std::function<bool (const std::function<bool()>& walk)> walkWhole;

    /** Message thread: catches up; returns whether the history changed (a list of its steps shown
        before is then out of date). */
    bool catchUp() { return catchUpWithHost != nullptr && catchUpWithHost(); }

    bool undo() { return walk ([this] { return juce::UndoManager::undo(); }); }
    bool redo() { return walk ([this] { return juce::UndoManager::redo(); }); }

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
    bool walk (const std::function<bool()>& step)
    {
        if (walkWhole != nullptr)
            return walkWhole (step);
        catchUp();
        return step();
    }
};
} // namespace vorn::tarnelo
