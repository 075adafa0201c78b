// RING (code 7; A frequency, B shape): both sides times a carrier from sine to square.

#include "engine/fx/InsertLanes.h"

namespace vorn
{
using namespace insertlanes;

void InsertFx::ringSettings (float a, float b) noexcept
{
    const double sr = sampleRate;
    set.ringInc = 20.0 * std::pow (100.0, (double) a) / sr;
}

void InsertFx::ringStep (const float* x, float* y, float b) noexcept
{
    // The gain jumps where the sine changes sign, and a carrier whose period is a whole
    // number of samples lands on a crossing every cycle: the branch is taken from the
    // phase itself. sin (2 pi phase) in double is not negative exactly up to half a cycle
    // (sin of pi in double is a hair above 0) and negative after it.
    const Phasor& carrier = follow (ringCarrier, ringPhase, set.ringInc);
    const float s = (float) carrier.s;
    const float gain = ringPhase <= 0.5 ? (1.0f - b) * s + b : (1.0f - b) * s - b;
    y[0] = x[0] * gain;
    y[1] = x[1] * gain;
    ringPhase = advance (ringPhase, set.ringInc);
    stepped (ringCarrier, ringPhase);
}

void InsertFx::ringRun (float* l, float* r, int n) noexcept
{
    stepByStep (l, r, n, [this] (const float* x, float* y) { ringStep (x, y, last.takenB); });
}
} // namespace vorn
