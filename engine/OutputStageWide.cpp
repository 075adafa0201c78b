// The output stage on eight-lane registers: the kernel beside OutputStage::runPlain, with the same
// numbers. The follower, LOSS and the DC blocker run sample by sample with both sides side by
// side; the clipper, the width and the limits, which look at one sample at a time, run over the
// whole run eight samples at a time. Built for AVX2; includes nothing but the SIMD layer and
// plain data.

#include "engine/OutputRun.h"
#include "engine/WideOps.h"

namespace vorn::tarnelo
{
namespace
{
    using namespace vorn::wide;
    using Pair = Floats4; ///< L and R in lanes 0 and 1; lanes 2 and 3 carry the next sample along

    constexpr int longestRun = 256;

    // The curve lane by lane: the same operations, so the same numbers.
    Floats softClip (const Floats& x) noexcept
    {
        using C = SoftClipCurve;
        using V = Floats;
        const V c = xsimd::select (x < V (-C::limit), V (-C::limit), xsimd::select (x > V (C::limit), V (C::limit), x));
        const V x2 = c * c;
        V p (C::p[0]);
        for (int k = 1; k < 7; ++k)
            p = x2 * p + V (C::p[k]);
        V q (C::q[0]);
        for (int k = 1; k < 4; ++k)
            q = x2 * q + V (C::q[k]);
        return xsimd::select (xsimd::abs (x) < V (C::tiny), x, c * p / q);
    }

    /** The input as pairs (L then R of each sample) and per sample what the follower takes of it:
        the larger of |L| and |R|, taken one after the other (std::max keeps its first value
        against a NaN). */
    void inputPairs (const OutputRun& o, float* pairs, float* follow) noexcept
    {
        int i = 0;
        for (; i + lanes <= o.length; i += lanes)
        {
            const Floats a = Floats::load_unaligned (o.dryL + i) + Floats::load_unaligned (o.fxL + i);
            const Floats b = Floats::load_unaligned (o.dryR + i) + Floats::load_unaligned (o.fxR + i);
            Floats first, second;
            interleave (a, b, first, second);
            first.store_aligned (pairs + 2 * i);
            second.store_aligned (pairs + 2 * i + lanes);
            const Floats p = xsimd::abs (a), q = xsimd::abs (b);
            xsimd::select (p >= q, p, q).store_aligned (follow + i);
        }
        for (; i < o.length; ++i)
        {
            const float a = o.dryL[i] + o.fxL[i], b = o.dryR[i] + o.fxR[i];
            pairs[2 * i] = a;
            pairs[2 * i + 1] = b;
            const float p = a < 0.0f ? -a : a, q = b < 0.0f ? -b : b;
            follow[i] = p >= q ? p : q;
        }
        pairs[2 * o.length] = pairs[2 * o.length + 1] = 0.0f; // read beside the last pair
    }

    /** The running values through the filters. */
    struct Filters
    {
        Pair in, mid, out, held, low;
        float follow, hold;
    };

    /** The follower, LOSS (when on) and the two DC high-passes: the filtered pairs go to y. */
    template <bool lossOn>
    void filters (const OutputRun& o, Filters& f, const float* pairs, const float* followIn, float* y) noexcept
    {
        const Pair dcR (o.dcR);
        const float decay = o.followerDecay;
        Pair in = f.in, mid = f.mid, out = f.out;
        float follow = f.follow;
        const int length = o.length;

        if constexpr (lossOn)
        {
            // LOSS: sample and hold, coarse steps, a closing low-pass and a hiss that follows
            // the signal.
            const float holdLength = o.holdLength, quant = o.quant;
            const Pair lossCoeff (o.lossCoeff);
            float hold = f.hold;
            Pair held = f.held, low = f.low;
            for (int i = 0; i < length; ++i)
            {
                follow = follow * decay < followIn[i] ? followIn[i] : follow * decay;
                Pair s = Pair::load_unaligned (pairs + 2 * i);

                const float t = hold + 1.0f;
                if (t >= holdLength)
                {
                    hold = t - holdLength;
                    alignas (16) float steps[4];
                    (s * Pair (quant)).store_aligned (steps);
                    steps[0] = __builtin_roundf (steps[0]);
                    steps[1] = __builtin_roundf (steps[1]);
                    held = Pair::load_aligned (steps) / Pair (quant);
                }
                else
                {
                    hold = t;
                }
                const float gate = 40.0f * follow < 1.0f ? 40.0f * follow : 1.0f;
                low = low + lossCoeff * (held - low);
                s = low + Pair::load_unaligned (o.hiss + 2 * i) * Pair (gate);

                // Two first-order high-passes near 18 Hz take out any DC
                const Pair first = dcR * (mid + s - in);
                out = dcR * (out + first - mid);
                in = s;
                mid = first;
                out.store_unaligned (y + 2 * i);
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
                follow = follow * decay < followIn[i] ? followIn[i] : follow * decay;
                const Pair s = Pair::load_unaligned (pairs + 2 * i);
                const Pair first = dcR * (mid + s - in);
                out = dcR * (out + first - mid);
                out.store_unaligned (y + 2 * i);

                follow = follow * decay < followIn[i + 1] ? followIn[i + 1] : follow * decay;
                in = Pair::load_unaligned (pairs + 2 * i + 2);
                mid = dcR * (first + in - s);
                out = dcR * (out + mid - first);
                out.store_unaligned (y + 2 * i + 2);
            }
            for (; i < length; ++i)
            {
                follow = follow * decay < followIn[i] ? followIn[i] : follow * decay;
                const Pair s = Pair::load_unaligned (pairs + 2 * i);
                const Pair first = dcR * (mid + s - in);
                out = dcR * (out + first - mid);
                in = s;
                mid = first;
                out.store_unaligned (y + 2 * i);
            }
        }

        f.in = in;
        f.mid = mid;
        f.out = out;
        f.follow = follow;
    }

    /** The clipper, the width and the limits of one sample; false when it is not a number. */
    bool finishSample (const OutputRun& o, const float* y, int i, float& largest) noexcept
    {
        const float g = o.gains != nullptr ? o.gains[i] : o.gain;
        const float w = o.widths != nullptr ? o.widths[i] : o.width;
        const float l = softClip (o.driveGain * y[2 * i]) * o.makeUp;
        const float r = softClip (o.driveGain * y[2 * i + 1]) * o.makeUp;
        const float mid = 0.5f * (l + r);
        const float side = 0.5f * (l - r) * w;
        float outLeft = (mid + side) * g, outRight = (mid - side) * g;
        outLeft = outLeft < -2.0f ? -2.0f : (2.0f < outLeft ? 2.0f : outLeft);
        outRight = outRight < -2.0f ? -2.0f : (2.0f < outRight ? 2.0f : outRight);
        if (outLeft != outLeft || outRight != outRight)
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
        const float absL = outLeft < 0.0f ? -outLeft : outLeft, absR = outRight < 0.0f ? -outRight : outRight;
        const float louder = absL < absR ? absR : absL;
        largest = largest < louder ? louder : largest;
        return true;
    }

    /** The clipper, the width and the limits over the run, eight samples at a time. */
    bool clipAndWiden (OutputRun& o, const float* y) noexcept
    {
        const Floats driveGain (o.driveGain), makeUp (o.makeUp), half (0.5f), two (2.0f);
        const Floats steadyGain (o.gain), steadyWidth (o.width);
        Floats top (0.0f);
        FloatMask bad (false);
        int i = 0;
        for (; i + lanes <= o.length; i += lanes)
        {
            Floats y0, y1;
            deinterleave (Floats::load_aligned (y + 2 * i), Floats::load_aligned (y + 2 * i + lanes), y0, y1);
            const Floats l = softClip (driveGain * y0) * makeUp;
            const Floats r = softClip (driveGain * y1) * makeUp;
            const Floats mid = half * (l + r);
            const Floats side = half * (l - r) * (o.widths != nullptr ? Floats::load_unaligned (o.widths + i) : steadyWidth);
            const Floats gain = o.gains != nullptr ? Floats::load_unaligned (o.gains + i) : steadyGain;
            Floats outLeft = (mid + side) * gain, outRight = (mid - side) * gain;
            outLeft = xsimd::select (outLeft < -two, -two, xsimd::select (two < outLeft, two, outLeft));
            outRight = xsimd::select (outRight < -two, -two, xsimd::select (two < outRight, two, outRight));
            bad = bad | xsimd::isnan (outLeft) | xsimd::isnan (outRight);
            if (o.mono != nullptr)
            {
                (half * (outLeft + outRight)).store_unaligned (o.mono + i);
            }
            else
            {
                outLeft.store_unaligned (o.outL + i);
                outRight.store_unaligned (o.outR + i);
            }
            const Floats absL = xsimd::abs (outLeft), absR = xsimd::abs (outRight);
            const Floats louder = xsimd::select (absL < absR, absR, absL);
            top = xsimd::select (top < louder, louder, top);
        }

        alignas (32) float tops[lanes];
        top.store_aligned (tops);
        float most = 0.0f;
        for (int j = 0; j < lanes; ++j)
            most = most < tops[j] ? tops[j] : most;
        for (; i < o.length; ++i)
            if (! finishSample (o, y, i, most))
                return false;
        if (xsimd::any (bad))
            return false;
        o.largest = most;
        return true;
    }
} // namespace

bool outputWide (OutputRun& o) noexcept
{
    alignas (32) float pairs[2 * longestRun + 2], followIn[longestRun], y[2 * longestRun + 2];
    inputPairs (o, pairs, followIn);

    Filters f { Pair { o.dcIn[0], o.dcIn[1], 0.0f, 0.0f }, Pair { o.dcMid[0], o.dcMid[1], 0.0f, 0.0f },
                Pair { o.dcOut[0], o.dcOut[1], 0.0f, 0.0f }, Pair { o.held[0], o.held[1], 0.0f, 0.0f },
                Pair { o.low[0], o.low[1], 0.0f, 0.0f }, o.follower, o.holdPhase };
    if (o.lossOn)
        filters<true> (o, f, pairs, followIn, y);
    else
        filters<false> (o, f, pairs, followIn, y);

    if (! clipAndWiden (o, y))
        return false;

    alignas (16) float v[4];
    const auto keep = [&v] (const Pair& p, float* to) {
        p.store_aligned (v);
        to[0] = v[0];
        to[1] = v[1];
    };
    keep (f.in, o.dcIn);
    keep (f.mid, o.dcMid);
    keep (f.out, o.dcOut);
    keep (f.held, o.held);
    keep (f.low, o.low);
    o.follower = f.follow;
    o.holdPhase = f.hold;
    return true;
}
} // namespace vorn::tarnelo
