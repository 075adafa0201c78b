// The screen-fit rule of the editor's scale, the choice of display, and the standalone window's
// fitting and check line.

#include <gtest/gtest.h>
#include "editor/ScreenFit.h"
#include "editor/StandaloneWindow.h"

using juce::Rectangle;

TEST (ScreenFit, WindowSizeForAUsableArea)
{
    struct Case
    {
        float wanted;
        Rectangle<int> area;
        int width, height;
    };
    const Case cases[] = {
        { 1.0f, { 0, 0, 1196, 824 }, 1180, 760 },  // just room for 100 %
        { 1.0f, { 0, 0, 1195, 824 }, 1179, 759 },
        { 1.15f, { 0, 25, 1440, 875 }, 1259, 811 }, // a 1440 x 900 screen less the menu bar
        { 1.0f, { 0, 25, 1440, 875 }, 1180, 760 },
        { 1.0f, { 0, 0, 1280, 775 }, 1104, 711 },
        { 1.0f, { 0, 0, 1024, 640 }, 894, 576 },
        { 1.0f, { 0, 0, 600, 400 }, 590, 380 },     // never below 50 %, even when it does not fit
        { 1.75f, { 0, 0, 2081, 1394 }, 2065, 1330 },
        { 1.75f, { 0, 0, 2080, 1394 }, 2064, 1329 },
        { 1.3f, {}, 1534, 988 },                    // no display: the scale as it is
        { 0.5f, { 0, 0, 4000, 3000 }, 590, 380 },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.area.toString() + " at " + juce::String (c.wanted));
        const auto size = vorn::fit::sizeOf (vorn::fit::fitScale (c.wanted, c.area));
        EXPECT_EQ (size.x, c.width);
        EXPECT_EQ (size.y, c.height);
    }
}

TEST (ScreenFit, TheDisplayAComponentOverlapsMostOrTheMouseIsOn)
{
    auto display = [] (Rectangle<int> total, int menuBar) {
        juce::Displays::Display d;
        d.totalArea = total;
        d.userArea = total.withTrimmedTop (menuBar);
        return d;
    };
    juce::Array<juce::Displays::Display> two { display ({ 0, 0, 1000, 800 }, 20), display ({ 1000, 0, 1000, 800 }, 30) };
    const auto* primary = &two.getReference (0);
    const Rectangle<int> left (0, 20, 1000, 780), right (1000, 30, 1000, 770);
    using vorn::fit::freeAreaAmong;

    // Showing: the larger overlap wins; an equal one goes to the later display; none, the last.
    EXPECT_EQ (freeAreaAmong (two, primary, Rectangle<int> (100, 100, 1000, 500), {}), left);
    EXPECT_EQ (freeAreaAmong (two, primary, Rectangle<int> (600, 100, 1000, 500), {}), right);
    EXPECT_EQ (freeAreaAmong (two, primary, Rectangle<int> (500, 100, 1000, 500), {}), right);
    EXPECT_EQ (freeAreaAmong (two, primary, Rectangle<int> (5000, 5000, 100, 100), {}), right);

    // Not showing: the display under the mouse, else the one whose centre is nearest.
    EXPECT_EQ (freeAreaAmong (two, primary, std::nullopt, { 10, 10 }), left);
    EXPECT_EQ (freeAreaAmong (two, primary, std::nullopt, { 1500, 10 }), right);
    EXPECT_EQ (freeAreaAmong (two, primary, std::nullopt, { -400, 400 }), left);
    EXPECT_EQ (freeAreaAmong (two, primary, std::nullopt, { 1000, -5000 }), right); // equally near: the later

    // No display at all.
    EXPECT_EQ (freeAreaAmong ({}, nullptr, std::nullopt, { 0, 0 }), Rectangle<int>());
    EXPECT_EQ (freeAreaAmong ({}, primary, Rectangle<int> (0, 0, 10, 10), { 0, 0 }), left);
}

TEST (StandaloneWindow, BoundsFitIntoTheFreeAreaBelowItsTop)
{
    struct Case
    {
        Rectangle<int> bounds, area, want;
    };
    const Case cases[] = {
        { { 100, 80, 1180, 760 }, { 0, 0, 1920, 1080 }, { 100, 80, 1180, 760 } },
        { { 100, 10, 1180, 760 }, { 0, 0, 1920, 1080 }, { 100, 32, 1180, 760 } },  // not under the top 32
        { { 900, 500, 1180, 760 }, { 0, 0, 1920, 1080 }, { 740, 320, 1180, 760 } }, // moved inside
        { { 300, 200, 1180, 760 }, { 0, 0, 1024, 640 }, { 0, 32, 1024, 608 } },   // larger: shrinks to the left edge
        { { 300, 200, 1180, 760 }, { 0, 0, 1024, 32 }, { 300, 200, 1180, 760 } },  // no room: kept
        { { 300, 200, 1180, 760 }, {}, { 300, 200, 1180, 760 } },
    };
    for (auto& c : cases)
        EXPECT_EQ (vorn::fit::fitWindow (c.bounds, c.area), c.want) << c.bounds.toString() << " in " << c.area.toString();
}

TEST (StandaloneWindow, AWindowGrownByASizeChoiceMovesOnlyAsFarAsItMustToLieInTheFreeArea)
{
    struct Case
    {
        Rectangle<int> bounds, area, want;
    };
    const Case cases[] = {
        { { 369, 146, 1534, 988 }, { 0, 0, 1920, 1080 }, { 369, 92, 1534, 988 } },  // 130 % from 100 %: up, not across
        { { 700, 146, 1534, 988 }, { 0, 0, 1920, 1080 }, { 386, 92, 1534, 988 } },  // past the right edge too
        { { 369, 146, 1180, 760 }, { 0, 0, 1920, 1080 }, { 369, 146, 1180, 760 } }, // on the screen: stays
        { { 369, 146, 1357, 874 }, { 0, 0, 1920, 1080 }, { 369, 146, 1357, 874 } }, // 115 % still fits there
        { { 50, 300, 1534, 988 }, { 1920, 0, 1920, 1050 }, { 1920, 62, 1534, 988 } }, // a second screen's area
        { { 300, 200, 1180, 760 }, { 0, 0, 1024, 640 }, { 0, 32, 1180, 760 } },     // larger: its size is kept
        { { 300, 200, 1180, 760 }, { 0, 0, 1024, 32 }, { 300, 200, 1180, 760 } },   // no room: kept
        { { 300, 200, 1180, 760 }, {}, { 300, 200, 1180, 760 } },
    };
    for (auto& c : cases)
        EXPECT_EQ (vorn::fit::placeWindow (c.bounds, c.area), c.want) << c.bounds.toString() << " in " << c.area.toString();
}

TEST (StandaloneWindow, CheckLineFormat)
{
    EXPECT_EQ (vorn::fit::windowCheckLine ({ true, true, true, true, true, { 100, 80, 1180, 760 } }),
               "VORN WINDOW  native yes  close yes  minimise yes  zoom yes  edges resize yes  bounds 100 80 1180 760");
    EXPECT_EQ (vorn::fit::windowCheckLine ({ false, true, false, false, true, { -4, 32, 590, 380 } }),
               "VORN WINDOW  native no  close yes  minimise no  zoom no  edges resize yes  bounds -4 32 590 380");
}
