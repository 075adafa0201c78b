// The plain form of the kick's reach: the production path where the processor lacks eight-lane
// registers, and the reference of the kernel (KickReachWide.cpp).

#include "engine/KickReach.h"

#include <cmath>

namespace vorn::tarnelo
{
int kickReachPlain (const float* xs, const float* ys, const bool* alive, const KickReach& k, float* dist,
                    int* near, int from, int count, int listed) noexcept
{
    for (int i = from; i < count; ++i)
    {
        const float ax = (xs[i] - k.cx) * k.aspect, ay = ys[i] - k.cy;
        const float distSquared = ax * ax + ay * ay;
        dist[i] = std::sqrt (distSquared);
        // Listed without a branch per grain: every place is written, only the near ones
        // counted. "Clearly out of reach" needs no root one by one; here every root is taken
        // anyway.
        near[listed] = i;
        listed += (alive[i] & ! (distSquared > k.farSquared) & ! (dist[i] > k.radius)) ? 1 : 0;
    }
    return listed;
}
} // namespace vorn::tarnelo
