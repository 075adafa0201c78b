// The insert runs its sweeps and carriers through recurrences (rotating phasors, a fitted
// polynomial). These tests hold it against a plain sample-by-sample reference written here from
// the formulas (sine, tan, pow and exp called for every sample): the outputs may differ only by
// float rounding.

#include <gtest/gtest.h>

#include "engine/fx/InsertFx.h"
#include "engine/fx/Saturate.h"
#include "FxSignals.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr double pi = 3.141592653589793238462643383279502884;
constexpr double twoPi = 2.0 * pi;

// ---------------------------------------------------------------------------------------------
// Reference insert: every code, all state shared in one object as the effect keeps it, every
// value worked out again each sample (sine, tan, pow and exp called per sample).
struct ReferenceInsert
{
    double sampleRate = 44100.0;
    float dryPower = 0.0f, wetPower = 0.0f, matchGain = 1.0f, matchCoeff = 0.0001f;
    double lfoPhase = 0.0, ringPhase = 0.0, shiftPhase = 0.0;
    float toneState[2] {}, foldIn[2] {}, foldOut[2] {}, heldSample[2] {}, envelope[2] {};
    float envelopeDecay = 0.9998f;
    int holdLeft = 0;
    std::vector<float> delay[2], loop[2];
    // One write position serves both channels and all the codes that use the short lines, so a
    // change of code finds the samples the previous one left there.
    int writeIndex = 0;
    float flangeFeedback[2] {}, phaserState[2][6] {}, phaserFeedback[2] {};
    int stutterPos = 0, stutterLength = 0, stutterTotal = 0, stopWrite = 0;
    double stopRead = 0.0, stopSpeed = 1.0;
    // svf holds the first integrator for left and right, then the second for left and right. A
    // negative logCutoff means that no cutoff has been set yet; a real one is at least log(20),
    // about 3, so the two cannot be confused.
    float svf[4] {}, logCutoff = -1.0f, damping = 0.5f, resonatorState[2] {};
    // hilbert is indexed by channel, chain, section and then history: the last two inputs followed
    // by the last two outputs.
    float hilbert[2][2][4][4] {}, inPhasePrev[2] {}, shiftOut[2] {};

    void prepare (double rate)
    {
        sampleRate = rate;
        // A one-pole step with a time constant of 0.3 s: at 44100 Hz it is about 7.6e-5 per
        // sample. The envelope's decay below is the matching multiplier for 0.1 s.
        matchCoeff = (float) (1.0 - std::exp (-1.0 / (0.3 * rate)));
        envelopeDecay = (float) std::exp (-1.0 / (0.1 * rate));
        // 50 ms plus 8 samples, 2213 at 44100 Hz. The longest sweep reads 21.3 ms back, and the
        // resonator cuts its period to fit. The loop buffers below hold 0.75 s plus 8, or 33083
        // samples.
        for (auto& d : delay)
            d.assign ((size_t) std::ceil (0.05 * rate) + 8, 0.0f);
        for (auto& d : loop)
            d.assign ((size_t) std::ceil (0.75 * rate) + 8, 0.0f);
    }

    void reset()
    {
        // Building a new object returns every field to its initial value, including logCutoff, so
        // the first filtered sample after a reset jumps straight to its cutoff while the damping
        // goes on gliding from where it was.
        ReferenceInsert fresh;
        fresh.prepare (sampleRate);
        fresh.damping = damping; // kept across a reset
        *this = fresh;
    }

    // Reads a short line between two samples by linear interpolation. With 2213 samples, position
    // -0.5 becomes 2212.5, halfway between the last sample and sample 0.
    float read (int c, float position) const
    {
        const int n = (int) delay[c].size();
        while (position < 0.0f)
            position += (float) n;
        // A tiny negative position can round up to exactly n when n is added in single precision;
        // the remainder then brings it back to index 0 instead of one past the end.
        const int i = (int) position % n;
        const float t = position - std::floor (position);
        return delay[c][(size_t) i] + (delay[c][(size_t) ((i + 1) % n)] - delay[c][(size_t) i]) * t;
    }

    // Keeps the phase as a fraction of a turn from 0 up to 1. Because floor rounds down, negative
    // steps wrap as well: 0.1 with a step of -0.2 gives 0.9, which the downward frequency shift
    // needs.
    static double advance (double phase, double inc) { return phase + inc - std::floor (phase + inc); }
    // The sweeps' angles are formed in single precision; their sines are taken exactly (a float
    // sine call may be an ulp off, which moves a delay read on a noisy input by more than the
    // tolerance).
    static float sine (float angle) { return (float) std::sin ((double) angle); }
    // Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3, so the quantiser
    // treats both signs alike.
    static float roundAway (float v) { return v < 0.0f ? -std::floor (-v + 0.5f) : std::floor (v + 0.5f); }
    static double roundAway (double v) { return v < 0.0 ? -std::floor (-v + 0.5) : std::floor (v + 0.5); }

    void process (float& l, float& r, int code, float a, float b, float mix, double samplesPerBeat = 24000.0)
    {
        a = std::clamp (a, 0.0f, 1.0f);
        b = std::clamp (b, 0.0f, 1.0f);
        mix = std::clamp (mix, 0.0f, 1.0f);
        samplesPerBeat = std::max (samplesPerBeat, 1.0);
        // These codes leave before any state moves: not even writeIndex or matchGain changes.
        // Codes that reach the default case, such as 0 or 26, also pass the sound through but do
        // advance writeIndex and put matchGain back to 1.
        if (delay[0].empty() || code == 12 || code == 13 || (code >= 16 && code <= 25))
            return;

        const float x[2] = { l, r };
        // The output starts as the input, so a branch that never assigns y passes the sound
        // through, as the recording pass of code 8 and the in-step state of code 10 do.
        float y[2] = { l, r };
        const float sr = (float) sampleRate;
        // Codes 4, 5 and 6 share lfoPhase, so switching between them carries the sweep on from the
        // same point. The angle is taken before the phase advances.
        const float theta = 6.2831853071795864769f * (float) lfoPhase;
        const int shortN = (int) delay[0].size(), longN = (int) loop[0].size();
        switch (code)
        {
            case 1:
                for (int c = 0; c < 2; ++c)
                {
                    // The gain runs from 1 to 41 with the square of the knob: a = 0.5 gives 11.
                    // Dividing by its root makes up for only part of the added level; the level
                    // match after the switch deals with the rest.
                    const float g = 1.0f + 40.0f * a * a;
                    const float s = vorn::saturate (g * x[c]) / std::sqrt (g) * 1.4f;
                    toneState[c] += (float) (1.0 - std::exp (-twoPi * 1200.0 / sampleRate)) * (s - toneState[c]);
                    // toneState is the part below about 1200 Hz and s - toneState the rest. At b =
                    // 0.5 both weights are 1 and the sum is s again; b = 0 leaves only the low
                    // part and b = 1 only the high.
                    y[c] = toneState[c] * 2.0f * (1.0f - b) + (s - toneState[c]) * 2.0f * b;
                }
                break;
            case 2:
                for (int c = 0; c < 2; ++c)
                {
                    // The sine turns back once its argument passes a quarter turn: x = 0.5 with a
                    // = 1 and b = 0.5 gives sin(2 pi), which is 0. Away from b = 0.5 a bias makes
                    // the folding uneven and adds an offset.
                    const float s = std::sin ((x[c] * (1.0f + 7.0f * a) + 0.8f * (b - 0.5f)) * (float) pi / 2.0f);
                    // A DC blocker removes that offset; it needs the previous raw sine and its own
                    // previous output, before the 0.8 output scale.
                    const float v = s - foldIn[c] + 0.995f * foldOut[c];
                    foldIn[c] = s;
                    foldOut[c] = v;
                    y[c] = 0.8f * v;
                }
                break;
            case 3:
            {
                for (int c = 0; c < 2; ++c)
                {
                    // The envelope follows every sample, held ones included, so the gate below
                    // sees the true level when the next sample is taken. Tiny values are set to
                    // zero so that the decay does not linger among denormals.
                    envelope[c] = std::max (envelope[c] * envelopeDecay, std::abs (x[c]));
                    if (envelope[c] < 1e-7f)
                        envelope[c] = 0.0f;
                }
                // The number of repeats after each fresh sample, scaled to sound alike at any
                // rate: b = 1 gives 63 at 44100 Hz, so one sample in 64 is taken, and b = 0 gives
                // none.
                const int hold = (int) ((sr / 44100.0f) * 63.0f * std::pow (b, 1.5f));
                if (holdLeft > 0)
                {
                    y[0] = heldSample[0];
                    y[1] = heldSample[1];
                    holdLeft -= 1;
                }
                else
                {
                    // Runs from 16 bits at a = 0 to 2 bits at a = 1, where q is 2 and the steps
                    // are half of full scale.
                    const float bits = 2.0f + 14.0f * (1.0f - a) * (1.0f - a);
                    const float q = std::pow (2.0f, bits - 1.0f);
                    for (int c = 0; c < 2; ++c)
                    {
                        if (bits < 6.0f)
                        {
                            // The coarse quantiser has no zero level: at q = 2 silence would come
                            // out as 0.25. The gate fades that away once the envelope is under
                            // 0.001; an envelope of 0.0005 gives a gain of 0.25.
                            const float gate = envelope[c] < 0.001f ? std::pow (envelope[c] / 0.001f, 2.0f) : 1.0f;
                            y[c] = std::clamp ((std::floor (x[c] * q) + 0.5f) / q, -1.0f, 1.0f) * gate;
                        }
                        else
                        {
                            y[c] = roundAway (x[c] * q) / q;
                        }
                        heldSample[c] = y[c];
                    }
                    holdLeft = hold;
                }
                break;
            }
            case 4:
            {
                const float depth = 0.3f + 7.0f * b;
                // The delays stay between 6.7 and 21.3 ms even at full depth, and the right
                // channel runs a quarter turn ahead of the left.
                const float ms[2] = { 14.0f + depth * sine (theta), 14.0f + depth * sine (theta + (float) (pi / 2.0)) };
                for (int c = 0; c < 2; ++c)
                {
                    delay[c][(size_t) writeIndex] = x[c];
                    y[c] = read (c, (float) writeIndex - sr * ms[c] / 1000.0f);
                }
                // The sweep's speed rises exponentially with the knob: 0.05 Hz at a = 0, 0.5 Hz at
                // 0.5 and 5 Hz at 1.
                lfoPhase = advance (lfoPhase, 0.05 * std::pow (100.0, (double) a) / sampleRate);
                break;
            }
            case 5:
            {
                const float sweep[2] = { sine (theta + 0.7f), sine (theta) };
                for (int c = 0; c < 2; ++c)
                {
                    // The corner sweeps evenly in pitch from 200 to 4000 Hz, with about 894 Hz at
                    // the middle. The cap at 0.45 of the rate keeps the tangent below away from
                    // its pole at half the rate.
                    const float f = std::min (200.0f * std::pow (20.0f, 0.5f * sweep[c] + 0.5f), 0.45f * sr);
                    const float t = std::tan ((float) pi * f / sr);
                    const float k = (t - 1.0f) / (t + 1.0f);
                    float v = x[c] + phaserFeedback[c] * 0.8f * b;
                    // Six first-order all-pass sections run in series, fed with the input and up
                    // to 0.8 of the chain's previous output. Adding the dry input to the result is
                    // what cuts the notches.
                    for (float& s : phaserState[c])
                    {
                        const float out = k * v + s;
                        s = v - k * out;
                        v = out;
                    }
                    phaserFeedback[c] = v;
                    y[c] = 0.7f * (x[c] + v);
                }
                lfoPhase = advance (lfoPhase, 0.03 * std::pow (100.0, (double) a) / sampleRate);
                break;
            }
            case 6:
            {
                // Delays run from 0.6 to 7.6 ms, with the right channel half a radian ahead.
                const float ms[2] = { 0.6f + 3.5f * (1.0f + sine (theta)), 0.6f + 3.5f * (1.0f + sine (theta + 0.5f)) };
                for (int c = 0; c < 2; ++c)
                {
                    // The feedback is the delayed value read one sample earlier, at most 0.88 of
                    // it, so the loop gain stays under 1. The write precedes the read because the
                    // interpolation may reach recent samples.
                    delay[c][(size_t) writeIndex] = x[c] + flangeFeedback[c] * 0.88f * b;
                    const float d = read (c, (float) writeIndex - sr * ms[c] / 1000.0f);
                    flangeFeedback[c] = d;
                    y[c] = 0.7f * (d + x[c]);
                }
                lfoPhase = advance (lfoPhase, 0.02 * std::pow (50.0, (double) a) / sampleRate);
                break;
            }
            case 7:
            {
                const float s = (float) std::sin (twoPi * ringPhase);
                // b moves the carrier from a sine to a square: the sine shrinks while an offset of
                // the same sign grows. With s = 0.5 and b = 0.5 the gain is 0.75; at b = 1 it is
                // plus or minus 1.
                const float gain = s >= 0.0f ? (1.0f - b) * s + b : (1.0f - b) * s - b;
                y[0] = x[0] * gain;
                y[1] = x[1] * gain;
                ringPhase = advance (ringPhase, 20.0 * std::pow (100.0, (double) a) / sampleRate);
                break;
            }
            case 8:
            {
                static constexpr double divisions[5] = { 1.0 / 16.0, 1.0 / 8.0, 1.0 / 4.0, 1.0 / 2.0, 1.0 };
                // The knobs and the tempo are read only when a cycle ends, so a change in the
                // middle waits and cannot move the slice's bounds during playback.
                if (stutterTotal <= 0 || stutterPos >= stutterTotal)
                {
                    // With 24000 samples per beat, a = 0.5 picks a quarter, 6000 samples, and b =
                    // 0.3 makes the cycle four slices long: one recorded and three repeated. The
                    // limit below is applied before the cast to int, so a huge beat cannot
                    // overflow it.
                    const double raw = roundAway (divisions[std::clamp ((int) roundAway (4.0f * a), 0, 4)] * samplesPerBeat);
                    stutterLength = raw < 32.0 ? 32 : (int) std::min (raw, (double) (longN - 4));
                    stutterTotal = stutterLength * ((int) roundAway (7.0f * b) + 2);
                    stutterPos = 0;
                }
                const int L = stutterLength;
                if (stutterPos < L)
                {
                    loop[0][(size_t) stutterPos] = x[0];
                    loop[1][(size_t) stutterPos] = x[1];
                }
                else
                {
                    const int k = (stutterPos - L) % L;
                    // The fade is 64 samples or a quarter of a short slice; the shortest slice,
                    // 32, fades over 8. As slices never go under 32, f is never zero and the fades
                    // at the two ends never overlap.
                    const int f = std::min (L / 4, 64);
                    float gain = 1.0f;
                    if (k > L - f)
                        gain = (float) (L - k) / (float) f;
                    if (k < f)
                        gain = (float) k / (float) f;
                    y[0] = loop[0][(size_t) k] * gain;
                    y[1] = loop[1][(size_t) k] * gain;
                }
                stutterPos += 1;
                break;
            }
            case 9:
            {
                const float note = 24.0f + 72.0f * a;
                // Notes run from 24 to 96, about 32.7 to 2093 Hz, with the right channel 0.12 of a
                // semitone sharp. The lowest needs a period of about 1348 samples at 44100 Hz,
                // within the line's 2213.
                const float f[2] = { 440.0f * std::pow (2.0f, (note - 69.0f) / 12.0f), 440.0f * std::pow (2.0f, (note + 0.12f - 69.0f) / 12.0f) };
                for (int c = 0; c < 2; ++c)
                {
                    float period = sr / f[c];
                    period = period < 2.0f ? 2.0f : std::min (period, (float) (shortN - 4));
                    // The tap is read before this sample is written, since what is written depends
                    // on it. The one-pole smoothing after it makes each trip round the loop
                    // duller.
                    const float tap = read (c, (float) writeIndex - period);
                    resonatorState[c] += 0.55f * (tap - resonatorState[c]);
                    const float v = resonatorState[c] * (0.5f + 0.49f * b) + x[c];
                    // Only the saturated value goes back into the line, which curbs the build-up
                    // at a feedback of up to 0.99; the output takes the value before saturation.
                    delay[c][(size_t) writeIndex] = vorn::saturate (v);
                    y[c] = 0.6f * v;
                }
                break;
            }
            case 10:
            {
                const double target = 1.0 - b;
                // A full change of speed takes 0.05 s at a = 0 and 2 s at a = 1. The next line
                // stops exactly at the target, so the speed cannot swing around it.
                const double step = 1.0 / ((0.05 + 1.95 * a) * sampleRate);
                stopSpeed = stopSpeed < target ? std::min (stopSpeed + step, target) : std::max (stopSpeed - step, target);
                loop[0][(size_t) stopWrite] = x[0];
                loop[1][(size_t) stopWrite] = x[1];
                double lag = stopWrite - stopRead;
                if (lag < 0.0)
                    lag += longN;
                double rate = stopSpeed;
                // Back at normal speed the read point is still behind, so it runs fast until it
                // catches up: up to 1.5 times, easing towards 1 once the lag is under 0.075 s.
                if (target >= 0.999 && stopSpeed >= 0.999)
                {
                    const double c = lag / (0.15 * sampleRate);
                    rate = c < 0.5 ? 1.0 + c : 1.5;
                }
                if (target >= 0.999 && lag < 2.0)
                {
                    // Within two samples of the writer the input passes directly. The writer then
                    // moves on by one, so the next lag is 1 and this branch keeps being taken
                    // while the target stays at full speed.
                    stopRead = stopWrite;
                }
                else if (lag > longN - 8)
                {
                    // The read point has fallen almost a whole buffer behind. Silence here keeps
                    // the four interpolation points clear of the place where new samples replace
                    // the oldest ones.
                    y[0] = y[1] = 0.0f;
                }
                else
                {
                    // Below a quarter of normal speed the sound fades with the speed: 0.1 gives a
                    // level of 0.4, and a stopped tape is silent instead of holding a constant
                    // value.
                    const float level = (float) std::min (4.0 * std::abs (rate), 1.0);
                    // At a lag of exactly 1 the fraction is 0 and only p1 counts; for lags above 1
                    // and up to 2 the furthest point, i + 2, is the sample just written. A smaller
                    // lag would need samples that do not exist yet.
                    double p = stopWrite - std::max (lag, 1.0);
                    p -= std::floor (p / longN) * longN;
                    const int i = (int) p;
                    const float t = (float) (p - i);
                    for (int c = 0; c < 2; ++c)
                    {
                        auto at = [&] (int j) { return loop[c][(size_t) ((j % longN + longN) % longN)]; };
                        const float p0 = at (i - 1), p1 = at (i), p2 = at (i + 1), p3 = at (i + 2);
                        // A cubic through four neighbours that meets p1 at t = 0 and p2 at t = 1,
                        // so successive segments join without a step.
                        y[c] = level * (p1 + t * (0.5f * (p2 - p0) + t * ((p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3) + t * (0.5f * (p3 - p0) + 1.5f * (p1 - p2)))));
                    }
                    stopRead += rate;
                    if (stopRead >= longN)
                        stopRead -= longN;
                }
                stopWrite = (stopWrite + 1) % longN;
                break;
            }
            case 11:
            {
                static constexpr float coeff[2][4] = { { 0.4794009f, 0.8762185f, 0.9765975f, 0.9974992f },
                                                       { 0.1617585f, 0.7330289f, 0.9453496f, 0.9905992f } };
                for (int c = 0; c < 2; ++c)
                {
                    const float u = x[c] + shiftOut[c] * 0.75f * b;
                    float chain[2];
                    // Two chains of four all-pass sections turn the same input by different
                    // amounts, close to a quarter turn apart over most of the band once the first
                    // chain is delayed by one sample.
                    for (int q = 0; q < 2; ++q)
                    {
                        float v = u;
                        for (int s = 0; s < 4; ++s)
                        {
                            float* hs = hilbert[c][q][s];
                            // Each section looks two samples back on both sides: hs[1] is the
                            // older input and hs[3] the older output. The shifts below must move
                            // the older entry first or the history is lost.
                            const float out = coeff[q][s] * (v + hs[3]) - hs[1];
                            hs[1] = hs[0];
                            hs[0] = v;
                            hs[3] = hs[2];
                            hs[2] = out;
                            v = out;
                        }
                        chain[q] = v;
                    }
                    // Combining the pair with a cosine and a sine keeps one sideband, so the whole
                    // spectrum moves by a fixed number of hertz. inPhasePrev must be used before
                    // it is replaced, as it supplies the one-sample delay.
                    y[c] = (float) std::cos (twoPi * shiftPhase) * inPhasePrev[c] - (float) std::sin (twoPi * shiftPhase) * chain[1];
                    inPhasePrev[c] = chain[0];
                    shiftOut[c] = y[c];
                }
                // The shift runs from -1000 to +1000 Hz and is zero at a = 0.5. It advances once
                // per sample, outside the channel loop, so both channels share a carrier.
                shiftPhase = advance (shiftPhase, 2000.0 * ((double) a - 0.5) / sampleRate);
                break;
            }
            case 14:
            case 15:
            {
                double cutoff = 0.0;
                float kTarget = 0.0f, drive = 1.0f;
                bool highPass = false;
                if (code == 14)
                {
                    // 40 to 18000 Hz, evenly in pitch: a = 0.5 gives about 849 Hz. b lowers the
                    // damping from 2 to 0.03 for more resonance while raising the drive from 1 to
                    // 3.5.
                    cutoff = 40.0 * std::pow (450.0, (double) a);
                    kTarget = 2.0f - 1.97f * b;
                    drive = 1.0f + 2.5f * b;
                }
                else
                {
                    // The lower part of the knob opens a low-pass from 60 towards 18000 Hz; the
                    // upper part raises a high-pass from 20 to 8000 Hz. Both ends next to the
                    // centre therefore leave nearly the whole band through.
                    if (a < 0.47f)
                        cutoff = 60.0 * std::pow (300.0, a / 0.47);
                    else if (a > 0.53f)
                    {
                        cutoff = 20.0 * std::pow (400.0, (a - 0.53) / 0.47);
                        highPass = true;
                    }
                    else
                        break; // the centre: y = x, the filter's state kept
                    kTarget = 2.0f - 1.6f * b;
                }
                const double fc = std::clamp (cutoff, 20.0, 0.45 * sampleRate);
                // The first sample takes the cutoff at once; later ones glide with a time constant
                // of 8 ms, in the logarithm so that equal ratios take equal time.
                if (logCutoff < 0.0f)
                    logCutoff = (float) std::log (fc);
                else
                    logCutoff += (float) (1.0 - std::exp (-1.0 / (0.008 * sampleRate))) * ((float) std::log (fc) - logCutoff);
                // This glide has a fixed step, so it takes about 500 samples whatever the rate,
                // unlike the cutoff's.
                damping += 0.002f * (kTarget - damping);
                const float g = (float) std::tan (pi * std::exp ((double) logCutoff) / sampleRate);
                const float k = std::max (damping, 0.02f);
                // The trapezoidal state-variable filter solves its feedback within the sample
                // through these factors. t1 is the band-pass and t2 the low-pass; the high-pass is
                // what remains of the input after k * t1 and t2 are taken off.
                const float a1 = 1.0f / (1.0f + g * (g + k)), a2 = g * a1, a3 = g * a2;
                for (int c = 0; c < 2; ++c)
                {
                    const float u = drive > 1.0f ? vorn::saturate (drive * x[c]) / drive * 1.15f : x[c];
                    float& ic1 = svf[c];
                    float& ic2 = svf[2 + c];
                    const float t3 = u - ic2;
                    const float t1 = a1 * ic1 + a2 * t3;
                    const float t2 = ic2 + a2 * ic1 + a3 * t3;
                    // The integrators step to twice the new midpoint less the old state, so t1 and
                    // t2 must both be computed from the old values first.
                    ic1 = 2.0f * t1 - ic1;
                    ic2 = 2.0f * t2 - ic2;
                    y[c] = highPass ? u - k * t1 - t2 : t2;
                    if (code == 14)
                        y[c] = vorn::saturate (0.8f * y[c]) * 1.25f;
                }
                break;
            }
            default:
                break;
        }
        // Advances for each code that gets this far, even one that never touches the short lines,
        // so the age of what they hold depends on all the samples since.
        writeIndex = (writeIndex + 1) % shortN;
        if (code == 1 || code == 2 || code == 5 || code == 6 || code == 9 || code == 11)
        {
            // Level matching compares smoothed powers of input and unscaled output. With 0.04 dry
            // and 0.01 wet the target gain is sqrt(4) = 2, approached slowly. When either is
            // nearly silent the gain holds, which avoids dividing by almost nothing.
            dryPower += matchCoeff * ((x[0] * x[0] + x[1] * x[1]) / 2.0f - dryPower);
            wetPower += matchCoeff * ((y[0] * y[0] + y[1] * y[1]) / 2.0f - wetPower);
            if (dryPower > 1e-7f && wetPower > 1e-9f)
                matchGain += matchCoeff * (std::clamp (std::sqrt (dryPower / wetPower), 0.125f, 4.0f) - matchGain);
            y[0] *= matchGain;
            y[1] *= matchGain;
        }
        else
        {
            // A matched code that follows starts again from unity gain, though the two smoothed
            // powers are still those of its last use.
            matchGain = 1.0f;
        }
        l = x[0] + (y[0] - x[0]) * mix;
        r = x[1] + (y[1] - x[1]) * mix;
    }
};

// Largest difference between two signals, relative to the reference's peak.
double relativeDifference (const std::vector<float>& fast, const std::vector<float>& reference)
{
    // The floor of 1e-3 keeps a silent or very quiet reference from dividing by zero or magnifying
    // rounding noise.
    double worst = 0.0, peak = 1e-3;
    for (size_t i = 0; i < reference.size(); ++i)
    {
        // A NaN would slip through std::max, whose comparison with it is false, so it is caught
        // here and turned into a value that fails any tolerance.
        if (! std::isfinite (fast[i]))
            return 1e30;
        worst = std::max (worst, (double) std::abs (fast[i] - reference[i]));
        peak = std::max (peak, (double) std::abs (reference[i]));
    }
    return worst / peak;
}

/** Bursts of noise over a low tone, stereo: every effect gets a tail to work on. */
fxtest::Chord bursts (double rate, int samples)
{
    fxtest::Chord s (rate, samples, 0.5f);
    // The fixed seed makes each run use the same noise. Left and right take alternate draws, so a
    // mix-up of the channels would show.
    std::mt19937 gen (11);
    std::uniform_real_distribution<float> noise (-0.4f, 0.4f);
    const int period = (int) (0.7 * rate), burst = (int) (0.08 * rate);
    for (int i = 0; i < samples; ++i)
        if (i % period < burst)
        {
            s.left[(size_t) i] += noise (gen);
            s.right[(size_t) i] += noise (gen);
        }
    return s;
}
} // namespace

// The swept and carrier inserts against sine, pow and tan per sample, including switching
// between the codes that share the sweep phase, a reset, and a moved phase.
TEST (FxReference, SweptInsertsMatchTheFormulas)
{
    struct Case
    {
        int code;
        double tolerance; // CHORUS and FLANGER round their read positions in single precision
    };
    // The tolerances are relative to the reference's peak.
    const Case cases[] = { { 4, 2e-5 }, { 5, 1e-5 }, { 6, 2e-5 }, { 7, 1e-5 }, { 11, 1e-5 } };
    for (double rate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
        for (const auto& c : cases)
            for (float a : { 0.0f, 0.35f, 1.0f })
            {
                const int samples = (int) (rate * 0.5);
                const fxtest::Chord in (rate, samples, 0.7f);
                vorn::InsertFx fast;
                ReferenceInsert reference;
                fast.prepare (rate);
                reference.prepare (rate);

                std::vector<float> fastL (in.left), fastR (in.right), refL (in.left), refR (in.right);
                for (int i = 0; i < samples; ++i)
                {
                    // A stretch of another swept code, a reset and a moved phase on the way.
                    const int code = i > samples / 3 && i < samples / 2 ? (c.code == 5 ? 6 : 5) : c.code;
                    if (i == samples * 2 / 3)
                    {
                        fast.reset();
                        reference.reset();
                    }
                    // All three phases jump together in both objects, so the insert must also
                    // follow a phase that it did not reach by its own steps.
                    if (i == samples * 3 / 4)
                        fast.lfoPhase = reference.lfoPhase = fast.ringPhase = reference.ringPhase = fast.shiftPhase = reference.shiftPhase = 0.8;
                    const float knob = i < samples / 4 ? a : 0.6f;
                    fast.process (fastL[(size_t) i], fastR[(size_t) i], code, knob, 0.7f, 1.0f, 24000.0);
                    reference.process (refL[(size_t) i], refR[(size_t) i], code, knob, 0.7f, 1.0f);
                }
                const std::string where = "rate " + std::to_string (rate) + " code " + std::to_string (c.code) + " a " + std::to_string (a);
                EXPECT_LT (relativeDifference (fastL, refL), c.tolerance) << where;
                EXPECT_LT (relativeDifference (fastR, refR), c.tolerance) << where;
            }
}

// The PHASER's fitted coefficient runs only where it is that close; at low rates, where the
// sweep's top is cut to 0.45 of the rate, the exact formula runs, and the output matches too.
TEST (FxReference, PhaserAtLowRatesUsesTheExactCoefficient)
{
    // At 4000 and 8000 Hz the cap is 1800 and 3600 Hz, under the sweep's 4000 Hz top; at 11025 Hz
    // it is about 4961 Hz and does not cut the sweep.
    for (double rate : { 4000.0, 8000.0, 11025.0 })
    {
        // Two seconds at the fastest sweep, 3 Hz, take the coefficient through six full cycles.
        const int samples = (int) (rate * 2.0);
        const fxtest::Chord in (rate, samples, 0.7f);
        vorn::InsertFx fast;
        ReferenceInsert reference;
        fast.prepare (rate);
        reference.prepare (rate);
        std::vector<float> fastL (in.left), fastR (in.right), refL (in.left), refR (in.right);
        for (int i = 0; i < samples; ++i)
        {
            fast.process (fastL[(size_t) i], fastR[(size_t) i], 5, 1.0f, 0.9f, 1.0f, 24000.0);
            reference.process (refL[(size_t) i], refR[(size_t) i], 5, 1.0f, 0.9f, 1.0f);
        }
        EXPECT_LT (relativeDifference (fastL, refL), 1e-5) << rate;
        EXPECT_LT (relativeDifference (fastR, refR), 1e-5) << rate;
    }
}

// Every code against the formulas, with its knobs moved on the way, a stretch of a code that
// shares its state (the short lines, the long buffers, the filter), and a reset.
TEST (FxReference, EveryInsertCodeMatchesTheFormulas)
{
    struct Case
    {
        // neighbour is the code that runs for a while in the middle, chosen for most rows to
        // disturb state that the tested code also uses.
        int code, neighbour;
        float a, b, laterA, laterB, mix;
        double samplesPerBeat;
    };
    // For code 8, a beat of 72000 asks for a slice longer than the loop at 44100 Hz, which is cut
    // to 33079, while a beat of 100 gives 6 samples, raised to 32.
    const Case cases[] = {
        { 1, 2, 0.0f, 0.5f, 0.8f, 0.1f, 1.0f, 24000.0 },    // DRIVE
        { 2, 1, 1.0f, 0.5f, 0.3f, 0.9f, 0.7f, 24000.0 },    // FOLD
        { 3, 1, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 24000.0 },    // LOFI: 2 bits renewed every sample, then 16 bits held
        { 3, 4, 0.75f, 0.6f, 0.85f, 0.3f, 0.6f, 24000.0 },  // LOFI: either side of 6 bits
        { 4, 9, 0.2f, 0.3f, 0.9f, 1.0f, 1.0f, 24000.0 },    // CHORUS
        { 5, 6, 0.4f, 0.9f, 1.0f, 0.2f, 1.0f, 24000.0 },    // PHASER
        { 6, 4, 0.7f, 1.0f, 0.1f, 0.5f, 0.8f, 24000.0 },    // FLANGER
        { 7, 11, 0.5f, 1.0f, 0.9f, 0.3f, 1.0f, 24000.0 },   // RING
        { 8, 10, 0.5f, 0.3f, 0.0f, 1.0f, 1.0f, 24000.0 },   // STUTTER
        { 8, 10, 1.0f, 0.6f, 0.25f, 0.0f, 1.0f, 72000.0 },  // STUTTER: slice cut to the buffer
        { 8, 3, 0.0f, 0.5f, 0.2f, 0.5f, 1.0f, 100.0 },      // STUTTER: shortest slice
        { 9, 4, 0.3f, 0.7f, 0.9f, 1.0f, 1.0f, 24000.0 },    // RESONATOR
        { 9, 6, 0.0f, 1.0f, 1.0f, 0.0f, 0.9f, 24000.0 },    // RESONATOR: longest and shortest period
        { 10, 8, 0.0f, 1.0f, 0.4f, 0.0f, 1.0f, 24000.0 },   // TAPE STOP: stop, then catch up
        { 10, 8, 0.6f, 0.5f, 1.0f, 1.0f, 0.8f, 24000.0 },   // TAPE STOP: half speed, then a slow stop
        { 10, 8, 0.0f, 0.2f, 0.0f, 0.0f, 1.0f, 24000.0 },   // TAPE STOP: slowed, then caught up and in step
        { 11, 7, 0.1f, 0.9f, 0.8f, 0.4f, 1.0f, 24000.0 },   // FREQ SHIFT
        { 14, 15, 0.3f, 1.0f, 0.9f, 0.2f, 1.0f, 24000.0 },  // FILTER
        { 15, 14, 0.2f, 0.8f, 0.8f, 0.5f, 1.0f, 24000.0 },  // DJ FILTER low-pass, then high-pass
        { 15, 14, 0.5f, 0.3f, 0.46f, 1.0f, 1.0f, 24000.0 }, // DJ FILTER centre, then low-pass
        { 0, 9, 0.3f, 0.3f, 0.3f, 0.3f, 0.5f, 24000.0 },    // no algorithm
        { 26, 9, 0.3f, 0.3f, 0.3f, 0.3f, 0.5f, 24000.0 },
        { -1, 9, 0.3f, 0.3f, 0.3f, 0.3f, 0.5f, 24000.0 },
        { 12, 9, 0.3f, 0.3f, 0.3f, 0.3f, 0.5f, 24000.0 },   // other members of the suite
        { 13, 9, 0.3f, 0.3f, 0.3f, 0.3f, 0.5f, 24000.0 },
        { 16, 9, 0.3f, 0.3f, 0.3f, 0.3f, 0.5f, 24000.0 },
        { 25, 9, 0.3f, 0.3f, 0.3f, 0.3f, 0.5f, 24000.0 },
    };
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto& c : cases)
        {
            // Long enough for a stopped tape to fall a whole buffer behind.
            const int samples = (int) (rate * 2.4);
            const auto in = bursts (rate, samples);
            vorn::InsertFx fast;
            ReferenceInsert reference;
            fast.prepare (rate);
            reference.prepare (rate);

            std::vector<float> fastL (in.left), fastR (in.right), refL (in.left), refR (in.right);
            for (int i = 0; i < samples; ++i)
            {
                // Over the 2.4 s the neighbour plays from 0.6 to 0.8 s, the later knobs apply from
                // 1.2 s and the reset comes at 1.8 s, so each change has time to show before the
                // next.
                const int code = i > samples / 4 && i < samples / 3 ? c.neighbour : c.code;
                if (i == samples * 3 / 4)
                {
                    fast.reset();
                    reference.reset();
                }
                const bool later = i >= samples / 2;
                const float a = later ? c.laterA : c.a, b = later ? c.laterB : c.b;
                // Both process their own copies in place with the same arguments. State carries
                // from sample to sample, so an early error can grow and is not hidden by the later
                // steps.
                fast.process (fastL[(size_t) i], fastR[(size_t) i], code, a, b, c.mix, c.samplesPerBeat);
                reference.process (refL[(size_t) i], refR[(size_t) i], code, a, b, c.mix, c.samplesPerBeat);
            }
            const std::string where = "rate " + std::to_string (rate) + " code " + std::to_string (c.code) + " a " + std::to_string (c.a);
            EXPECT_LT (relativeDifference (fastL, refL), 1e-5) << where;
            EXPECT_LT (relativeDifference (fastR, refR), 1e-5) << where;
        }
}
