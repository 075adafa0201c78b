#pragma once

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
    the host hears of nothing once its call has returned.

    Non-parameter properties written through the undo manager (the pad's settings, the held
    identity's step) are not touched by any of this. */
class ParameterTree : public juce::AudioProcessorValueTreeState, private juce::AudioProcessorParameter::Listener
{
public:
    ParameterTree (juce::AudioProcessor& processor, juce::UndoManager* undoManager, const juce::Identifier& type,
                   ParameterLayout layout);
    ~ParameterTree() override;

    /** Brings the state up to date with the parameters (on the message thread) and returns a copy.
        Elsewhere: a copy of the state as published, with the parameters' current values. */
    juce::ValueTree copyState();

    /** The state becomes `newState` and the history is cleared: at once on the message thread;
        from any other thread it is handed over to the message thread (copyState there returns it
        at once). Set the parameters first with setParametersFrom: the parameter values in
        `newState` are replaced by what the parameters hold when it goes in. */
    void replaceState (const juce::ValueTree& newState);

    /** Sets every parameter that a PARAM child of `tree` names to the child's value, each so that it
        holds exactly that value where its range allows; a parameter already there is left alone.
        Any thread. */
    void setParametersFrom (const juce::ValueTree& tree);

    /** Brings the state up to date with the parameters, after taking in a restored state that
        waits. Message thread only; elsewhere it does nothing. */
    void flush();

    /** Message thread: installs a state that a host restored on its own thread and that waits for
        the message thread, unless the undo history is being undone or redone right now (then it
        waits for the next turn). Everything on the message thread that works on the state (the
        flush, a copy, undo and redo, the pad's tick) calls this first. Returns whether a state went
        in. Elsewhere it does nothing. */
    bool takeInRestored();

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
    };

    void timerCallback() override;
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int parameterIndex, bool starting) override;

    Slot* slotOf (const juce::ValueTree& child) const;
    juce::ValueTree childOf (const Slot& slot) const;
    void install (const juce::ValueTree& newState);
    void write (Slot& slot, juce::ValueTree child, bool record);

    std::vector<std::unique_ptr<Slot>> slots;
    std::vector<Slot*> slotAtIndex; // by the processor's parameter index
    std::unordered_map<juce::String, Slot*> slotOfId;
    StateHandOff handOff { state, [this] (const juce::ValueTree& newState) { install (newState); },
                           [this] { return undoManager == nullptr || ! undoManager->isPerformingUndoRedo(); } };

    JUCE_DECLARE_NON_COPYABLE (ParameterTree)
};
} // namespace vorn::tarnelo
