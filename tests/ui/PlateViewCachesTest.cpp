// What the plate view keeps from frame to frame (its map image and block lists) never shows a
// stale picture, and the face's opaque middle, which the canvas skips behind it, is covered whole.

#include "UiTestSupport.h"
#include "ui/PlateView.h"

#include <cmath>

using vorn::tarnelo::PlatePicture;
using vorn::tarnelo::ui::PlateView;
using namespace uitest;

namespace
{
/** A moving plate: a mode's motion, grains on the quiet lines, some of them piled up. */
void fillModePicture (PlatePicture& p, int mode)
{
    const float pi = juce::MathConstants<float>::pi;
    for (int r = 0; r < PlatePicture::gridSize; ++r)
        for (int c = 0; c < PlatePicture::gridSize; ++c)
            p.amplitude[r][c] = std::abs (std::sin ((float) mode * pi * ((float) c + 0.5f) / 32) * std::sin (2 * pi * ((float) r + 0.5f) / 32));
    juce::Random random (mode);
    p.grainCount = 1200;
    for (int i = 0; i < p.grainCount; ++i)
        p.grains[i] = i % 5 == 0 ? p.grains[i / 2] : juce::Point<float> (random.nextFloat(), random.nextFloat());
}

struct PaintedView
{
    explicit PaintedView (int shape = 0, int size = 452, int mode = 3)
    {
        view.picture.shape = shape;
        fillModePicture (view.picture, mode);
        view.setBounds (0, 0, size, size);
        view.getPoint = [] (int i) { return juce::Point<float> (0.2f + 0.3f * (float) i, 0.6f); };
    }
    PlateView view;
};
} // namespace

TEST (PlateViewCaches, APaintAfterAChangeLooksLikeAFreshView)
{
    ScopedLook look;
    PaintedView kept;
    snapshot (kept.view);

    auto expectFresh = [&] (int shape, int size, int mode) {
        PaintedView fresh (shape, size, mode);
        EXPECT_EQ (differences (snapshot (kept.view), snapshot (fresh.view)), 0);
    };

    // A new picture.
    fillModePicture (kept.view.picture, 5);
    expectFresh (0, 452, 5);

    // Another skin: the map's dot colour and the face under the blocks change.
    for (auto s : allSkins())
    {
        SCOPED_TRACE (skinName (s));
        ScopedSkin skin (s);
        expectFresh (0, 452, 5);
    }

    // Another size, then another shape.
    kept.view.setSize (300, 300);
    expectFresh (0, 300, 5);
    kept.view.picture.shape = 2;
    expectFresh (2, 300, 5);
    kept.view.picture.shape = 1;
    kept.view.setSize (452, 452);
    expectFresh (1, 452, 5);
}

TEST (PlateViewCaches, TheFaceCoversItsOpaqueMiddleWhole)
{
    struct Case
    {
        int shape, size;
        juce::Rectangle<int> middle;
    };
    // LONG at the editor's size has its top and bottom edges inside pixels; ROUND keeps the
    // square inside its circle, a pixel away from it.
    for (auto c : { Case { 0, 452, { 6, 6, 440, 440 } }, Case { 2, 440, { 6, 87, 428, 266 } },
                    Case { 1, 452, { 72, 72, 308, 308 } }, Case { 0, 12, {} } })
    {
        SCOPED_TRACE (juce::String (c.shape) + " " + juce::String (c.size));
        PaintedView v (c.shape, c.size);
        EXPECT_EQ (v.view.opaqueArea(), c.middle);

        for (auto s : allSkins())
        {
            SCOPED_TRACE (skinName (s));
            ScopedSkin skin (s);
            auto over = [&] (juce::Colour ground) {
                return paintInto (c.size, c.size, [&] (juce::Graphics& g) { v.view.paintEntireComponent (g, false); }, ground);
            };
            const auto onMagenta = over (juce::Colours::magenta), onGreen = over (juce::Colours::green);
            for (int y = c.middle.getY(); y < c.middle.getBottom(); ++y)
                for (int x = c.middle.getX(); x < c.middle.getRight(); ++x)
                    ASSERT_EQ (onMagenta.getPixelAt (x, y), onGreen.getPixelAt (x, y)) << x << ", " << y;
            if (c.shape == 1) // the ground shows round the circle
                EXPECT_NE (onMagenta.getPixelAt (8, 8), onGreen.getPixelAt (8, 8));
        }
    }
}

TEST (PlateViewCaches, LitBlocksShowTheSkinsDotOverTheSkinsFace)
{
    // Blocks on the plain face are filled with the colour the dot blends to there: the face and
    // the dot of the skin being painted, whatever skin painted last.
    PlateView view;
    view.setBounds (0, 0, 452, 452);
    for (auto& row : view.picture.amplitude)
        for (auto& cell : row)
            cell = 1.0f;
    for (auto s : { Skin::paper, Skin::vorn, Skin::silver, Skin::paper })
    {
        SCOPED_TRACE (skinName (s));
        ScopedSkin skin (s);
        const auto& p = palette (s);
        const auto face = p.bevelled ? juce::Colour (0xffcdcdd1u) : p.light ? p.colours[3] : p.colours[3].brighter (0.05f);
        const auto dot = (p.bevelled ? juce::Colour (0xff6a6a72u) : p.colours[8]).withAlpha ((juce::uint8) (p.light ? 0x8c : 0x59));
        const auto image = snapshot (view);
        for (auto at : { juce::Point<int> (100, 300), juce::Point<int> (400, 40), juce::Point<int> (30, 420) })
            EXPECT_TRUE (near (image.getPixelAt (at.x, at.y), face.overlaidWith (dot), 2)) << at.toString();
    }
}
