#pragma once

namespace vorn
{
/** The effect suite's soft clipper: odd, smooth, and exactly +-1 at +-3 (its input is held to
    -3..3 first). Used inside the insert, the echo's feedback and the reverb's shimmer loop. */
inline float saturate (float x) noexcept
{
    x = x < -3.0f ? -3.0f : (x > 3.0f ? 3.0f : x);
    const float x2 = x * x;
    return x * (x2 + 27.0f) / (9.0f * x2 + 27.0f);
}
} // namespace vorn
