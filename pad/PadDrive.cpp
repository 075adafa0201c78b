// The drive: the dot follows a figure round its home point, locked to the host's song position
// while a host plays and running free on the tempo otherwise.

#include "pad/PadEngine.h"

#include <cmath>

namespace vorn::pad
{
namespace
{
    // DRIFT's quarters are counted modulo 2^30, so a quarter is never negative (a song position
    // before zero must not read as "no quarter yet") and never overflows an int.
    int quarterOf (double phase) noexcept
    {
        constexpr double wrap = 1073741824.0;
        const double q = std::floor (4.0 * phase);
        if (! std::isfinite (q))
            return 0;
        double m = std::fmod (q, wrap);
        if (m < 0.0)
            m += wrap;
        return (int) m;
    }
} // namespace

void Engine::setDrive (bool on)
{
    if (isDriveOn() == on)
        return;
    if (on)
    {
        home = { axisValue (0), axisValue (1) };
        drivePhase = 0.0;
        driftQuarter = -1;
    }
    else
    {
        endTouch(); // the targets keep what the drive gave them
    }
    set ("drive", on);
}

void Engine::driveStep (double dt)
{
    const double beats = driveBeats (driveRate());

    double phase;
    if (playing.load (std::memory_order_relaxed))
    {
        const double position = ppq.load (std::memory_order_relaxed);
        phase = (std::isfinite (position) ? position : 0.0) / beats;
    }
    else
    {
        const double tempo = bpm.load (std::memory_order_relaxed);
        drivePhase += dt * (std::isfinite (tempo) && tempo > 1.0 ? tempo : 120.0) / 60.0 / beats;
        phase = drivePhase;
    }

    const int shape = driveShape();
    const auto point = shape == driftShape ? driftPoint (phase) : drivePoint (shape, phase, driveSize(), home.x, home.y);

    // No gesture: like automation, the drive's moves stay out of the undo history. The writes
    // reach parameterChanged, and the next tick carries them to the targets.
    if (auto* x = axisParams[0])
        x->setValueNotifyingHost ((float) juce::jlimit (0.0, 1.0, point.x));
    if (auto* y = axisParams[1])
        y->setValueNotifyingHost ((float) juce::jlimit (0.0, 1.0, point.y));
}

juce::Point<double> Engine::driftPoint (double phase)
{
    const int q = quarterOf (phase);
    if (q != driftQuarter)
    {
        driftFrom = driftQuarter < 0 ? home : driftTo;
        const float half = driveSize() / 2.0f;
        const float r1 = random.nextFloat();
        const float r2 = random.nextFloat();
        driftTo = { juce::jlimit (0.0f, 1.0f, home.x + half * (2.0f * r1 - 1.0f)),
                    juce::jlimit (0.0f, 1.0f, home.y + half * (2.0f * r2 - 1.0f)) };
        driftQuarter = q;
    }
    const auto f = (float) (4.0 * phase - std::floor (4.0 * phase));
    const float ease = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * f);
    return (driftFrom + (driftTo - driftFrom) * ease).toDouble();
}
} // namespace vorn::pad
