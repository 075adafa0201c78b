// The reverb's network in its plain form, one stage after the other over a stretch of samples
// and within each stage one sample after the other, as the design's per-sample steps say. Each
// stage runs through the whole stretch before the next: no read of a line reaches a sample
// written in the same stretch (the caller keeps the stretch short enough), so this gives what
// running every step sample by sample gives. This is the path that runs where eight-lane
// registers are missing, and the reference the kernels are held to, bit for bit.

#include "engine/fx/ReverbPlain.h"
#include "engine/fx/ReverbRooms.h"
#include "engine/fx/Saturate.h"

#include <cmath>

namespace vorn::reverb
{
namespace
{
    void rotate (Clock& clock, const Settings& s) noexcept
    {
        for (int j = 0; j < 2; ++j)
        {
            const double c = clock.c[j] * s.stepCos[j] - clock.s[j] * s.stepSin[j];
            clock.s[j] = clock.s[j] * s.stepCos[j] + clock.c[j] * s.stepSin[j];
            clock.c[j] = c;
        }
    }

    /** Linear interpolation `length` samples behind the write position `at`: the whole part
        of the length gives the place, its fraction the weight of the sample after it. */
    float readBehind (const float* buffer, int size, int at, float length) noexcept
    {
        const int whole = (int) length;
        const float fraction = length - (float) whole;
        const bool between = fraction > 0.0f;
        const float w = between ? 1.0f - fraction : 0.0f;
        int from = at - whole - (between ? 1 : 0);
        if (from < 0)
            from += size;
        else if (from >= size)
            from -= size;
        const int next = from + 1 >= size ? 0 : from + 1;
        return buffer[from] + (buffer[next] - buffer[from]) * w;
    }

    // exp (e) to fifth order; the error is below 1e-8 for |e| <= 0.125.
    float expSeries (float e) noexcept
    {
        return 1.0f + e * (1.0f + e * (0.5f + e * (1.0f / 6.0f + e * (1.0f / 24.0f + e * (1.0f / 120.0f)))));
    }

    float gainAt (const Stretch& st, int k, int i) noexcept
    {
        const LineGain& g = st.gain[k];
        switch (g.kind)
        {
            case LineGain::one: return g.value;
            case LineGain::series: return g.value * expSeries ((st.length[k][i] - g.middle) * g.scale);
            case LineGain::each: break;
        }
        return st.exactGain[k][i];
    }

    float shimmerSample (const Settings& s, Network& net, float feed) noexcept
    {
        // The output of the sample before goes in.
        const int now = net.shimmerIndex;
        net.shimmerData[now] = feed;
        const float out = shimmerOctave (s, net, now);
        if (++net.shimmerIndex >= net.shimmerLength)
            net.shimmerIndex = 0;
        return out;
    }
} // namespace

void setSines (const Settings& s, Clock& clock) noexcept
{
    constexpr double twoPi = 6.283185307179586476925286766559;
    const double angle[2] = { twoPi * clock.phase, twoPi * 1.53 * clock.phase + 1.1 };
    for (int j = 0; j < 2; ++j)
    {
        clock.c[j] = std::cos (angle[j]);
        clock.s[j] = std::sin (angle[j]);
    }
}

void clockPlain (const Settings& s, Clock& clock, Stretch& st) noexcept
{
    setSines (s, clock);
    for (int i = 0; i < st.count; ++i)
    {
        // 3.1 The size glides towards SIZE.
        clock.size += (s.targetSize - clock.size) * s.sizeCoeff;
        st.factor[i] = sizeFactor (s, clock.size);

        // 3.7 The two modulation sines; set again from the exact phase when it wraps.
        st.mod1[i] = (float) clock.s[0];
        st.mod2[i] = (float) clock.s[1];
        clock.phase += s.lfoInc;
        if (clock.phase >= 1.0)
        {
            clock.phase -= 1.0;
            setSines (s, clock);
        }
        else
        {
            rotate (clock, s);
        }
    }
}

void lengthsPlain (const Settings& s, const Network& net, Stretch& st) noexcept
{
    // 3.8 Each line's length at the size factor, moved by its sine, held to 2..longest.
    for (int k = 0; k < numLines; ++k)
    {
        const float* const sine = s.source[k] == 1 ? st.mod1 : (s.source[k] == 2 ? st.mod2 : nullptr);
        float lowest = 1.0e30f, highest = -1.0e30f;
        for (int i = 0; i < st.count; ++i)
        {
            float length = baseLength (s, k, st.factor[i]);
            if (sine != nullptr)
                length = length + s.modA[k] * sine[i] * s.modB[k];
            length = net.longest[k] < length ? net.longest[k] : length;
            length = length < 2.0f ? 2.0f : length;
            st.length[k][i] = length;
            lowest = length < lowest ? length : lowest;
            highest = highest < length ? length : highest;
        }
        st.lowest[k] = lowest;
        st.highest[k] = highest;
    }
}

void readPlain (const Settings& s, Network& net, Stretch& st) noexcept
{
    // 3.8 The taps, each through its line's damping filter.
    for (int k = 0; k < numLines; ++k)
        for (int i = 0; i < st.count; ++i)
        {
            int at = net.index[k] + i;
            if (at >= net.lineSize[k])
                at -= net.lineSize[k];
            const float tap = readBehind (net.line[k], net.lineSize[k], at, st.length[k][i]);
            net.damp[k] += (tap - net.damp[k]) * s.dampCoeff;
            st.tap[k][i] = net.damp[k];
        }
}

void sumsPlain (Stretch& st) noexcept
{
    // 3.8 The line outputs y; 3.9 the Hadamard matrix in natural order, H[k][j] =
    // (-1)^popcount (k & j), as a butterfly; 3.10 the wet sums of the even and the odd lines.
    for (int i = 0; i < st.count; ++i)
    {
        float y[numLines], h[numLines];
        for (int k = 0; k < numLines; ++k)
            y[k] = h[k] = st.tap[k][i] * gainAt (st, k, i);
        for (int stride = 1; stride < numLines; stride *= 2)
            for (int base = 0; base < numLines; base += 2 * stride)
                for (int j = base; j < base + stride; ++j)
                {
                    const float a = h[j], b = h[j + stride];
                    h[j] = a + b;
                    h[j + stride] = a - b;
                }
        for (int k = 0; k < numLines; ++k)
            st.sum[k][i] = h[k];
        st.wetL[i] = 0.3f * (y[0] + y[2] + y[4] + y[6]);
        st.wetR[i] = 0.3f * (y[1] + y[3] + y[5] + y[7]);
        st.feed[i + 1] = (st.wetL[i] + st.wetR[i]) * 0.5f;
    }
}

void inputPlain (const Settings& s, Network& net, const float* inL, const float* inR, Stretch& st) noexcept
{
    for (int i = 0; i < st.count; ++i)
    {
        // 3.2 The mono input, silent while frozen.
        float x = s.frozen ? 0.0f : ((inL != nullptr ? inL[i] : 0.0f) + (inR != nullptr ? inR[i] : 0.0f)) * 0.5f;

        // 3.3 SPRING: twelve first-order allpasses.
        if (s.spring && ! s.frozen)
            x = springStages (net, x);

        // 3.4 SHIMMER: the pitch shifter in the loop.
        st.shimmerOut[i] = 0.0f;
        if (s.shimmer && ! s.frozen)
        {
            st.shimmerOut[i] = shimmerSample (s, net, st.feed[i]);
            x += saturate (2.0f * st.shimmerOut[i]);
        }

        // 3.5 Predelay: P = 0 reads the sample just written.
        net.predelayData[net.predelayIndex] = x;
        int readAt = net.predelayIndex - s.predelay;
        if (readAt < 0)
            readAt += net.predelayLength;
        x = net.predelayData[readAt];
        if (++net.predelayIndex >= net.predelayLength)
            net.predelayIndex = 0;

        // 3.6 Four diffusing allpasses.
        for (int d = 0; d < numDiffusers; ++d)
        {
            float& stored = net.diffuser[d][net.diffuserIndex[d]];
            const float y = stored - s.diffusion * x;
            stored = x + s.diffusion * y;
            x = y;
            if (++net.diffuserIndex[d] >= net.diffuserLength[d])
                net.diffuserIndex[d] = 0;
        }
        st.input[i] = x;
    }
}

void writePlain (Network& net, const Stretch& st) noexcept
{
    // 3.9 Each line takes its sum of the matrix and the diffused input, added on even lines
    // and taken away on odd ones.
    for (int i = 0; i < st.count; ++i)
    {
        const float z = 0.35f * st.input[i];
        for (int k = 0; k < numLines; ++k)
        {
            const float scaled = hadamardScale * st.sum[k][i];
            net.line[k][net.index[k]] = (k & 1) == 0 ? scaled + z : scaled - z;
            if (++net.index[k] >= net.lineSize[k])
                net.index[k] = 0;
        }
    }
}

void outputPlain (const Settings& s, Network& net, const Stretch& st, float* outL, float* outR) noexcept
{
    // 3.10 SPRING band-limits the mid and halves the sides; SHIMMER adds its octave; 3.11 the
    // mix of the wet signal goes to the outputs.
    float left = 0.0f, right = 0.0f;
    for (int i = 0; i < st.count; ++i)
    {
        left = st.wetL[i];
        right = st.wetR[i];
        if (s.spring)
        {
            const float mid = (left + right) * 0.5f;
            net.springLow += (mid - net.springLow) * s.springLowCoeff;
            net.springBand += (net.springLow - net.springBand) * s.springBandCoeff;
            const float band = 1.4f * (net.springLow - net.springBand);
            const float side = (left - right) * 0.5f;
            left = band + side * 0.5f;
            right = band - side * 0.5f;
        }
        outL[i] += s.mix * (s.shimmer ? left + 0.7f * st.shimmerOut[i] : left);
        outR[i] += s.mix * (s.shimmer ? right + 0.7f * st.shimmerOut[i] : right);
    }
    net.shimmerFeed = (left + right) * 0.5f;
    net.shimmerOut = s.shimmer ? st.shimmerOut[st.count - 1] : 0.0f;
}
} // namespace vorn::reverb
