#pragma once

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

    Non-parameter properties written through the undo manager (the pad's settings, the held
    identity's step) are not touched by any of this. */
class ParameterTree : public juce::AudioProcessorValueTreeState, private juce::AudioProcessorParameter::Listener
{
public:
    ParameterTree (juce::AudioProcessor& processor, juce::UndoManager* undoManager, const juce::Identifier& type,
                   ParameterLayout layout);
    ~ParameterTree() override;

    /** Brings the state up to date with the parameters (on the message thread) and returns a copy. */
    juce::ValueTree copyState();

    /** The state becomes `newState` under the lock that copyState takes; the history is cleared. */
    void replaceState (const juce::ValueTree& newState);

    /** Brings the state up to date with the parameters. Message thread only; elsewhere it does nothing. */
    void flush();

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
    void flushLocked();
    void write (Slot& slot, juce::ValueTree child, bool record);

    std::vector<std::unique_ptr<Slot>> slots;
    std::vector<Slot*> slotAtIndex; // by the processor's parameter index
    std::unordered_map<juce::String, Slot*> slotOfId;
    juce::CriticalSection writeLock;

    JUCE_DECLARE_NON_COPYABLE (ParameterTree)
};
} // namespace vorn::tarnelo
