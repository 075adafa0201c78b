#include "engine/OutputStage.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "engine/ModeBank.h"
#include "engine/RandomDraws.h"
#include "engine/ValueReading.h"

// The eight-lane helpers below are always inlined, so no vector crosses a call and the
// calling convention's note about eight-lane arguments does not apply. (No lambdas in the
// lane code for the same reason: one left out of line is built for the plain instruction
// set and takes its vectors by another convention than its eight-lane caller.)
#pragma GCC diagnostic ignored "-Wpsabi"
#define TARNELO_ALWAYS_INLINE __attribute__ ((always_inline)) inline

namespace vorn::tarnelo
{
namespace
{
    typedef float Lanes8 __attribute__ ((vector_size (32)));
    typedef float Lanes4 __attribute__ ((vector_size (16)));
    typedef int IntLanes4 __attribute__ ((vector_size (16)));

    // tanh as a rational function of x (odd degree 13 over even degree 6), within 5e-7 of the
    // true value everywhere; inline, so the output stage makes no library calls per sample.
    inline float softClip (float x) noexcept
    {
        constexpr float limit = 7.90531110763549805f;
        if (std::abs (x) < 0.0004f)
            return x;
        const float c = x < -limit ? -limit : (x > limit ? limit : x);
        const float x2 = c * c;
        float p = -2.76076847742355e-16f;
        p = x2 * p + 2.00018790482477e-13f;
        p = x2 * p - 8.60467152213735e-11f;
        p = x2 * p + 5.12229709037114e-08f;
        p = x2 * p + 1.48572235717979e-05f;
        p = x2 * p + 6.37261928875436e-04f;
        p = x2 * p + 4.89352455891786e-03f;
        float q = 1.19825839466702e-06f;
        q = x2 * q + 1.18534705686654e-04f;
        q = x2 * q + 2.26843463243900e-03f;
        q = x2 * q + 4.89352518554385e-03f;
        return c * p / q;
    }

    // The output stage's clipper and stereo width over a stretch, eight samples at a time. The
    // filtered samples come in pairs, L then R of each sample; the gain and the width are either
    // one value for the stretch (their ramps have settled) or one per sample.
    struct OutputLanes
    {
        const float *y, *gain, *width;
        float steadyGain, steadyWidth;
        bool steady;
        float driveGain, makeUp;
        float *outL, *outR, *mono;
    };

    // The clipper, widener and limits for one sample; false when it is not a number.
    TARNELO_ALWAYS_INLINE bool finishSample (const OutputLanes& o, int i, float& largest) noexcept
    {
        const float g = o.steady ? o.steadyGain : o.gain[i];
        const float w = o.steady ? o.steadyWidth : o.width[i];
        const float l = softClip (o.driveGain * o.y[2 * i]) * o.makeUp;
        const float r = softClip (o.driveGain * o.y[2 * i + 1]) * o.makeUp;
        const float mid = 0.5f * (l + r);
        const float side = 0.5f * (l - r) * w;
        const float outLeft = juce::jlimit (-2.0f, 2.0f, (mid + side) * g);
        const float outRight = juce::jlimit (-2.0f, 2.0f, (mid - side) * g);
        if (std::isnan (outLeft) || std::isnan (outRight))
            return false;
        if (o.mono != nullptr)
        {
            o.mono[i] = 0.5f * (outLeft + outRight);
        }
        else
        {
            o.outL[i] = outLeft;
            o.outR[i] = outRight;
        }
        largest = std::max (largest, std::max (std::abs (outLeft), std::abs (outRight)));
        return true;
    }

    typedef int IntLanes8 __attribute__ ((vector_size (32)));

    template <typename V>
    TARNELO_ALWAYS_INLINE V loadAny (const float* p) noexcept { V v; std::memcpy (&v, p, sizeof (v)); return v; }
    template <typename V>
    TARNELO_ALWAYS_INLINE void storeAny (float* p, const V& v) noexcept { std::memcpy (p, &v, sizeof (v)); }

    /** The output stage's input, L + effects and R + effects, as pairs (L then R of each
        sample), and per sample the value the follower takes it by: it takes the larger of
        |L| and |R| one after the other, and std::max keeps its first value against a NaN, so
        a NaN on the left leaves the right, and one on the right leaves the left. */
    template <typename V, typename IV>
    TARNELO_ALWAYS_INLINE void inputPairsOf (const float* dryL, const float* fxL, const float* dryR, const float* fxR,
                                             int length, float* pairs, float* follow) noexcept
    {
        constexpr int width = (int) (sizeof (V) / sizeof (float));
        int i = 0;
        for (; i + width <= length; i += width)
        {
            const V a = loadAny<V> (dryL + i) + loadAny<V> (fxL + i);
            const V b = loadAny<V> (dryR + i) + loadAny<V> (fxR + i);
            if constexpr (width == 8)
            {
                storeAny (pairs + 2 * i, (V) __builtin_shufflevector (a, b, 0, 8, 1, 9, 2, 10, 3, 11));
                storeAny (pairs + 2 * i + 8, (V) __builtin_shufflevector (a, b, 4, 12, 5, 13, 6, 14, 7, 15));
            }
            else
            {
                storeAny (pairs + 2 * i, (V) __builtin_shufflevector (a, b, 0, 4, 1, 5));
                storeAny (pairs + 2 * i + 4, (V) __builtin_shufflevector (a, b, 2, 6, 3, 7));
            }
            const V p = (V) ((IV) a & 0x7fffffff);
            const V q = (V) ((IV) b & 0x7fffffff);
            storeAny (follow + i, p >= q ? p : q);
        }
        for (; i < length; ++i)
        {
            const float a = dryL[i] + fxL[i], b = dryR[i] + fxR[i];
            pairs[2 * i] = a;
            pairs[2 * i + 1] = b;
            const float p = std::abs (a), q = std::abs (b);
            follow[i] = p >= q ? p : q;
        }
        pairs[2 * length] = pairs[2 * length + 1] = 0.0f; // read beside the last pair
    }

    void inputPairsNarrow (const float* dryL, const float* fxL, const float* dryR, const float* fxR,
                           int length, float* pairs, float* follow) noexcept
    {
        inputPairsOf<Lanes4, IntLanes4> (dryL, fxL, dryR, fxR, length, pairs, follow);
    }

    __attribute__ ((target ("avx2")))
    void inputPairsWide (const float* dryL, const float* fxL, const float* dryR, const float* fxR,
                         int length, float* pairs, float* follow) noexcept
    {
        inputPairsOf<Lanes8, IntLanes8> (dryL, fxL, dryR, fxR, length, pairs, follow);
    }

    // The output stage's running values through a stretch, both sides at once: lanes 0 and 1
    // are L and R; lanes 2 and 3 carry the next sample along and are never read.
    struct FilterRun
    {
        Lanes4 in, mid, out, held, low;
        float follow, hold;
        juce::uint64 noise;     ///< the hiss generator's raised state
        Lanes4 dcR, lossCoeff;
        float decay, holdLength, quant, loss;
    };

    /** The follower, LOSS (when on) and the two DC high-passes over `length` samples: `pairs`
        holds the input, L then R of each sample, with one pair more to read beside the last;
        `followIn` what the follower takes of each sample; the filtered pairs go to y. */
    template <bool lossOn>
    TARNELO_ALWAYS_INLINE void filterRunOf (FilterRun& f, const float* pairs, const float* followIn, int length, float* y) noexcept
    {
        const Lanes4 zero {};
        const Lanes4 dcR = f.dcR;
        const float decay = f.decay;
        Lanes4 in = f.in, mid = f.mid, out = f.out;
        float follow = f.follow;

        if constexpr (lossOn)
        {
            // LOSS: sample and hold, coarse steps, a closing low-pass and a hiss that follows
            // the signal. The hiss takes two draws a sample, L then R: drawn ahead, in pairs.
            alignas (32) float hiss[2 * OutputStage::longestRun + 4];
            juce::uint64 raised = f.noise;
            for (int k = 0; k < 2 * length; k += 2)
            {
                const juce::uint64 first = RandomDraws::aheadRaised<1> (raised);
                raised = RandomDraws::aheadRaised<2> (raised);
                hiss[k] = (float) (juce::uint32) (first >> 32);
                hiss[k + 1] = (float) (juce::uint32) (raised >> 32);
            }
            f.noise = raised;
            hiss[2 * length] = hiss[2 * length + 1] = hiss[2 * length + 2] = hiss[2 * length + 3] = 0.0f;
            const Lanes4 scale = 4294967296.0f - zero, top = 1.0f - zero;
            const Lanes4 below = 1.0f - std::numeric_limits<float>::epsilon() - zero, loss = f.loss - zero;
            for (int k = 0; k < 2 * length; k += 4)
            {
                Lanes4 u = loadAny<Lanes4> (hiss + k) / scale; // nextFloat()
                u = u == top ? below : u;
                storeAny (hiss + k, (2.0f * u - 1.0f) * loss * 0.0025f);
            }

            const float holdLength = f.holdLength, quant = f.quant;
            const Lanes4 lossCoeff = f.lossCoeff;
            float hold = f.hold;
            Lanes4 held = f.held, low = f.low;
            for (int i = 0; i < length; ++i)
            {
                follow = std::max (follow * decay, followIn[i]);
                Lanes4 s = loadAny<Lanes4> (pairs + 2 * i);

                const float t = hold + 1.0f;
                if (t >= holdLength)
                {
                    hold = t - holdLength;
                    Lanes4 steps = s * quant;
                    steps[0] = std::round (steps[0]);
                    steps[1] = std::round (steps[1]);
                    held = steps / quant;
                }
                else
                {
                    hold = t;
                }
                const float gate = std::min (40.0f * follow, 1.0f);
                low += lossCoeff * (held - low);
                s = low + loadAny<Lanes4> (hiss + 2 * i) * gate;

                // Two first-order high-passes near 18 Hz take out any DC
                const Lanes4 first = dcR * (mid + s - in);
                out = dcR * (out + first - mid);
                in = s;
                mid = first;
                storeAny (y + 2 * i, out);
            }
            f.hold = hold;
            f.held = held;
            f.low = low;
        }
        else
        {
            // Two samples a step, so that the values pass from one sample to the next without copies.
            int i = 0;
            for (; i + 2 <= length; i += 2)
            {
                follow = std::max (follow * decay, followIn[i]);
                const Lanes4 s = loadAny<Lanes4> (pairs + 2 * i);
                const Lanes4 first = dcR * (mid + s - in);
                out = dcR * (out + first - mid);
                storeAny (y + 2 * i, out);

                follow = std::max (follow * decay, followIn[i + 1]);
                in = loadAny<Lanes4> (pairs + 2 * i + 2);
                mid = dcR * (first + in - s);
                out = dcR * (out + mid - first);
                storeAny (y + 2 * i + 2, out);
            }
            for (; i < length; ++i)
            {
                follow = std::max (follow * decay, followIn[i]);
                const Lanes4 s = loadAny<Lanes4> (pairs + 2 * i);
                const Lanes4 first = dcR * (mid + s - in);
                out = dcR * (out + first - mid);
                in = s;
                mid = first;
                storeAny (y + 2 * i, out);
            }
        }

        f.in = in;
        f.mid = mid;
        f.out = out;
        f.follow = follow;
    }

    template <bool lossOn>
    void filterRunNarrow (FilterRun& f, const float* pairs, const float* followIn, int length, float* y) noexcept
    {
        filterRunOf<lossOn> (f, pairs, followIn, length, y);
    }

    // The same four-lane operations in the three-operand encoding, which saves the copies.
    template <bool lossOn>
    __attribute__ ((target ("avx2")))
    void filterRunWide (FilterRun& f, const float* pairs, const float* followIn, int length, float* y) noexcept
    {
        filterRunOf<lossOn> (f, pairs, followIn, length, y);
    }

    // softClip lane by lane: the same operations, so the same numbers.
    template <typename V, typename IV>
    TARNELO_ALWAYS_INLINE V softClipLanes (const V& x) noexcept
    {
        constexpr float limit = 7.90531110763549805f;
        const V zero {};
        const V magnitude = (V) ((IV) x & 0x7fffffff);
        const V c = x < -limit ? -limit - zero : (x > limit ? limit - zero : x);
        const V x2 = c * c;
        V p = -2.76076847742355e-16f - zero;
        p = x2 * p + 2.00018790482477e-13f;
        p = x2 * p - 8.60467152213735e-11f;
        p = x2 * p + 5.12229709037114e-08f;
        p = x2 * p + 1.48572235717979e-05f;
        p = x2 * p + 6.37261928875436e-04f;
        p = x2 * p + 4.89352455891786e-03f;
        V q = 1.19825839466702e-06f - zero;
        q = x2 * q + 1.18534705686654e-04f;
        q = x2 * q + 2.26843463243900e-03f;
        q = x2 * q + 4.89352518554385e-03f;
        const V clipped = c * p / q;
        return magnitude < 0.0004f ? x : clipped;
    }

    // Four or eight lanes, as the instruction set has them.
    template <typename V, typename IV, bool steady>
    TARNELO_ALWAYS_INLINE bool clipAndWidenOf (const OutputLanes& o, int length, float& largest) noexcept
    {
        constexpr int width = (int) (sizeof (V) / sizeof (float));
        const V zero {};
        V top = zero;
        IV bad {};
        // Held apart from `o`, which the stores below could otherwise overwrite as far as the
        // compiler knows.
        const float* const y = o.y;
        const float* const gains = o.gain;
        const float* const widths = o.width;
        float* const outL = o.outL;
        float* const outR = o.outR;
        float* const mono = o.mono;
        const float driveGain = o.driveGain, makeUp = o.makeUp;
        const V steadyGain = o.steadyGain - zero, steadyWidth = o.steadyWidth - zero;
        int i = 0;
        for (; i + width <= length; i += width)
        {
            // The pairs apart: L from the even places, R from the odd ones.
            const V a = loadAny<V> (y + 2 * i), b = loadAny<V> (y + 2 * i + width);
            V y0, y1;
            if constexpr (width == 8)
            {
                // within each half first, then the halves' quarters in order
                typedef double Quarters __attribute__ ((vector_size (32)));
                const V even = __builtin_shufflevector (a, b, 0, 2, 8, 10, 4, 6, 12, 14);
                const V odd = __builtin_shufflevector (a, b, 1, 3, 9, 11, 5, 7, 13, 15);
                y0 = (V) __builtin_shufflevector ((Quarters) even, (Quarters) even, 0, 2, 1, 3);
                y1 = (V) __builtin_shufflevector ((Quarters) odd, (Quarters) odd, 0, 2, 1, 3);
            }
            else
            {
                y0 = __builtin_shufflevector (a, b, 0, 2, 4, 6);
                y1 = __builtin_shufflevector (a, b, 1, 3, 5, 7);
            }
            const V l = softClipLanes<V, IV> (driveGain * y0) * makeUp;
            const V r = softClipLanes<V, IV> (driveGain * y1) * makeUp;
            const V mid = 0.5f * (l + r);
            const V side = 0.5f * (l - r) * (steady ? steadyWidth : loadAny<V> (widths + i));
            const V gain = steady ? steadyGain : loadAny<V> (gains + i);
            V outLeft = (mid + side) * gain, outRight = (mid - side) * gain;
            outLeft = outLeft < -2.0f ? -2.0f - zero : (2.0f < outLeft ? 2.0f - zero : outLeft);
            outRight = outRight < -2.0f ? -2.0f - zero : (2.0f < outRight ? 2.0f - zero : outRight);
            bad |= (outLeft != outLeft) | (outRight != outRight);
            if (mono != nullptr)
            {
                storeAny (mono + i, 0.5f * (outLeft + outRight));
            }
            else
            {
                storeAny (outL + i, outLeft);
                storeAny (outR + i, outRight);
            }
            const V absL = (V) ((IV) outLeft & 0x7fffffff);
            const V absR = (V) ((IV) outRight & 0x7fffffff);
            const V louder = absL < absR ? absR : absL;
            top = top < louder ? louder : top;
        }

        float most = 0.0f;
        for (int j = 0; j < width; ++j)
            most = std::max (most, top[j]);
        for (; i < length; ++i)
            if (! finishSample (o, i, most))
                return false;
        for (int j = 0; j < width; ++j)
            if (bad[j] != 0)
                return false;
        largest = most;
        return true;
    }

    bool clipAndWidenNarrow (const OutputLanes& o, int length, float& largest) noexcept
    {
        return o.steady ? clipAndWidenOf<Lanes4, IntLanes4, true> (o, length, largest)
                        : clipAndWidenOf<Lanes4, IntLanes4, false> (o, length, largest);
    }

    __attribute__ ((target ("avx2")))
    bool clipAndWidenWide (const OutputLanes& o, int length, float& largest) noexcept
    {
        return o.steady ? clipAndWidenOf<Lanes8, IntLanes8, true> (o, length, largest)
                        : clipAndWidenOf<Lanes8, IntLanes8, false> (o, length, largest);
    }
} // namespace

void OutputStage::reset() noexcept
{
    std::fill (std::begin (heldOut), std::end (heldOut), 0.0f);
    std::fill (std::begin (lossLow), std::end (lossLow), 0.0f);
    std::fill (std::begin (dcIn), std::end (dcIn), 0.0f);
    std::fill (std::begin (dcMid), std::end (dcMid), 0.0f);
    std::fill (std::begin (dcOut), std::end (dcOut), 0.0f);
    follower = 0.0f;
    width = outGain = -1.0f;
}

void OutputStage::settings (const Values& values, double sampleRate)
{
    const double sr = sampleRate;
    loss = values[pid::outLoss];
    const float drive = values[pid::outDrive];
    lossOn = loss > 0.001f;
    followerDecay = (float) std::exp (-6.907755 / (0.3 * sr));
    dcR = std::exp (-juce::MathConstants<float>::twoPi * 18.0f / (float) sr);
    holdLength = 1.0f + 11.0f * loss * loss;
    quant = std::exp2 (15.0f - 11.0f * loss);
    lossCoeff = (float) (1.0 - std::exp (-juce::MathConstants<double>::twoPi
                                         * std::min (18000.0 * std::pow (0.14, (double) loss), 0.49 * sr) / sr));
    driveGain = 1.0f + 5.0f * drive;
    makeUp = (1.0f + 2.0f * drive) / (1.0f + 5.0f * drive);
    outTarget = std::pow (10.0f, values[pid::outOutput] / 20.0f);
    widthTarget = values[pid::outWidth];
    if (outGain < 0.0f)
        outGain = outTarget;
    if (width < 0.0f)
        width = widthTarget;
}

// LOSS: sample and hold, coarse steps, a closing low-pass and a hiss that follows the signal.
inline void OutputStage::lossSample (float (&s)[2], float follow, juce::Random& noise) noexcept
{
    const float t = holdPhase + 1.0f;
    if (t >= holdLength)
    {
        holdPhase = t - holdLength;
        for (int c = 0; c < 2; ++c)
            heldOut[c] = std::round (s[c] * quant) / quant;
    }
    else
    {
        holdPhase = t;
    }

    const float gate = std::min (40.0f * follow, 1.0f);
    for (int c = 0; c < 2; ++c)
    {
        lossLow[c] += lossCoeff * (heldOut[c] - lossLow[c]);
        const float hiss = (2.0f * noise.nextFloat() - 1.0f) * loss * 0.0025f * gate;
        s[c] = lossLow[c] + hiss;
    }
}

float OutputStage::run (int length, const float* dryL, const float* dryR, const float* fxL, const float* fxR,
                        float* outL, float* outR, float* mono, juce::Random& noise, bool wide)
{
    // The filters and the gain ramps run sample by sample, both sides at once; the clipper and
    // the stereo width, which look at one sample at a time, then run over the whole stretch in
    // lanes. A sample that comes out as not a number restarts the filters from that sample on:
    // then the stretch is done again one sample at a time from the state it started with.

    // The input as pairs, L then R, and what the follower takes of each sample.
    alignas (32) float pairs[2 * longestRun + 2], followIn[longestRun], y[2 * longestRun + 2];
    if (wide)
        inputPairsWide (dryL, fxL, dryR, fxR, length, pairs, followIn);
    else
        inputPairsNarrow (dryL, fxL, dryR, fxR, length, pairs, followIn);

    const Lanes4 zero {};
    FilterRun f;
    f.in = Lanes4 { dcIn[0], dcIn[1], 0.0f, 0.0f };
    f.mid = Lanes4 { dcMid[0], dcMid[1], 0.0f, 0.0f };
    f.out = Lanes4 { dcOut[0], dcOut[1], 0.0f, 0.0f };
    f.held = Lanes4 { heldOut[0], heldOut[1], 0.0f, 0.0f };
    f.low = Lanes4 { lossLow[0], lossLow[1], 0.0f, 0.0f };
    f.follow = follower;
    f.hold = holdPhase;
    f.noise = RandomDraws::raise ((juce::uint64) noise.getSeed());
    f.dcR = dcR - zero;
    f.lossCoeff = lossCoeff - zero;
    f.decay = followerDecay;
    f.holdLength = holdLength;
    f.quant = quant;
    f.loss = loss;
    if (wide)
        lossOn ? filterRunWide<true> (f, pairs, followIn, length, y) : filterRunWide<false> (f, pairs, followIn, length, y);
    else
        lossOn ? filterRunNarrow<true> (f, pairs, followIn, length, y) : filterRunNarrow<false> (f, pairs, followIn, length, y);

    // The output gain and the width: a ramp whose next step leaves it as it is stays there.
    const float gainTarget = outTarget;
    float gain = outGain, spread = width;
    const bool steady = std::bit_cast<std::uint32_t> (gain + 0.002f * (gainTarget - gain)) == std::bit_cast<std::uint32_t> (gain)
                        && std::bit_cast<std::uint32_t> (spread + 0.002f * (widthTarget - spread)) == std::bit_cast<std::uint32_t> (spread);
    alignas (32) float gains[longestRun], widths[longestRun];
    if (! steady)
    {
        for (int i = 0; i < length; ++i)
        {
            gain += 0.002f * (gainTarget - gain);
            spread += 0.002f * (widthTarget - spread);
            gains[i] = gain;
            widths[i] = spread;
        }
    }

    const OutputLanes lanes { y, gains, widths, gain, spread, steady, driveGain, makeUp, outL, outR, mono };
    float largest;
    bool broken;
    if (wide)
        broken = ! clipAndWidenWide (lanes, length, largest);
    else
        broken = ! clipAndWidenNarrow (lanes, length, largest);

    if (! broken)
    {
        dcIn[0] = f.in[0];
        dcIn[1] = f.in[1];
        dcMid[0] = f.mid[0];
        dcMid[1] = f.mid[1];
        dcOut[0] = f.out[0];
        dcOut[1] = f.out[1];
        follower = f.follow;
        if (lossOn)
        {
            holdPhase = f.hold;
            heldOut[0] = f.held[0];
            heldOut[1] = f.held[1];
            lossLow[0] = f.low[0];
            lossLow[1] = f.low[1];
            noise.setSeed ((juce::int64) RandomDraws::lower (f.noise));
        }
        outGain = gain;
        width = spread;
        return largest;
    }
    // Nothing of the state was kept.
    return runOneByOne (length, dryL, dryR, fxL, fxR, outL, outR, mono, noise);
}

float OutputStage::runOneByOne (int length, const float* dryL, const float* dryR, const float* fxL, const float* fxR,
                                float* outL, float* outR, float* mono, juce::Random& noise)
{
    float largest = 0.0f;

    for (int i = 0; i < length; ++i)
    {
        float s[2] = { dryL[i] + fxL[i], dryR[i] + fxR[i] };
        follower = std::max (std::max (follower * followerDecay, std::abs (s[0])), std::abs (s[1]));

        if (lossOn)
            lossSample (s, follower, noise);

        // Two first-order high-passes near 18 Hz take out any DC
        float y[2];
        for (int c = 0; c < 2; ++c)
        {
            const float first = dcR * (dcMid[c] + s[c] - dcIn[c]);
            const float second = dcR * (dcOut[c] + first - dcMid[c]);
            dcIn[c] = s[c];
            dcMid[c] = first;
            dcOut[c] = second;
            y[c] = second;
        }

        outGain += 0.002f * (outTarget - outGain);
        width += 0.002f * (widthTarget - width);

        const float l = softClip (driveGain * y[0]) * makeUp;
        const float r = softClip (driveGain * y[1]) * makeUp;
        const float mid = 0.5f * (l + r);
        const float side = 0.5f * (l - r) * width;
        float outLeft = juce::jlimit (-2.0f, 2.0f, (mid + side) * outGain);
        float outRight = juce::jlimit (-2.0f, 2.0f, (mid - side) * outGain);

        if (std::isnan (outLeft) || std::isnan (outRight))
        {
            // One bad sample must not latch the instrument into silence: the filters start
            // again from rest.
            outLeft = outRight = 0.0f;
            for (int c = 0; c < 2; ++c)
                heldOut[c] = lossLow[c] = dcIn[c] = dcMid[c] = dcOut[c] = 0.0f;
            follower = 0.0f;
        }

        if (mono != nullptr)
        {
            mono[i] = 0.5f * (outLeft + outRight);
        }
        else
        {
            outL[i] = outLeft;
            outR[i] = outRight;
        }
        largest = std::max (largest, std::max (std::abs (outLeft), std::abs (outRight)));
    }

    return largest;
}
} // namespace vorn::tarnelo
