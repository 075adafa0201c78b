#pragma once

#include <atomic>
#include <cstdint>
#include <limits>

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h> // juce::Point only

#include "engine/PlatePicture.h"
#include "engine/Transport.h"
#include "engine/fx/InsertFx.h"
#include "engine/fx/SpaceReverb.h"
#include "engine/fx/TapeEcho.h"
#include "engine/fx/WideLanes.h"
#include "sound/ParamSpec.h"
#include "sound/ShapeTable.h"

namespace vorn::tarnelo
{
/** The plate instrument's sound engine: renders one block at a time from the 91 values, the
    block's MIDI and the transport. Construction and prepare() run while no block renders;
    process() runs on the audio thread and never allocates, locks or waits. Other threads touch
    only the request atomics (spillCount, tapCount, tapX, tapY) and the picture hand-off
    (pictureWanted, pictureLock, picture).

    The running state is public so that the tests and the benchmark can look at it; nothing
    outside the engine writes it. */
class Engine
{
public:
    static constexpr int maxModes = 48;
    static constexpr int numTones = 8;
    static constexpr int subBlockSize = 256;
    static constexpr int maxGrains = 3000;
    static constexpr int gridSize = 32;
    static constexpr int numPendingClicks = 12;
    static constexpr int numClickVoices = 96;
    static constexpr int numHailSteps = 16;
    static constexpr std::int64_t hailNone = std::numeric_limits<std::int64_t>::min();

    Engine();
    ~Engine();

    /** Adapts to the device's rate (48000 when not positive), prepares the effects and
        silences the running state. */
    void prepare (double newSampleRate);

    /** Clears and fills `buffer` with one block. Channel 0 takes L, channel 1 R (a mono buffer
        takes their mean); further channels stay silent. */
    void process (const Values& values, juce::AudioBuffer<float>& buffer,
                  const juce::MidiBuffer& midi, const Transport& transport);

    /** Lays out the 16 hail steps from their fixed seed. */
    void seedHail();

    /** Starts the voices of one note and strikes the plate at `point` (MIDI notes in STRIKE
        mode: key = note, chord true; hail: key -3, chord false). */
    void strikeNote (int key, int note, float velocity, juce::Point<float> point,
                     const Values& values, bool chord);

    /** The voice for a new note: the first inactive one, else the oldest released one, else
        the oldest. */
    int freeTone() const noexcept;

    //==============================================================================================
    struct Tone
    {
        bool active = false;
        int key = -2;           ///< MIDI note; -1 generator; -3 hail; -2 unused since prepare
        int chordIndex = 0;
        int note = 0;
        float targetHz = 0.0f;
        float hz = 0.0f;
        float level = 0.0f;
        float velocity = 1.0f;
        bool held = false;
        bool sustained = false;
        bool struck = false;
        bool attackDone = false;
        double phase = 0.0;
        double phase2 = 0.0;
        float noiseState[2] {};
        unsigned order = 0;
    };

    struct HailStep
    {
        float gate = 0.0f;
        float pitch = 0.0f;
        float octave = 0.0f;
        float accent = 0.0f;
        juce::Point<float> offset;
    };

    struct Click
    {
        int offset = 0;
        float level = 0.0f;
        float pan = 0.0f;
        float hz = 0.0f;
    };

    /** The 96 click voices, each a damped complex oscillator: voice v is entry v of every
        array. Kept as arrays of fields so that several voices step at once; a voice with
        samplesLeft 0 is silent. */
    struct ClickVoices
    {
        static constexpr int numGroups = numClickVoices / 8; ///< voices step in groups of eight

        alignas (32) float re[numClickVoices] {};
        alignas (32) float im[numClickVoices] {};       ///< the voice's output
        alignas (32) float rotCos[numClickVoices] {};   ///< clickDecay x cos w
        alignas (32) float rotSin[numClickVoices] {};   ///< clickDecay x sin w
        alignas (32) float gainL[numClickVoices] {};    ///< sqrt (1 - pan)
        alignas (32) float gainR[numClickVoices] {};    ///< sqrt (pan)
        alignas (32) int samplesLeft[numClickVoices] {};
        int groupLeft[numGroups] {};                    ///< longest samplesLeft of each group
        std::uint32_t sounding = 0;                     ///< bit g: group g has a sounding voice
        /** Per sample of a stretch, the eight lanes' running sums of each side: the bank
            steps group by group over the stretch and the sums are folded afterwards (the fold
            leaves them zero for the next stretch). */
        alignas (32) float sumsL[subBlockSize * 8] {};
        alignas (32) float sumsR[subBlockSize * 8] {};
    };

    //==============================================================================================
    // Frame
    double sampleRate = 48000.0;
    int tickInterval = 256;
    int tickCountdown = 256;
    int tickCounter = 0;
    int shape = -1;

    // Plate modes, indexed by the mode's place in the shape table; only modeCount are live.
    alignas (32) float modeRe[maxModes] {};
    alignas (32) float modeIm[maxModes] {};
    alignas (32) float modeCos[maxModes] {};
    alignas (32) float modeSin[maxModes] {};
    alignas (32) float modeDrive[maxModes] {};
    alignas (32) float exciterTarget[maxModes] {};
    alignas (32) float pickupLTarget[maxModes] {};
    alignas (32) float pickupRTarget[maxModes] {};
    alignas (32) float modeFreq[maxModes] {};
    alignas (32) float modeWeight[maxModes] {};
    int modeCount = 0;
    alignas (32) float exciterWeight[maxModes] {};
    alignas (32) float pickupLWeight[maxModes] {};
    alignas (32) float pickupRWeight[maxModes] {};
    alignas (32) float exciterStep[maxModes] {};
    alignas (32) float pickupLStep[maxModes] {};
    alignas (32) float pickupRStep[maxModes] {};
    float logSize = -1.0f;
    float energy = 0.0f;
    float exciterSum = 0.0f;

    // Tones
    Tone tones[numTones];
    unsigned toneOrder = 0;
    double sweepPhase = 0.0;
    double movePhase = 0.0;
    float glideMs = 0.0f;
    float lastNoteHz = 0.0f;
    float bend = 0.0f;
    float modWheel = 0.0f;
    float tilt = 0.0f;
    bool pedal = false;
    bool hand = false;
    juce::Point<float> exciter, pickupL, pickupR;
    juce::Point<float> scatter;
    float kick = 0.0f;
    juce::Point<float> lastHit;
    int hitCount = 0;
    juce::Point<float> hits[16] {};

    // Hail
    HailStep hailSteps[numHailSteps] {};
    std::int64_t hailNumber = hailNone;
    int hailStep = -1;
    int hailLength = 8;
    float hailDensity = 0.0f;
    float hailAccent = 0.0f;
    double hailBeats = 0.25;     ///< beats per step, from HAIL RATE
    float hailEvolve = 0.0f;     ///< chance that a step is drawn anew at a cycle's start

    float lastToneLevel = 0.0f;
    juce::Random hailRandom;
    bool heldKeys[128] {};
    int latch[16] {};
    int latchCount = 0;
    int heldCount = 0;

    // Salt grains and landing clicks
    float grainX[maxGrains] {};
    float grainY[maxGrains] {};
    bool grainAlive[maxGrains] {};
    int grainCount = 0;
    int liveCount = 0;
    float motionGrid[gridSize][gridSize] {};
    double landingTotal = 0.0;   ///< running total of landings
    float landingRate = 0.0f;    ///< landings per second, smoothed
    Click clicks[numPendingClicks] {};
    int clickCount = 0;
    int clickCursor = 0;
    ClickVoices voices;
    int voiceCursor = 0;
    float clickDecay = 0.001f;   ///< per-sample decay of a click, from GRAIN
    int clickLength = 8;         ///< samples a click sounds, from GRAIN
    /** The click voices and the motion grid step eight lanes at a time where the processor
        offers eight-lane vectors; either way the numbers are the same, bit for bit. */
    bool wideLanes = wideLanesAvailable();

    juce::Random saltRandom;
    juce::Random clickRandom;
    juce::Random noiseRandom;

    // Sub-block buffers: dry L, dry R, effects L, effects R, reverb input L, reverb input R
    float work[6][subBlockSize] {};
    vorn::InsertFx insert;
    vorn::TapeEcho echo;
    vorn::SpaceReverb reverb;
    bool echoWasOn = true;
    bool spaceWasOn = true;
    int silentSamples = 0;

    // Output stage
    float heldOut[2] {};
    float lossLow[2] {};
    float dcIn[2] {};
    float dcMid[2] {};
    float dcOut[2] {};
    float follower = 0.0f;
    float holdPhase = 0.0f;
    float outGain = -1.0f;
    float plateGain = -1.0f;
    float saltGain = -1.0f;
    float directGain = -1.0f;
    float width = -1.0f;

    // Requests from other threads: a writer stores the point first, then raises the counter.
    std::atomic<int> spillCount { 0 };
    std::atomic<int> tapCount { 0 };
    std::atomic<float> tapX { 0.5f };
    std::atomic<float> tapY { 0.5f };
    int spillServed = 0;
    int tapServed = 0;

    // Picture hand-off: the editor copies `picture` under `pictureLock` and then raises
    // `pictureWanted`; the engine fills it at a tick only when it gets the lock at once.
    std::atomic<bool> pictureWanted { false };
    bool wasRunning = false;
    bool freshLayout = true;
    double beatClock = 0.0;
    juce::SpinLock pictureLock;
    PlatePicture picture;
    int pictureMisses = 0;       ///< requests that found the editor copying and waited a tick

    // Meters
    float peak = 0.0f;
    float cpu = 0.0f;

private:
    //==============================================================================================
    // Per-block settings, worked out once in the block's set-up.
    struct Block
    {
        int n = 0;
        bool running = false;
        bool hosted = false;
        bool playing = false;
        double tempo = 120.0;
        double beatsPerSample = 0.0;
        double position = 0.0;
        int beatsPerBar = 4;
        bool genActive = false;
        bool hailActive = false;
        bool fxOn = false, ecoOn = false, spaceOn = false;
        int wave = 0;
        float toneLevel = 0.0f;
        float pitchFactor = 1.0f;
        float beat = 0.0f;
        float gong = 0.0f;
        bool exciterMoves = true, pickupsMove = true;
        float kA = 0.0f, kR = 0.0f, kD = 0.0f, sustain = 0.0f;
        float gainSmoothing = 0.0f;
        float plateTarget = 0.0f, saltTarget = 0.0f, directTarget = 0.0f;
        int silenceLimit = 0;
        float fxMixRaw = 0.0f;
        int fxCode = 0;
        float fxA = 0.0f, fxB = 0.0f, fxMix = 0.0f;
        double samplesPerBeat = 1.0;
        vorn::TapeEcho::Params echo;
        vorn::SpaceReverb::Params space;
        // output stage
        float followerDecay = 0.0f, dcR = 0.0f, holdLength = 1.0f, quant = 32768.0f;
        float lossCoeff = 0.0f, loss = 0.0f, driveGain = 1.0f, makeUp = 1.0f;
        float outTarget = 1.0f, widthTarget = 1.0f;
        bool lossOn = false;
        bool coefficientsReady = false;
    };

    // Oscillator state beside each voice: increments of the block and unit rotators that step
    // with the phases, so the per-sample loop needs no sine calls.
    struct Osc
    {
        double inc = 0.0, inc2 = 0.0;
        double rotC = 1.0, rotS = 0.0, rot2C = 1.0, rot2S = 0.0;
        double c = 1.0, s = 0.0, c2 = 1.0, s2 = 0.0;
        float bandG = 0.0f;
    };

    // Engine.cpp
    void resetRunningState();
    void handleMidi (const juce::uint8* data, int numBytes, const Values& values);
    void handleNoteOff (int note);
    void releaseForControllers();
    void serveSaltRequests (const Values& values);
    void serveTapRequest();
    void blockSettings (const Values& values);
    void endOfBlock (int n, float blockPeak, std::int64_t startTicks);

    // EngineModes.cpp
    void setupModes (const Values& values, int n);
    void strikeModes (juce::Point<float> point, float strength) noexcept;
    void modeGuard() noexcept;

    // EngineMovement.cpp
    void movement (const Values& values, float& wanderOct, float& orbit, float& drift, float& phi);
    void placePoints (const Values& values, float orbit, float drift, float phi);
    juce::Point<float> notePoint (const Values& values);

    // EngineTones.cpp
    void startVoice (int index, int note, int key, int chordIndex, float velocity, bool midiGlide);
    void voiceCoefficients (int index);
    void noteOn (int note, int velocityByte, const Values& values);
    void runGenerator (const Values& values);
    void toneSettings (const Values& values);

    // EngineRender.cpp
    /** The tones and the plate through `count` samples: what is heard of the tones, their
        drive, and the pickups' sums. */
    void voicesAndPlate (int count, float* heard, float* drive, float* plateL, float* plateR) noexcept;
    void voicesWithPlate (int count, float* heard, float* drive, float* plateL, float* plateR) noexcept; // in lanes
    void toneRun (int count, float* heard, float* drive) noexcept;
    void toneVoices (int count, float* heard, float* drive) noexcept; // one voice after another
    /** Steps the plate's modes through `count` samples driven by `drive`; the pickups' sums
        go to plateL and plateR. */
    void modeRun (int count, const float* drive, float* plateL, float* plateR) noexcept;
    void renderSubBlock (const Values& values, int start, int length,
                         juce::MidiBufferIterator& midiNext, juce::MidiBufferIterator midiEnd);
    void runEffects (int length);
    float outputStage (int length, float* outL, float* outR, float* mono);
    float outputStageOneByOne (int length, float* outL, float* outR, float* mono);
    void lossSample (float (&s)[2], float follow) noexcept;

    // EnginePicture.cpp
    void servePicture();

    // EngineSalt.cpp
    void pourSalt (const Values& values);
    void clickSettings (const Values& values);
    void clickRun (int count, float* clickL, float* clickR) noexcept;
    void startClicks (int now) noexcept;
    void saltTick (const Values& values);

    // EngineHail.cpp
    void hailSettings (const Values& values);
    /** The step check at one sample; returns how many samples, this one included, pass
        before a step can begin (at least 1): the frame checks again at that sample. */
    int hailSample (int sample, const Values& values);

    const ShapeTable* shapeTables[3] {};
    float modeRatio[maxModes] {};    // frequency ratio of each mode to mode 0, for one shape and material
    float modeLogRatio[maxModes] {};
    int ratioShape = -1, ratioMaterial = -1;
    Block block;
    Osc osc[numTones];
    float attackFloor = 0.0001f;
    float blockToneLevel = 0.0f;
    int hailCheckAt = 0;         // sample of the block at which the hail looks again
    float grainMotion[maxGrains] {}; // the plate's motion under each grain, for one tick
    int moverIndex[maxGrains] {};    // the grains that may jump at this tick
    // The tick's jumps worked out in passes: per mover its motion above the grip, the bound on
    // its chance draw and its length factor; then the jumpers (place in the mover list, salt
    // state after their draws); then the landings that click. A kick lists the grains in reach
    // in moverIndex and its throws as jumpers.
    alignas (32) float moverExcess[maxGrains] {};
    alignas (32) juce::uint64 jumpBound[maxGrains] {};
    alignas (32) float jumpReach[maxGrains] {};
    alignas (32) float kickDistance[maxGrains] {};  // per slot
    int jumperMover[maxGrains] {};
    juce::uint64 jumperState[maxGrains] {};
    float clickerA[2 * maxGrains] {};    // a grain can jump and be kicked in one tick
    float clickerPan[2 * maxGrains] {};
    float clickerGain[2 * maxGrains] {};

    JUCE_DECLARE_NON_COPYABLE (Engine)
};
} // namespace vorn::tarnelo
