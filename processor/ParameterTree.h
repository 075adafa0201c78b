#pragma once

#include "processor/ChangeLock.h"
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
/** The processor's parameter tree: JUCE's AudioProcessorValueTreeState, except that only the
    changes a person made enter the undo history, and that whole changes of the sound never
    overlap, whatever thread makes them.

    The rule. One short lock (changeLock) keeps apart every whole change and every save's read: a
    host's call on any thread (HostCall), each whole change of the message thread's (Change: a
    preset, RANDOM, RESET, undo, redo, its own restore, the take-in of what a host's calls left) and
    every save (Moment). Whoever holds it sets values quietly, sets the identity, reads and copies:
    it tells no one, so any thread may wait for it. Nothing is ever set back: a single write outside
    the lock (a knob, automation, a learned controller, the pad) lands before or after a whole
    change, and the last write wins. Telling comes after the lock, of the values held then: the
    editor hears every value a change set; the host hears what it cannot read itself (a program
    change's values, a VST3 host with the next block's output changes; for an LV2 host a restore's
    too; a value whose notice a change crossed).

    The state. JUCE's own listener on the state, which sets a parameter whenever the state holds
    another value, is off, and JUCE's replaceState, copyState and flush are never called: the state
    follows the parameters, never the other way round. A value enters the history when a gesture
    on its parameter ends (the editor's attachments, setParameterPlain, the pad's touches by hand)
    or when a whole change records it; any other change (automation, learned controllers, the pad's
    drive) is written past the history at the next flush, so undo never replays it. The flush is
    this class's timer and its copyState (call copyState on this class, never through a base-class
    reference). The state and the history are the message thread's: other threads read a published
    copy, and a restored tree is handed over (StateHandOff) for the message thread to take in under
    the lock before it next works on the state, and at least every 20 ms. */
class ParameterTree : public juce::AudioProcessorValueTreeState,
                      private juce::AudioProcessorParameter::Listener
{
public:
    ParameterTree (juce::AudioProcessor& processor, juce::UndoManager* undoManager, const juce::Identifier& type,
                   ParameterLayout layout);
    ~ParameterTree() override;

    /** The lock that keeps whole changes apart (see the class's comment). */
    ChangeLock changeLock;

    /** A whole change of the message thread's (a preset, RANDOM, RESET, undo, redo, a name): it holds
        the lock from its start to its end, after taking in what a host's calls left and, unless
        asked not to, writing the values as they stand (so that an earlier edit keeps its step).
        Changes nest: only the outermost takes in, and when it ends it lets go of the lock and then
        tells (tellAfterTheChange). Values are set inside with setInChange; the undo history is
        written inside too (no parameter hears of it). Elsewhere than on the message thread it only
        holds the lock. */
    class Change
    {
    public:
        /** tellTheHost false: inside a parameter's notice, where no other parameter may be told;
            the host hears at the next turn instead. */
        explicit Change (ParameterTree& tree, bool writeValuesFirst = true, bool tellTheHost = true);
        ~Change();

        /** Whether taking in changed the history: a restored tree went in, or a step was recorded. */
        bool historyChanged() const noexcept { return tookIn; }

    private:
        ParameterTree& tree;
        const bool onMessageThread, outermost, tellTheHost;
        bool tookIn = false;

        JUCE_DECLARE_NON_COPYABLE (Change)
    };

    /** A host's call that sets the sound, on whatever thread the host makes it. It holds the lock
        while it lasts; on the message thread it is a Change of its own. */
    class HostCall
    {
    public:
        enum class Kind
        {
            restore, // a VST3 host reads every value itself after it
            program  // the host must be told the values it sets
        };

        HostCall (ParameterTree& tree, Kind kind);
        ~HostCall();

        /** Sets the parameter to `normalised`, quietly; who hears of it is told after the lock. */
        void set (juce::RangedAudioParameter& param, float normalised);

        /** A restore: every parameter that a PARAM child of `newState` names takes the child's value
            (set), and each child then holds what its parameter holds; then the state becomes
            `newState` and the history is cleared: at once on the message thread, when the message
            thread next takes in from a host's thread (copies made meanwhile are of `newState`). */
        void restore (juce::ValueTree newState);

        bool onHostThread() const noexcept { return onHost; }

    private:
        ParameterTree& owner;
        const Kind kind;
        const bool onHost;
        std::optional<ChangeLock::Hold> hold; // a host's thread
        std::unique_ptr<Change> change; // the message thread
        std::vector<juce::RangedAudioParameter*> toTellNow; // an LV2 host's restore

        JUCE_DECLARE_NON_COPYABLE (HostCall)
    };

    /** A save's moment on any thread: what is read meanwhile (copyOfTheMoment, the identity, the MIDI
        map and settings) is of one moment. On the message thread it is a Change. */
    class Moment
    {
    public:
        explicit Moment (ParameterTree& tree);

    private:
        std::optional<Change> change;
        std::optional<ChangeLock::Hold> hold;

        JUCE_DECLARE_NON_COPYABLE (Moment)
    };

    /** What the message thread tells the editor of the values that a change set without a notice.
        Message thread only. */
    struct HostValuesListener
    {
        virtual ~HostValuesListener() = default;
        virtual void hostSetValue (juce::RangedAudioParameter& param) = 0;
    };

    void addHostValuesListener (HostValuesListener* l) { hostValuesListeners.add (l); }
    void removeHostValuesListener (HostValuesListener* l) { hostValuesListeners.remove (l); }

    /** A copy of the state with the values as they stand: on the message thread it first takes in
        and flushes; elsewhere it reads one moment. */
    juce::ValueTree copyState();

    /** The state with every value as the parameters hold it, for a caller that holds a Moment. */
    juce::ValueTree copyOfTheMoment();

    /** Message thread: takes in, then writes the values as they stand. Elsewhere it does nothing. */
    void flush();

    /** Message thread: takes in what a host's calls on their own threads left, then tells what
        waits to be told. Not inside a change, nor while the history is walked or values are told.
        Returns whether the history changed (a restored tree went in, or a program's step was
        recorded). Elsewhere it does nothing. */
    bool catchUp();

    /** Within a change on the message thread: sets parameter `index` (the processor's index) to
        `plain` quietly and records it in the open transaction; the host and the editor hear of it,
        in a gesture, once the change ends. Returns whether the value changed. */
    bool setInChange (int index, float plain);

    /** Within a change on the message thread: records in the open transaction that parameter
        `index` (the processor's index) went from `from` to `to`. */
    void recordChange (int index, float from, float to);

    /** Within the take-in (the lock held): the owner takes in its part of what the calls left and
        records its undo step; returns whether it recorded one. Set once by the owner. */
    std::function<bool()> takeInHostCalls;

    /** After the outermost change has ended and told: the owner tells what it deferred (the host's
        program display). Set once by the owner. */
    std::function<void()> afterTheChange;

    /** The plain values that the state's PARAM children hold, by slot (NaN where none): taken before
        an undo or redo walks the history. */
    std::vector<float> historyValues() const;

    /** Within the change that walked the history: every parameter whose child the walk changed
        takes the child's value, quietly (where the parameter cannot hold it exactly, the child takes
        what it holds, past the history); the host and the editor hear of it after the change. */
    void setFromHistory (const std::vector<float>& before);

    /** The audio thread, at the start of a block (after a VST3 wrapper has applied the block's input
        changes): tells the host the values a program change set, as they stand. Allocates nothing
        of its own and takes no lock of ours. */
    void tellFromTheAudioThread() noexcept;

    /** Starts the timer; the owner calls it once it is built (and holds the message thread while it
        goes away, when that happens on another thread). */
    void startFlushing();

private:
    /** One parameter: its value (JUCE's copy beside it) and what waits to be told of it. */
    struct Slot
    {
        juce::RangedAudioParameter* param = nullptr;
        std::atomic<float>* value = nullptr; // JUCE's copy: what the audio thread plays
        size_t position = 0;                 // in slots
        std::atomic<int> openGestures { 0 };
        std::atomic<bool> gestured { false }; // a gesture was open since the value was last written

        // Set under the lock or as a notice ends, on any thread; taken by the message thread (the
        // audio thread takes toHostInBlock).
        std::atomic<bool> toEditor { false };      // set without a notice
        std::atomic<bool> toHost { false };        // told from the message thread
        std::atomic<bool> toHostInBlock { false }; // told from the next audio block (VST3)

        // The message thread's own.
        bool toHostInGesture = false; // a message-thread change set it
        bool toHostAgain = false;     // an LV2 host hears it once more at the next turn
    };

    /** Marks the end of every notice, after the host has heard it (JUCE calls a processor's
        listeners last added first, and this one is added while the processor is built). */
    struct NoticeEnds : juce::AudioProcessorListener
    {
        explicit NoticeEnds (ParameterTree& t) : tree (t) {}
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override;
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        ParameterTree& tree;
    };

    void timerCallback() override;
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int parameterIndex, bool starting) override;

    Slot* slotOf (const juce::ValueTree& child) const;
    Slot* slotAt (int parameterIndex) const;
    static float plainOf (const Slot& slot);
    juce::ValueTree childOf (const Slot& slot) const;
    void setQuietly (Slot& slot, float normalised);
    bool mayTakeIn() const;
    bool takeIn();
    void install (const juce::ValueTree& newState);
    void writeValues();
    void tellAfterTheChange();
    void tell (bool theHostToo);
    void takeInForAGesture();
    void write (juce::ValueTree child, bool record, float value);
    void somethingToTell() noexcept { telling.store (true); }

    std::vector<std::unique_ptr<Slot>> slots;
    std::vector<Slot*> slotAtIndex; // by the processor's parameter index
    std::unordered_map<juce::String, Slot*> slotOfId;
    juce::ListenerList<HostValuesListener> hostValuesListeners;
    NoticeEnds noticeEnds { *this };
    const bool lv2Host, vst3Host;

    std::atomic<bool> left { false };          // a host's call ended and is not taken in (under the lock)
    std::atomic<bool> telling { false };       // something waits to be told (any thread)
    std::atomic<bool> tellInBlock { false };   // something waits for the next block
    int changeDepth = 0;                       // the message thread's own
    bool tellingNow = false;                   // the message thread's own
    int ticks = 0;                             // the message thread's own
    StateHandOff handOff { state };

    JUCE_DECLARE_NON_COPYABLE (ParameterTree)
};
} // namespace vorn::tarnelo
