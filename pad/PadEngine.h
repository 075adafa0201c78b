#pragma once

#include "pad/DriveFigures.h"
#include "pad/PadAxes.h"
#include "pad/Template.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <atomic>
#include <functional>
#include <utility>
#include <vector>

namespace vorn::pad
{
/** The performance pad's logic. The four pad parameters X, Y, Z and W move sound parameters, the
    targets: in AXES mode each axis sets one target to its own value, in CORNERS mode the dot
    blends four corner targets. What the pad moves lives in the "PAD" child of the parameter
    tree's state, so it is saved, restored and undoable with the sound. A 16 ms tick on the
    message thread carries pad moves to the targets and runs the drive.

    Threads: everything runs on the message thread except parameterChanged (any thread that moves
    a pad parameter: host automation and learned controllers on the audio thread), which only sets
    atomics. The audio thread stores bpm, ppq and playing once per block. The state tree is the
    message thread's (the owner replaces it there, also for a state a host restores on its own
    thread: the tick and the settings' writes catch up with such a state first). The pad holds no
    lock: nothing of its state is shared with a host's thread.

    Undo: only a touch by hand (grab ... release) opens change gestures on the targets. Moves that
    follow automation, a learned controller or the drive open none, so they stay out of the undo
    history as host automation does. Settings written through set() go through the undo manager. */
class Engine : private juce::Timer,
               private juce::AudioProcessorValueTreeState::Listener,
               private juce::ValueTree::Listener
{
public:
    struct Setup
    {
        /** What the pad may move; a target index is an index into this list. */
        std::vector<juce::RangedAudioParameter*> params;
        /** Module name of a target index (for the panel's target menu). */
        std::function<juce::String (int)> sectionOf;
        /** The factory templates; the first is given to a fresh pad. */
        std::vector<Template> templates;
        juce::File templatesFile;
        bool allowRandom = true;
        /** Id prefix of the four pad parameters ("pad": "padX" .. "padW"). */
        juce::String prefix;
        /** Called on the message thread before the pad works on the state: takes in what a host's
            calls on their own threads left (a restored state that still waits to replace the
            tree, values set over which the pad must not run on). Empty when nothing ever waits. */
        std::function<void()> catchUp;
    };

    static constexpr int tickIntervalMs = 16;
    /** A touch no hand holds ends once no move has come for longer than this. */
    static constexpr juce::uint32 idleEndMs = 400;
    /** A longer pause between ticks advances the free-running drive by this much only. */
    static constexpr double maxTickSeconds = 0.25;

    Engine (juce::AudioProcessorValueTreeState& tree, Setup setupToUse);
    ~Engine() override;

    // Settings (the "PAD" child) -------------------------------------------------------------
    bool isOn() const;
    bool isDriveOn() const;
    bool isHold() const;
    bool isCorners() const;
    int driveRate() const;
    int driveShape() const;
    float driveSize() const;
    juce::String templateName() const;
    bool cornerDown (int i) const;
    int axisTarget (int i) const;
    int cornerTarget (int i) const;
    int target (int i) const;

    /** A "PAD" property as stored, or the fallback when it is absent. */
    juce::var setting (const juce::Identifier& key, const juce::var& fallback) const;

    /** Sets a "PAD" property through the undo manager (joining the open transaction). */
    void set (const juce::String& key, const juce::var& value);

    /** Creates "PAD" when missing; a pad that names no targets gets the first factory template,
        outside the undo history. */
    void ensureSetup();

    /** The target index that a parameter id names, -1 for none. */
    int targetIndexOf (const juce::String& id) const;

    /** Display text of target t's normalised value; empty for an index outside the list. */
    juce::String valueText (int t, float normalised) const;

    // Templates ------------------------------------------------------------------------------
    /** Writes the template's mode, targets, polarities and name into "PAD" (through the undo
        manager when undoable). Ends an open touch first; moves no parameter. */
    void applyTemplate (const Template& t, bool undoable);

    /** The user templates from the templates file, read afresh; see templatesfile::read. */
    std::vector<Template> userTemplates (juce::String* whyNot = nullptr) const;

    /** Writes the user templates file; refuses (false) where the save would lose templates the
        file holds. See templatesfile::write. */
    bool writeUserTemplates (const std::vector<Template>& list, juce::String* whyNot = nullptr) const;

    // Touches ----------------------------------------------------------------------------------
    /** Opens a touch on the current targets. Under a hand (grabbed) it opens their change
        gestures; a touch opened without a hand that a hand then grabs gains them. */
    void beginTouch();

    /** Closes an open touch: its gestures end and the targets keep their values. */
    void endTouch();

    /** The panel's press on the pad while the pad is on: the hand takes the dot (a touch with
        its gestures, and gestures on the four pad parameters). Nothing while already grabbed. */
    void grab();

    /** The panel's mouse up: the hand lets go. With DRIVE on the figure moves to the dot and the
        targets stay; with HOLD on they stay; otherwise they and X, Y spring back to the touch's
        start. Nothing unless grabbed. */
    void release();

    /** Writes pad axis a (to the host as well) without the pad acting on it: no target moves on
        account of this write. Nothing when the parameter is missing. */
    void setAxisQuietly (int a, float value);

    // Drive -----------------------------------------------------------------------------------
    /** Switches the drive (an undoable setting). On: the figure starts afresh round the dot.
        Off: the touch closes and the targets keep what the drive gave them. */
    void setDrive (bool on);

    // The tick ----------------------------------------------------------------------------------
    /** One 16 ms tick at time nowMs (milliseconds on a monotonic counter). The timer calls it
        with juce::Time::getMillisecondCounterHiRes; tests call it with a time of their own. */
    void tick (double nowMs);

    // Members, reached by the pad panel ------------------------------------------------------
    juce::AudioProcessorValueTreeState& apvts;
    const Setup setup;
    std::array<juce::RangedAudioParameter*, 4> axisParams {};
    std::array<std::atomic<bool>, 4> axisMoved {};
    std::array<float, 4> axisValues {};
    bool touching = false;
    bool grabbed = false;
    std::atomic<bool> ignoreAxisChanges { false };
    std::atomic<bool> resetPending { false };
    juce::Point<float> touchStart { 0.5f, 0.5f };
    std::vector<std::pair<int, float>> touched;
    juce::uint32 lastMoveMs = 0;
    std::atomic<int> changeCount { 0 };
    std::atomic<double> bpm { 120.0 };
    std::atomic<double> ppq { 0.0 };
    std::atomic<bool> playing { false };
    juce::Point<float> home { 0.5f, 0.5f };
    double drivePhase = 0.0;
    double lastTickMs = 0.0;
    int driftQuarter = -1;
    juce::Point<float> driftFrom, driftTo;
    juce::Random random;
    /** The open touch holds change gestures on its targets (it is, or became, a hand's). */
    bool touchGestures = false;

    /** Value of pad axis i (0 when the parameter is missing). */
    float axisValue (int i) const;

private:
    juce::ValueTree padState() const;
    void catchUp() const;
    void raiseChange() noexcept { changeCount.fetch_add (1, std::memory_order_relaxed); }

    // Steps of the tick.
    void resetAfterRedirect();
    bool collectMoves (std::array<bool, 4>& moved);
    void moveAxes (const std::array<bool, 4>& moved);
    void blendCorners();
    void driveStep (double dt);
    juce::Point<double> driftPoint (double phase);
    void closeTouch();

    void timerCallback() override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    std::array<juce::String, 4> axisIds;

    JUCE_DECLARE_NON_COPYABLE (Engine)
};
} // namespace vorn::pad
