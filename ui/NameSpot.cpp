#include "ui/NameSpot.h"

namespace vorn::thanks
{
NameSpot::NameSpot()
{
    setTooltip ("THANK YOU: the people behind this");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

NameSpot::~NameSpot() = default;

void NameSpot::mouseUp (const juce::MouseEvent& e)
{
    // A popup click belongs to the editor, not to the page.
    if (e.mods.isRightButtonDown() || e.mods.isCtrlDown())
        return;
    if (getLocalBounds().contains (e.getPosition()) && onClick)
        onClick();
}
} // namespace vorn::thanks
