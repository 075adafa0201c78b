// The kick's reach eight slots at a time: the kernel beside the plain form (KickReach.cpp), with
// the same operations lane by lane (the root is exact in each). Built for AVX2; includes nothing
// but the SIMD layer and plain data.

#include "engine/KickReach.h"

#include <cstring>

#include "engine/MoverLanes.h"
#include "engine/WideOps.h"

namespace vorn::tarnelo
{
int kickReachWide (const float* xs, const float* ys, const bool* alive, const KickReach& k, float* dist,
                   int* near, int count) noexcept
{
    using namespace vorn::wide;

    const Floats cx (k.cx), cy (k.cy), aspect (k.aspect), farSquared (k.farSquared), radius (k.radius);
    int listed = 0, i = 0;
    for (; i + lanes <= count; i += lanes)
    {
        const Floats ax = (Floats::load_unaligned (xs + i) - cx) * aspect;
        const Floats ay = Floats::load_unaligned (ys + i) - cy;
        const Floats distSquared = ax * ax + ay * ay;
        const Floats d = xsimd::sqrt (distSquared);
        d.store_unaligned (dist + i);
        std::uint64_t liveBytes;
        std::memcpy (&liveBytes, alive + i, sizeof liveBytes);
        const IntMask live = widenedBytes (liveBytes) > Ints (0);
        const unsigned out = bitsOf ((distSquared > farSquared) | (d > radius));
        const unsigned bits = ~out & bitsOf (live);
        // All eight places are written and only the near ones counted (ends inside the list).
        const Ints picked = widenedBytes (moverLanes.packed[bits]);
        (picked + Ints (i)).store_unaligned (near + listed);
        listed += moverLanes.count[bits];
    }
    return kickReachPlain (xs, ys, alive, k, dist, near, i, count, listed);
}
} // namespace vorn::tarnelo
