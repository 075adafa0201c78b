#pragma once

#include "engine/fx/Phasor.h"

#include <vector>

namespace vorn
{
/** CAMBIO: one stereo insert that holds the state of all its algorithms. The code picks the
    algorithm per call (1 DRIVE, 2 FOLD, 3 LOFI, 4 CHORUS, 5 PHASER, 6 FLANGER, 7 RING,
    8 STUTTER, 9 RESONATOR, 10 TAPE STOP, 11 FREQ SHIFT, 14 FILTER, 15 DJ FILTER); codes 12, 13
    and 16..25 belong to other members of the suite and pass the sample through untouched.

    prepare() sizes every buffer; process() then runs one stereo sample in place without
    allocating. Before prepare() process() leaves its input as it is. */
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
    float phaserState[12] {};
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
    float hilbertState[2][2][4][4] {}; // channel, chain (I, Q), section, {x1, x2, y1, y2}
    float quadraturePrev[2] {};
    float shiftOut[2] {};
    double shiftPhase = 0.0;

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
    float readShort (const std::vector<float>& line, float position) const noexcept;
    void stutter (const float* x, float* y, const double* divisions, double samplesPerBeat, float a, float b) noexcept;
    void tapeStop (const float* x, float* y) noexcept;
    void freqShift (const float* x, float* y) noexcept;
    void filter (const float* x, float* y, bool saturating) noexcept;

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
    /** Moves the sweep of CHORUS, PHASER and FLANGER on by one sample. */
    void stepLfo (double increment) noexcept;

    // PHASER's all-pass coefficient as a function of the sweep (-1..1): a polynomial fitted
    // for the rate in prepare() to within float rounding; at rates where the fit is not that
    // close the exact formula runs instead.
    static constexpr int phaserTerms = 13;
    void fitPhaser();
    void phaserCoefficients (float sweepL, float sweepR, float* k) const noexcept;
    double exactPhaserCoefficient (double sweep) const noexcept;

    Settings set;
    float svfForLog = 0.0f, svfG = 0.0f; // tan() of the last smoothed cutoff
    Carrier lfoCarrier, ringCarrier, shiftCarrier;
    alignas (16) double phaserPairs[phaserTerms][2] {}; // power coefficients, one per lane
    bool phaserFitted = false;
    double phaserRate = 0.0; // the rate the polynomial was fitted for
};
} // namespace vorn
