#pragma once

#include <juce_events/juce_events.h>
#include <juce_data_structures/juce_data_structures.h>

namespace vorn::tarnelo
{
/** Keeps the parameter tree's live state and its undo history on the message thread alone.

    A host may save and restore the state on a thread of its own while the message thread undoes,
    redoes or records a step. Neither juce::ValueTree nor juce::UndoManager may be touched by two
    threads at once, so other threads never touch either:

    - they read a published copy: the message thread publishes a fresh copy of the live state
      whenever something other than a parameter value changes in it (parameter values are read
      from the parameters themselves);
    - a restored state is handed over: it becomes the published copy at once and waits until the
      message thread takes it (the owner installs it). A later restore replaces one that still
      waits.

    Nothing here waits on the message thread: the lock guards only the two trees' handles and is
    never held while anything outside this class runs. */
class StateHandOff : private juce::ValueTree::Listener
{
public:
    /** live: the state the message thread works on (listened to from now on). */
    explicit StateHandOff (juce::ValueTree& live);
    ~StateHandOff() override;

    /** Any thread: a deep copy of the state as other threads see it. */
    juce::ValueTree copy() const;

    /** Any thread other than the message thread: `restored` becomes the state that copy() returns
        and waits for the message thread. The caller gives it up. */
    void handOver (juce::ValueTree restored);

    /** Message thread: the state handed over, if one waits (it no longer waits); else an invalid
        tree. It stays the published copy until the live state is redirected to it. */
    juce::ValueTree take();

    /** Message thread: publishes the live state now. */
    void publish();

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { publish(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { publish(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { publish(); }
    void valueTreeRedirected (juce::ValueTree&) override { publish(); }

    juce::ValueTree& live;

    mutable juce::CriticalSection lock;
    juce::ValueTree published; // never changed once published: readers copy it outside the lock
    juce::ValueTree pending;

    JUCE_DECLARE_NON_COPYABLE (StateHandOff)
};
} // namespace vorn::tarnelo
