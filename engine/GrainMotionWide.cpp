// The grains' motion eight at a time: the kernel beside the plain form (GrainMotion.cpp), with
// the same operations in the same order lane by lane, the four corners fetched by gathers. Built
// for AVX2; includes nothing but the SIMD layer and plain data.

#include "engine/GrainMotion.h"

#include <cstring>

#include "engine/MoverLanes.h"
#include "engine/WideOps.h"

namespace vorn::tarnelo
{
int grainMotionWide (const float* grid, const float* xs, const float* ys, float* motion, const bool* alive,
                     float threshold, int* movers, float* excess, int count) noexcept
{
    using namespace vorn::wide;

    constexpr int g = 32;
    const Floats limit (threshold), scale (32.0f), half (0.5f), lowest (0.0f), highest (30.999f);
    int listed = 0, i = 0;
    for (; i + lanes <= count; i += lanes)
    {
        // std::min (std::max (v, 0), 30.999) as written: max gives v unless v < 0, min gives
        // v unless 30.999 < v
        Floats u = scale * Floats::load_unaligned (xs + i) - half;
        Floats w = scale * Floats::load_unaligned (ys + i) - half;
        u = xsimd::select (u < lowest, lowest, u);
        u = xsimd::select (highest < u, highest, u);
        w = xsimd::select (w < lowest, lowest, w);
        w = xsimd::select (highest < w, highest, w);
        const Ints col = xsimd::batch_cast<int> (u), row = xsimd::batch_cast<int> (w);
        const Floats fu = u - xsimd::batch_cast<float> (col), fw = w - xsimd::batch_cast<float> (row);
        const Ints at = (row << 5) + col;
        const Floats a00 = gathered (grid, at), a01 = gathered (grid + 1, at);
        const Floats a10 = gathered (grid + g, at), a11 = gathered (grid + g + 1, at);
        const Floats top = a00 + (a01 - a00) * fu;
        const Floats bottom = a10 + (a11 - a10) * fu;
        const Floats here = top + (bottom - top) * fw;
        here.store_unaligned (motion + i);

        // movers: alive and not (motion - threshold <= 0)
        const Floats above = here - limit;
        std::uint64_t liveBytes;
        std::memcpy (&liveBytes, alive + i, sizeof liveBytes);
        const IntMask live = widenedBytes (liveBytes) > Ints (0);
        const unsigned bits = bitsOf (! (above <= Floats (0.0f))) & bitsOf (live);
        // All eight places are written and only the movers counted: the list is packed the
        // same way as one by one. The write ends at most at i + 7, inside the list.
        const Ints picked = widenedBytes (moverLanes.packed[bits]);
        (picked + Ints (i)).store_unaligned (movers + listed);
        permuted (above, picked).store_unaligned (excess + listed);
        listed += moverLanes.count[bits];
    }
    return grainMotionPlain (grid, xs, ys, motion, alive, threshold, movers, excess, i, count, listed);
}
} // namespace vorn::tarnelo
