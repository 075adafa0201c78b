// What the pad panel paints, by a few sampled pixels in the style's colours: the square, the dot
// (held or not), the trail, the veil while off, the frame with and without the host's callback.

#include "PanelFixture.h"

using padtest::PanelFixture;

namespace
{
// Each test puts the axes or settings in place, renders the panel into an image and compares
// single pixels with the colours of a default style. The picture is taken after the change, so an
// image from before a press says nothing about the state after it.
struct PadPanelDrawing : PanelFixture
{
    const vorn::pad::Style style;

    juce::Image picture() { return panel->createComponentSnapshot (panel->getLocalBounds(), false, 1.0f); }

    /** Panel pixel of pad values, rounded. */
    juce::Point<int> at (float u, float v) const { return pixelOf (u, v).roundToInt(); }

    // Sums the differences of the red, green and blue channels, each 0 to 1, so the result runs
    // from 0 (same colour) to 3. Alpha is left out.
    static float distance (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getFloatRed() - b.getFloatRed()) + std::abs (a.getFloatGreen() - b.getFloatGreen())
               + std::abs (a.getFloatBlue() - b.getFloatBlue());
    }
};

TEST_F (PadPanelDrawing, TheSquareAndTheDot)
{
    moveAxis (0, 0.5f);
    moveAxis (1, 0.5f);
    auto image = picture();
    const auto field = at (0.05f, 0.65f); // away from the grid, the labels, the guides and the dot
    EXPECT_EQ (image.getPixelAt (field.x, field.y), style.field);
    EXPECT_EQ (image.getPixelAt (at (0.5f, 0.5f).x, at (0.5f, 0.5f).y), style.ink);
    // The plain frame without the host's callback.
    EXPECT_LT (distance (image.getPixelAt (0, 150), style.track), 0.5f);

    // Held by the hand, the dot takes the accent.
    press (pixelOf (0.5f, 0.5f));
    image = picture();
    EXPECT_EQ (image.getPixelAt (at (0.5f, 0.5f).x, at (0.5f, 0.5f).y), style.accent);
    release (pixelOf (0.5f, 0.5f));
}

TEST_F (PadPanelDrawing, TheVeilWhileOff)
{
    setPad ("on", false);
    const auto image = picture();
    const auto field = at (0.05f, 0.65f);
    const auto veiled = image.getPixelAt (field.x, field.y);
    EXPECT_NE (veiled, style.field);
    // The expected colour is the field with the background laid over it at alpha 178 of 255, about
    // 0.7. The small tolerance absorbs blending in 8-bit channels.
    EXPECT_LT (distance (veiled, style.field.overlaidWith (style.background.withAlpha ((juce::uint8) 178))), 0.02f);
    const auto dot = at (0.5f, 0.5f);
    EXPECT_GT (distance (image.getPixelAt (dot.x, dot.y), style.ink), 0.3f) << "the dot lies under the veil";
}

TEST_F (PadPanelDrawing, TheTrailFades)
{
    moveAxis (0, 0.2f);
    moveAxis (1, 0.8f);
    panel->timerCallback();
    // The tick has stored a trail point at (0.2, 0.8). Moving the dot away uncovers that pixel,
    // which would otherwise show the dot.
    moveAxis (0, 0.8f);
    moveAxis (1, 0.2f);
    const auto where = at (0.2f, 0.8f);
    const auto fresh = picture().getPixelAt (where.x, where.y);
    // The accent lies over the field at alpha 0.96 * 0.35 = 0.336.
    EXPECT_LT (distance (fresh, style.field.overlaidWith (style.accent.withAlpha (0.96f * 0.35f))), 0.03f);

    for (int i = 0; i < 30; ++i)
        panel->timerCallback();
    EXPECT_EQ (picture().getPixelAt (where.x, where.y), style.field);
}

TEST_F (PadPanelDrawing, TheHostsFrameAndFontAreUsed)
{
    juce::Rectangle<float> framed;
    juce::String title;
    juce::Array<float> heights;
    vorn::pad::Style s;
    s.title = "MY PAD";
    s.panel = [&] (juce::Graphics&, juce::Rectangle<float> area, const juce::String& t) {
        framed = area;
        title = t;
    };
    s.font = [&] (float h) {
        heights.addIfNotAlreadyThere (h);
        return juce::Font (h);
    };
    vorn::pad::Panel p (pad, s, nullptr, nullptr);
    p.setSize (700, 300);
    // The image is thrown away: painting is what calls the two callbacks, which write into the
    // locals above.
    p.createComponentSnapshot (p.getLocalBounds(), false, 1.0f);
    EXPECT_EQ (framed, juce::Rectangle<float> (0, 0, 700, 300));
    EXPECT_EQ (title, "MY PAD");
    for (float h : { 11.0f, 10.5f })
        EXPECT_TRUE (heights.contains (h)) << h;
}

TEST_F (PadPanelDrawing, APadWithNoRoomStillPaints)
{
    for (auto size : { juce::Point<int> (240, 60), juce::Point<int> (0, 0), juce::Point<int> (360, 300) })
    {
        panel->setSize (size.x, size.y);
        setPad ("drive", true);
        setPad ("corners", size.x == 360);
        panel->refresh();
        // An empty panel has no pixels to render, so the 0 x 0 case checks only the geometry.
        if (size.x > 0)
            picture();
        EXPECT_LE (panel->getPadArea().getWidth(), juce::jmax (size.x, 0));
        const auto v = panel->padValueAt ({ 10.0f, 10.0f });
        // A division by a pad width of 0 could give NaN, which fails each of these comparisons, so
        // the test catches that as well as values out of range.
        EXPECT_TRUE (v.x >= 0.0f && v.x <= 1.0f && v.y >= 0.0f && v.y <= 1.0f);
    }
}
} // namespace
