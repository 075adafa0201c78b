// The plain form of the grains' motion: the production path where the processor lacks
// eight-lane registers, and the reference of the kernel (GrainMotionWide.cpp).

#include "engine/GrainMotion.h"

#include <algorithm>

namespace vorn::tarnelo
{
int grainMotionPlain (const float* grid, const float* xs, const float* ys, float* motion, const bool* alive,
                      float threshold, int* movers, float* excess, int from, int count, int listed) noexcept
{
    constexpr int g = 32;
    for (int i = from; i < count; ++i)
    {
        const float u = std::min (std::max (32.0f * xs[i] - 0.5f, 0.0f), 30.999f);
        const float w = std::min (std::max (32.0f * ys[i] - 0.5f, 0.0f), 30.999f);
        const int col = (int) u, row = (int) w;
        const float fu = u - (float) col, fw = w - (float) row;
        const int at = row * g + col;
        const float top = grid[at] + (grid[at + 1] - grid[at]) * fu;
        const float bottom = grid[at + g] + (grid[at + g + 1] - grid[at + g]) * fu;
        motion[i] = top + (bottom - top) * fw;

        // Listed without a branch per grain: which ones move follows the plate, and no
        // predictor guesses it. Every place is written, only the movers counted.
        const float e = motion[i] - threshold;
        movers[listed] = i;
        excess[listed] = e;
        listed += (alive[i] & ! (e <= 0.0f)) ? 1 : 0;
    }
    return listed;
}
} // namespace vorn::tarnelo
