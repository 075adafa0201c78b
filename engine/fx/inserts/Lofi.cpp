// LOFI (code 3; A bit depth, B hold): coarse steps, each value held for a run of samples.

#include "engine/fx/InsertLanes.h"

namespace vorn
{
using namespace insertlanes;

void InsertFx::lofiSettings (float a, float b) noexcept
{
    const double sr = sampleRate;
    set.hold = (int) (((float) sr / 44100.0f) * 63.0f * std::pow (b, 1.5f));
    const float oneMinusA = 1.0f - a;
    const float bits = 2.0f + 14.0f * oneMinusA * oneMinusA;
    set.quant = std::exp2 (bits - 1.0f);
    set.midRiser = bits < 6.0f;
}

void InsertFx::lofiStep (const float* x, float* y) noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        envelope[c] = std::max (envelope[c] * envelopeDecay, std::abs (x[c]));
        if (envelope[c] < 1e-7f)
            envelope[c] = 0.0f;
    }
    if (holdLeft > 0)
    {
        y[0] = heldSample[0];
        y[1] = heldSample[1];
        --holdLeft;
        return;
    }
    const float q = set.quant;
    for (int c = 0; c < 2; ++c)
    {
        if (set.midRiser)
        {
            // A mid-riser never outputs 0, so it is faded out with the input.
            const float e = envelope[c];
            const float gate = e < 0.001f ? (e / 0.001f) * (e / 0.001f) : 1.0f;
            y[c] = std::clamp ((std::floor (x[c] * q) + 0.5f) / q, -1.0f, 1.0f) * gate;
        }
        else
        {
            y[c] = roundAway (x[c] * q) / q;
        }
        heldSample[c] = y[c];
    }
    holdLeft = set.hold;
}

void InsertFx::lofiRun (float* l, float* r, int n) noexcept
{
    stepByStep (l, r, n, [this] (const float* x, float* y) { lofiStep (x, y); });
}
} // namespace vorn
