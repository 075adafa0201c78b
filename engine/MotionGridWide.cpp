// The salt's motion grid eight cells at a time: the kernel beside SaltField's plain form, with the
// same numbers (every cell is computed alone, its sum taking the modes one after another, and the
// roots are exact lane by lane). Built for AVX2; includes nothing but the SIMD layer and plain
// data.

#include "engine/MotionGrid.h"
#include "engine/WideOps.h"

namespace vorn::tarnelo
{
float motionGridWide (float* grid, const float* partQ, const float* const* partView, int parts) noexcept
{
    using namespace vorn::wide;

    // The cells go in stretches that stay in registers while every mode adds to them.
    constexpr int stretch = 64, perStretch = stretch / lanes;
    static_assert (motionGridCells % stretch == 0);
    for (int c0 = 0; c0 < motionGridCells; c0 += stretch)
    {
        Floats sums[perStretch];
        for (auto& s : sums)
            s = Floats (0.0f);
#pragma GCC unroll 4
        for (int j = 0; j < parts; ++j)
        {
            const Floats q (partQ[j]);
            const float* v = partView[j] + c0;
            for (int u = 0; u < perStretch; ++u)
            {
                const Floats t = Floats::load_unaligned (v + lanes * u) * q;
                sums[u] = sums[u] + t * t;
            }
        }
        for (int u = 0; u < perStretch; ++u)
            sums[u].store_unaligned (grid + c0 + lanes * u);
    }

    // A lane's largest keeps its value against a cell that is not a number, as std::max does.
    Floats largest (1e-6f);
    for (int c = 0; c < motionGridCells; c += lanes)
    {
        const Floats root = xsimd::sqrt (Floats::load_unaligned (grid + c));
        root.store_unaligned (grid + c);
        largest = xsimd::select (root > largest, root, largest);
    }
    alignas (32) float each[lanes];
    largest.store_aligned (each);
    float result = each[0];
    for (int j = 1; j < lanes; ++j)
        result = result < each[j] ? each[j] : result;
    return result;
}
} // namespace vorn::tarnelo
