// Touches: how a pad move reaches the targets, and what a hand's grab and release do.

#include "pad/PadEngine.h"

#include <algorithm>

namespace vorn::pad
{
void Engine::beginTouch()
{
    if (touching)
    {
        // A hand takes over a touch that automation or the drive opened: from here on the
        // targets move inside the hand's gestures.
        if (grabbed && ! touchGestures)
        {
            touchGestures = true;
            for (const auto& entry : touched)
                setup.params[(size_t) entry.first]->beginChangeGesture();
        }
        return;
    }

    touching = true;
    touchGestures = grabbed;
    touchStart = { axisValue (0), axisValue (1) };
    touched.clear();
    for (int i = 0; i < 4; ++i)
    {
        const int t = target (i);
        if (t < 0 || std::any_of (touched.begin(), touched.end(), [t] (const auto& e) { return e.first == t; }))
            continue;
        auto* p = setup.params[(size_t) t];
        touched.emplace_back (t, p->getValue());
        if (touchGestures)
            p->beginChangeGesture();
    }
}

void Engine::closeTouch()
{
    touching = false;
    if (touchGestures)
        for (const auto& entry : touched)
            setup.params[(size_t) entry.first]->endChangeGesture();
    touchGestures = false;
    touched.clear();
}

void Engine::endTouch()
{
    if (! touching)
        return;
    closeTouch();
    raiseChange();
}

void Engine::grab()
{
    if (grabbed)
        return;
    grabbed = true;
    beginTouch();
    for (auto* p : axisParams)
        if (p != nullptr)
            p->beginChangeGesture();
}

void Engine::release()
{
    if (! grabbed)
        return;
    grabbed = false;
    for (auto* p : axisParams)
        if (p != nullptr)
            p->endChangeGesture();

    if (isDriveOn())
    {
        // The figure carries on from where the dot was let go.
        home = { axisValue (0), axisValue (1) };
        drivePhase = 0.0;
        driftQuarter = -1;
        endTouch();
        return;
    }
    if (isHold())
    {
        endTouch();
        return;
    }
    if (! touching)
        return;

    // Spring back: the targets to their values at the touch's start, X and Y to where it began.
    for (const auto& [t, start] : touched)
    {
        auto* p = setup.params[(size_t) t];
        p->setValueNotifyingHost (start);
        if (touchGestures)
            p->endChangeGesture();
    }
    setAxisQuietly (0, touchStart.x);
    setAxisQuietly (1, touchStart.y);
    touching = false;
    touchGestures = false;
    touched.clear();
    raiseChange();
}

void Engine::setAxisQuietly (int a, float value)
{
    const auto i = (size_t) juce::jlimit (0, 3, a);
    auto* p = axisParams[i];
    if (p == nullptr)
        return;
    ignoreAxisChanges.store (true, std::memory_order_release);
    p->setValueNotifyingHost (value);
    ignoreAxisChanges.store (false, std::memory_order_release);
    axisMoved[i].store (false, std::memory_order_relaxed);
    axisValues[i] = p->getValue();
}

void Engine::moveAxes (const std::array<bool, 4>& moved)
{
    for (int i = 0; i < 4; ++i)
    {
        if (! moved[(size_t) i])
            continue;
        const int t = axisTarget (i);
        if (t >= 0)
            setup.params[(size_t) t]->setValueNotifyingHost (axisValues[(size_t) i]);
    }
}

void Engine::blendCorners()
{
    // Corner k sits at (0, 1), (1, 1), (0, 0), (1, 0); its weight is 1 there and the four sum to 1.
    const float x = axisValues[0], y = axisValues[1];
    const float w[4] = { (1.0f - x) * y, x * y, (1.0f - x) * (1.0f - y), x * (1.0f - y) };
    int targets[4];
    float goals[4];
    for (int k = 0; k < 4; ++k)
    {
        targets[k] = cornerTarget (k);
        goals[k] = cornerDown (k) ? 0.0f : 1.0f;
    }

    for (int i = 0; i < 4; ++i)
    {
        const int t = targets[i];
        if (t < 0 || std::find (targets, targets + i, t) != targets + i)
            continue; // each target is set once, with the pulls of all its corners
        auto* p = setup.params[(size_t) t];
        const auto start = std::find_if (touched.begin(), touched.end(), [t] (const auto& e) { return e.first == t; });
        const float s = start != touched.end() ? start->second : p->getValue();
        float v = s;
        for (int k = 0; k < 4; ++k)
            if (targets[k] == t)
                v += (goals[k] - s) * w[k];
        p->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, v));
    }
}
} // namespace vorn::pad
