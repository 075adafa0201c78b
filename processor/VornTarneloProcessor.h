#pragma once

#include "engine/Engine.h"
#include "processor/MidiMap.h"
#include "processor/MessageThreadHold.h"
#include "processor/ParameterTree.h"
#include "processor/UndoHistory.h"
#include "pad/PadEngine.h"
#include "sound/ParamSpec.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

/** The instrument's audio processor: the parameter tree and its undo history, the plate engine,
    the MIDI-learn map, the performance pad's engine and the little state the editor shows. */
class VornTarneloProcessor : public juce::AudioProcessor, private juce::Timer
{
public:
    /** The shown identity of the sound; undo steps swap it beside the parameter values. */
    struct Held
    {
        juce::String name { "INIT" };
        int program = 0;
        int held = -1;
    };

    struct MidiSettings
    {
        std::atomic<int> channel { 0 };         // 0 = every channel, else 1..16
        std::atomic<int> outChannel { 1 };      // 1..16, kept with the state only
        std::atomic<bool> programChange { true };
        std::atomic<bool> thru { false };       // kept with the state only
    };

    /** MIDI actions, numbered from vorn::MidiMap::actionBase. */
    static constexpr int numMidiActions = 5;

    /** The highest sample rate that audio hardware offers: prepareToPlay refuses any above it, as
        it refuses rates that are not finite or not positive. */
    static constexpr double maxSampleRate = 768000.0;

    VornTarneloProcessor();
    ~VornTarneloProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Parameters ----------------------------------------------------------------------------
    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    /** Text of a real row's plain value, by the row's unit. */
    static juce::String valueToText (const vorn::tarnelo::ParamSpec& row, float value, int maximumLength);

    /** Reads back what valueToText writes (and plain numbers typed by a user). */
    static float textToValue (const vorn::tarnelo::ParamSpec& row, const juce::String& text);

    /** The pad's targets: every real row except the tempo, in rising order. */
    static std::vector<int> padTargetRows();

    /** Editor section of a table row, by the prefix of its id ("" for none). */
    static juce::String sectionOfId (const juce::String& id);

    /** Sets one sound parameter from a plain value as one change gesture (no undo step of its own). */
    void setParameterPlain (int index, float plain);

    // Whole-sound changes and undo steps ------------------------------------------------------
    /** Loads factory preset `index` as one named undo step (the tempo is kept); out of range: nothing. */
    void loadFactoryPreset (int index);

    /** Applies the 91 plain values as one undo transaction named `stepName`; only parameters whose
        normalised value differs are touched. Non-finite entries leave their parameter alone. A
        whole change of its own (see Step). */
    void setValues (const vorn::tarnelo::Values& newValues, const juce::String& stepName);

    /** Adds to the current transaction a step that swaps the shown identity between `before` and
        the current one, so that undo and redo bring the preset name back with the sound. */
    void addHeldStep (const Held& before);

    /** A whole change of the message thread's that may carry the identity (a preset load, RANDOM,
        RESET, a user preset): it takes in what a host's calls left, then holds the lock that keeps
        whole changes apart until it ends (no host's call, save or other change in between), and
        holds the identity it begins from, to hand to its addHeldStep. setValues, setHeld and
        addHeldStep inside it are part of it. The host and the editor hear of it once it ends. */
    class Step
    {
    public:
        explicit Step (VornTarneloProcessor& p, bool writeValuesFirst = true)
            : change (p.apvts, writeValuesFirst), before (p.heldHere())
        {
        }

    private:
        vorn::tarnelo::ParameterTree::Change change;

    public:
        const Held before;
    };

    /** The preset name, program and held preset, read or written as one under a lock of their
        own: a host may save, restore or change programs on any thread. What a host's call on its
        own thread set is what everybody reads until the message thread has taken it in. setHeld
        is a whole change of its own (a Step); the host hears of a new program once it ends. */
    Held getHeld() const;
    void setHeld (const Held& identity);

    /** The RANDOM dock's memory: the sound before the first of a series of rolls with its
        identity, the last roll with its identity, and whether the way back shows the original. */
    struct RandomMemory
    {
        std::optional<vorn::tarnelo::Values> randomOriginal;
        std::optional<Held> randomOriginalHeld;
        vorn::tarnelo::Values randomRolled {};
        Held randomRolledHeld;
        bool atRandomOriginal = false;
        /** How many times the memory has been let go (as it was when read). */
        int lettings = 0;
    };

    /** The RANDOM memory, read or written as one under the held identity's lock: a state restored
        on a host's thread lets it go while the editor reads it on the message thread. A memory read
        before it was let go is not written back (a roll that overlapped a restore must not bring
        back the way to the sound before it); returns whether it was. */
    RandomMemory getRandomMemory() const;
    bool setRandomMemory (const RandomMemory& memory);

    // State ------------------------------------------------------------------------------------
    /** The sound as a tree: the parameter tree's state plus "presetName", "factory", "held" and
        "version". Changes nothing. Used for the host state and for user preset files. */
    juce::ValueTree makeStateTree();

    /** The application version written with every state. */
    static constexpr const char* stateVersion = "0.5.6";

    // MIDI -----------------------------------------------------------------------------------
    juce::String describeMidiTarget (int target) const;
    static juce::String getMidiActionName (int n);

    static juce::File getUserPresetFolder();

    // Members, in the order of construction ---------------------------------------------------
private:
    /** First, so that it goes last: the whole teardown runs with the message thread held. */
    vorn::MessageThreadHold teardownHold;

public:
    std::function<void (const juce::String&)> onStatus;
    vorn::tarnelo::UndoHistory undoManager { 30000, 50 };
    vorn::tarnelo::ParameterTree apvts;
    std::array<juce::RangedAudioParameter*, vorn::tarnelo::numParams> params {};
    std::array<std::atomic<float>*, vorn::tarnelo::numParams> raw {};
    vorn::tarnelo::Values values {};
    vorn::tarnelo::Engine engine;

private:
    // The shown identity of the sound, as the message thread set it last. A host may save, restore
    // or change programs on any thread while the editor works on the message thread, so these are
    // reached only through getHeld() and setHeld() (and their kin below), under heldLock (which the
    // audio thread never takes).
    mutable juce::CriticalSection heldLock;
    juce::String presetName { "INIT" };
    int factory = 0;
    int held = -1;

    // The RANDOM dock's memory, under heldLock too (getRandomMemory, setRandomMemory).
    RandomMemory randomMemory;

    /** What a host's calls on their own threads left for the message thread beside the values
        (under heldLock); the message thread takes it in at its next turn (takeInHostCalls). */
    struct HostChange
    {
        Held identity;                      // what the last call set: everybody reads it until then
        std::optional<Held> restored;       // a restore among the calls: the identity it restored
        std::optional<int> program;         // a program change after the last restore: its step
        vorn::tarnelo::Values stepFrom {};  // ...from the sound before the first of them
        vorn::tarnelo::Values stepTo {};    // ...to the sound the last of them left
    };
    std::optional<HostChange> hostChange;

    /** The host has still to hear that the program it shows changed: a whole change set it. */
    std::atomic<bool> programToTell { false };

public:
    juce::Random random;
    std::unique_ptr<vorn::MidiMap> midiMap;
    MidiSettings midiSettings;
    std::unique_ptr<vorn::pad::Engine> padEngine;
    bool randomRequested = false;

    /** Every 100 ms on the message thread: reports and saves finished learns, loads a preset asked
        for by a program change and carries out a MIDI action. Does nothing on any other thread. */
    void timerCallback() override;

    /** What a preset load and a restore do to the RANDOM memory: the original is let go. */
    void letRandomOriginalGo();

private:
    void restoreState (const juce::ValueTree& tree);

    /** The MIDI settings of a restored state (its MIDI_SETTINGS child; invalid: the defaults). */
    void restoreMidiSettings (const juce::ValueTree& settingsTree);

    /** setCurrentProgram on a host's own thread: the preset's values at once, and the identity and
        the undo step for the message thread (takeInHostCalls). */
    void loadFactoryPresetFromHost (int index);

    /** Message thread, within the tree's take-in: the identity and a program change's step that the
        host's calls left. Returns whether it recorded a step. */
    bool takeInHostCalls();

    /** Undo or redo as one whole change: the walk of the history, then the parameters it moved. */
    bool walkHistory (const std::function<bool()>& walk);

    /** The sound as the parameters hold it now. */
    vorn::tarnelo::Values soundNow() const;

    /** The identity as the message thread set it last (what a step swaps). */
    Held heldHere() const;

    /** Tells the host that the program it shows changed, when `after` differs from `before`: at
        once off the message thread, at the end of the whole change on it. */
    void tellHostOfProgram (int before, int after);

    /** The HeldSwap step from `before` to `after`. */
    void addHeldSwap (const Held& before, const Held& after);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VornTarneloProcessor)
};
