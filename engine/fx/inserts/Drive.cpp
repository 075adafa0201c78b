// DRIVE (code 1; A drive, B tone): a soft clipper, then a tilt around 1200 Hz.

#include "engine/fx/InsertLanes.h"

namespace vorn
{
using namespace insertlanes;

void InsertFx::driveSettings (float a, float b) noexcept
{
    const double sr = sampleRate;
    set.driveGain = 1.0f + 40.0f * a * a;
    set.driveOut = 1.4f / std::sqrt (set.driveGain);
    set.toneCoeff = (float) (1.0 - std::exp (-twoPi * 1200.0 / sr));
}

void InsertFx::driveStep (const float* x, float* y, float b) noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        const float s = saturate (set.driveGain * x[c]) * set.driveOut;
        toneState[c] += set.toneCoeff * (s - toneState[c]);
        y[c] = toneState[c] * 2.0f * (1.0f - b) + (s - toneState[c]) * 2.0f * b;
    }
}

} // namespace vorn
