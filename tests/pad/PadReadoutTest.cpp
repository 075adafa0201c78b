// The readout of the X and Y targets beside the dot stays inside the pad wherever the dot is, on
// the side of the dot where it fits. What the readout draws is found by painting the panel's face
// twice, with the two targets set and with them unset (no readout), and comparing the pictures.
// With VORN_UI_SNAPSHOTS naming a folder, the pad at its default dot is written there in every
// skin, as the editor styles it, for a person to look at.

#include "PanelFixture.h"
#include "editor/VornTarneloEditor.h"
#include "Snapshots.h"
#include "ui/EmbeddedTypefaces.h"
#include "ui/LookAndFeel.h"

using padtest::PanelFixture;

namespace
{
struct PadReadout : PanelFixture
{
    /** Where the painted readout lies: the bounds of every pixel that differs between the face with
        the X and Y targets and the face without them (which also changes the two labels in the
        pad's corners), in rows of the panel from `top` to `bottom`. Empty when nothing differs. */
    juce::Rectangle<int> readoutPixels (float x, float y, int top = 0, int bottom = 1 << 20)
    {
        moveAxis (0, x);
        moveAxis (1, y);
        const auto [with, without] = facesWithAndWithoutTargets (*panel);
        top = std::max (top, 0);
        return changedPixels (with, without, { 0, top, with.getWidth(), std::min (bottom, with.getHeight()) - top });
    }

    /** The pad square less the inset in which its values lie. */
    juce::Rectangle<int> inner() const { return panel->getPadArea().reduced (vorn::pad::Panel::inset); }
};

TEST_F (PadReadout, StaysInsideThePadWhereverTheDotIs)
{
    // The panel as the editor opens it: the default template's targets and the dot in the middle.
    ASSERT_GE (pad.axisTarget (0), 0);
    ASSERT_GE (pad.axisTarget (1), 0);

    const struct
    {
        float x, y;
        const char* where;
    } dots[] = {
        { 0.5f, 0.5f, "the default dot, in the middle" },
        { 0.02f, 0.5f, "near the left edge" },
        { 0.98f, 0.5f, "near the right edge" },
        { 0.5f, 0.98f, "near the top" },
        { 0.5f, 0.02f, "near the bottom" },
        { 0.02f, 0.98f, "top left" },
        { 0.98f, 0.98f, "top right" },
        { 0.02f, 0.02f, "bottom left" },
        { 0.98f, 0.02f, "bottom right" },
        { 0.4f, 0.6f, "left of the middle" },
        { 0.6f, 0.4f, "right of the middle" },
    };
    for (const auto& d : dots)
    {
        SCOPED_TRACE (d.where);
        const auto drawn = readoutPixels (d.x, d.y);
        ASSERT_FALSE (drawn.isEmpty()) << "no readout drawn";
        EXPECT_TRUE (inner().contains (drawn)) << drawn.toString() << " outside " << inner().toString();
    }
}

TEST_F (PadReadout, TakesTheSideOfTheDotWhereItFits)
{
    // Near the left edge only the right side holds it; near the right edge only the left. The rows
    // looked at are those above the dot, clear of the corner labels and of the dot's gauges.
    auto rowsAbove = [this] (float x, float y) {
        const auto dot = pixelOf (x, y);
        return readoutPixels (x, y, juce::roundToInt (dot.y) - 40, juce::roundToInt (dot.y) - 17);
    };
    auto drawn = rowsAbove (0.08f, 0.5f);
    ASSERT_FALSE (drawn.isEmpty());
    EXPECT_GT ((float) drawn.getX(), pixelOf (0.08f, 0.5f).x + 20.0f) << drawn.toString();

    drawn = rowsAbove (0.92f, 0.5f);
    ASSERT_FALSE (drawn.isEmpty());
    EXPECT_LT ((float) drawn.getRight(), pixelOf (0.92f, 0.5f).x - 20.0f) << drawn.toString();

    // Nothing of it in the rows of the dot and its gauges.
    const auto dot = pixelOf (0.92f, 0.5f);
    EXPECT_TRUE (readoutPixels (0.92f, 0.5f, juce::roundToInt (dot.y) - 16, juce::roundToInt (dot.y) + 16).isEmpty());
}

TEST_F (PadReadout, AtTheDefaultDotInEverySkin)
{
    using namespace vorn::tarnelo;

    // The editor's look, the default while the test lasts (also when it stops early).
    struct Look
    {
        Look()
        {
            lnf.setDefaultSansSerifTypeface (EmbeddedTypefaces::getInstance()->saira());
            juce::LookAndFeel::setDefaultLookAndFeel (&lnf);
        }
        ~Look()
        {
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
            currentSkin() = before;
        }
        LookAndFeel lnf;
        const Skin before = currentSkin();
    } look;

    for (auto skin : { Skin::silver, Skin::paper, Skin::vorn })
    {
        currentSkin() = skin;
        look.lnf.applyColours();
        vorn::pad::Panel styled (pad, VornTarneloEditor::padStyle(), {}, {});
        styled.setSize (700, 300);
        moveAxis (0, 0.5f);
        moveAxis (1, 0.5f);
        styled.timerCallback();

        const auto image = styled.createComponentSnapshot (styled.getLocalBounds(), true, 2.0f);
        // Between the pad and the DRIVE column, where the readout used to print over "SIZE 70%".
        const auto gapX = (styled.getPadArea().getRight() + styled.sizeSlider.getX()) / 2 * 2;
        for (int y = styled.getPadArea().getY() * 2; y < styled.getPadArea().getBottom() * 2; ++y)
            ASSERT_EQ (image.getPixelAt (gapX, y), image.getPixelAt (gapX, styled.getPadArea().getY() * 2)) << y;

        const juce::String name = skin == Skin::silver ? "silver" : skin == Skin::paper ? "paper" : "vorn";
        testsupport::saveSnapshot (image, "pad-default-dot-" + name);
    }
}
} // namespace
