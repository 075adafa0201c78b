#pragma once

#include <vector>
#include <juce_graphics/juce_graphics.h>

namespace vorn::tarnelo::ui
{
/** Draws the plate view's motion map (a small image, a third of the plate's resolution, whose
    pixels are either clear or all one dot colour) onto the plate, enlarged by nearest pixel so
    that each map pixel shows as a block of about 3 x 3.

    The plain way is `drawScaled`: the renderer takes the small image through a scaling
    transform, which works out an inverse transform and blends a pixel for every pixel of the
    plate. At 30 frames a second that was most of the open editor's cost. Where the view's
    pixels are the screen's (no scale), `draw` instead lists the lit blocks as rectangles, by the
    renderer's own nearest-pixel rule, and fills them in one go: only the lit pixels are touched,
    and over a known opaque ground they need no blending. Other scales take the plain way. */
class EnlargedMap
{
public:
    /** The map through a scaling transform onto `plate`, as the renderer enlarges it. */
    static void drawScaled (juce::Graphics&, const juce::Image& map, juce::Rectangle<float> plate);

    /** Plain pixels of one opaque colour that the map is drawn over. */
    struct Ground
    {
        juce::Colour colour;
        juce::Rectangle<int> area;
    };

    /** The same blocks; every lit pixel of `map` must be `dot`. Blocks that lie wholly in
        `ground.area` are filled with the colour `dot` blends to over `ground.colour`: the same
        pixels, without blending. */
    void draw (juce::Graphics&, const juce::Image& map, juce::Rectangle<float> plate, juce::Colour dot, Ground ground = {});

private:
    static void fill (juce::Graphics&, const juce::RectangleList<int>&, juce::Colour);

    juce::RectangleList<int> onGround, elsewhere;
    std::vector<int> columnStarts, rowStarts; // where each map column's (row's) block begins
};
} // namespace vorn::tarnelo::ui
