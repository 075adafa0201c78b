// STUTTER (code 8; A slice length, B repeats): a slice of the input recorded, then repeated.

#include "engine/fx/InsertLanes.h"

namespace vorn
{
using namespace insertlanes;

void InsertFx::stutterStep (const float* x, float* y, double samplesPerBeat, float a, float b) noexcept
{
    // The slice lengths in beats, picked by A.
    static constexpr double divisions[5] = { 1.0 / 16.0, 1.0 / 8.0, 1.0 / 4.0, 1.0 / 2.0, 1.0 };
    const int length = (int) loopL.size();
    if (stutterTotal <= 0 || stutterPos >= stutterTotal)
    {
        // The tempo and the slice length are read only when a cycle begins.
        const int division = std::clamp ((int) roundAway (4.0f * a), 0, 4);
        const double raw = roundAway (divisions[division] * samplesPerBeat);
        stutterLength = raw < 32.0 ? 32 : (int) std::min (raw, (double) (length - 4));
        stutterTotal = stutterLength * ((int) roundAway (7.0f * b) + 2);
        stutterPos = 0;
    }

    const int slice = stutterLength;
    if (stutterPos < slice)
    {
        loopL[(size_t) stutterPos] = x[0];
        loopR[(size_t) stutterPos] = x[1];
        y[0] = x[0];
        y[1] = x[1];
    }
    else
    {
        const int k = (stutterPos - slice) % slice;
        const int fade = std::min (slice / 4, 64);
        float gain = 1.0f;
        if (k > slice - fade)
            gain = (float) (slice - k) / (float) fade;
        if (k < fade)
            gain = (float) k / (float) fade;
        y[0] = loopL[(size_t) k] * gain;
        y[1] = loopR[(size_t) k] * gain;
    }
    ++stutterPos;
}

void InsertFx::stutterRun (float* l, float* r, int n) noexcept
{
    stepByStep (l, r, n, [this] (const float* x, float* y) { stutterStep (x, y, last.takenSamplesPerBeat, last.takenA, last.takenB); });
}
} // namespace vorn
