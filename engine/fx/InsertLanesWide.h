#pragma once

// What the inserts' kernels (inserts/*Wide.cpp, built for AVX2) share: the SIMD layer's lanes
// and the helpers of their runs. Included by the kernels only; everything of its own sits in an
// unnamed namespace, so that no copy built for AVX2 can stand in for code of the plain files.

#include "engine/WideOps.h"
#include "engine/fx/InsertLanes.h"

namespace vorn::insertkernels
{
namespace
{
    using namespace vorn::wide;

    /** Four lanes (left and right in lanes 0 and 1, where a pair is meant), and the pick of
        lanes that `swizzle` takes. */
    using Quad = Floats4;
    template <unsigned a, unsigned b, unsigned c, unsigned d>
    using Pick = xsimd::batch_constant<xsimd::batch<std::uint32_t, xsimd::sse4_2>, a, b, c, d>;

    // DRIVE, FOLD and the filters go through a run in stretches of up to stretchMax samples, left
    // and right side by side: what has no running state is worked out for a whole stretch at
    // once (lane by lane across samples), the running states go on sample by sample in one loop,
    // so that their chains overlap, with the same steps as one call each.
    constexpr int stretchMax = 64;

    /** The buffers of one stretch, pairs of left and right. */
    struct Stretch
    {
        float x[2 * stretchMax]; // dry
        float y[2 * stretchMax]; // wet
        float g[2 * stretchMax]; // DRIVE, FOLD: the match's gain after each sample; filters: the mix
        float t[2 * stretchMax + 2]; // DRIVE: clipped; FOLD: the sines (see there); FILTER: driven
        float a1[stretchMax], a2[stretchMax], a3[stretchMax], k[stretchMax]; // filter coefficients
    };

    /** writeIndex after n samples that each step it on, and wrap it at `length`, one at a time. */
    inline int shortIndexAfter (int w, int n, int length) noexcept
    {
        if (w >= 0 && w < length)
            return (int) (((long long) w + n) % length);
        for (int i = 0; i < n; ++i)
            if (++w >= length)
                w = 0;
        return w;
    }

    inline void pairsIn (const float* l, const float* r, float* pairs, int m) noexcept
    {
        for (int i = 0; i < m; ++i)
        {
            pairs[2 * i] = l[i];
            pairs[2 * i + 1] = r[i];
        }
    }

    inline void pairsOut (const float* pairs, float* l, float* r, int m) noexcept
    {
        for (int i = 0; i < m; ++i)
        {
            l[i] = pairs[2 * i];
            r[i] = pairs[2 * i + 1];
        }
    }

    /** The rest of finish() after the stretch's Match::step: x + (y gain - x) mix, into l and r. */
    inline void matchedOut (Stretch& s, int m, float mix, float* l, float* r) noexcept
    {
        for (int i = 0; i < m; ++i)
        {
            s.y[2 * i] = s.x[2 * i] + (s.y[2 * i] * s.g[i] - s.x[2 * i]) * mix;
            s.y[2 * i + 1] = s.x[2 * i + 1] + (s.y[2 * i + 1] * s.g[i] - s.x[2 * i + 1]) * mix;
        }
        pairsOut (s.y, l, r, m);
    }

    /** finish() without the match (matchGain stays 1): x + (y - x) mix, into l and r. */
    inline void plainOut (Stretch& s, const float* y, int m, float mix, float* l, float* r) noexcept
    {
        for (int j = 0; j < 2 * m; ++j)
            s.g[j] = s.x[j] + (y[j] - s.x[j]) * mix;
        pairsOut (s.g, l, r, m);
    }

    /** The loudness match of finish() (the mean squares of dry and wet, then the gain), one
        sample at a time, with left and right in lanes 0 and 1 of x and y and the two mean squares
        side by side in one register; the gain after each sample goes to `gain`, and the mix
        follows later. */
    struct Match
    {
        Quad power; // dry, wet
        float gain, coeff;

        static Match of (const InsertFx& fx) noexcept { return { Quad { fx.dryPower, fx.wetPower, 0.0f, 0.0f }, fx.matchGain, fx.matchCoeff }; }

        void keep (InsertFx& fx) const noexcept
        {
            fx.dryPower = lane<0> (power);
            fx.wetPower = lane<1> (power);
            fx.matchGain = gain;
        }

        void step (const Quad& x, const Quad& y, float* gainAfter) noexcept
        {
            const Quad u = xsimd::zip_lo (x, y); // x0 y0 x1 y1
            const Quad squares = u * u;
            power += coeff * ((squares + xsimd::swizzle (squares, Pick<2, 3, 2, 3>())) * 0.5f - power);
            const float dry = lane<0> (power), wet = lane<1> (power);
            if (dry > 1e-7f && wet > 1e-9f)
                gain += coeff * (clamped (std::sqrt (dry / wet), 0.125f, 4.0f) - gain);
            *gainAfter = gain;
        }
    };

    /** The rest of finish() after a run of Match::step: x + (y gain - x) mix into l and r, with
        the wet pairs and the gains the run kept. */
    inline void mixMatched (float* l, float* r, const float* wet, const float* gain, int m, float mix) noexcept
    {
        for (int j = 0; j < m; ++j)
        {
            l[j] = l[j] + (wet[2 * j] * gain[j] - l[j]) * mix;
            r[j] = r[j] + (wet[2 * j + 1] * gain[j] - r[j]) * mix;
        }
    }
} // namespace
} // namespace vorn::insertkernels

namespace vorn
{
using namespace insertkernels;
}
