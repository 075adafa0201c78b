#pragma once

#include "processor/HostCalls.h"
#include "processor/StateHandOff.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace vorn::tarnelo
{
/** The processor's parameter tree: JUCE's AudioProcessorValueTreeState, except that it writes the
    parameters' values into its state itself, so that only the changes a person made enter the
    undo history, and that it takes a host's calls on the host's own threads without a word.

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
      write through the undo manager.

    A host's calls that set the sound (HostCall: restores, program changes) may come on the host's
    own threads (see HostCalls). There a call sets the values quietly: they hold at once, for the
    audio thread and for whatever the host reads or saves next, and nobody is told. Each value it
    sets is what the call asked for. The live tree and the undo history stay the message thread's:
    other threads read a published copy, and a restored tree is handed over (StateHandOff). At the
    message thread's next turn, catchUp makes the calls whole: every value the message thread
    itself wrote over a call meanwhile (an undo, a preset, a knob, the pad) goes back to what the
    call asked for, and only of those does the host hear; a restored tree goes in and ends the
    history; the owner takes in the rest (the identity, a program change's undo step); and the
    editor hears of every value the calls set (HostValuesListener). Automation that came since a
    call stays. Everything on the message thread that works on the state (the flush, a copy, undo
    and redo, the pad's tick, a step, a gesture that begins a step) catches up first.

    Non-parameter properties written through the undo manager (the pad's settings, the held
    identity's step) are not touched by any of this. */
class ParameterTree : public juce::AudioProcessorValueTreeState,
                      private juce::AudioProcessorParameter::Listener,
                      private juce::AsyncUpdater
{
public:
    /** A host's call that sets the sound, on whatever thread the host makes it (a restore, a
        program change). Calls on host threads take turns while it lasts; the message thread's next
        turn takes in what it left. On the message thread it first catches up. */
    class HostCall
    {
    public:
        explicit HostCall (ParameterTree& tree);
        ~HostCall();

        /** Sets the parameter to `normalised`. On the message thread as any change is set: the host
            and the editor hear of it now. On a host's thread without a word, as what this call asks
            for (see the class's comment). */
        void set (juce::RangedAudioParameter& param, float normalised);

        /** A restore: every parameter that a PARAM child of `newState` names takes the child's value
            (set), and each child then holds what its parameter holds; then the state becomes
            `newState` and the history is cleared, at once on the message thread, at the message
            thread's next turn from a host's thread (copies made meanwhile are of `newState`). */
        void restore (juce::ValueTree newState);

        bool onHostThread() const noexcept { return scope.onHostThread(); }
        std::uint64_t serial() const noexcept { return scope.serial(); }

    private:
        ParameterTree& owner;
        HostCalls::Scope scope;

        JUCE_DECLARE_NON_COPYABLE (HostCall)
    };

    /** What the message thread's turn tells of the values that a host's calls set on their own
        threads, which no parameter listener heard of. Message thread only. */
    struct HostValuesListener
    {
        virtual ~HostValuesListener() = default;
        virtual void hostSetValue (juce::RangedAudioParameter& param) = 0;
    };

    /** A step of the message thread's own (setValues, a preset load): it begins by catching up,
        and what a host's calls leave while it lasts waits for the next turn, so that the step
        stays whole and after them (a gesture that begins inside it never catches up). Steps
        nest: only the outermost catches up. */
    class Step
    {
    public:
        explicit Step (ParameterTree& t) : tree (t)
        {
            if (tree.stepDepth == 0)
                tree.catchUp();
            ++tree.stepDepth;
        }
        ~Step() { --tree.stepDepth; }

    private:
        ParameterTree& tree;

        JUCE_DECLARE_NON_COPYABLE (Step)
    };

    ParameterTree (juce::AudioProcessor& processor, juce::UndoManager* undoManager, const juce::Identifier& type,
                   ParameterLayout layout);
    ~ParameterTree() override;

    /** On the message thread: catches up, brings the state up to date with the parameters and
        returns a copy. Elsewhere, or while a host's call is under way or waits: the published copy
        with each value as the host's calls asked for it. */
    juce::ValueTree copyState();

    /** Brings the state up to date with the parameters, after catching up. Message thread only;
        elsewhere it does nothing. */
    void flush();

    /** flush without catching up: for the end of a step that caught up at its start (a call that
        came since goes in at the next turn). Values a host's call set and the message thread has
        still to take in are left to that turn. */
    void writeValues();

    /** Message thread: takes in what a host's calls on their own threads left (see the class's
        comment). Not while one is under way, nor while the history is being undone or redone:
        then at the next turn. Returns whether the history changed (a restored tree went in, or
        the owner recorded a step). Elsewhere it does nothing. */
    bool catchUp();

    /** Message thread, within catchUp: the owner takes in its part of the host's calls up to the
        call with serial `upTo` (later ones wait for the next turn); returns whether it recorded an
        undo step. Set once by the owner. */
    std::function<bool (std::uint64_t upTo)> takeInHostCalls;

    /** Whether a host's call is under way on its own thread, or left something the message thread
        has still to take in. */
    bool hostCallsPending() const noexcept;

    /** The plain value that a host's call still waiting for the message thread asked parameter
        `index` (the processor's index) to hold; nothing when none did. */
    std::optional<float> askedByHost (int index) const;

    /** Message thread: records in the open transaction the change of parameter `index` (the
        processor's index) from `from` (the state's own value when empty) to the value it holds. */
    void recordChange (int index, std::optional<float> from);

    void addHostValuesListener (HostValuesListener* l) { hostValuesListeners.add (l); }
    void removeHostValuesListener (HostValuesListener* l) { hostValuesListeners.remove (l); }

    /** The host's calls on their own threads. */
    HostCalls hostCalls;

    /** Starts the flushing timer; the owner calls it once it is built (and holds the message
        thread while it goes away, when that happens on another thread). */
    void startFlushing();

private:
    struct Slot
    {
        juce::RangedAudioParameter* param = nullptr;
        std::atomic<float>* value = nullptr;
        std::atomic<int> openGestures { 0 };
        std::atomic<bool> gestured { false };    // a gesture was open since the value was last written
        std::atomic<bool> messageWrote { false }; // the message thread changed it since a host's call asked for a value
        std::atomic<float> asked { 0.0f };         // what the latest host's call asked it to hold...
        std::atomic<std::uint64_t> askedBy { 0 };  // ...and that call's serial; 0 once taken in
        std::atomic<bool> setQuietly { false };    // a host's call set it: the editor has still to hear
        std::atomic<bool> owed { false };          // set back: the host has still to hear
        std::atomic<bool> setByTurn { false };     // the message thread's turn set it (catchUp)
        std::atomic<bool> recheck { false };       // ...while a call began: looked at again
    };

    void timerCallback() override;
    void handleAsyncUpdate() override;
    void parameterValueChanged (int parameterIndex, float) override;
    void parameterGestureChanged (int parameterIndex, bool starting) override;

    Slot* slotOf (const juce::ValueTree& child) const;
    Slot* slotAt (int parameterIndex) const;
    static float plainOf (const Slot& slot);
    static float valueAsAsked (const Slot& slot);
    juce::ValueTree childOf (const Slot& slot) const;
    void install (const juce::ValueTree& newState);
    bool catchUpTelling (bool tellNow);
    void setBack (Slot& slot);
    void setWithoutAWord (Slot& slot, float normalised);
    void tellWhatWaits();
    void write (Slot& slot, juce::ValueTree child, bool record, float value);
    void writePastHistory (juce::ValueTree child, float value);
    void askForTurn();
    void catchUpBeforeGesture();

    std::vector<std::unique_ptr<Slot>> slots;
    std::vector<Slot*> slotAtIndex; // by the processor's parameter index
    std::unordered_map<juce::String, Slot*> slotOfId;
    juce::ListenerList<HostValuesListener> hostValuesListeners;
    // An LV2 host learns parameter values only from notices, which JUCE's LV2 wrapper hands it with
    // the next block (it calls nothing in the host while it hears of them): there a host's call
    // tells of the values it sets as it sets them (see HostCalls).
    const bool hostLearnsOnlyFromNotices;
    bool catchingUp = false; // the message thread's own: what it sets then is no change of its own
    int stepDepth = 0;       // the message thread's own
    std::atomic<bool> turnWanted { false };
    StateHandOff handOff { state, [this] (const juce::ValueTree& newState) { install (newState); } };

    JUCE_DECLARE_NON_COPYABLE (ParameterTree)
};
} // namespace vorn::tarnelo
