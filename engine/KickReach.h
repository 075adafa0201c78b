#pragma once

// The salt grains within a kick's reach, as plain data: the kernel (KickReachWide.cpp) includes
// nothing else.

namespace vorn::tarnelo
{
/** A kick's point, the plate's aspect, and how far it reaches (in units of the plate's height). */
struct KickReach
{
    float cx, cy, aspect, farSquared, radius;
};

/** Every slot's distance from the kick in `dist` for slots [from, count); the live ones within
    reach among them listed after the first `listed` in `near`, in slot order. Returns how many
    are listed then. Every place of `near` up to `count` may be written. */
int kickReachPlain (const float* xs, const float* ys, const bool* alive, const KickReach& k, float* dist,
                    int* near, int from, int count, int listed) noexcept;

/** The same for all slots [0, count), eight at a time, with the same numbers. */
int kickReachWide (const float* xs, const float* ys, const bool* alive, const KickReach& k, float* dist,
                   int* near, int count) noexcept;
} // namespace vorn::tarnelo
