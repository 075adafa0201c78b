#pragma once

#include "engine/Engine.h"
#include "processor/MidiMap.h"
#include "processor/MessageThreadHold.h"
#include "processor/ParameterTree.h"
#include "processor/UndoHistory.h"
#include "processor/UndoSettle.h"
#include "pad/PadEngine.h"
#include "sound/ParamSpec.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <atomic>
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
        normalised value differs are touched. Non-finite entries leave their parameter alone. */
    void setValues (const vorn::tarnelo::Values& newValues, const juce::String& stepName);

    /** Adds to the current transaction a step that swaps the shown identity between `before` and
        the current one, so that undo and redo bring the preset name back with the sound. */
    void addHeldStep (const Held& before);

    /** The preset name, program and held preset, read or written as one under a lock of their
        own: a host may save or restore the state on any thread. */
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
    // The shown identity of the sound. A host may save or restore the state on any thread while
    // the editor works on the message thread, so these are reached only through getHeld() and
    // setHeld() (and their kin below), under heldLock (which the audio thread never takes).
    mutable juce::CriticalSection heldLock;
    juce::String presetName { "INIT" };
    int factory = 0;
    int held = -1;
    int restores = 0; // how many restores have set the identity

    // The RANDOM dock's memory, under heldLock too (getRandomMemory, setRandomMemory).
    RandomMemory randomMemory;

    /** A program change a host made on its own thread, whose undo step the message thread has
        still to make (under heldLock). Several before the message thread's turn make one step:
        from the sound before the first to the last one's preset. */
    struct HostProgramChange
    {
        Held before;
        vorn::tarnelo::Values valuesBefore {};
        int restoresSeen = 0;
        int program = 0;
    };
    std::optional<HostProgramChange> hostProgramChange;

    /** The tree of a state a host restored on its own thread that the message thread has still to
        take in, with its identity (under heldLock). */
    std::optional<std::pair<juce::ValueTree, Held>> restoredIdentity;

    /** The message thread's: the identity as a restored state that setValues took in left it, for
        the step's addHeldStep, whose caller read the identity before. */
    std::optional<Held> identityAtStepStart;

public:
    juce::Random random;
    std::unique_ptr<vorn::MidiMap> midiMap;
    MidiSettings midiSettings;
    std::unique_ptr<vorn::pad::Engine> padEngine;
    bool randomRequested = false;

    /** Keeps the rounding of undo and redo from recording stray steps (listens to apvts.state). */
    vorn::tarnelo::UndoSettle undoSettle { apvts, undoManager.recorder() };

    /** Every 100 ms on the message thread: reports and saves finished learns, loads a preset asked
        for by a program change and carries out a MIDI action. Does nothing on any other thread. */
    void timerCallback() override;

    /** What a preset load and a restore do to the RANDOM memory: the original is let go. */
    void letRandomOriginalGo();

private:
    void restoreState (const juce::ValueTree& tree);

    /** setCurrentProgram on a host's own thread: the preset's values and identity at once, its undo
        step left to the message thread (takeInHostProgramChange). */
    void loadFactoryPresetFromHost (int index);

    /** Message thread: a state a host restored on its own thread has gone in: the identity goes
        back to the restored one (what the message thread set meanwhile is set back). */
    void takeInRestoredIdentity (const juce::ValueTree& tree);

    /** Message thread: makes the undo step of a program change a host made on its own thread. */
    void takeInHostProgramChange();

    /** The identity and how many restores have set it, read as one. */
    Held getHeldSince (int& restoresSeen) const;

    /** Sets the identity unless a restore has come since the caller saw `restoresSeen` restores
        (-1: in any case); `restoring` counts this one, a restore's own. An undo step made before a
        restore thus never sets the identity again, though it may run on the message thread before
        the restored tree and history go in there. Returns whether it was set. */
    bool setHeldSince (const Held& identity, int restoresSeen, bool restoring = false);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VornTarneloProcessor)
};
