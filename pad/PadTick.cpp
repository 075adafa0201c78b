// The pad's 16 ms tick: it catches up with a restored state, carries pad moves to the targets,
// runs the drive and ends a touch that nothing moves any more.

#include "pad/PadEngine.h"

#include <cmath>

namespace vorn::pad
{
void Engine::timerCallback()
{
    tick (juce::Time::getMillisecondCounterHiRes());
}

void Engine::tick (double nowMs)
{
    // A state a host restored on its own thread goes in before the tick reads the settings: the
    // restored values must not be run on with the settings they replace.
    catchUp();
    const auto nowCount = (juce::uint32) (juce::int64) nowMs;

    if (resetPending.exchange (false, std::memory_order_acq_rel))
        resetAfterRedirect();

    ensureSetup();

    std::array<bool, 4> moved {};
    if (collectMoves (moved))
    {
        raiseChange();
        if (isOn())
        {
            lastMoveMs = nowCount;
            beginTouch();
            if (isCorners())
            {
                if (moved[0] || moved[1]) // Z and W mean nothing to the corners
                    blendCorners();
            }
            else
            {
                moveAxes (moved);
            }
        }
    }

    double dt = 0.0;
    if (lastTickMs > 0.0)
        dt = juce::jlimit (0.0, maxTickSeconds, (nowMs - lastTickMs) / 1000.0);
    lastTickMs = nowMs;

    if (isDriveOn() && ! grabbed && isOn())
    {
        driveStep (dt);
        return;
    }

    if (touching && ! grabbed && (juce::uint32) (nowCount - lastMoveMs) > idleEndMs)
        endTouch();
}

void Engine::resetAfterRedirect()
{
    // The restored pad values are taken as they are: no target moves on their account.
    closeTouch();
    for (size_t a = 0; a < 4; ++a)
    {
        axisMoved[a].store (false, std::memory_order_relaxed);
        axisValues[a] = axisValue ((int) a);
    }
    home = { axisValues[0], axisValues[1] };
}

bool Engine::collectMoves (std::array<bool, 4>& moved)
{
    bool any = false;
    for (size_t a = 0; a < 4; ++a)
    {
        if (! axisMoved[a].exchange (false, std::memory_order_acq_rel))
            continue;
        const float value = axisValue ((int) a);
        if (std::abs (value - axisValues[a]) > 1.0e-6f)
        {
            axisValues[a] = value;
            moved[a] = true;
            any = true;
        }
    }
    return any;
}
} // namespace vorn::pad
