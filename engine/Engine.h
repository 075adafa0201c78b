#pragma once

#include <atomic>
#include <cstdint>

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h> // juce::Point only

#include "engine/Effects.h"
#include "engine/Hail.h"
#include "engine/LandingClicks.h"
#include "engine/OutputStage.h"
#include "engine/PlateModes.h"
#include "engine/PlatePicture.h"
#include "engine/SaltField.h"
#include "engine/ToneVoices.h"
#include "engine/Transport.h"
#include "engine/fx/WideLanes.h"
#include "sound/ParamSpec.h"

namespace vorn::tarnelo
{
/** The plate instrument's sound engine: renders one block at a time from the 91 values, the
    block's MIDI and the transport. It keeps the frame (the clock of ticks, the song, the MIDI it
    reacts to, the movement and the points, the requests of other threads, the picture, the mix
    and the meters) and is made of parts that own their state: the plate's modes, the tone
    voices, the hail, the salt and its landing clicks, the effects and the output stage.

    Construction and prepare() run while no block renders; process() runs on the audio thread and
    never allocates, locks or waits. Other threads touch only the request atomics (spillCount,
    tapCount, tapX, tapY) and the picture hand-off (pictureWanted, pictureLock, picture). The
    running state is public so that the tests and the benchmark can look at it; nothing outside
    the engine writes it. */
class Engine
{
public:
    static constexpr int maxModes = PlateModes::maxModes;
    static constexpr int numTones = ToneVoices::numTones;
    static constexpr int subBlockSize = 256;
    static constexpr int maxGrains = SaltField::maxGrains;
    static constexpr int gridSize = SaltField::gridSize;
    static constexpr int numPendingClicks = LandingClicks::numPending;
    static constexpr int numClickVoices = LandingClicks::numVoices;
    static constexpr int numHailSteps = Hail::numSteps;
    static constexpr std::int64_t hailNone = Hail::none;

    using Tone = ToneVoices::Tone;
    using HailStep = Hail::Step;
    using Click = LandingClicks::Click;
    using ClickVoices = LandingClicks::Voices;

    Engine();
    ~Engine();

    /** Adapts to the device's rate (48000 when not positive), prepares the effects and
        silences the running state. */
    void prepare (double newSampleRate);

    /** Clears and fills `buffer` with one block. Channel 0 takes L, channel 1 R (a mono buffer
        takes their mean); further channels stay silent. */
    void process (const Values& values, juce::AudioBuffer<float>& buffer,
                  const juce::MidiBuffer& midi, const Transport& transport);

    /** Starts the voices of one note and strikes the plate at `point` (MIDI notes in STRIKE
        mode: key = note, chord true; hail: key -3, chord false). */
    void strikeNote (int key, int note, float velocity, juce::Point<float> point,
                     const Values& values, bool chord);

    //==============================================================================================
    // The frame: the clock of control ticks
    double sampleRate = 48000.0;
    int tickInterval = 256;
    int tickCountdown = 256;
    int tickCounter = 0;

    // Movement, the points, the strikes
    double sweepPhase = 0.0;
    double movePhase = 0.0;
    float tilt = 0.0f;           ///< salt TILT after ROCK
    juce::Point<float> exciter, pickupL, pickupR;
    juce::Point<float> scatter;  ///< the last strike point's offset from the EXCITER parameters
    float kick = 0.0f;           ///< pending salt kick of the last strike
    juce::Point<float> lastHit;
    int hitCount = 0;
    juce::Point<float> hits[16] {};

    // What MIDI holds
    float bend = 0.0f;
    float modWheel = 0.0f;
    bool pedal = false;
    bool hand = false;
    bool heldKeys[128] {};
    int latch[16] {};            ///< notes pressed since the keyboard was last empty, sorted
    int latchCount = 0;
    int heldCount = 0;

    // The parts
    PlateModes plate;
    ToneVoices toneVoices;
    Tone (&tones)[numTones] = toneVoices.tones;
    Hail hail;
    SaltField salt;
    LandingClicks clicks;
    Effects effects;
    OutputStage output;

    /** The NOISE wave and LOSS's hiss: the tones draw first in each sub-block, the output stage after. */
    juce::Random noiseRandom;

    // Sub-block buffers: dry L, dry R, effects L, effects R, reverb input L, reverb input R
    float work[6][subBlockSize] {};

    // The mix's smoothed gains
    float plateGain = -1.0f;
    float saltGain = -1.0f;
    float directGain = -1.0f;

    /** Every unit runs on eight-lane registers where the processor has them; either way the
        numbers are the same, bit for bit. */
    bool wideLanes = wideLanesAvailable();

    // Requests from other threads: a writer stores the point first, then raises the counter.
    std::atomic<int> spillCount { 0 };
    std::atomic<int> tapCount { 0 };
    std::atomic<float> tapX { 0.5f };
    std::atomic<float> tapY { 0.5f };
    int spillServed = 0;
    int tapServed = 0;

    // The song: the engine's own beat clock where no host drives it.
    bool wasRunning = false;
    bool freshLayout = true;
    double beatClock = 0.0;

    // Picture hand-off: the editor copies `picture` under `pictureLock` and then raises
    // `pictureWanted`; the engine fills it at a tick only when it gets the lock at once.
    std::atomic<bool> pictureWanted { false };
    juce::SpinLock pictureLock;
    PlatePicture picture;
    int pictureMisses = 0;       ///< requests that found the editor copying and waited a tick

    // Meters
    float peak = 0.0f;
    float cpu = 0.0f;

private:
    // Engine.cpp
    void resetRunningState();
    void songOfBlock (const Values& values, const Transport& transport);
    void mixSettings (const Values& values);
    void serveSaltRequests (const Values& values);
    void serveTapRequest();
    void endOfBlock (int n, float blockPeak, std::int64_t startTicks);

    // EngineMidi.cpp
    void handleMidi (const juce::uint8* data, int numBytes, const Values& values);
    void handleNoteOff (int note);
    void releaseForControllers();
    void noteOn (int note, int velocityByte, const Values& values);

    // EngineMovement.cpp
    void movement (const Values& values, float& wanderOct, float& orbit, float& drift, float& phi);
    void placePoints (const Values& values, float orbit, float drift, float phi);
    juce::Point<float> notePoint (const Values& values);
    void setupPlate (const Values& values, int n);

    // EngineSubBlock.cpp
    void renderSubBlock (const Values& values, int start, int length,
                         juce::MidiBufferIterator& midiNext, juce::MidiBufferIterator midiEnd);
    void hailAt (int sample, const Values& values);
    /** The tones and the plate through `count` samples: what is heard of the tones, their
        drive, and the pickups' sums. */
    void tonesAndPlate (int count, float* heard, float* drive, float* plateL, float* plateR) noexcept;
    void mix (int length, const float* tones, const float* const* plates, const float* const* clickOut);

    // EnginePicture.cpp
    void servePicture();

    // The block's song and mix, worked out in its set-up
    bool running = false;        ///< the beat clock runs (a host plays, or there is no host)
    bool hosted = false;
    double tempo = 120.0;
    double beatsPerSample = 0.0;
    double position = 0.0;       ///< the block's song position in beats
    int beatsPerBar = 4;
    bool genActive = false;
    bool hailActive = false;
    int hailCheckAt = 0;         ///< sample of the block at which the hail looks again
    float gainSmoothing = 0.0f;
    float plateTarget = 0.0f, saltTarget = 0.0f, directTarget = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (Engine)
};
} // namespace vorn::tarnelo
