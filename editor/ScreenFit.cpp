/*
 * Picks the usable screen area for a component and works out how large the editor can be drawn in
 * it. freeArea gathers the live desktop state and hands it to freeAreaAmong, which decides from
 * its arguments alone. The resulting area limits the scale in fitScale, and sizeOf turns a scale
 * into whole pixels; nothing is stored between calls.
 */
#include "editor/ScreenFit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorn::fit
{
juce::Rectangle<int> freeAreaAmong (const juce::Array<juce::Displays::Display>& displays,
                                    const juce::Displays::Display* primary,
                                    std::optional<juce::Rectangle<int>> componentBounds,
                                    juce::Point<int> mouse)
{
    if (componentBounds.has_value() && ! displays.isEmpty())
    {
        // The display it overlaps most; on a tie the later one, and the last one when none meets it.
        const juce::Displays::Display* best = nullptr;
        // Starting below zero lets even an overlap of 0 win, so best is set on the first pass and
        // can be dereferenced after the loop.
        juce::int64 bestOverlap = -1;
        for (auto& d : displays)
        {
            const auto common = d.totalArea.getIntersection (*componentBounds);
            const auto overlap = (juce::int64) common.getWidth() * common.getHeight();
            if (overlap >= bestOverlap)
            {
                bestOverlap = overlap;
                best = &d;
            }
        }
        return best->userArea;
    }

    // Not showing: the display under the mouse, else the nearest one by its centre.
    const juce::Displays::Display* chosen = nullptr;
    for (auto& d : displays)
        if (d.totalArea.contains (mouse))
        {
            chosen = &d;
            break;
        }

    if (chosen == nullptr)
    {
        double bestDistance = std::numeric_limits<double>::infinity();
        for (auto& d : displays)
        {
            const auto distance = d.totalArea.getCentre().toDouble().getDistanceFrom (mouse.toDouble());
            if (distance <= bestDistance)
            {
                bestDistance = distance;
                chosen = &d;
            }
        }
    }

    // Only an empty display list arrives here with nothing chosen.
    if (chosen == nullptr)
        chosen = primary;
    return chosen != nullptr ? chosen->userArea : juce::Rectangle<int>();
}

juce::Rectangle<int> freeArea (const juce::Component* c)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    std::optional<juce::Rectangle<int>> bounds;
    // Bounds stay unset for a null or hidden component, which sends freeAreaAmong to the mouse
    // position.
    if (c != nullptr && c->isShowing())
        bounds = c->getScreenBounds();
    return freeAreaAmong (displays.displays, displays.getPrimaryDisplay(), bounds,
                          juce::Desktop::getMousePosition());
}

float fitScale (float wanted, juce::Rectangle<int> area)
{
    const int w = area.getWidth(), h = area.getHeight();
    if (w < 1 || h < 1)
        return wanted;
    const float byWidth = (float) (w - 16) / (float) designWidth;
    const float byHeight = (float) (h - 64) / (float) designHeight;
    // For an area of 1280 x 800 the limits are 1264 / 1180 = 1.071 and 736 / 760 = 0.968, so a
    // wanted 1.0 becomes 0.968. The minimum is applied last and so wins over both limits.
    return std::max (minScale, std::min ({ wanted, byWidth, byHeight }));
}

juce::Point<int> sizeOf (float scale)
{
    return { (int) std::lround ((float) designWidth * scale), (int) std::lround ((float) designHeight * scale) };
}
} // namespace vorn::fit
