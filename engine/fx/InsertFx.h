#pragma once

#include "engine/fx/Phasor.h"
#include "engine/fx/WideLanes.h"

#include <cstdint>
#include <vector>

namespace vorn
{
/** CAMBIO: one stereo insert that holds the state of all its algorithms. The code picks the
    algorithm per call (1 DRIVE, 2 FOLD, 3 LOFI, 4 CHORUS, 5 PHASER, 6 FLANGER, 7 RING,
    8 STUTTER, 9 RESONATOR, 10 TAPE STOP, 11 FREQ SHIFT, 14 FILTER, 15 DJ FILTER); codes 12, 13
    and 16..25 belong to other members of the suite and pass the sample through untouched.

    prepare() sizes every buffer; process() then runs one stereo sample in place without
    allocating, or a run of samples that share their arguments, exactly as that many calls one
    after the other would. Before prepare() process() leaves its input as it is. */
class InsertFx
{
public:
    InsertFx();
    ~InsertFx();

    /** Stores the rate, sizes the short (50 ms) and long (0.75 s) buffers, then reset(). */
    void prepare (double sampleRate);

    /** Clears every running state; keeps the rate, its derived factors, `damping` and the
        buffer lengths. */
    void reset();

    /** One stereo sample in place. a, b and mix are taken in 0..1; samplesPerBeat (at least 1)
        sets STUTTER's slice lengths. */
    void process (float& l, float& r, int code, float a, float b, float mix, double samplesPerBeat);

    /** n stereo samples in place, the same as n calls of the one-sample process() with these
        arguments in turn, bit for bit; the running states stay in registers for the run. */
    void process (float* l, float* r, int n, int code, float a, float b, float mix, double samplesPerBeat);

    // Running state, in the order of the effect's data model.
    double sampleRate = 44100.0;
    float dryPower = 0.0f, wetPower = 0.0f;
    float matchGain = 1.0f;
    float matchCoeff = 0.0001f;
    double lfoPhase = 0.0;
    double ringPhase = 0.0;
    float toneState[2] {};
    float foldIn[2] {}, foldOut[2] {};
    float heldSample[2] {};
    float envelope[2] {};
    float envelopeDecay = 0.9998f;
    int holdLeft = 0;
    std::vector<float> delayL, delayR;
    int writeIndex = 0;
    float flangeFeedback[2] {};
    float phaserState[12] {}; // stage by stage, left and right side by side
    float phaserFeedback[2] {};
    std::vector<float> loopL, loopR;
    int stutterPos = 0, stutterLength = 0, stutterTotal = 0;
    int stopWrite = 0;
    double stopRead = 0.0;
    double stopSpeed = 1.0;
    float svfState[4] {};
    float logCutoff = -1.0f;
    float damping = 0.5f;
    float resonatorState[2] {};
    // Hilbert pair: section, the slot of an even or odd sample, {input, output}, lane (left in
    // phase, left quadrature, right in phase, right quadrature). A sample reads the slot two
    // samples old and writes its own values over it.
    alignas (16) float hilbertState[4][2][2][4] {};
    int hilbertSlot = 0;
    float inPhasePrev[2] {}; // FREQ SHIFT: the in-phase chain's output of the previous sample
    float shiftOut[2] {};
    double shiftPhase = 0.0;

    /** The sweeps are worked out four samples at a time where the processor offers four-lane
        double vectors; either way the numbers are the same, bit for bit. */
    bool wideLanes = wideLanesAvailable();

private:
    // Values that depend only on the arguments and the rate, worked out again only when an
    // argument changes (the engine passes the same ones for a whole block).
    struct Settings
    {
        int code = -1;
        float a = -1.0f, b = -1.0f;
        double samplesPerBeat = -1.0;
        double rate = 0.0;

        float driveGain = 1.0f, driveOut = 1.0f, toneCoeff = 0.0f;
        float foldGain = 1.0f, foldBias = 0.0f;
        int hold = 0;
        float quant = 1.0f;
        bool midRiser = false;
        double lfoInc = 0.0, ringInc = 0.0, shiftInc = 0.0;
        float depthMs = 0.0f, feedback = 0.0f;
        float periodL = 2.0f, periodR = 2.0f, resonance = 0.5f;
        double stopTarget = 1.0, stopStep = 1.0;
        bool filterRuns = false, highPass = false;
        float logTarget = 0.0f, kTarget = 2.0f, drive = 1.0f, glide = 0.0f;
    };

    void update (int code, float a, float b, double samplesPerBeat);

    // The arguments of the last call bit for bit and as taken (held to their ranges): a call
    // with the same ones goes straight to its code. A code that passes through marks none.
    struct Arguments
    {
        int code = 12;
        std::uint32_t a = 0, b = 0, mix = 0;
        std::uint64_t samplesPerBeat = 0;
        float takenA = 0.0f, takenB = 0.0f, takenMix = 0.0f;
        double takenSamplesPerBeat = 1.0;
    };
    /** Checks and holds the arguments, updates the settings; false when the call does nothing. */
    bool takeArguments (int code, float a, float b, float mix, double samplesPerBeat) noexcept;
    void processChanged (float& l, float& r, int code, float a, float b, float mix, double samplesPerBeat) noexcept;
    /** One sample of the code, with the arguments taken. */
    void run (float& l, float& r, int code) noexcept;

    // One file per insert type (inserts/): the settings it works out from A and B, its
    // one-sample step, and its run of samples, plain or on eight-lane registers (wide), which
    // gives the same numbers.
    void driveSettings (float a, float b) noexcept;
    void driveStep (const float* x, float* y, float b) noexcept;
    void foldSettings (float a, float b) noexcept;
    void foldStep (const float* x, float* y) noexcept;
    void lofiSettings (float a, float b) noexcept;
    void lofiStep (const float* x, float* y) noexcept;
    void lofiRun (float* l, float* r, int n) noexcept;
    void chorusSettings (float a, float b) noexcept;
    void phaserSettings (float a, float b) noexcept;
    void flangerSettings (float a, float b) noexcept;
    void ringSettings (float a, float b) noexcept;
    void ringStep (const float* x, float* y, float b) noexcept;
    void ringRun (float* l, float* r, int n) noexcept;
    void stutterStep (const float* x, float* y, double samplesPerBeat, float a, float b) noexcept;
    void stutterRun (float* l, float* r, int n) noexcept;
    void resonatorSettings (float a, float b) noexcept;
    void resonatorStep (const float* x, float* y) noexcept;
    void tapeStopSettings (float a, float b) noexcept;
    void tapeStopStep (const float* x, float* y) noexcept;
    void freqShiftSettings (float a, float b) noexcept;
    void filterSettings (float a, float b, bool dj) noexcept;
    void filterStep (const float* x, float* y, bool saturating) noexcept;

    /** A run of samples with the arguments taken: the code's own run, or one sample at a time. */
    void runBlock (float* l, float* r, int n, int code) noexcept;
    /** A run of a code that has no loudness match, one step after the other. */
    template <typename Step> void stepByStep (float* l, float* r, int n, Step step) noexcept;
    void oneByOne (float* l, float* r, int n, int code) noexcept;
    // The fast runs: kernels built for AVX2 (inserts/*Wide.cpp), where the processor has it;
    // elsewhere a run goes through the one-sample step.
    void driveWideRun (float* l, float* r, int n) noexcept;
    void foldWideRun (float* l, float* r, int n) noexcept;
    void chorusWideRun (float* l, float* r, int n) noexcept;
    void phaserWideRun (float* l, float* r, int n) noexcept;
    void flangerWideRun (float* l, float* r, int n) noexcept;
    void resonatorWideRun (float* l, float* r, int n) noexcept;
    void tapeStopWideRun (float* l, float* r, int n) noexcept;
    void freqShiftWideRun (float* l, float* r, int n) noexcept;
    void filterWideRun (float* l, float* r, int n) noexcept;
    float readShort (const std::vector<float>& line, float position) const noexcept;
    static float readLine (const float* line, int n, float position) noexcept;

    // A sine oscillator of one of the phases above, followed by a rotating phasor instead of
    // sine calls; set again from the exact phase when the phase was moved elsewhere, the rate
    // changed or 256 steps have passed.
    struct Carrier
    {
        Phasor turn;
        double phase = -1.0, step = 0.0;
        int age = 0;
    };
    static const Phasor& follow (Carrier& carrier, double phase, double step) noexcept;
    static void stepped (Carrier& carrier, double newPhase) noexcept;
    // A carrier worked out some samples ahead for the code in use: its phase before each
    // sample and what the code takes from it (PHASER: the all-pass coefficients, FLANGER: the
    // delays in samples, CHORUS: the two sines of the sweep, FREQ SHIFT: the carrier's cosine
    // and sine). Taken while the code, the rate, the increment and the phase stay as foreseen;
    // the Carrier stays at the first of these samples until settle() steps it over the ones
    // taken. The run doubles each time one is used up, so settings that change every sample
    // waste no more than they use.
    static constexpr int aheadMax = 64;
    struct Ahead
    {
        int code = 0, count = 0, next = 0, size = 1;
        double increment = 0.0, rate = 0.0;
        Carrier last; // after all of them
        double phase[aheadMax + 4] {};
        float value[aheadMax + 4][2] {}; // room for a whole last group of four
    };
    static bool ready (const Ahead& ahead, double phase) noexcept;
    static const float* take (Ahead& ahead, double& phase) noexcept;
    /** For a run: how many of the values from ahead.next on it takes (at most `wanted`), worked
        out afresh first when none is ready for the phase. */
    int aheadRun (Ahead& ahead, double phase, int code, int wanted) noexcept;
    /** Steps past m values taken from ahead.next on, the phase with them. */
    static void passAhead (Ahead& ahead, double& phase, int m) noexcept;
    static void settle (Ahead& ahead, Carrier& carrier) noexcept;
    void fillAhead (int code) noexcept;
    template <void (InsertFx::*sample) (float&, float&, float) noexcept>
    void refilled (int code, float& l, float& r, float mix) noexcept;

    /** Loudness match (for the codes that have it), then the dry/wet mix, into l and r. */
    void finish (float& l, float& r, const float* x, const float* y, float mix, bool matched) noexcept;
    void otherSample (float& l, float& r, int code, float a, float b, float mix, double samplesPerBeat) noexcept;
    template <bool filled>
    void phaserSample (float& l, float& r, float mix) noexcept;
    template <bool filled>
    void flangerSample (float& l, float& r, float mix) noexcept;
    template <bool filled>
    void chorusSample (float& l, float& r, float mix) noexcept;
    template <bool filled>
    void freqShiftSample (float& l, float& r, float mix) noexcept;

    // PHASER's all-pass coefficient as a function of the sweep (-1..1): a polynomial fitted
    // for the rate in prepare() to within float rounding; at rates where the fit is not that
    // close the exact formula runs instead.
    static constexpr int phaserTerms = 13;
    void fitPhaser();
    void phaserCoefficients (float sweepL, float sweepR, float* k) const noexcept;
    double exactPhaserCoefficient (double sweep) const noexcept;

    Settings set;
    Arguments last;
    float svfForLog = 0.0f, svfG = 0.0f; // tan() of the last smoothed cutoff
    Carrier lfoCarrier, ringCarrier, shiftCarrier;
    Ahead sweepAhead, shiftAhead;
    alignas (16) double phaserPairs[phaserTerms][2] {}; // power coefficients, one per lane
    bool phaserFitted = false;
    double phaserRate = 0.0; // the rate the polynomial was fitted for
};
} // namespace vorn
