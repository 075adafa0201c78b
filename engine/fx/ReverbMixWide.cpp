// The reverb's feedback matrix, line writes and outputs on eight-lane registers: the kernels
// beside sumsPlain, writePlain and outputPlain (ReverbPlain.cpp), with the same numbers. Eight
// samples share a register; every lane does the plain form's operations in the same order.
// Built for AVX2; includes nothing but the SIMD layer and plain data.

#include "engine/WideOps.h"
#include "engine/fx/ReverbStretch.h"

namespace vorn::reverb
{
namespace
{
    using namespace vorn::wide;

    // exp (e) to fifth order, as the plain form has it.
    Floats expSeries (const Floats& e) noexcept
    {
        // The nesting is the plain form's, innermost term first; regrouping it would change the
        // rounding and break the bit-for-bit match.
        return Floats (1.0f) + e * (Floats (1.0f) + e * (Floats (0.5f) + e * (Floats (1.0f / 6.0f) + e * (Floats (1.0f / 24.0f) + e * Floats (1.0f / 120.0f)))));
    }

    /** The usual mixes of gains get code of their own: every line one gain (still, or frozen),
        lines 0 and 5 on the series and the rest one gain, or every line on the series. */
    enum class Gains { any, allOne, twoSeries, allSeries };

    // For the three named mixes the answer is known at compile time, so the switch in sums folds
    // away and the inner loop carries no test; only `any` looks at the stretch's own kinds.
    template <Gains gains>
    LineGain::Kind kindOf (const Stretch& st, int k) noexcept
    {
        if constexpr (gains == Gains::allOne)
            return LineGain::one;
        else if constexpr (gains == Gains::twoSeries)
            return k == 0 || k == 5 ? LineGain::series : LineGain::one;
        else if constexpr (gains == Gains::allSeries)
            return LineGain::series;
        else
            return st.gain[k].kind;
    }

    template <Gains gains>
    void sums (Stretch& st) noexcept
    {
        // A line's gain constants hold for the whole stretch, so they are spread over the lanes
        // once, before the loop.
        Floats value[numLines], middle[numLines], scale[numLines];
        for (int k = 0; k < numLines; ++k)
        {
            value[k] = Floats (st.gain[k].value);
            middle[k] = Floats (st.gain[k].middle);
            scale[k] = Floats (st.gain[k].scale);
        }
        // Rounded up to whole registers: 13 samples give (13 + 7) / 8 * 8 = 16. The surplus lanes
        // hold no samples, and the later stages stop at count. A full stretch of 128 is already a
        // multiple of eight, so the rows are never overrun.
        const int padded = (st.count + lanes - 1) / lanes * lanes;
        for (int i = 0; i < padded; i += lanes)
        {
            Floats v[numLines];
            for (int k = 0; k < numLines; ++k)
            {
                // Aligned loads hold for every line because a row is 128 floats, a multiple of the
                // register size, and i moves in eights.
                const Floats tap = Floats::load_aligned (st.tap[k] + i);
                switch (kindOf<gains> (st, k))
                {
                    case LineGain::one: v[k] = tap * value[k]; break;
                    case LineGain::series:
                        // The gain is finished before it meets the tap, as gainAt does it;
                        // multiplying the tap by the value first could round differently.
                        v[k] = tap * (value[k] * expSeries ((Floats::load_aligned (st.length[k] + i) - middle[k]) * scale[k]));
                        break;
                    case LineGain::each: v[k] = tap * Floats::load_aligned (st.exactGain[k] + i); break;
                }
            }
            const Floats s0 = v[0] + v[1], s1 = v[0] - v[1], s2 = v[2] + v[3], s3 = v[2] - v[3];
            const Floats s4 = v[4] + v[5], s5 = v[4] - v[5], s6 = v[6] + v[7], s7 = v[6] - v[7];
            const Floats t0 = s0 + s2, t1 = s1 + s3, t2 = s0 - s2, t3 = s1 - s3;
            const Floats t4 = s4 + s6, t5 = s5 + s7, t6 = s4 - s6, t7 = s5 - s7;
            (t0 + t4).store_aligned (st.sum[0] + i);
            (t1 + t5).store_aligned (st.sum[1] + i);
            (t2 + t6).store_aligned (st.sum[2] + i);
            (t3 + t7).store_aligned (st.sum[3] + i);
            (t0 - t4).store_aligned (st.sum[4] + i);
            (t1 - t5).store_aligned (st.sum[5] + i);
            (t2 - t6).store_aligned (st.sum[6] + i);
            (t3 - t7).store_aligned (st.sum[7] + i);
            // These take the line outputs themselves, which the butterfly leaves untouched in v.
            // Their half sum is stored one place on, hence unaligned, so that feed[i] belongs to
            // sample i - 1; feed[0] is not written here.
            const Floats wetL = Floats (0.3f) * (v[0] + v[2] + v[4] + v[6]);
            const Floats wetR = Floats (0.3f) * (v[1] + v[3] + v[5] + v[7]);
            wetL.store_aligned (st.wetL + i);
            wetR.store_aligned (st.wetR + i);
            ((wetL + wetR) * Floats (0.5f)).store_unaligned (st.feed + i + 1);
        }
    }
} // namespace

// Picks the kernel once per stretch. All four give the same numbers, so a mix that fits no special
// case, such as one with a line on exact gains, merely takes the general one.
void sumsWide (Stretch& st) noexcept
{
    bool allOne = true, twoSeries = true, allSeries = true;
    for (int k = 0; k < numLines; ++k)
    {
        const LineGain::Kind kind = st.gain[k].kind;
        allOne = allOne && kind == LineGain::one;
        twoSeries = twoSeries && kind == ((k == 0 || k == 5) ? LineGain::series : LineGain::one);
        allSeries = allSeries && kind == LineGain::series;
    }
    if (allOne)
        sums<Gains::allOne> (st);
    else if (twoSeries)
        sums<Gains::twoSeries> (st);
    else if (allSeries)
        sums<Gains::allSeries> (st);
    else
        sums<Gains::any> (st);
}

// Goes line by line where the plain form goes sample by sample. The order is free because the sums
// and the input are complete by now and each line touches only its own buffer and index.
void writeWide (Network& net, const Stretch& st) noexcept
{
    // Each line up to the end of its buffer, then on from its start.
    const Floats scale (hadamardScale), third (0.35f);
    // The scaled input, worked out once for all eight lines. The loop may run up to seven places
    // past count, which stretchRoom allows for.
    alignas (32) float z[stretchRoom];
    const int count = st.count;
    for (int i = 0; i < count; i += lanes)
        (third * Floats::load_aligned (st.input + i)).store_aligned (z + i);
    for (int k = 0; k < numLines; ++k)
    {
        float* const buffer = net.line[k];
        const int size = net.lineSize[k];
        const float* const sum = st.sum[k];
        // Even lines add the input, odd ones take it away.
        const float sign = (k & 1) == 0 ? 1.0f : -1.0f;
        int at = net.index[k];
        for (int i = 0; i < count;)
        {
            // The samples left or the places left before the buffer's end, whichever is fewer.
            // With size 1000, at 990 and count 32, the first run is 10 and the second, from place
            // 0, is 22.
            const int run = count - i < size - at ? count - i : size - at;
            float* const to = buffer + at;
            // Whole registers are stored only where they fit in the run; a wider store would pass
            // the buffer's end or overwrite old samples still to be read. After a wrap i need not
            // be a multiple of eight, so the loads are unaligned.
            int j = 0;
            if (sign > 0.0f)
                for (; j + lanes <= run; j += lanes)
                    (scale * Floats::load_unaligned (sum + i + j) + Floats::load_unaligned (z + i + j)).store_unaligned (to + j);
            else
                for (; j + lanes <= run; j += lanes)
                    (scale * Floats::load_unaligned (sum + i + j) - Floats::load_unaligned (z + i + j)).store_unaligned (to + j);
            for (; j < run; ++j)
            {
                const float scaled = hadamardScale * sum[i + j];
                to[j] = sign > 0.0f ? scaled + z[i + j] : scaled - z[i + j];
            }
            i += run;
            at += run;
            if (at >= size)
                at = 0;
        }
        net.index[k] = at;
    }
}

// Adds to what outL and outR already hold. The count must be at least 1, since the last sample is
// read back for the state at the end.
void outputWide (const Settings& s, Network& net, const Stretch& st, float* outL, float* outR) noexcept
{
    const Floats mix (s.mix), half (0.5f);
    // Rounded down, unlike in sums: the outputs are added to in place, so surplus lanes would
    // alter samples beyond the stretch. Of 13 samples, 8 go in lanes and 5 singly.
    const int whole = st.count - st.count % lanes;
    float left = 0.0f, right = 0.0f;
    if (s.spring)
    {
        // The filter's two running sums sample by sample, the rest in lanes.
        float low = net.springLow, band = net.springBand;
        for (int i = 0; i < whole; i += lanes)
        {
            const Floats wetL = Floats::load_aligned (st.wetL + i), wetR = Floats::load_aligned (st.wetR + i);
            alignas (32) float mids[lanes], bands[lanes];
            ((wetL + wetR) * half).store_aligned (mids);
            for (int j = 0; j < lanes; ++j)
            {
                // Each step needs the one before, and band uses the low just updated. From zero,
                // with both coefficients 0.5 and a mid of 1, low becomes 0.5, band 0.25 and the
                // result 0.25.
                low += (mids[j] - low) * s.springLowCoeff;
                band += (low - band) * s.springBandCoeff;
                bands[j] = low - band;
            }
            const Floats b = Floats (1.4f) * Floats::load_aligned (bands);
            const Floats side = (wetL - wetR) * half;
            const Floats l = b + side * half, r = b - side * half;
            (Floats::load_unaligned (outL + i) + mix * l).store_unaligned (outL + i);
            (Floats::load_unaligned (outR + i) + mix * r).store_unaligned (outR + i);
        }
        for (int i = whole; i < st.count; ++i)
        {
            const float mid = (st.wetL[i] + st.wetR[i]) * 0.5f;
            low += (mid - low) * s.springLowCoeff;
            band += (low - band) * s.springBandCoeff;
            const float b = 1.4f * (low - band);
            const float side = (st.wetL[i] - st.wetR[i]) * 0.5f;
            outL[i] += s.mix * (b + side * 0.5f);
            outR[i] += s.mix * (b - side * 0.5f);
        }
        net.springLow = low;
        net.springBand = band;
        // the last sample's output, again
        const int last = st.count - 1;
        // Low and band already stand after the last sample, so this repeats only the mixing step;
        // running the filter again would advance it twice.
        const float side = (st.wetL[last] - st.wetR[last]) * 0.5f;
        const float b = 1.4f * (low - band);
        left = b + side * 0.5f;
        right = b - side * 0.5f;
    }
    else
    {
        const Floats octave (0.7f);
        for (int i = 0; i < whole; i += lanes)
        {
            Floats l = Floats::load_aligned (st.wetL + i), r = Floats::load_aligned (st.wetR + i);
            if (s.shimmer)
            {
                const Floats shimmer = Floats::load_aligned (st.shimmerOut + i);
                l = l + octave * shimmer;
                r = r + octave * shimmer;
            }
            (Floats::load_unaligned (outL + i) + mix * l).store_unaligned (outL + i);
            (Floats::load_unaligned (outR + i) + mix * r).store_unaligned (outR + i);
        }
        for (int i = whole; i < st.count; ++i)
        {
            outL[i] += s.mix * (s.shimmer ? st.wetL[i] + 0.7f * st.shimmerOut[i] : st.wetL[i]);
            outR[i] += s.mix * (s.shimmer ? st.wetR[i] + 0.7f * st.shimmerOut[i] : st.wetR[i]);
        }
        // Taken before the octave is added, as in the plain form.
        left = st.wetL[st.count - 1];
        right = st.wetR[st.count - 1];
    }
    net.shimmerFeed = (left + right) * 0.5f;
    net.shimmerOut = s.shimmer ? st.shimmerOut[st.count - 1] : 0.0f;
}
} // namespace vorn::reverb
