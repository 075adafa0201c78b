#pragma once

#include <cmath>

#include "sound/ParamSpec.h"

namespace vorn::tarnelo
{
/** A choice or integer value: rounded to the nearest integer (halves to even), clamped. */
inline int choiceOf (float value, int lowest, int highest) noexcept
{
    const float r = std::nearbyint (value);
    if (! (r >= (float) lowest))
        return lowest;
    if (r >= (float) highest)
        return highest;
    return (int) r;
}

inline int choiceOf (const Values& values, int index, int lowest, int highest) noexcept
{
    return choiceOf (values[(size_t) index], lowest, highest);
}

/** A toggle counts as on above one half. */
inline bool isOn (const Values& values, int index) noexcept
{
    return values[(size_t) index] > 0.5f;
}

inline double frac (double x) noexcept
{
    return x - std::floor (x);
}

/** Pitch of a MIDI note number. */
inline float noteHz (int note) noexcept
{
    return 440.0f * std::exp2 ((float) (note - 69) / 12.0f);
}

/** Remainder that never goes negative. */
inline int wrapIndex (int value, int size) noexcept
{
    const int r = value % size;
    return r < 0 ? r + size : r;
}
} // namespace vorn::tarnelo
