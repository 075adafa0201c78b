// The effects run their sweeps, carriers and decay gains through recurrences (rotating
// phasors, a fitted polynomial, a series for exp) and their reverb network a stretch of samples
// at a time. These tests hold them against plain sample-by-sample references written here from
// the formulas (sine, tan, pow and exp called for every sample): the outputs may differ only by
// float rounding.

#include <gtest/gtest.h>

#include "engine/fx/InsertFx.h"
#include "engine/fx/ReverbRooms.h"
#include "engine/fx/Saturate.h"
#include "engine/fx/SpaceReverb.h"
#include "engine/fx/TapeEcho.h"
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
// Reference reverb: the network sample by sample.
struct ReferenceReverb
{
    static constexpr const double (&lineMs)[8] = vorn::reverbLineMs;
    static constexpr const double (&diffuserMs)[4] = vorn::reverbDiffuserMs;

    double sampleRate = 44100.0;
    std::vector<float> predelayBuffer;
    int predelayIndex = 0;
    std::array<std::vector<float>, 4> diffusers;
    int diffuserIndex[4] {};
    std::array<std::vector<float>, 8> lines;
    int lineIndex[8] {};
    float lineDamp[8] {};
    double lfoPhase = 0.0;
    float size = 0.5f;
    float springIn[12] {}, springOut[12] {};
    float springLow = 0.0f, springBand = 0.0f;
    std::vector<float> shimmerBuffer;
    int shimmerIndex = 0;
    double shimmerPhase = 0.0;
    float shimmerFeed = 0.0f, shimmerLowCut = 0.0f, shimmerOut = 0.0f;
    int lastType = 0;

    void prepare (double rate)
    {
        sampleRate = rate;
        predelayBuffer.assign ((size_t) (0.26 * rate) + 8, 0.0f);
        for (int d = 0; d < 4; ++d)
            diffusers[(size_t) d].assign ((size_t) std::max (1, (int) std::lrint (rate * diffuserMs[d] / 1000.0)), 0.0f);
        for (int k = 0; k < 8; ++k)
            lines[(size_t) k].assign ((size_t) (rate * lineMs[k] * 2.2 / 1000.0) + 64, 0.0f);
        shimmerBuffer.assign ((size_t) (0.1 * rate) + 8, 0.0f);
        reset();
    }

    void reset()
    {
        std::fill (predelayBuffer.begin(), predelayBuffer.end(), 0.0f);
        for (auto& d : diffusers)
            std::fill (d.begin(), d.end(), 0.0f);
        for (auto& l : lines)
            std::fill (l.begin(), l.end(), 0.0f);
        std::fill (shimmerBuffer.begin(), shimmerBuffer.end(), 0.0f);
        predelayIndex = shimmerIndex = 0;
        std::fill (std::begin (diffuserIndex), std::end (diffuserIndex), 0);
        std::fill (std::begin (lineIndex), std::end (lineIndex), 0);
        std::fill (std::begin (lineDamp), std::end (lineDamp), 0.0f);
        std::fill (std::begin (springIn), std::end (springIn), 0.0f);
        std::fill (std::begin (springOut), std::end (springOut), 0.0f);
        lfoPhase = shimmerPhase = 0.0;
        springLow = springBand = shimmerFeed = shimmerLowCut = shimmerOut = 0.0f;
    }

    static float read (const std::vector<float>& buf, double position)
    {
        const int n = (int) buf.size();
        while (position < 0.0)
            position += n;
        int i = (int) position;
        const float t = (float) (position - i);
        i %= n;
        return buf[(size_t) i] + (buf[(size_t) ((i + 1) % n)] - buf[(size_t) i]) * t;
    }

    void process (const float* inL, const float* inR, float* outL, float* outR, int n, const vorn::SpaceReverb::Params& p)
    {
        const int t = std::clamp (p.type, 0, 5);
        if (t != lastType)
        {
            lastType = t;
            reset();
        }
        const vorn::ReverbRoom& row = vorn::reverbRooms[t];
        const double sr = sampleRate;
        const float s = (float) (1.0 - std::exp (-4.0 * pi / sr));
        const float decay = std::max (std::min (p.decay, row.longestDecay), 0.2f);
        const float g = p.freeze ? 1.0f : 1.0f - 0.85f * std::clamp (std::clamp (p.damp, 0.0f, 1.0f) * row.dampScale, 0.0f, 1.0f);
        const float c1 = (float) (1.0 - std::exp (-twoPi * 4200.0 / sr));
        const float c2 = (float) (1.0 - std::exp (-twoPi * 180.0 / sr));
        const float c3 = (float) (1.0 - std::exp (-twoPi * 300.0 / sr));
        const int predelay = std::clamp ((int) (std::clamp (p.predelayMs, 0.0f, 250.0f) * sr / 1000.0), 0, (int) predelayBuffer.size() - 2);
        const double rate = t == 5 ? 0.17 : 0.31;
        const double span = 0.045 * sr;

        for (int i = 0; i < n; ++i)
        {
            size += (std::clamp (p.size, 0.0f, 1.0f) - size) * s;
            const double factor = std::min (row.sizeBase + row.sizeScale * size, 2.2);
            float x = p.freeze ? 0.0f : ((inL != nullptr ? inL[i] : 0.0f) + (inR != nullptr ? inR[i] : 0.0f)) / 2.0f;
            if (t == 3 && ! p.freeze)
                for (int k = 0; k < 12; ++k)
                {
                    const float y = -0.62f * x + springIn[k] + 0.62f * springOut[k];
                    springIn[k] = x;
                    springOut[k] = y;
                    x = y;
                }
            shimmerOut = 0.0f;
            if (t == 4 && ! p.freeze)
            {
                shimmerBuffer[(size_t) shimmerIndex] = shimmerFeed;
                float v = 0.0f;
                for (int head = 0; head < 2; ++head)
                {
                    const double q = std::fmod (shimmerPhase + head / 2.0, 1.0);
                    v += (float) (1.0 - std::abs (2.0 * q - 1.0)) * read (shimmerBuffer, shimmerIndex - ((1.0 - q) * span + 2.0));
                }
                shimmerIndex = (shimmerIndex + 1) % (int) shimmerBuffer.size();
                shimmerPhase = std::fmod (shimmerPhase + 1.0 / span, 1.0);
                shimmerLowCut += (v - shimmerLowCut) * c3;
                shimmerOut = v - shimmerLowCut;
                x += vorn::saturate (2.0f * shimmerOut);
            }
            predelayBuffer[(size_t) predelayIndex] = x;
            const int pn = (int) predelayBuffer.size();
            float z = predelayBuffer[(size_t) ((predelayIndex - predelay + pn) % pn)];
            predelayIndex = (predelayIndex + 1) % pn;
            for (int d = 0; d < 4; ++d)
            {
                auto& buf = diffusers[(size_t) d];
                const float y = buf[(size_t) diffuserIndex[d]] - row.diffusion * z;
                buf[(size_t) diffuserIndex[d]] = z + row.diffusion * y;
                diffuserIndex[d] = (diffuserIndex[d] + 1) % (int) buf.size();
                z = y;
            }
            const float m1 = (float) std::sin (twoPi * lfoPhase);
            const float m2 = (float) std::sin (twoPi * 1.53 * lfoPhase + 1.1);
            lfoPhase += rate / sr;
            lfoPhase -= std::floor (lfoPhase);

            float y[8];
            for (int k = 0; k < 8; ++k)
            {
                float len = (float) (lineMs[k] * factor * sr / 1000.0);
                if (t == 5)
                    len += (0.6f + 0.08f * (float) k) * ((k & 1) != 0 ? m1 : m2) * row.modulation;
                else if (k == 0)
                    len += row.modulation * m1;
                else if (k == 5)
                    len += row.modulation * m2;
                len = std::max (std::min (len, (float) lines[(size_t) k].size() - 4.0f), 2.0f);
                const float tap = read (lines[(size_t) k], lineIndex[k] - (double) len);
                lineDamp[k] += (tap - lineDamp[k]) * g;
                const float gain = p.freeze ? 1.0f : (float) std::pow (10.0, -3.0 * len / (sr * decay));
                y[k] = lineDamp[k] * gain;
            }
            // Hadamard matrix in natural order, H[k][j] = (-1)^popcount(k & j), as a butterfly.
            float h[8];
            std::copy (y, y + 8, h);
            for (int stride = 1; stride < 8; stride <<= 1)
                for (int base = 0; base < 8; base += stride << 1)
                    for (int j = base; j < base + stride; ++j)
                    {
                        const float u = h[j], v = h[j + stride];
                        h[j] = u + v;
                        h[j + stride] = u - v;
                    }
            for (int k = 0; k < 8; ++k)
            {
                auto& line = lines[(size_t) k];
                line[(size_t) lineIndex[k]] = 0.35355338f * h[k] + ((k & 1) == 0 ? 0.35f * z : -0.35f * z);
                lineIndex[k] = (lineIndex[k] + 1) % (int) line.size();
            }
            const float wL = 0.3f * (y[0] + y[2] + y[4] + y[6]);
            const float wR = 0.3f * (y[1] + y[3] + y[5] + y[7]);
            float left = wL, right = wR;
            if (t == 3)
            {
                springLow += ((wL + wR) * 0.5f - springLow) * c1;
                springBand += (springLow - springBand) * c2;
                const float band = 1.4f * (springLow - springBand);
                const float side = (wL - wR) * 0.5f;
                left = band + side * 0.5f;
                right = band - side * 0.5f;
            }
            shimmerFeed = (left + right) * 0.5f;
            if (t == 4)
            {
                left += 0.7f * shimmerOut;
                right += 0.7f * shimmerOut;
            }
            outL[i] += p.mix * left;
            outR[i] += p.mix * right;
        }
    }
};

// ---------------------------------------------------------------------------------------------
// Reference echo: wow and flutter from sine calls.
struct ReferenceEcho
{
    double sampleRate = 44100.0;
    std::vector<float> bufferL, bufferR;
    int writeIndex = 0;
    double delay = 0.0, wowPhase = 0.0, flutterPhase = 0.0, reversePhase = 0.0;
    float colour[2] {}, colour2[2] {}, lowCut[2] {};
    int lastType = 0;

    void prepare (double rate)
    {
        sampleRate = rate;
        bufferL.assign ((size_t) (4.0 * rate) + 16, 0.0f);
        bufferR.assign (bufferL.size(), 0.0f);
    }

    void clear()
    {
        std::fill (bufferL.begin(), bufferL.end(), 0.0f);
        std::fill (bufferR.begin(), bufferR.end(), 0.0f);
        writeIndex = 0;
        delay = wowPhase = flutterPhase = reversePhase = 0.0;
        for (int c = 0; c < 2; ++c)
            colour[c] = colour2[c] = lowCut[c] = 0.0f;
    }

    static float cubic (const std::vector<float>& buf, double r)
    {
        const int n = (int) buf.size();
        const int i = (int) std::floor (r);
        const float x = (float) (r - std::floor (r));
        auto at = [&] (int j) { return buf[(size_t) (((j % n) + n) % n)]; };
        const float ym1 = at (i - 1), y0 = at (i), y1 = at (i + 1), y2 = at (i + 2);
        return ((((y2 - ym1) * 0.5f + (y0 - y1) * 1.5f) * x + (ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2)) * x + (y1 - ym1) * 0.5f) * x + y0;
    }

    void process (const float* inL, const float* inR, float* outL, float* outR, int n, const vorn::TapeEcho::Params& p)
    {
        const int t = std::clamp (p.type, 0, 3);
        if (t != lastType)
        {
            lastType = t;
            clear();
        }
        const int size = (int) bufferL.size();
        const double maxDelay = size - 8;
        double target = std::min (p.delaySamples, t == 3 ? size / 2 - 8.0 : maxDelay);
        target = std::max (target, 1.0);
        if (delay <= 0.0)
            delay = target;
        const double sr = sampleRate;
        const double g = 1.0 - std::exp (-1.0 / ((t == 1 ? 0.01 : 0.12) * sr));
        const float corner = std::clamp (t == 2 ? std::min (p.colourHz, 3000.0f) : p.colourHz, 200.0f, 16000.0f);
        const float c = (float) (1.0 - std::exp (-twoPi * corner / sr));
        const float h = (float) (1.0 - std::exp (-twoPi * (t == 1 ? 30.0 : (t == 2 ? 140.0 : 90.0)) / sr));
        const float wow = std::clamp (p.wow, 0.0f, 1.0f);
        const double u = t == 0 ? wow : (t == 2 ? 0.35 * wow : 0.0);
        const float k = t == 2 ? 1.8f : 1.1f;
        const float f = std::clamp (p.feedback, 0.0f, 1.05f);

        for (int i = 0; i < n; ++i)
        {
            delay += (target - delay) * g;
            float y[2] = { 0.0f, 0.0f };
            if (t != 3)
            {
                const double d = std::clamp (delay + u * (0.0035 * sr * std::sin (twoPi * wowPhase) + 0.0006 * sr * std::sin (twoPi * flutterPhase)),
                                             1.0, maxDelay);
                double r = writeIndex - d;
                while (r < 0.0)
                    r += size;
                y[0] = cubic (bufferL, r);
                y[1] = cubic (bufferR, r);
            }
            else
            {
                const double sweep = std::max (delay, 64.0);
                for (int head = 0; head < 2; ++head)
                {
                    const double q = std::fmod (reversePhase + head / 2.0, 1.0);
                    double r = writeIndex - std::clamp (2.0 * q * sweep + 1.0, 1.0, maxDelay);
                    while (r < 0.0)
                        r += size;
                    const float w = (float) (1.0 - std::abs (2.0 * q - 1.0));
                    y[0] += w * cubic (bufferL, r);
                    y[1] += w * cubic (bufferR, r);
                }
                reversePhase = std::fmod (reversePhase + 1.0 / sweep, 1.0);
            }
            float s[2], wet[2];
            for (int ch = 0; ch < 2; ++ch)
            {
                colour[ch] += (y[ch] - colour[ch]) * c;
                float z = colour[ch];
                if (t == 2)
                {
                    colour2[ch] += (colour[ch] - colour2[ch]) * c;
                    z = colour2[ch];
                }
                lowCut[ch] += (z - lowCut[ch]) * h;
                const float v = z - lowCut[ch];
                wet[ch] = t == 2 ? v : y[ch];
                s[ch] = t == 1 && f <= 1.0f ? std::clamp (f * v, -2.0f, 2.0f) : vorn::saturate (f * v * k) / k;
            }
            const float a = inL != nullptr ? inL[i] : 0.0f, b = inR != nullptr ? inR[i] : 0.0f;
            bufferL[(size_t) writeIndex] = p.pingPong ? (a + b) * 0.5f + s[1] : a + s[0];
            bufferR[(size_t) writeIndex] = p.pingPong ? s[0] : b + s[1];
            outL[i] += p.mix * wet[0];
            outR[i] += p.mix * wet[1];
            writeIndex = (writeIndex + 1) % size;
            wowPhase = std::fmod (wowPhase + (t == 2 ? 0.9 : 0.55) / sr, 1.0);
            flutterPhase = std::fmod (flutterPhase + 6.3 / sr, 1.0);
        }
    }
};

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
    int writeIndex = 0;
    float flangeFeedback[2] {}, phaserState[2][6] {}, phaserFeedback[2] {};
    int stutterPos = 0, stutterLength = 0, stutterTotal = 0, stopWrite = 0;
    double stopRead = 0.0, stopSpeed = 1.0;
    float svf[4] {}, logCutoff = -1.0f, damping = 0.5f, resonatorState[2] {};
    float hilbert[2][2][4][4] {}, inPhasePrev[2] {}, shiftOut[2] {};

    void prepare (double rate)
    {
        sampleRate = rate;
        matchCoeff = (float) (1.0 - std::exp (-1.0 / (0.3 * rate)));
        envelopeDecay = (float) std::exp (-1.0 / (0.1 * rate));
        for (auto& d : delay)
            d.assign ((size_t) std::ceil (0.05 * rate) + 8, 0.0f);
        for (auto& d : loop)
            d.assign ((size_t) std::ceil (0.75 * rate) + 8, 0.0f);
    }

    void reset()
    {
        ReferenceInsert fresh;
        fresh.prepare (sampleRate);
        fresh.damping = damping; // kept across a reset
        *this = fresh;
    }

    float read (int c, float position) const
    {
        const int n = (int) delay[c].size();
        while (position < 0.0f)
            position += (float) n;
        const int i = (int) position % n;
        const float t = position - std::floor (position);
        return delay[c][(size_t) i] + (delay[c][(size_t) ((i + 1) % n)] - delay[c][(size_t) i]) * t;
    }

    static double advance (double phase, double inc) { return phase + inc - std::floor (phase + inc); }
    // The sweeps' angles are formed in single precision; their sines are taken exactly (a float
    // sine call may be an ulp off, which moves a delay read on a noisy input by more than the
    // tolerance).
    static float sine (float angle) { return (float) std::sin ((double) angle); }
    static float roundAway (float v) { return v < 0.0f ? -std::floor (-v + 0.5f) : std::floor (v + 0.5f); }
    static double roundAway (double v) { return v < 0.0 ? -std::floor (-v + 0.5) : std::floor (v + 0.5); }

    void process (float& l, float& r, int code, float a, float b, float mix, double samplesPerBeat = 24000.0)
    {
        a = std::clamp (a, 0.0f, 1.0f);
        b = std::clamp (b, 0.0f, 1.0f);
        mix = std::clamp (mix, 0.0f, 1.0f);
        samplesPerBeat = std::max (samplesPerBeat, 1.0);
        if (delay[0].empty() || code == 12 || code == 13 || (code >= 16 && code <= 25))
            return;

        const float x[2] = { l, r };
        float y[2] = { l, r };
        const float sr = (float) sampleRate;
        const float theta = 6.2831853071795864769f * (float) lfoPhase;
        const int shortN = (int) delay[0].size(), longN = (int) loop[0].size();
        switch (code)
        {
            case 1:
                for (int c = 0; c < 2; ++c)
                {
                    const float g = 1.0f + 40.0f * a * a;
                    const float s = vorn::saturate (g * x[c]) / std::sqrt (g) * 1.4f;
                    toneState[c] += (float) (1.0 - std::exp (-twoPi * 1200.0 / sampleRate)) * (s - toneState[c]);
                    y[c] = toneState[c] * 2.0f * (1.0f - b) + (s - toneState[c]) * 2.0f * b;
                }
                break;
            case 2:
                for (int c = 0; c < 2; ++c)
                {
                    const float s = std::sin ((x[c] * (1.0f + 7.0f * a) + 0.8f * (b - 0.5f)) * (float) pi / 2.0f);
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
                    envelope[c] = std::max (envelope[c] * envelopeDecay, std::abs (x[c]));
                    if (envelope[c] < 1e-7f)
                        envelope[c] = 0.0f;
                }
                const int hold = (int) ((sr / 44100.0f) * 63.0f * std::pow (b, 1.5f));
                if (holdLeft > 0)
                {
                    y[0] = heldSample[0];
                    y[1] = heldSample[1];
                    holdLeft -= 1;
                }
                else
                {
                    const float bits = 2.0f + 14.0f * (1.0f - a) * (1.0f - a);
                    const float q = std::pow (2.0f, bits - 1.0f);
                    for (int c = 0; c < 2; ++c)
                    {
                        if (bits < 6.0f)
                        {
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
                const float ms[2] = { 14.0f + depth * sine (theta), 14.0f + depth * sine (theta + (float) (pi / 2.0)) };
                for (int c = 0; c < 2; ++c)
                {
                    delay[c][(size_t) writeIndex] = x[c];
                    y[c] = read (c, (float) writeIndex - sr * ms[c] / 1000.0f);
                }
                lfoPhase = advance (lfoPhase, 0.05 * std::pow (100.0, (double) a) / sampleRate);
                break;
            }
            case 5:
            {
                const float sweep[2] = { sine (theta + 0.7f), sine (theta) };
                for (int c = 0; c < 2; ++c)
                {
                    const float f = std::min (200.0f * std::pow (20.0f, 0.5f * sweep[c] + 0.5f), 0.45f * sr);
                    const float t = std::tan ((float) pi * f / sr);
                    const float k = (t - 1.0f) / (t + 1.0f);
                    float v = x[c] + phaserFeedback[c] * 0.8f * b;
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
                const float ms[2] = { 0.6f + 3.5f * (1.0f + sine (theta)), 0.6f + 3.5f * (1.0f + sine (theta + 0.5f)) };
                for (int c = 0; c < 2; ++c)
                {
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
                const float gain = s >= 0.0f ? (1.0f - b) * s + b : (1.0f - b) * s - b;
                y[0] = x[0] * gain;
                y[1] = x[1] * gain;
                ringPhase = advance (ringPhase, 20.0 * std::pow (100.0, (double) a) / sampleRate);
                break;
            }
            case 8:
            {
                static constexpr double divisions[5] = { 1.0 / 16.0, 1.0 / 8.0, 1.0 / 4.0, 1.0 / 2.0, 1.0 };
                if (stutterTotal <= 0 || stutterPos >= stutterTotal)
                {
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
                const float f[2] = { 440.0f * std::pow (2.0f, (note - 69.0f) / 12.0f), 440.0f * std::pow (2.0f, (note + 0.12f - 69.0f) / 12.0f) };
                for (int c = 0; c < 2; ++c)
                {
                    float period = sr / f[c];
                    period = period < 2.0f ? 2.0f : std::min (period, (float) (shortN - 4));
                    const float tap = read (c, (float) writeIndex - period);
                    resonatorState[c] += 0.55f * (tap - resonatorState[c]);
                    const float v = resonatorState[c] * (0.5f + 0.49f * b) + x[c];
                    delay[c][(size_t) writeIndex] = vorn::saturate (v);
                    y[c] = 0.6f * v;
                }
                break;
            }
            case 10:
            {
                const double target = 1.0 - b;
                const double step = 1.0 / ((0.05 + 1.95 * a) * sampleRate);
                stopSpeed = stopSpeed < target ? std::min (stopSpeed + step, target) : std::max (stopSpeed - step, target);
                loop[0][(size_t) stopWrite] = x[0];
                loop[1][(size_t) stopWrite] = x[1];
                double lag = stopWrite - stopRead;
                if (lag < 0.0)
                    lag += longN;
                double rate = stopSpeed;
                if (target >= 0.999 && stopSpeed >= 0.999)
                {
                    const double c = lag / (0.15 * sampleRate);
                    rate = c < 0.5 ? 1.0 + c : 1.5;
                }
                if (target >= 0.999 && lag < 2.0)
                {
                    stopRead = stopWrite;
                }
                else if (lag > longN - 8)
                {
                    y[0] = y[1] = 0.0f;
                }
                else
                {
                    const float level = (float) std::min (4.0 * std::abs (rate), 1.0);
                    double p = stopWrite - std::max (lag, 1.0);
                    p -= std::floor (p / longN) * longN;
                    const int i = (int) p;
                    const float t = (float) (p - i);
                    for (int c = 0; c < 2; ++c)
                    {
                        auto at = [&] (int j) { return loop[c][(size_t) ((j % longN + longN) % longN)]; };
                        const float p0 = at (i - 1), p1 = at (i), p2 = at (i + 1), p3 = at (i + 2);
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
                    for (int q = 0; q < 2; ++q)
                    {
                        float v = u;
                        for (int s = 0; s < 4; ++s)
                        {
                            float* hs = hilbert[c][q][s];
                            const float out = coeff[q][s] * (v + hs[3]) - hs[1];
                            hs[1] = hs[0];
                            hs[0] = v;
                            hs[3] = hs[2];
                            hs[2] = out;
                            v = out;
                        }
                        chain[q] = v;
                    }
                    y[c] = (float) std::cos (twoPi * shiftPhase) * inPhasePrev[c] - (float) std::sin (twoPi * shiftPhase) * chain[1];
                    inPhasePrev[c] = chain[0];
                    shiftOut[c] = y[c];
                }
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
                    cutoff = 40.0 * std::pow (450.0, (double) a);
                    kTarget = 2.0f - 1.97f * b;
                    drive = 1.0f + 2.5f * b;
                }
                else
                {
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
                if (logCutoff < 0.0f)
                    logCutoff = (float) std::log (fc);
                else
                    logCutoff += (float) (1.0 - std::exp (-1.0 / (0.008 * sampleRate))) * ((float) std::log (fc) - logCutoff);
                damping += 0.002f * (kTarget - damping);
                const float g = (float) std::tan (pi * std::exp ((double) logCutoff) / sampleRate);
                const float k = std::max (damping, 0.02f);
                const float a1 = 1.0f / (1.0f + g * (g + k)), a2 = g * a1, a3 = g * a2;
                for (int c = 0; c < 2; ++c)
                {
                    const float u = drive > 1.0f ? vorn::saturate (drive * x[c]) / drive * 1.15f : x[c];
                    float& ic1 = svf[c];
                    float& ic2 = svf[2 + c];
                    const float t3 = u - ic2;
                    const float t1 = a1 * ic1 + a2 * t3;
                    const float t2 = ic2 + a2 * ic1 + a3 * t3;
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
        writeIndex = (writeIndex + 1) % shortN;
        if (code == 1 || code == 2 || code == 5 || code == 6 || code == 9 || code == 11)
        {
            dryPower += matchCoeff * ((x[0] * x[0] + x[1] * x[1]) / 2.0f - dryPower);
            wetPower += matchCoeff * ((y[0] * y[0] + y[1] * y[1]) / 2.0f - wetPower);
            if (dryPower > 1e-7f && wetPower > 1e-9f)
                matchGain += matchCoeff * (std::clamp (std::sqrt (dryPower / wetPower), 0.125f, 4.0f) - matchGain);
            y[0] *= matchGain;
            y[1] *= matchGain;
        }
        else
        {
            matchGain = 1.0f;
        }
        l = x[0] + (y[0] - x[0]) * mix;
        r = x[1] + (y[1] - x[1]) * mix;
    }
};

// Largest difference between two signals, relative to the reference's peak.
double relativeDifference (const std::vector<float>& fast, const std::vector<float>& reference)
{
    double worst = 0.0, peak = 1e-3;
    for (size_t i = 0; i < reference.size(); ++i)
    {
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

// ---------------------------------------------------------------------------------------------
// Every room, with the size gliding, FREEZE on and off, a null right input and odd block sizes.
TEST (FxReference, ReverbMatchesTheSampleBySampleNetwork)
{
    struct Case
    {
        double rate;
        int type, block;
        float size, laterSize, decay;
        bool monoInput;
    };
    const Case cases[] = {
        { 48000.0, 0, 256, 0.7f, 0.2f, 4.0f, false },  { 48000.0, 1, 37, 0.1f, 0.9f, 2.0f, true },
        { 48000.0, 2, 256, 0.7f, 0.2f, 4.0f, false },  { 48000.0, 3, 1000, 0.3f, 1.0f, 0.3f, false },
        { 48000.0, 4, 256, 0.7f, 0.4f, 6.0f, false },  { 48000.0, 5, 256, 0.7f, 0.2f, 4.0f, false },
        { 22050.0, 5, 1, 0.0f, 1.0f, 0.2f, false },    { 96000.0, 3, 300, 0.0f, 0.5f, 3.0f, true },
        { 44100.0, 4, 128, 1.0f, 0.0f, 30.0f, false }, { 8000.0, 3, 256, 0.0f, 0.0f, 1.0f, false },
        // Low rates: lines of a few samples, CLOUD's swing longer than its shortest line (the
        // network then runs a sample or two at a time).
        { 1000.0, 5, 64, 0.0f, 0.3f, 3.0f, false },    { 600.0, 3, 256, 0.0f, 0.0f, 2.0f, false },
    };
    for (const auto& c : cases)
    {
        const int samples = (int) (c.rate * 1.6);
        const auto in = bursts (c.rate, samples);
        vorn::SpaceReverb fast;
        ReferenceReverb reference;
        fast.prepare (c.rate, 256);
        reference.prepare (c.rate);
        // Take on the type first (which resets), then start the modulation near its wrap,
        // where m2 jumps.
        vorn::SpaceReverb::Params typeOnly;
        typeOnly.type = c.type;
        fast.process (nullptr, nullptr, nullptr, nullptr, 0, typeOnly);
        reference.process (nullptr, nullptr, nullptr, nullptr, 0, typeOnly);
        fast.lfoPhase = reference.lfoPhase = 0.9;

        std::vector<float> fastL ((size_t) samples), fastR ((size_t) samples), refL ((size_t) samples), refR ((size_t) samples);
        vorn::SpaceReverb::Params p;
        p.type = c.type;
        p.decay = c.decay;
        p.damp = 0.4f;
        p.predelayMs = 12.0f;
        p.mix = 0.8f;
        for (int start = 0; start < samples; start += c.block)
        {
            const int n = std::min (c.block, samples - start);
            p.size = start < samples / 3 ? c.size : c.laterSize;
            p.freeze = start > samples / 2 && start < samples * 3 / 4;
            const float* right = c.monoInput ? nullptr : in.right.data() + start;
            fast.process (in.left.data() + start, right, fastL.data() + start, fastR.data() + start, n, p);
            reference.process (in.left.data() + start, right, refL.data() + start, refR.data() + start, n, p);
        }
        const std::string where = "rate " + std::to_string (c.rate) + " type " + std::to_string (c.type) + " block " + std::to_string (c.block);
        EXPECT_LT (relativeDifference (fastL, refL), 2e-5) << where;
        EXPECT_LT (relativeDifference (fastR, refR), 2e-5) << where;
        EXPECT_GT (fxtest::peak (refL), 0.01f) << where; // the case did make a tail
    }
}

// Every echo type with full wow and feedback, ping-pong and a gliding delay; at 8 kHz a target
// under one sample that then jumps beyond the buffer, with the feedback above 1.
TEST (FxReference, EchoMatchesSineWowAndFlutter)
{
    for (double rate : { 44100.0, 96000.0, 8000.0 })
        for (int type = 0; type < 4; ++type)
            for (bool pingPong : { false, true })
            {
                const bool extremes = rate < 10000.0;
                const int samples = (int) (rate * (extremes ? 5.0 : 1.5));
                const auto in = bursts (rate, samples);
                vorn::TapeEcho fast;
                ReferenceEcho reference;
                fast.prepare (rate);
                reference.prepare (rate);
                fast.lastType = reference.lastType = type;

                std::vector<float> fastL ((size_t) samples), fastR ((size_t) samples), refL ((size_t) samples), refR ((size_t) samples);
                vorn::TapeEcho::Params p;
                p.feedback = extremes ? 1.05f : 0.8f;
                p.colourHz = 5000.0f;
                p.wow = 1.0f;
                p.pingPong = pingPong;
                p.mix = 0.7f;
                p.type = type;
                const int block = pingPong ? 300 : 256;
                for (int start = 0; start < samples; start += block)
                {
                    const int n = std::min (block, samples - start);
                    if (extremes)
                        p.delaySamples = start < samples / 2 ? 0.3 : 1.0e7;
                    else
                        p.delaySamples = (start < samples / 2 ? 0.11 : 0.3) * rate;
                    fast.process (in.left.data() + start, in.right.data() + start, fastL.data() + start, fastR.data() + start, n, p);
                    reference.process (in.left.data() + start, in.right.data() + start, refL.data() + start, refR.data() + start, n, p);
                }
                const std::string where = "rate " + std::to_string (rate) + " type " + std::to_string (type);
                EXPECT_LT (relativeDifference (fastL, refL), 1e-5) << where;
                EXPECT_LT (relativeDifference (fastR, refR), 1e-5) << where;
            }
}

// The swept and carrier inserts against sine, pow and tan per sample, including switching
// between the codes that share the sweep phase, a reset, and a moved phase.
TEST (FxReference, SweptInsertsMatchTheFormulas)
{
    struct Case
    {
        int code;
        double tolerance; // CHORUS and FLANGER round their read positions in single precision
    };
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
    for (double rate : { 4000.0, 8000.0, 11025.0 })
    {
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
        int code, neighbour;
        float a, b, laterA, laterB, mix;
        double samplesPerBeat;
    };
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
                const int code = i > samples / 4 && i < samples / 3 ? c.neighbour : c.code;
                if (i == samples * 3 / 4)
                {
                    fast.reset();
                    reference.reset();
                }
                const bool later = i >= samples / 2;
                const float a = later ? c.laterA : c.a, b = later ? c.laterB : c.b;
                fast.process (fastL[(size_t) i], fastR[(size_t) i], code, a, b, c.mix, c.samplesPerBeat);
                reference.process (refL[(size_t) i], refR[(size_t) i], code, a, b, c.mix, c.samplesPerBeat);
            }
            const std::string where = "rate " + std::to_string (rate) + " code " + std::to_string (c.code) + " a " + std::to_string (c.a);
            EXPECT_LT (relativeDifference (fastL, refL), 1e-5) << where;
            EXPECT_LT (relativeDifference (fastR, refR), 1e-5) << where;
        }
}
