#pragma once

#include "processor/HostCalls.h"
#include "processor/StateHandOff.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace vorn::tarnelo
{
/** The processor's parameter tree: JUCE's AudioProcessorValueTreeState, except that it writes the
    parameters' values into its state itself, so that only the changes a person made enter the
    undo history, and that it takes a host's calls on the host's own threads.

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

    A host's call that sets the sound on its own thread (HostCall: a restore, a program change)
    holds the host calls' turn (HostCalls) and sets the values at once and quietly, for the audio
    thread and whatever the host reads or saves next; it records each as what the call asked for.
    The live tree and the undo history stay the message thread's: other threads read a published
    copy, and a restored tree is handed over (StateHandOff). The message thread's take-in holds the
    same turn, so no call runs halfway through it, and calls no one: every value the message thread
    told of since the call asked for it goes back to the call's value, a restored tree goes in and
    ends the history, and the owner takes in the identity and a program change's undo step. Only
    after it, of the values held then, does anyone hear: the editor of every value the calls set
    (HostValuesListener), the host of every value set back and of a program change's values (a
    VST3 host's controller reads the values itself only after a restore; an LV2 host heard them
    during the call). Everything on the message thread that works on the state (the flush, a copy,
    undo and redo, the pad's tick, a step, a gesture that begins a step) takes in first.

    The host hears of a value after the parameter's own listeners, so a notice of the message
    thread's may be under way when a call sets that parameter: the tree marks where each notice
    begins (its parameter listener) and ends (a processor listener of its own, added before any
    host's and so called after it), and a call never forgets a notice that has not ended.

    Non-parameter properties written through the undo manager (the pad's settings, the held
    identity's step) are not touched by any of this. */
class ParameterTree : public juce::AudioProcessorValueTreeState,
                      private juce::AudioProcessorParameter::Listener,
                      private juce::AsyncUpdater
{
public:
    /** A host's call that sets the sound, on whatever thread the host makes it. On a host's thread
        it holds the host calls' turn while it lasts; on the message thread it first takes in. */
    class HostCall
    {
    public:
        enum class Kind
        {
            restore, // a VST3 host reads every value itself after it
            program  // a VST3 host must be told the values it sets
        };

        HostCall (ParameterTree& tree, Kind kind);
        ~HostCall();

        /** Sets the parameter to `normalised`. On the message thread as any change is set: the host
            and the editor hear of it now. On a host's thread as what this call asks for, without a
            word (under LV2 the host is told at once: it learns values from nothing else). */
        void set (juce::RangedAudioParameter& param, float normalised);

        /** A restore: every parameter that a PARAM child of `newState` names takes the child's value
            (set), and each child then holds what its parameter holds; then the state becomes
            `newState` and the history is cleared, at once on the message thread, at the message
            thread's next take-in from a host's thread (copies made meanwhile are of `newState`). */
        void restore (juce::ValueTree newState);

        bool onHostThread() const noexcept { return scope.onHostThread(); }

    private:
        ParameterTree& owner;
        const Kind kind;
        HostCalls::Scope scope;

        JUCE_DECLARE_NON_COPYABLE (HostCall)
    };

    /** What the message thread tells, after its take-in, of the values that a host's calls set on
        their own threads, which no parameter listener heard of. Message thread only. */
    struct HostValuesListener
    {
        virtual ~HostValuesListener() = default;
        virtual void hostSetValue (juce::RangedAudioParameter& param) = 0;
    };

    /** A step of the message thread's own (setValues, a preset load): it begins by taking in, and
        what a host's calls leave while it lasts waits for the next take-in, so that the step stays
        whole and comes before them (a gesture that begins inside it never takes in). Steps nest:
        only the outermost takes in. */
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

    /** A copy of the state with the values as they stand, once no host's call is under way: on
        the message thread it first takes in and flushes. */
    juce::ValueTree copyState();

    /** copyState's copy, for a caller that holds a HostCalls::Moment (and reads the identity in
        the same moment): the live state on the message thread when nothing waits, else the
        published copy with each value as the host's calls asked for it. */
    juce::ValueTree copyOfTheMoment();

    /** Brings the state up to date with the parameters, after taking in. Message thread only;
        elsewhere it does nothing. */
    void flush();

    /** flush without taking in: for a step that took in at its start. Values a host's call set
        and the message thread has still to take in are left to the take-in. */
    void writeValues();

    /** Message thread: takes in what a host's calls on their own threads left, then tells of it
        (see the class's comment). Not while a call is under way, nor while the history is being
        undone or redone: then at the next turn. Returns whether the history changed (a restored
        tree went in, or the owner recorded a step). Elsewhere it does nothing. */
    bool catchUp();

    /** Message thread, within the take-in (the host calls' turn held, nobody to be called): the
        owner takes in its part of what the calls left; returns whether it recorded an undo step.
        Set once by the owner. */
    std::function<bool()> takeInHostCalls;

    /** The plain value that a host's call not yet taken in asked parameter `index` (the
        processor's index) to hold; nothing when none did. */
    std::optional<float> askedByHost (int index) const;

    /** Message thread: records in the open transaction the change of parameter `index` (the
        processor's index) from `from` (the state's own value when empty) to the value it holds. */
    void recordChange (int index, std::optional<float> from);

    /** Message thread, at a step's end: records in the open transaction that parameter `index`
        (the processor's index) holds `plain`, as the step set it, where a host's call not yet taken
        in asked for a value of its own (a gesture's end leaves those out). */
    void recordStepValue (int index, float plain);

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
        std::atomic<float>* value = nullptr; // JUCE's copy: what the audio thread plays
        std::atomic<int> openGestures { 0 };
        std::atomic<bool> gestured { false }; // a gesture was open since the value was last written

        // The message thread's notices of it: bit 0, one began since the last take-in; the bits
        // above, how many have begun and not yet ended (the host hears of a value in between).
        std::atomic<int> notices { 0 };
        void noticeBegins();
        void noticeEnds();
        void forgetEndedNotices();

        // What the host's calls since the last take-in asked of it. `asked` and `askedValue` are
        // read anywhere; the two flags only with the host calls' turn held.
        std::atomic<bool> asked { false };
        std::atomic<float> askedValue { 0.0f };
        bool unheard = false;    // set without a notice: the editor has still to hear
        bool programSet = false; // set by a program change: a VST3 host has still to hear

        // The message thread's own: what it tells once the take-in is done.
        bool editorToHear = false;
        bool hostToHear = false;
    };

    /** Marks the end of every notice of the message thread's, after the host has heard it. */
    struct NoticeEnds : juce::AudioProcessorListener
    {
        explicit NoticeEnds (ParameterTree& t) : tree (t) {}
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override;
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        ParameterTree& tree;
    };

    void timerCallback() override;
    void handleAsyncUpdate() override;
    void parameterValueChanged (int parameterIndex, float) override;
    void parameterGestureChanged (int parameterIndex, bool starting) override;

    Slot* slotOf (const juce::ValueTree& child) const;
    Slot* slotAt (int parameterIndex) const;
    static float plainOf (const Slot& slot);
    juce::ValueTree childOf (const Slot& slot) const;
    void install (const juce::ValueTree& newState, bool followParameters);
    bool takeIn (bool insideANotice);
    void takeInValue (Slot& slot);
    void setQuietly (Slot& slot, float normalised);
    void tellTheEditor();
    void tellTheHost();
    void write (Slot& slot, juce::ValueTree child, bool record, float value);
    void writePastHistory (juce::ValueTree child, float value);
    void catchUpBeforeGesture();

    std::vector<std::unique_ptr<Slot>> slots;
    std::vector<Slot*> slotAtIndex; // by the processor's parameter index
    std::unordered_map<juce::String, Slot*> slotOfId;
    juce::ListenerList<HostValuesListener> hostValuesListeners;
    NoticeEnds noticeEnds { *this };
    // An LV2 host learns parameter values only from notices, which JUCE's LV2 wrapper hands it with
    // the next block (it calls nothing in the host while it hears of them): there a host's call
    // tells of the values it sets as it sets them.
    const bool hostLearnsOnlyFromNotices;
    bool takingIn = false; // the message thread's own
    int stepDepth = 0;     // the message thread's own
    StateHandOff handOff { state, [this] (const juce::ValueTree& newState) { install (newState, true); } };

    JUCE_DECLARE_NON_COPYABLE (ParameterTree)
};
} // namespace vorn::tarnelo
