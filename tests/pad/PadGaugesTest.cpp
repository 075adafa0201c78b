// The Z and W gauges round the dot stay inside the pad (its inner area, as the readout does) and off
// the labels in its corners wherever the dot is, in every skin as the editor styles the pad. The gauges' arcs are
// found by painting the panel's face with Z and W at 0 and at 1 and comparing the pictures; their
// letters stand 25 px out from the arcs' centre, one either side.

#include "PanelFixture.h"
#include "editor/VornTarneloEditor.h"
#include "ui/EmbeddedTypefaces.h"
#include "ui/LookAndFeel.h"

using padtest::PanelFixture;

namespace
{
struct PadGauges : PanelFixture
{
    /** The editor's look, the default while the test lasts (also when it stops early). */
    struct Look
    {
        Look()
        {
            lnf.setDefaultSansSerifTypeface (vorn::tarnelo::EmbeddedTypefaces::getInstance()->saira());
            juce::LookAndFeel::setDefaultLookAndFeel (&lnf);
        }
        ~Look()
        {
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
            vorn::tarnelo::currentSkin() = before;
        }
        vorn::tarnelo::LookAndFeel lnf;
        const vorn::tarnelo::Skin before = vorn::tarnelo::currentSkin();
    } look;

    std::unique_ptr<vorn::pad::Panel> styled;

    /** The pad panel as the editor builds it in a skin. */
    void useSkin (vorn::tarnelo::Skin skin)
    {
        vorn::tarnelo::currentSkin() = skin;
        look.lnf.applyColours();
        styled = std::make_unique<vorn::pad::Panel> (pad, VornTarneloEditor::padStyle(), nullptr, nullptr);
        styled->setSize (700, 300);
    }

    juce::Image face() { return faceOf (*styled); }

    juce::Rectangle<int> inner() const { return styled->getPadArea().reduced (vorn::pad::Panel::inset); }

    /** Where the labels "Y  ..." (top left) and "X  ..." (bottom right) are written: what changes in
        their rows when the targets are unset, as far as the inner area's edge their text starts at.
        Found with the dot in the middle, far from both. */
    std::pair<juce::Rectangle<int>, juce::Rectangle<int>> labels()
    {
        moveAxis (0, 0.5f);
        moveAxis (1, 0.5f);
        const auto [with, without] = facesWithAndWithoutTargets (*styled);

        const auto in = inner();
        const auto y = changedPixels (with, without, in.withHeight (20).withWidth (in.getWidth() / 2));
        const auto x = changedPixels (with, without, in.withTop (in.getBottom() - 20).withLeft (in.getCentreX()));
        return { y.withLeft (in.getX()), x.withRight (in.getRight()) };
    }

    /** The gauges' arcs with the dot at (x, y): what changes as Z and W go from 0 to 1. The face
        with both at 1 is left in `full`. */
    juce::Rectangle<int> arcs (float x, float y)
    {
        moveAxis (0, x);
        moveAxis (1, y);
        moveAxis (2, 0.0f);
        moveAxis (3, 0.0f);
        const auto empty = face();
        moveAxis (2, 1.0f);
        moveAxis (3, 1.0f);
        full = face();
        return changedPixels (empty, full, full.getBounds());
    }
    juce::Image full;

    /** Pixels of a box in `full` that are drawn in the style's ink. */
    int inkIn (juce::Rectangle<int> box) const
    {
        const auto ink = styled->style.ink;
        int n = 0;
        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getRight(); ++x)
            {
                const auto c = full.getPixelAt (x, y);
                n += std::abs (c.getRed() - ink.getRed()) + std::abs (c.getGreen() - ink.getGreen())
                             + std::abs (c.getBlue() - ink.getBlue()) < 90 ? 1 : 0;
            }
        return n;
    }
};

const struct
{
    float x, y;
    const char* where;
} edgesAndCorners[] = {
    { 0.0f, 0.5f, "at the left edge" },     { 1.0f, 0.5f, "at the right edge" },
    { 0.5f, 1.0f, "at the top" },           { 0.5f, 0.0f, "at the bottom" },
    { 0.0f, 1.0f, "top left" },             { 1.0f, 1.0f, "top right" },
    { 0.0f, 0.0f, "bottom left" },          { 1.0f, 0.0f, "bottom right" },
    { 0.04f, 0.96f, "near the top left" },  { 0.96f, 0.96f, "near the top right" },
    { 0.04f, 0.04f, "near the bottom left" }, { 0.9f, 0.1f, "near the bottom right" },
    { 0.06f, 0.5f, "near the left edge" },  { 0.94f, 0.5f, "near the right edge" },
    { 0.3f, 0.97f, "near the top" },        { 0.7f, 0.03f, "near the bottom" },
};

TEST_F (PadGauges, StayInsideThePadAndOffTheCornerLabelsInEverySkin)
{
    for (auto skin : { vorn::tarnelo::Skin::silver, vorn::tarnelo::Skin::paper, vorn::tarnelo::Skin::vorn })
    {
        useSkin (skin);
        SCOPED_TRACE (skin == vorn::tarnelo::Skin::silver ? "SILVER"
                      : skin == vorn::tarnelo::Skin::paper ? "PAPER"
                                                            : "VORN");
        const auto [yLabel, xLabel] = labels();
        ASSERT_FALSE (yLabel.isEmpty());
        ASSERT_FALSE (xLabel.isEmpty());
        const auto inside = inner();

        for (const auto& d : edgesAndCorners)
        {
            SCOPED_TRACE (d.where);
            const auto drawn = arcs (d.x, d.y);
            ASSERT_FALSE (drawn.isEmpty()) << "no gauges drawn";
            EXPECT_TRUE (inside.contains (drawn)) << drawn.toString() << " outside " << inside.toString();
            EXPECT_FALSE (drawn.intersects (yLabel)) << drawn.toString() << " on " << yLabel.toString();
            EXPECT_FALSE (drawn.intersects (xLabel)) << drawn.toString() << " on " << xLabel.toString();

            const auto centre = drawn.toFloat().getCentre();
            const auto dot = juce::Rectangle<float> (12.0f, 12.0f).withCentre (pixelOf (d.x, d.y));
            for (float side : { 25.0f, -25.0f })
            {
                const auto letter = juce::Rectangle<float> (10.0f, 12.0f).withCentre (centre.translated (side, 0.0f));
                const auto box = letter.toNearestInt();
                EXPECT_GE (inkIn (box), 2) << "no letter at " << box.toString();
                EXPECT_TRUE (inside.contains (box)) << box.toString() << " outside " << inside.toString();
                EXPECT_FALSE (box.intersects (yLabel)) << box.toString() << " on " << yLabel.toString();
                EXPECT_FALSE (box.intersects (xLabel)) << box.toString() << " on " << xLabel.toString();
                EXPECT_FALSE (letter.intersects (dot)) << letter.toString() << " under the dot";
            }
        }
    }
}

TEST_F (PadGauges, StandRoundTheDotWhereTheyFit)
{
    useSkin (vorn::tarnelo::Skin::silver);
    for (auto [x, y] : { std::pair { 0.5f, 0.5f }, { 0.3f, 0.6f }, { 0.12f, 0.2f }, { 0.85f, 0.85f } })
    {
        SCOPED_TRACE (juce::String (x) + ", " + juce::String (y));
        const auto centre = arcs (x, y).toFloat().getCentre();
        const auto dot = pixelOf (x, y);
        EXPECT_NEAR (centre.x, dot.x, 1.0f);
        EXPECT_NEAR (centre.y, dot.y, 1.0f);
    }

    // Where they cannot straddle the dot they stand beside it, on the side with room, the nearer
    // letter's box clear of the dot.
    EXPECT_GT (arcs (0.0f, 0.5f).toFloat().getCentreX() - 30.0f, pixelOf (0.0f, 0.5f).x + 6.0f);
    EXPECT_LT (arcs (1.0f, 0.5f).toFloat().getCentreX() + 30.0f, pixelOf (1.0f, 0.5f).x - 6.0f);
}
} // namespace
