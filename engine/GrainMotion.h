#pragma once

// The plate's motion under the salt grains and the grains that move more than they grip, as
// plain data: the kernel (GrainMotionWide.cpp) includes nothing else.

namespace vorn::tarnelo
{
/** The plate's motion under grains [from, count) of `motion`: a bilinear read of the 32 x 32 grid
    at column coordinate 32x - 0.5 and row coordinate 32y - 0.5, both held inside the grid. The
    live ones among them that move more than `threshold` are listed after the first `listed` in
    `movers` (slots, in order) with their motion above it in `excess`. Returns how many are
    listed then. Every place of `movers` and `excess` up to `count` may be written. */
int grainMotionPlain (const float* grid, const float* xs, const float* ys, float* motion, const bool* alive,
                      float threshold, int* movers, float* excess, int from, int count, int listed) noexcept;

/** The same for all grains [0, count), eight at a time, with the same numbers. */
int grainMotionWide (const float* grid, const float* xs, const float* ys, float* motion, const bool* alive,
                     float threshold, int* movers, float* excess, int count) noexcept;
} // namespace vorn::tarnelo
