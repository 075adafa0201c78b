#include "engine/fx/SpaceReverb.h"
#include "engine/fx/Phasor.h"
#include "engine/fx/Saturate.h"

#include <algorithm>
#include <cmath>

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

inline Floats4 magnitude (Floats4 v) noexcept
{
    return (Floats4) ((Ints4) v & 0x7fffffff);
}

inline float linearRead (const float* buf, int n, double position) noexcept
{
    while (position < 0.0)
        position += n;
    int i = (int) position;
    const float t = (float) (position - i);
    if (i >= n)
        i -= n;
    const int j = i + 1 >= n ? 0 : i + 1;
    return buf[i] + (buf[j] - buf[i]) * t;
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

    // The network's eight lines side by side in two vectors of four, so that the lengths,
    // read positions, damping and gains are worked out four lines at a time; only the reads
    // and writes of the lines themselves go one by one.
    const Floats4 zero = broadcast (0.0f), one = broadcast (1.0f), two = broadcast (2.0f);
    float* line[8];
    Ints4 lineSize[2], index[2];
    Floats4 damp[2], longest[2], weight1[2], weight2[2]; // weights: how much of m1 and m2 each length follows
    for (int k = 0; k < 8; ++k)
    {
        const int h = k >> 2, j = k & 3;
        line[k] = lines[(size_t) k].data();
        lineSize[h][j] = (int) lines[(size_t) k].size();
        index[h][j] = lineIndex[k];
        damp[h][j] = lineDamp[k];
        longest[h][j] = (float) lines[(size_t) k].size() - 4.0f;
        weight1[h][j] = weight2[h][j] = 0.0f;
        if (cloud)
            ((k & 1) != 0 ? weight1 : weight2)[h][j] = (0.6f + 0.08f * (float) k) * row.modulation;
    }
    if (! cloud)
    {
        weight1[0][0] = row.modulation;
        weight2[1][1] = row.modulation;
    }
    const Floats4 dampCoeffs = broadcast (dampCoeff);
    const Floats4 gainScales = broadcast ((float) gainScale);

    float* diffuserData[4];
    int diffuserPos[4], diffuserSize[4];
    for (int d = 0; d < 4; ++d)
    {
        diffuserData[d] = diffusers[(size_t) d].data();
        diffuserPos[d] = diffuserIndex[d];
        diffuserSize[d] = diffuserLength[d];
    }
    float* const predelayData = predelayBuffer.data();
    int predelayPos = predelayIndex;
    float* const shimmerData = shimmerBuffer.data();

    // A line's decay gain changes only with its length. Each line keeps an anchor length whose
    // gain is exact; within a small distance of it the gain is the anchor's times a short
    // series for exp, which is exact to float rounding there. The first sample anchors.
    Floats4 anchorLength[2] = { broadcast (-1.0e30f), broadcast (-1.0e30f) };
    Floats4 anchorGain[2] = { one, one };

    double lineSamples[8]; // line lengths at size factor 1
    for (int k = 0; k < 8; ++k)
        lineSamples[k] = lineMs[k] * sr / 1000.0;
    Floats4 baseLength[2] = { zero, zero };
    float sizeUsed = -1.0f; // the size the base lengths were worked out for

    // The two modulation sines as rotating phasors; m2 runs at 1.53 times the phase and so
    // jumps when the phase wraps, which restarts both from the exact values.
    Phasor lfo1, lfo2;
    auto syncLfo = [&] {
        lfo1.set (twoPi * lfoPhase, twoPi * lfoInc);
        lfo2.set (twoPi * 1.53 * lfoPhase + 1.1, twoPi * 1.53 * lfoInc);
    };
    syncLfo();

    for (int i = 0; i < n; ++i)
    {
        if ((i & 255) == 255)
            syncLfo(); // keeps the phasors within rounding on long calls

        size += (targetSize - size) * sizeCoeff;
        if (size != sizeUsed)
        {
            sizeUsed = size;
            const double factor = std::min (row.sizeBase + row.sizeScale * size, largestSizeFactor);
            for (int k = 0; k < 8; ++k)
                baseLength[k >> 2][k & 3] = (float) (factor * lineSamples[k]);
        }

        float x = frozen ? 0.0f
                         : ((inL != nullptr ? inL[i] : 0.0f) + (inR != nullptr ? inR[i] : 0.0f)) * 0.5f;

        if (spring && ! frozen)
        {
            for (int s = 0; s < 12; ++s)
            {
                const float y = -0.62f * x + springIn[s] + 0.62f * springOut[s];
                springIn[s] = x;
                springOut[s] = y;
                x = y;
            }
        }

        shimmerOut = 0.0f;
        if (shimmer && ! frozen)
        {
            shimmerData[shimmerIndex] = shimmerFeed;
            float v = 0.0f;
            for (int head = 0; head < 2; ++head)
            {
                double q = shimmerPhase + head * 0.5;
                if (q >= 1.0)
                    q -= 1.0;
                const double behind = (1.0 - q) * span + 2.0;
                const float read = linearRead (shimmerData, shimmerLength, shimmerIndex - behind);
                v += (float) (1.0 - std::abs (2.0 * q - 1.0)) * read;
            }
            if (++shimmerIndex >= shimmerLength)
                shimmerIndex = 0;
            shimmerPhase += headStep;
            if (shimmerPhase >= 1.0)
                shimmerPhase -= 1.0;
            shimmerLowCut += (v - shimmerLowCut) * c3;
            shimmerOut = v - shimmerLowCut;
            x += saturate (2.0f * shimmerOut);
        }

        // Predelay: P = 0 reads the sample just written.
        predelayData[predelayPos] = x;
        int readAt = predelayPos - predelay;
        if (readAt < 0)
            readAt += predelayLength;
        float z = predelayData[readAt];
        if (++predelayPos >= predelayLength)
            predelayPos = 0;

        for (int d = 0; d < 4; ++d)
        {
            float* buf = diffuserData[d];
            int pos = diffuserPos[d];
            const float y = buf[pos] - diffusion * z;
            buf[pos] = z + diffusion * y;
            diffuserPos[d] = ++pos >= diffuserSize[d] ? 0 : pos;
            z = y;
        }

        const float m1 = (float) lfo1.s;
        const float m2 = (float) lfo2.s;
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

        Floats4 length[2], y[2];
        for (int h = 0; h < 2; ++h)
        {
            Floats4 v = baseLength[h] + weight1[h] * m1 + weight2[h] * m2;
            v = longest[h] < v ? longest[h] : v;
            v = v < two ? two : v;
            length[h] = v;
            // Read v samples behind the write position: the integer part gives the index,
            // the fraction the weight of the sample after it.
            const Ints4 whole = __builtin_convertvector (v, Ints4);
            const Floats4 fraction = v - __builtin_convertvector (whole, Floats4);
            const Ints4 between = fraction > zero; // -1 where true
            Ints4 from = index[h] - whole + between;
            from += (from < 0) & lineSize[h];
            Ints4 after = from + 1;
            after &= after < lineSize[h];
            const Floats4 weight = between ? one - fraction : zero;
            float* const* group = line + 4 * h;
            const Floats4 first = { group[0][from[0]], group[1][from[1]], group[2][from[2]], group[3][from[3]] };
            const Floats4 second = { group[0][after[0]], group[1][after[1]], group[2][after[2]], group[3][after[3]] };
            const Floats4 tap = first + (second - first) * weight;
            damp[h] += (tap - damp[h]) * dampCoeffs;
        }

        if (frozen)
        {
            y[0] = damp[0];
            y[1] = damp[1];
        }
        else
        {
            Floats4 e[2];
            Ints4 far {};
            for (int h = 0; h < 2; ++h)
            {
                e[h] = (length[h] - anchorLength[h]) * gainScales;
                far |= magnitude (e[h]) > broadcast (0.125f);
            }
            if ((far[0] | far[1] | far[2] | far[3]) != 0)
            {
                for (int k = 0; k < 8; ++k)
                {
                    const int h = k >> 2, j = k & 3;
                    if (std::abs (e[h][j]) > 0.125f)
                    {
                        anchorLength[h][j] = length[h][j];
                        anchorGain[h][j] = (float) std::exp (length[h][j] * gainScale);
                        e[h][j] = 0.0f;
                    }
                }
            }
            for (int h = 0; h < 2; ++h)
            {
                // exp(e) to fifth order; the error is below 1e-8 for |e| <= 0.125.
                const Floats4 x = e[h];
                const Floats4 series = 1.0f + x * (1.0f + x * (0.5f + x * (1.0f / 6.0f + x * (1.0f / 24.0f + x * (1.0f / 120.0f)))));
                y[h] = damp[h] * (anchorGain[h] * series);
            }
        }

        const float y0 = y[0][0], y1 = y[0][1], y2 = y[0][2], y3 = y[0][3];
        const float y4 = y[1][0], y5 = y[1][1], y6 = y[1][2], y7 = y[1][3];
        // Hadamard butterfly in natural order: H[k][j] = (-1)^popcount(k & j).
        const float a0 = y0 + y1, a1 = y0 - y1, a2 = y2 + y3, a3 = y2 - y3;
        const float a4 = y4 + y5, a5 = y4 - y5, a6 = y6 + y7, a7 = y6 - y7;
        const float b0 = a0 + a2, b1 = a1 + a3, b2 = a0 - a2, b3 = a1 - a3;
        const float b4 = a4 + a6, b5 = a5 + a7, b6 = a4 - a6, b7 = a5 - a7;
        const float hsum[8] = { b0 + b4, b1 + b5, b2 + b6, b3 + b7, b0 - b4, b1 - b5, b2 - b6, b3 - b7 };

        const float feed = 0.35f * z;
        for (int k = 0; k < 8; ++k)
            line[k][index[k >> 2][k & 3]] = hadamardScale * hsum[k] + ((k & 1) == 0 ? feed : -feed);
        for (int h = 0; h < 2; ++h)
        {
            index[h] += 1;
            index[h] &= index[h] < lineSize[h];
        }

        const float wL = 0.3f * (y0 + y2 + y4 + y6);
        const float wR = 0.3f * (y1 + y3 + y5 + y7);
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

        outL[i] += mix * left;
        outR[i] += mix * right;
    }

    for (int k = 0; k < 8; ++k)
    {
        lineIndex[k] = index[k >> 2][k & 3];
        lineDamp[k] = damp[k >> 2][k & 3];
    }
    for (int d = 0; d < 4; ++d)
        diffuserIndex[d] = diffuserPos[d];
    predelayIndex = predelayPos;
}
} // namespace vorn
