// Popup menus follow the scale of the component they open at, but never draw below full size.

#include "UiTestSupport.h"

TEST (MenuScale, MenusGrowWithTheirWindowButNeverShrinkBelowFullSize)
{
    vorn::tarnelo::LookAndFeel lnf;
    for (float scale : { 0.5f, 0.85f, 1.0f, 1.5f })
    {
        SCOPED_TRACE (scale);
        juce::Component canvas, key;
        canvas.setTransform (juce::AffineTransform::scale (scale));
        canvas.addChildComponent (key);
        const auto options = juce::PopupMenu::Options().withTargetComponent (&key);
        EXPECT_EQ (lnf.shouldPopupMenuScaleWithTargetComponent (options), scale >= 1.0f);
    }
    // A menu placed at a point of the screen has no scale to follow.
    EXPECT_TRUE (lnf.shouldPopupMenuScaleWithTargetComponent (juce::PopupMenu::Options()));
}
