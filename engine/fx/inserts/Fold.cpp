// FOLD (code 2; A fold, B bias): a sine wave folder behind a DC blocker.

#include "engine/fx/InsertLanes.h"

namespace vorn
{
using namespace insertlanes;

void InsertFx::foldSettings (float a, float b) noexcept
{
    set.foldGain = 1.0f + 7.0f * a;
    set.foldBias = 0.8f * (b - 0.5f);
}

void InsertFx::foldStep (const float* x, float* y) noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        const float s = std::sin ((x[c] * set.foldGain + set.foldBias) * (float) (pi / 2.0));
        const float v = s - foldIn[c] + 0.995f * foldOut[c];
        foldIn[c] = s;
        foldOut[c] = v;
        y[c] = 0.8f * v;
    }
}

} // namespace vorn
