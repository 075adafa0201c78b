#pragma once

#include "processor/HostCallGate.h"
#include "processor/StateHandOff.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <memory>
#include <unordered_map>
#include <vector>

namespace vorn::tarnelo
{
/** The processor's parameter tree: JUCE's AudioProcessorValueTreeState, except that it writes the
    parameters' values into its state itself, so that only the changes a person made enter the
    undo history.

    JUCE's tree writes every changed value into its state through its undo manager, on its own
    timer and in copyState, whoever made the change. Host automation, learned MIDI controllers and
    the pad's drive change values without a gesture, so every write of theirs became an undo
    action: the open transaction grew for as long as automation played, the next undo replayed it,
    and a write after an undo threw the redo history away. The undo manager cannot turn an action
    away (perform is not virtual), so this class takes the writing over:

    - a value enters the history only when a change gesture on its parameter was open since the
      value was last written: the editor's attachments, setParameterPlain, setValues and every
      named step that sets values through gestures, the pad's touches by hand. It is written
      when the gesture ends on the message thread (so it is in the history when, say,
      setParameterPlain returns), else at the next flush;
    - any other change is written past the history, so it never grows it and undo never replays it;
    - a flush is this class's timer (every 100 ms, in place of JUCE's) and its copyState. Call
      copyState on this class: JUCE's own, reached through a base-class reference, would still
      write through the undo manager;
    - off the message thread (a host saving its project) copyState leaves the live tree and the
      history alone and returns a copy that carries the current values.

    The live tree and the undo history belong to the message thread: a host's other threads read a
    published copy and hand a restored state over (StateHandOff), which the message thread takes in
    (takeInRestored) before anything there works on the state. The restore has set the parameters
    already, inside the host's call; taking the state in makes the tree follow what they hold, so
    the host hears of nothing once its call has returned, and automation that came since stays. A
    value the message thread itself changed while the restore was under way (an undo, a preset, a
    knob, the pad) is set back to the restored one instead, and the host hears of that: the restore
    ends as the state the host gave, never as a mix of the two.

    Non-parameter properties written through the undo manager (the pad's settings, the held
    identity's step) are not touched by any of this. */
class ParameterTree : public juce::AudioProcessorValueTreeState,
                      private juce::AudioProcessorParameter::Listener,
                      private juce::AsyncUpdater
{
public:
    /** A host's call that sets parameters, on whatever thread the host makes it (a restore, a
        program change): parameters are set through it. */
    class HostCall
    {
    public:
        explicit HostCall (ParameterTree& tree) : owner (tree), call (tree.hostCalls) {}

        /** Sets the parameter to `normalised`. The host hears of it now, or, when the message thread
            was telling the host of parameters as the call began, at the message thread's next turn
            (see HostCallGate). */
        void set (juce::RangedAudioParameter& param, float normalised);

    private:
        ParameterTree& owner;
        HostCallGate::HostCall call;
    };

    ParameterTree (juce::AudioProcessor& processor, juce::UndoManager* undoManager, const juce::Identifier& type,
                   ParameterLayout layout);
    ~ParameterTree() override;

    /** Brings the state up to date with the parameters (on the message thread) and returns a copy.
        Elsewhere: a copy of the state as published, with the parameters' current values. */
    juce::ValueTree copyState();

    /** A restore, on any thread: every parameter that a PARAM child of `newState` names takes the
        child's value at once, so that it holds exactly that value where its range allows (each
        child then holds what its parameter holds); then the state becomes `newState` and the
        history is cleared: at once on the message thread; from any other thread it is handed over
        to the message thread (copyState there returns it at once). */
    void restore (juce::ValueTree newState);

    /** The state becomes `newState` as it is (the parameters follow it) and the history is cleared:
        at once on the message thread; from any other thread it is handed over as restore() hands
        its state over. It hides the base class's, which would touch the live tree on any thread. */
    void replaceState (const juce::ValueTree& newState);

    /** Brings the state up to date with the parameters, after taking in a restored state that
        waits. Message thread only; elsewhere it does nothing. */
    void flush();

    /** flush without taking anything in: for the end of a step whose beginning took a restored
        state in (one that came since goes in at the next turn, and sets back what the step
        changed). */
    void writeValues();

    /** Message thread: installs a state that a host restored on its own thread and that waits for
        the message thread, then takes in what else a host left for it (takeInHostChanges, and the
        notices owed to the host). Not while the undo history is being undone or redone, nor while
        a host's call sets parameters (then the state waits for the next turn). Everything on the
        message thread that works on the state (the flush, a copy, undo and redo, the pad's tick)
        calls this first. Returns whether a state went in. Elsewhere it does nothing. */
    bool takeInRestored();

    /** Message thread: a state handed over by restore() has just gone in (the tree restore() was
        given). Set once by the owner. */
    std::function<void (const juce::ValueTree&)> onRestoredTakenIn;

    /** Message thread, within takeInRestored once no restored state waits: takes in a change a
        host made on its own thread that the message thread has still to record. Set once by the
        owner. */
    std::function<void()> takeInHostChanges;

    /** Any thread: the message thread takes in what a host left for it at its next turn (or the
        first after it that a host's call does not hold back). */
    void askForTurn();

    /** Message thread: enters into the open transaction the change of parameter `index` (the
        processor's index) from `before` to the value it holds now: a change another thread made,
        which the history has not seen. */
    void recordChange (int index, float before);

    /** Where a host's calls on its own threads and the message thread's calls into the host meet. */
    HostCallGate hostCalls;

    /** Starts the flushing timer; the owner calls it once it is built (and holds the message
        thread while it goes away, when that happens on another thread). */
    void startFlushing();

private:
    struct Slot
    {
        juce::RangedAudioParameter* param = nullptr;
        std::atomic<float>* value = nullptr;
        std::atomic<int> openGestures { 0 };
        std::atomic<bool> gestured { false }; // a gesture was open since the value was last written
        std::atomic<bool> messageWrote { false }; // the message thread changed it since a restore began
        std::atomic<bool> untold { false };       // set quietly: the host is owed a notice of it
    };

    void timerCallback() override;
    void handleAsyncUpdate() override { takeInRestored(); }
    void parameterValueChanged (int parameterIndex, float) override;
    void parameterGestureChanged (int parameterIndex, bool starting) override;

    Slot* slotOf (const juce::ValueTree& child) const;
    Slot* slotAt (int parameterIndex) const;
    static float plainOf (const Slot& slot);
    juce::ValueTree childOf (const Slot& slot) const;
    void install (const juce::ValueTree& newState, bool handedOver);
    void write (Slot& slot, juce::ValueTree child, bool record);
    void writePastHistory (juce::ValueTree child, float value);
    void tell (Slot& slot);
    void tellWhatIsOwed();

    std::vector<std::unique_ptr<Slot>> slots;
    std::vector<Slot*> slotAtIndex; // by the processor's parameter index
    std::unordered_map<juce::String, Slot*> slotOfId;
    bool telling = false; // the message thread tells the host of what it owes: not a change of its own
    std::atomic<bool> turnWanted { false };
    StateHandOff handOff { state, [this] (const juce::ValueTree& newState) { install (newState, true); } };

    JUCE_DECLARE_NON_COPYABLE (ParameterTree)
};
} // namespace vorn::tarnelo
