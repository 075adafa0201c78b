#include "engine/fx/SpaceReverb.h"
#include "engine/fx/Phasor.h"
#include "engine/fx/Saturate.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vorn
{
namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

// Lengths of the eight network lines at size factor 1, in ms.
constexpr double lineMs[8] = { 29.7, 37.1, 41.1, 43.7, 53.3, 59.1, 67.9, 73.1 };
constexpr double diffuserMs[4] = { 4.77, 3.59, 12.73, 9.31 };
constexpr double largestSizeFactor = 2.2;

// Four floats or ints in one register (the compiler's vector extension).
using Floats4 = float __attribute__ ((vector_size (16)));
using Ints4 = int __attribute__ ((vector_size (16)));

inline Floats4 broadcast (float v) noexcept { return Floats4 { v, v, v, v }; }

inline Floats4 load4 (const float* from) noexcept
{
    Floats4 v;
    std::memcpy (&v, from, sizeof (v));
    return v;
}

inline void store4 (float* to, Floats4 v) noexcept { std::memcpy (to, &v, sizeof (v)); }

constexpr Ints4 lanes = { 0, 1, 2, 3 };

// Rows a..d of a 4 x 4 block become its columns.
inline void transpose (Floats4 a, Floats4 b, Floats4 c, Floats4 d, Floats4* columns) noexcept
{
    const Floats4 ab01 = __builtin_shufflevector (a, b, 0, 4, 1, 5), ab23 = __builtin_shufflevector (a, b, 2, 6, 3, 7);
    const Floats4 cd01 = __builtin_shufflevector (c, d, 0, 4, 1, 5), cd23 = __builtin_shufflevector (c, d, 2, 6, 3, 7);
    columns[0] = __builtin_shufflevector (ab01, cd01, 0, 1, 4, 5);
    columns[1] = __builtin_shufflevector (ab01, cd01, 2, 3, 6, 7);
    columns[2] = __builtin_shufflevector (ab23, cd23, 0, 1, 4, 5);
    columns[3] = __builtin_shufflevector (ab23, cd23, 2, 3, 6, 7);
}

// The network runs in stretches of at most this many samples (see process()).
constexpr int longestStretch = 128;

// exp (e) to fifth order; the error is below 1e-8 for |e| <= 0.125.
inline float expSeries (float e) noexcept
{
    return 1.0f + e * (1.0f + e * (0.5f + e * (1.0f / 6.0f + e * (1.0f / 24.0f + e * (1.0f / 120.0f)))));
}

} // namespace

SpaceReverb::SpaceReverb() = default;
SpaceReverb::~SpaceReverb() = default;

void SpaceReverb::prepare (double newRate, int)
{
    sampleRate = newRate > 0.0 ? newRate : 44100.0;
    predelayBuffer.assign ((size_t) (0.26 * sampleRate) + 8, 0.0f);
    for (int d = 0; d < 4; ++d)
    {
        diffuserLength[d] = std::max (1, (int) std::lrint (sampleRate * diffuserMs[d] / 1000.0));
        diffusers[(size_t) d].assign ((size_t) diffuserLength[d], 0.0f);
    }
    for (int k = 0; k < 8; ++k)
        lines[(size_t) k].assign ((size_t) (sampleRate * lineMs[k] * largestSizeFactor / 1000.0) + 64, 0.0f);
    shimmerBuffer.assign ((size_t) (0.1 * sampleRate) + 8, 0.0f);
    reset();
}

void SpaceReverb::reset()
{
    std::fill (predelayBuffer.begin(), predelayBuffer.end(), 0.0f);
    predelayIndex = 0;
    for (int d = 0; d < 4; ++d)
    {
        std::fill (diffusers[(size_t) d].begin(), diffusers[(size_t) d].end(), 0.0f);
        diffuserIndex[d] = 0;
    }
    for (int k = 0; k < 8; ++k)
    {
        std::fill (lines[(size_t) k].begin(), lines[(size_t) k].end(), 0.0f);
        lineIndex[k] = 0;
        lineDamp[k] = 0.0f;
    }
    lfoPhase = 0.0;
    std::fill (std::begin (springIn), std::end (springIn), 0.0f);
    std::fill (std::begin (springOut), std::end (springOut), 0.0f);
    springLow = springBand = 0.0f;
    std::fill (shimmerBuffer.begin(), shimmerBuffer.end(), 0.0f);
    shimmerIndex = 0;
    shimmerPhase = 0.0;
    shimmerFeed = 0.0f;
    shimmerLowCut = 0.0f;
    shimmerOut = 0.0f;
}

void SpaceReverb::process (const float* inL, const float* inR, float* outL, float* outR, int n, const Params& p)
{
    struct Shape
    {
        double sizeBase, sizeScale;
        float diffusion, modulation, dampScale, longestDecay;
    };
    static constexpr Shape shapes[6] = {
        { 0.4, 1.8, 0.65f, 6.0f, 1.0f, 30.0f },   // HALL
        { 0.22, 0.55, 0.6f, 2.0f, 1.15f, 2.5f },  // ROOM
        { 0.35, 0.75, 0.78f, 3.0f, 0.35f, 30.0f }, // PLATE
        { 0.18, 0.3, 0.55f, 1.0f, 0.6f, 6.0f },   // SPRING
        { 0.6, 1.55, 0.7f, 8.0f, 0.7f, 30.0f },   // SHIMMER
        { 0.8, 1.4, 0.8f, 28.0f, 0.9f, 30.0f },   // CLOUD
    };

    if (lines[0].empty())
        return;

    const int t = std::clamp (p.type, 0, 5);
    if (t != lastType)
    {
        lastType = t;
        reset();
    }
    const Shape& row = shapes[t];
    const bool spring = t == 3, shimmer = t == 4, cloud = t == 5;
    const bool frozen = p.freeze;

    const double sr = sampleRate;
    const float sizeCoeff = (float) (1.0 - std::exp (-2.0 * twoPi / sr));
    const float decayTime = std::max (std::min (p.decay, row.longestDecay), 0.2f);
    const float dampCoeff = frozen ? 1.0f
                                   : 1.0f - 0.85f * std::clamp (std::clamp (p.damp, 0.0f, 1.0f) * row.dampScale, 0.0f, 1.0f);
    const float diffusion = row.diffusion;
    const float c1 = (float) (1.0 - std::exp (-twoPi * 4200.0 / sr));
    const float c2 = (float) (1.0 - std::exp (-twoPi * 180.0 / sr));
    const float c3 = (float) (1.0 - std::exp (-twoPi * 300.0 / sr));
    const int predelayLength = (int) predelayBuffer.size();
    const int predelay = std::clamp ((int) (std::clamp (p.predelayMs, 0.0f, 250.0f) * sr / 1000.0), 0, std::max (0, predelayLength - 2));
    const double lfoInc = (cloud ? 0.17 : 0.31) / sr;
    const double span = 0.045 * sr;
    const double headStep = 1.0 / span;
    const int shimmerLength = (int) shimmerBuffer.size();
    const float targetSize = std::clamp (p.size, 0.0f, 1.0f);
    const float mix = p.mix;
    // 10^(-3 L / (sr T)) as exp(L x gainScale): a line of L samples falls 60 dB in T seconds.
    const double gainScale = -3.0 * std::log (10.0) / (sr * decayTime);
    constexpr float hadamardScale = 0.35355338f;

    // The network's state in locals.
    float* line[8];
    int lineSize[8], index[8];
    // Each length follows m1 and m2 as (a1 m1) b1 + (a2 m2) b2, in the order the products are
    // formed in the line's formula; unmodulated lines have zeros.
    float longest[8], a1[8] {}, b1[8] {}, a2[8] {}, b2[8] {};
    alignas (16) float damp[8];
    for (int k = 0; k < 8; ++k)
    {
        line[k] = lines[(size_t) k].data();
        lineSize[k] = (int) lines[(size_t) k].size();
        index[k] = lineIndex[k];
        damp[k] = lineDamp[k];
        longest[k] = (float) lineSize[k] - 4.0f;
        if (cloud)
        {
            ((k & 1) != 0 ? a1 : a2)[k] = 0.6f + 0.08f * (float) k;
            ((k & 1) != 0 ? b1 : b2)[k] = row.modulation;
        }
    }
    if (! cloud)
    {
        a1[0] = row.modulation;
        b1[0] = 1.0f;
        a2[5] = row.modulation;
        b2[5] = 1.0f;
    }
    // A line's length at size factor f, as the formula forms it.
    auto baseLength = [&] (int k, double f) { return (float) (lineMs[k] * f * sr / 1000.0); };
    auto factorOf = [&] (float smoothedSize) {
        return std::min (row.sizeBase + row.sizeScale * smoothedSize, largestSizeFactor);
    };

    float* diffuserData[4];
    int diffuserPos[4];
    for (int d = 0; d < 4; ++d)
    {
        diffuserData[d] = diffusers[(size_t) d].data();
        diffuserPos[d] = diffuserIndex[d];
    }
    float* const predelayData = predelayBuffer.data();
    int predelayPos = predelayIndex;
    float* const shimmerData = shimmerBuffer.data();

    // Predelay and diffusers over a stretch of samples, in place: each stage runs through the
    // whole stretch before the next, which gives what running them sample by sample gives.
    auto predelayAndDiffuse = [&] (float* x, int count) {
        if (predelay + count <= predelayLength)
        {
            // Every write, then every read: no read reaches a place written later in the
            // stretch, so the reads find what they would find sample by sample.
            int pos = predelayPos;
            for (int i = 0; i < count;)
            {
                const int run = std::min (count - i, predelayLength - pos);
                std::memcpy (predelayData + pos, x + i, sizeof (float) * (size_t) run);
                i += run;
                pos += run;
                if (pos >= predelayLength)
                    pos = 0;
            }
            int readAt = predelayPos - predelay;
            if (readAt < 0)
                readAt += predelayLength;
            for (int i = 0; i < count;)
            {
                const int run = std::min (count - i, predelayLength - readAt);
                std::memcpy (x + i, predelayData + readAt, sizeof (float) * (size_t) run);
                i += run;
                readAt += run;
                if (readAt >= predelayLength)
                    readAt = 0;
            }
            predelayPos = pos;
        }
        else
        {
            for (int i = 0; i < count; ++i)
            {
                // P = 0 reads the sample just written.
                predelayData[predelayPos] = x[i];
                int readAt = predelayPos - predelay;
                if (readAt < 0)
                    readAt += predelayLength;
                x[i] = predelayData[readAt];
                if (++predelayPos >= predelayLength)
                    predelayPos = 0;
            }
        }
        for (int d = 0; d < 4; ++d)
        {
            const int length = diffuserLength[d];
            int pos = diffuserPos[d];
            for (int i = 0; i < count;)
            {
                // Up to the end of the buffer, then round again.
                const int run = std::min (count - i, length - pos);
                float* const buf = diffuserData[d] + pos;
                float* const v = x + i;
                for (int j = 0; j < run; ++j)
                {
                    const float y = buf[j] - diffusion * v[j];
                    buf[j] = v[j] + diffusion * y;
                    v[j] = y;
                }
                i += run;
                pos += run;
                if (pos >= length)
                    pos = 0;
            }
            diffuserPos[d] = pos;
        }
    };

    // The same for one sample (SHIMMER, whose input depends on the output before it).
    auto predelayAndDiffuseOne = [&] (float x) {
        predelayData[predelayPos] = x;
        int readAt = predelayPos - predelay;
        if (readAt < 0)
            readAt += predelayLength;
        float z = predelayData[readAt];
        if (++predelayPos >= predelayLength)
            predelayPos = 0;
        for (int d = 0; d < 4; ++d)
        {
            float* const buf = diffuserData[d];
            int& pos = diffuserPos[d];
            const float y = buf[pos] - diffusion * z;
            buf[pos] = z + diffusion * y;
            if (++pos >= diffuserLength[d])
                pos = 0;
            z = y;
        }
        return z;
    };

    // The two modulation sines as rotating phasors, set from the exact phase at the start of
    // every stretch; m2 runs at 1.53 times the phase and so jumps when the phase wraps, which
    // sets both again too.
    Phasor lfo1, lfo2;
    auto syncLfo = [&] {
        lfo1.set (twoPi * lfoPhase, twoPi * lfoInc);
        lfo2.set (twoPi * 1.53 * lfoPhase + 1.1, twoPi * 1.53 * lfoInc);
    };

    alignas (16) float input[longestStretch];
    alignas (16) float mod1[longestStretch], mod2[longestStretch];
    alignas (16) float length[longestStretch];
    alignas (16) double factor[longestStretch];
    // Per line and sample: the taps, which become the line outputs y, and the gains, which
    // become the feedback matrix's sums.
    alignas (16) float taps[8][longestStretch], gains[8][longestStretch];

    // The network runs a stretch at a time: first every line's reads for the whole stretch,
    // then the writes. That gives the same result as sample by sample as long as no read
    // reaches a sample written in the same stretch, so a stretch is kept two samples shorter
    // than the shortest length any line can take in it (the size glides monotonically from
    // where it is towards its target, and the modulation adds at most its weights).
    for (int start = 0; start < n;)
    {
        float shortest = 1.0e30f;
        for (int k = 0; k < 8; ++k)
        {
            const float from = baseLength (k, factorOf (size));
            const float to = baseLength (k, factorOf (targetSize));
            float reach = std::min (from, to) - std::abs (a1[k] * b1[k]) - std::abs (a2[k] * b2[k]);
            reach = std::max (std::min (reach, longest[k]), 2.0f);
            shortest = std::min (shortest, reach);
        }
        const int stretch = std::min ({ longestStretch, n - start, std::max (1, (int) shortest - 2) });

        // 1. The size and the modulation of each sample.
        syncLfo();
        const float sizeBefore = size;
        for (int i = 0; i < stretch; ++i)
        {
            size += (targetSize - size) * sizeCoeff;
            factor[i] = factorOf (size);
            mod1[i] = (float) lfo1.s;
            mod2[i] = (float) lfo2.s;
            lfoPhase += lfoInc;
            if (lfoPhase >= 1.0)
            {
                lfoPhase -= 1.0;
                syncLfo();
            }
            else
            {
                lfo1.next();
                lfo2.next();
            }
        }
        const bool sizeHeld = size == sizeBefore;
        const int padded = (stretch + 3) & ~3;
        for (int i = stretch; i < padded; ++i)
        {
            factor[i] = factor[stretch - 1];
            mod1[i] = mod1[stretch - 1];
            mod2[i] = mod2[stretch - 1];
        }

        // 2. Each line's reads and decay gains for the stretch.
        for (int k = 0; k < 8; ++k)
        {
            const float* const buf = line[k];
            const int bufSize = lineSize[k];
            float* const tap = taps[k];
            float* const gain = gains[k];
            const bool still = sizeHeld && a1[k] == 0.0f && a2[k] == 0.0f;

            // Reads len samples behind the write position: the integer part of len gives the
            // index, its fraction the weight of the sample after it.
            auto readAt = [&] (int i, float len) {
                const int whole = (int) len;
                const float fraction = len - (float) whole;
                int at = index[k] + i - whole;
                float w = 0.0f;
                if (fraction > 0.0f)
                {
                    at -= 1;
                    w = 1.0f - fraction;
                }
                if (at >= bufSize)
                    at -= bufSize;
                if (at < 0)
                    at += bufSize;
                const int next = at + 1 >= bufSize ? 0 : at + 1;
                return buf[at] + (buf[next] - buf[at]) * w;
            };

            if (still)
            {
                // One length for the whole stretch: consecutive reads, one gain.
                const float len = std::max (std::min (baseLength (k, factor[0]), longest[k]), 2.0f);
                const int whole = (int) len;
                const float fraction = len - (float) whole;
                int at = index[k] - whole;
                float w = 0.0f;
                if (fraction > 0.0f)
                {
                    at -= 1;
                    w = 1.0f - fraction;
                }
                if (at < 0)
                    at += bufSize;
                // Up to the end of the buffer without wrapping, then the rest one by one.
                const int plain = std::max (0, std::min (stretch, bufSize - 1 - at));
                const float* const from = buf + at;
                for (int i = 0; i < plain; ++i)
                    tap[i] = from[i] + (from[i + 1] - from[i]) * w;
                for (int i = plain; i < stretch; ++i)
                    tap[i] = readAt (i, len);
                const float g = frozen ? 1.0f : (float) std::exp (len * gainScale);
                std::fill (gain, gain + stretch, g);
                continue;
            }

            // Four samples at a time; the stretch's last values stand in for the samples
            // beyond its end that fill the last four.
            const Floats4 a1k = broadcast (a1[k]), b1k = broadcast (b1[k]), a2k = broadcast (a2[k]), b2k = broadcast (b2[k]);
            const Floats4 longestK = broadcast (longest[k]), two = broadcast (2.0f), one = broadcast (1.0f);
            const Ints4 sizeK = { bufSize, bufSize, bufSize, bufSize };
            const float heldBase = baseLength (k, factor[0]);
            Floats4 low = broadcast (1.0e30f), high = broadcast (-1.0e30f);
            for (int i = 0; i < padded; i += 4)
            {
                const Floats4 base = sizeHeld ? broadcast (heldBase)
                                              : Floats4 { baseLength (k, factor[i]), baseLength (k, factor[i + 1]),
                                                          baseLength (k, factor[i + 2]), baseLength (k, factor[i + 3]) };
                Floats4 len = base + a1k * load4 (mod1 + i) * b1k + a2k * load4 (mod2 + i) * b2k;
                len = longestK < len ? longestK : len;
                len = len < two ? two : len;
                store4 (length + i, len);
                low = len < low ? len : low;
                high = high < len ? len : high;

                // Read len samples behind the write position: the integer part gives the
                // index, the fraction the weight of the sample after it.
                const Ints4 whole = __builtin_convertvector (len, Ints4);
                const Floats4 fraction = len - __builtin_convertvector (whole, Floats4);
                const Ints4 between = fraction > broadcast (0.0f); // -1 where true
                Ints4 at = index[k] + i + lanes - whole + between;
                at += (at < 0) & sizeK;
                at -= (at >= sizeK) & sizeK;
                Ints4 after = at + 1;
                after &= after < sizeK;
                const Floats4 w = (Floats4) ((Ints4) (one - fraction) & between);
                const Floats4 first = { buf[at[0]], buf[at[1]], buf[at[2]], buf[at[3]] };
                const Floats4 second = { buf[after[0]], buf[after[1]], buf[after[2]], buf[after[3]] };
                store4 (tap + i, first + (second - first) * w);
            }
            const float lowest = std::min ({ low[0], low[1], low[2], low[3] });
            const float highest = std::max ({ high[0], high[1], high[2], high[3] });
            if (frozen)
            {
                std::fill (gain, gain + stretch, 1.0f);
            }
            else if ((highest - lowest) * std::abs (gainScale) <= 0.25)
            {
                // The exact gain at the middle length, times a short series for the rest.
                const float middle = lowest + (highest - lowest) * 0.5f;
                const float anchor = (float) std::exp (middle * gainScale);
                const float scale = (float) gainScale;
                for (int i = 0; i < stretch; ++i)
                    gain[i] = anchor * expSeries ((length[i] - middle) * scale);
            }
            else
            {
                for (int i = 0; i < stretch; ++i)
                    gain[i] = (float) std::exp (length[i] * gainScale);
            }
        }

        // 3. Damping, then the gains: taps become the line outputs y. The damping runs along
        // the samples, four lines at a time in the lanes of a vector (4 x 4 blocks turned
        // between the line-by-line layout and the sample-by-sample one); the tail of fewer
        // than four samples goes one by one.
        const int whole4 = stretch & ~3;
        for (int half = 0; half < 2; ++half)
        {
            float* const row0 = taps[4 * half];
            float* const row1 = taps[4 * half + 1];
            float* const row2 = taps[4 * half + 2];
            float* const row3 = taps[4 * half + 3];
            Floats4 state = load4 (damp + 4 * half);
            for (int i = 0; i < whole4; i += 4)
            {
                Floats4 column[4];
                transpose (load4 (row0 + i), load4 (row1 + i), load4 (row2 + i), load4 (row3 + i), column);
                for (auto& v : column)
                {
                    state += (v - state) * dampCoeff;
                    v = state;
                }
                Floats4 rows[4];
                transpose (column[0], column[1], column[2], column[3], rows);
                store4 (row0 + i, rows[0]);
                store4 (row1 + i, rows[1]);
                store4 (row2 + i, rows[2]);
                store4 (row3 + i, rows[3]);
            }
            store4 (damp + 4 * half, state);
        }
        for (int i = whole4; i < stretch; ++i)
            for (int k = 0; k < 8; ++k)
            {
                damp[k] += (taps[k][i] - damp[k]) * dampCoeff;
                taps[k][i] = damp[k];
            }
        for (int k = 0; k < 8; ++k)
            for (int i = 0; i < stretch; ++i)
                taps[k][i] *= gains[k][i];
        float (&y)[8][longestStretch] = taps;

        // Hadamard butterfly in natural order, H[k][j] = (-1)^popcount(k & j), for every
        // sample of the stretch; the sums replace the gains.
        for (int i = 0; i < stretch; ++i)
        {
            const float s0 = y[0][i] + y[1][i], s1 = y[0][i] - y[1][i], s2 = y[2][i] + y[3][i], s3 = y[2][i] - y[3][i];
            const float s4 = y[4][i] + y[5][i], s5 = y[4][i] - y[5][i], s6 = y[6][i] + y[7][i], s7 = y[6][i] - y[7][i];
            const float t0 = s0 + s2, t1 = s1 + s3, t2 = s0 - s2, t3 = s1 - s3;
            const float t4 = s4 + s6, t5 = s5 + s7, t6 = s4 - s6, t7 = s5 - s7;
            gains[0][i] = t0 + t4;
            gains[1][i] = t1 + t5;
            gains[2][i] = t2 + t6;
            gains[3][i] = t3 + t7;
            gains[4][i] = t0 - t4;
            gains[5][i] = t1 - t5;
            gains[6][i] = t2 - t6;
            gains[7][i] = t3 - t7;
        }
        float (&hsum)[8][longestStretch] = gains;

        // 4. The input side. Without SHIMMER it does not depend on the network's output, so
        // it runs ahead for the whole stretch; SHIMMER feeds back and goes sample by sample.
        for (int i = 0; i < stretch; ++i)
            input[i] = frozen ? 0.0f
                              : ((inL != nullptr ? inL[start + i] : 0.0f) + (inR != nullptr ? inR[start + i] : 0.0f)) * 0.5f;
        if (spring && ! frozen)
        {
            // Sample by sample, so that the twelve stages of neighbouring samples overlap.
            float springX[12], springY[12];
            std::copy (std::begin (springIn), std::end (springIn), springX);
            std::copy (std::begin (springOut), std::end (springOut), springY);
            for (int i = 0; i < stretch; ++i)
            {
                float x = input[i];
                for (int s = 0; s < 12; ++s)
                {
                    const float y = -0.62f * x + springX[s] + 0.62f * springY[s];
                    springX[s] = x;
                    springY[s] = y;
                    x = y;
                }
                input[i] = x;
            }
            std::copy (springX, springX + 12, springIn);
            std::copy (springY, springY + 12, springOut);
        }
        if (! shimmer)
            predelayAndDiffuse (input, stretch);

        // 5. Per sample: the shimmer and the outputs. Plain rooms add the two sums straight to
        // the outputs, in a loop the compiler can run several samples at a time.
        if (! shimmer && ! spring)
        {
            float* const toL = outL + start;
            float* const toR = outR + start;
            for (int i = 0; i < stretch; ++i)
            {
                toL[i] += mix * (0.3f * (y[0][i] + y[2][i] + y[4][i] + y[6][i]));
                toR[i] += mix * (0.3f * (y[1][i] + y[3][i] + y[5][i] + y[7][i]));
            }
            const int last = stretch - 1;
            const float lastL = 0.3f * (y[0][last] + y[2][last] + y[4][last] + y[6][last]);
            const float lastR = 0.3f * (y[1][last] + y[3][last] + y[5][last] + y[7][last]);
            shimmerFeed = (lastL + lastR) * 0.5f;
        }
        for (int i = 0; (shimmer || spring) && i < stretch; ++i)
        {
            if (shimmer)
            {
                float z = input[i];
                shimmerOut = 0.0f;
                if (! frozen)
                {
                    shimmerData[shimmerIndex] = shimmerFeed;
                    float v = 0.0f;
                    for (int head = 0; head < 2; ++head)
                    {
                        double q = shimmerPhase + head * 0.5;
                        if (q >= 1.0)
                            q -= 1.0;
                        const double behind = (1.0 - q) * span + 2.0; // below the buffer's length
                        double position = shimmerIndex - behind;
                        if (position < 0.0)
                            position += shimmerLength;
                        int at = (int) position;
                        const float frac = (float) (position - at);
                        if (at >= shimmerLength)
                            at -= shimmerLength;
                        const int after = at + 1 >= shimmerLength ? 0 : at + 1;
                        const float read = shimmerData[at] + (shimmerData[after] - shimmerData[at]) * frac;
                        v += (float) (1.0 - std::abs (2.0 * q - 1.0)) * read;
                    }
                    if (++shimmerIndex >= shimmerLength)
                        shimmerIndex = 0;
                    shimmerPhase += headStep;
                    if (shimmerPhase >= 1.0)
                        shimmerPhase -= 1.0;
                    shimmerLowCut += (v - shimmerLowCut) * c3;
                    shimmerOut = v - shimmerLowCut;
                    z += saturate (2.0f * shimmerOut);
                }
                input[i] = predelayAndDiffuseOne (z);
            }

            const float wL = 0.3f * (y[0][i] + y[2][i] + y[4][i] + y[6][i]);
            const float wR = 0.3f * (y[1][i] + y[3][i] + y[5][i] + y[7][i]);
            float left = wL, right = wR;
            if (spring)
            {
                const float mid = (wL + wR) * 0.5f;
                springLow += (mid - springLow) * c1;
                springBand += (springLow - springBand) * c2;
                const float band = 1.4f * (springLow - springBand);
                const float side = (wL - wR) * 0.5f;
                left = band + side * 0.5f;
                right = band - side * 0.5f;
            }
            shimmerFeed = (left + right) * 0.5f;
            if (shimmer)
            {
                left += 0.7f * shimmerOut;
                right += 0.7f * shimmerOut;
            }

            outL[start + i] += mix * left;
            outR[start + i] += mix * right;
        }
        if (! shimmer)
            shimmerOut = 0.0f;

        // 6. The writes: each line gets its sum of the matrix and the diffused input.
        for (int k = 0; k < 8; ++k)
        {
            float* const buf = line[k];
            const int bufSize = lineSize[k];
            const float sign = (k & 1) == 0 ? 1.0f : -1.0f;
            const float* const h = hsum[k];
            int at = index[k];
            for (int i = 0; i < stretch;)
            {
                const int run = std::min (stretch - i, bufSize - at);
                float* const to = buf + at;
                for (int j = 0; j < run; ++j)
                    to[j] = hadamardScale * h[i + j] + sign * (0.35f * input[i + j]);
                i += run;
                at += run;
                if (at >= bufSize)
                    at = 0;
            }
            index[k] = at;
        }

        start += stretch;
    }

    for (int k = 0; k < 8; ++k)
    {
        lineIndex[k] = index[k];
        lineDamp[k] = damp[k];
    }
    for (int d = 0; d < 4; ++d)
        diffuserIndex[d] = diffuserPos[d];
    predelayIndex = predelayPos;
}
} // namespace vorn
