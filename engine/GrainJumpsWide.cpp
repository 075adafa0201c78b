// The grains' jumps eight at a time: the kernel beside the plain form (GrainJumps.cpp), with the
// same operations lane by lane (divisions and roots are exact in each); the rest one by one.
// Built for AVX2; includes nothing but the SIMD layer and plain data.

#include "engine/GrainJumps.h"

#include "engine/MoverLanes.h"
#include "engine/WideOps.h"

namespace vorn::tarnelo
{
namespace
{
    using namespace vorn::wide;

    /** The raised states one draw back of four raised states: (r - c) x a (mod 2^64) from 32-bit
        products. */
    Longs raisedBehind (const Longs& r) noexcept
    {
        const Longs v = r - Longs (behindOffset);
        const Longs aLow (behindMultiplier & 0xffffffffu), aHigh (behindMultiplier >> 32);
        const Longs cross = lowProducts (v >> 32, aLow) + lowProducts (v, aHigh);
        return lowProducts (v, aLow) + (cross << 32);
    }

    /** The 32-bit draws of eight raised states (four in each of a and b), in order: their upper
        halves. */
    Ints drawsOf (const Longs& a, const Longs& b) noexcept
    {
        Floats lowHalves, highHalves;
        deinterleave (xsimd::bitwise_cast<Floats> (a), xsimd::bitwise_cast<Floats> (b), lowHalves, highHalves);
        return xsimd::bitwise_cast<Ints> (highHalves);
    }

    /** nextFloat() of eight draws: the draw's float is the sum of its exact upper and lower 16
        bits, one rounding as the conversion of the whole. */
    Floats floatsOf (const Ints& draws) noexcept
    {
        const Floats high = xsimd::batch_cast<float> ((draws >> 16) & Ints (0xffff)) * Floats (65536.0f);
        const Floats low = xsimd::batch_cast<float> (draws & Ints (0xffff));
        const Floats f = (high + low) * Floats (1.0f / 4294967296.0f);
        constexpr float belowOne = 1.0f - 1.1920928955078125e-07f; // 1 - 2^-23
        return xsimd::select (f == Floats (1.0f), Floats (belowOne), f);
    }
} // namespace

void grainJumpsWide (const JumpArrays& e, int jumpers, const JumpSettings& s, JumpTally& t) noexcept
{
    float* const grainX = e.grainX;
    float* const grainY = e.grainY;
    bool* const grainAlive = e.grainAlive;
    int clickers = t.clickers, landings = 0;
    const Floats zero (0.0f), one (1.0f), half (0.5f), twice (2.0f);
    alignas (32) int slots[lanes];
    alignas (32) float xs[lanes], ys[lanes];
    const auto* states = reinterpret_cast<const std::uint64_t*> (e.jumperState);

    int n = 0;
    for (; n + lanes <= jumpers; n += lanes)
    {
        const Ints place = Ints::load_unaligned (e.jumperMover + n);
        const Ints slot = gathered (e.movers, place);
        const Longs afterA = Longs::load_unaligned (states + n), afterB = Longs::load_unaligned (states + n + 4);
        const Ints far = drawsOf (raisedBehind (afterA), raisedBehind (afterB));
        const Ints way = drawsOf (afterA, afterB);

        const Floats reach = gathered (e.jumpReach, place);
        const Floats d = (Floats (0.4f) + Floats (0.6f) * floatsOf (far)) * reach * Floats (s.jumpScale);
        const Ints dirAt = ((way >> 26) & Ints (63)) << 1; // intOf (draw, 64) x 2
        const Floats dirX = gathered (s.dirs, dirAt), dirY = gathered (s.dirs + 1, dirAt);
        const Floats oldX = gathered (grainX, slot), oldY = gathered (grainY, slot);

        const Floats across = dirX * d;
        Floats x = oldX + (s.unitAspect ? across : across / Floats (s.aspect));
        Floats y = oldY + (dirY * d + Floats (s.drift) * d);

        FloatMask stays (true);
        if (s.round)
        {
            const Floats tx = twice * x - one, ty = twice * y - one;
            const Floats r = xsimd::sqrt (tx * tx + ty * ty);
            const FloatMask outside = r > one;
            if (s.rim)
            {
                // max (2 - r, 0) as std::max: 0 when 2 - r < 0, else 2 - r (not a number too)
                const Floats left = twice - r;
                const Floats pull = xsimd::select (left < zero, zero, left);
                const Floats factor (0.999f);
                const Floats mx = half + (x - half) * pull / r * factor;
                const Floats my = half + (y - half) * pull / r * factor;
                x = xsimd::select (outside, mx, x);
                y = xsimd::select (outside, my, y);
            }
            else
            {
                stays = ! outside;
            }
        }
        else if (s.rim)
        {
            x = xsimd::select (x < zero, -x, x);
            x = xsimd::select (x > one, twice - x, x);
            y = xsimd::select (y < zero, -y, y);
            y = xsimd::select (y > one, twice - y, y);
            // jlimit (0, 1, v): 0 when v < 0, else 1 when 1 < v, else v (not a number too)
            x = xsimd::select (x < zero, zero, xsimd::select (one < x, one, x));
            y = xsimd::select (y < zero, zero, xsimd::select (one < y, one, y));
        }
        else
        {
            stays = (x >= zero) & (x <= one) & (y >= zero) & (y <= one);
        }

        x = xsimd::select (stays, x, oldX);
        y = xsimd::select (stays, y, oldY);
        const unsigned staying = bitsOf (stays);
        slot.store_aligned (slots);
        x.store_aligned (xs);
        y.store_aligned (ys);
        for (int j = 0; j < lanes; ++j)
        {
            grainX[slots[j]] = xs[j];
            grainY[slots[j]] = ys[j];
        }
        // Every jumper was alive: only the fallen change.
        for (unsigned fell = ~staying & 0xffu; fell != 0; fell &= fell - 1)
            grainAlive[slots[__builtin_ctz (fell)]] = false;
        landings += __builtin_popcount (staying);

        // The landings that click, packed in order as the movers are listed.
        const unsigned clicking = bitsOf (stays & ! (d < Floats (s.clickThreshold)));
        const Ints picked = widenedBytes (moverLanes.packed[clicking]);
        permuted (d, picked).store_unaligned (e.clickerA + clickers);
        permuted (x, picked).store_unaligned (e.clickerPan + clickers);
        one.store_unaligned (e.clickerGain + clickers);
        clickers += moverLanes.count[clicking];
    }
    t.landings += landings;
    t.fallen += n - landings;
    t.clickers = clickers;
    grainJumpsPlain (e, n, jumpers, s, t);
}
} // namespace vorn::tarnelo
