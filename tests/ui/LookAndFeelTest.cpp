/*
 * Calls the look-and-feel's drawing and layout routines directly and checks single pixels or
 * returned bounds, without showing a window. Components serve only to carry state such as toggle,
 * enabled flag, range and style properties into those routines. Expected colours are worked out
 * from the palette, with translucent ones blended over their ground first. Some helpers take the
 * current palette at the moment they run, so the ScopedSkin of a test has to be alive while they
 * paint and sample.
 */
#include "UiTestSupport.h"
#include "ui/Legible.h"

#include <cmath>

using namespace uitest;

namespace
{
// Takes the upper colour first, the reverse of overlaidWith, so that expected values can be nested
// in the order the layers lie: over (shadow, over (outline, field)).
juce::Colour over (juce::Colour top, juce::Colour bottom) { return bottom.overlaidWith (top); }

/** A key drawn by the look-and-feel's face routine alone, on the window background. */
juce::Image face (ScopedLook& look, juce::TextButton& b, bool highlighted, bool down)
{
    // The canvas starts in palette colour 0, so a routine that draws no face leaves exactly that
    // colour behind. No caption is painted here, which keeps text out of the sampled pixels.
    return paintInto (b.getWidth(), b.getHeight(), [&] (juce::Graphics& g) {
        look.lnf.drawButtonBackground (g, b, {}, highlighted, down);
    }, vorn::tarnelo::currentPalette().colours[0]);
}

struct Key
{
    explicit Key (const juce::var& style, int w = 80, int h = 24)
    {
        // A void style leaves the property unset, which is how a button that was given no style at
        // all is tested, as opposed to one with an unknown name.
        if (! style.isVoid())
            button.getProperties().set ("style", style);
        button.setBounds (0, 0, w, h);
        button.setButtonText ("KEY");
    }
    juce::TextButton button;
};
} // namespace

TEST (LookAndFeelDrawing, UnknownOrMissingStyleIsDrawnAsPill)
{
    ScopedLook look;
    for (auto s : allSkins())
    {
        SCOPED_TRACE (skinName (s));
        ScopedSkin skin (s);
        Key pill ("pill"), none ({}), odd ("sparkly");
        for (bool on : { false, true })
        {
            for (auto* k : { &pill, &none, &odd })
                k->button.setToggleState (on, juce::dontSendNotification);
            const auto a = face (look, pill.button, true, false), b = face (look, none.button, true, false),
                       c = face (look, odd.button, true, false);
            // The points take in the corners, the interior and places near the bottom and right
            // edges. The match is exact, with no tolerance, because all three keys should go
            // through the same drawing.
            for (auto [x, y] : { std::pair { 1, 1 }, { 2, 2 }, { 3, 1 }, { 10, 12 }, { 40, 21 }, { 78, 22 }, { 77, 12 } })
            {
                EXPECT_EQ (a.getPixelAt (x, y), b.getPixelAt (x, y)) << x << "," << y;
                EXPECT_EQ (a.getPixelAt (x, y), c.getPixelAt (x, y)) << x << "," << y;
            }
        }
    }
}

TEST (LookAndFeelDrawing, PresetKeysHaveNoFaceAndIconKeysOnlyWhileHoveredOrDown)
{
    ScopedLook look;
    for (auto s : allSkins())
    {
        SCOPED_TRACE (skinName (s));
        ScopedSkin skin (s);
        const auto& p = palette (s);
        Key preset ("preset"), icon ("icon");
        // On, hovered and pressed together: even with every state set, a preset key has to leave
        // the ground untouched.
        preset.button.setToggleState (true, juce::dontSendNotification);
        EXPECT_EQ (face (look, preset.button, true, true).getPixelAt (10, 10), p.colours[0]);
        EXPECT_EQ (face (look, icon.button, false, false).getPixelAt (10, 10), p.colours[0]);
        // 0x14 is 20 / 255, so hover and press both tint the ground with about 8 % ink.
        const auto faint = over (p.colours[8].withAlpha ((juce::uint8) 0x14), p.colours[0]);
        EXPECT_TRUE (near (face (look, icon.button, true, false).getPixelAt (10, 10), faint));
        EXPECT_TRUE (near (face (look, icon.button, false, true).getPixelAt (10, 10), faint));
    }
}

TEST (LookAndFeelDrawing, SilverKeysLookPushedInWhenPressed)
{
    ScopedLook look;
    ScopedSkin skin (Skin::silver);
    const auto& p = palette (Skin::silver);
    // The darker side of the bevel. A raised key has white along the top and this shade along the
    // bottom and right; pressing it swaps the two and darkens the face.
    const auto L = p.colours[2].brighter (0.55f);
    Key key ("pill"); // W = 79, H = 23, face (2, 2, 76, 20): bottom edge at y 21, right edge at x 77
    const auto up = face (look, key.button, false, false), down = face (look, key.button, false, true);
    EXPECT_TRUE (near (up.getPixelAt (20, 2), juce::Colours::white));
    EXPECT_TRUE (near (up.getPixelAt (20, 21), L));
    EXPECT_TRUE (near (up.getPixelAt (77, 10), L));
    EXPECT_TRUE (near (down.getPixelAt (20, 2), L));
    EXPECT_TRUE (near (down.getPixelAt (20, 21), juce::Colours::white));
    EXPECT_TRUE (near (down.getPixelAt (2, 10), L));
    EXPECT_TRUE (near (up.getPixelAt (20, 10), p.colours[4]));
    EXPECT_TRUE (near (down.getPixelAt (20, 10), p.colours[4].darker (0.18f)));
    // The outline runs along y = 1 (half on each pixel row) and stops short of the corners.
    EXPECT_TRUE (near (up.getPixelAt (20, 1), p.colours[0].interpolatedWith (p.colours[2], 0.5f), 6));
    EXPECT_EQ (up.getPixelAt (0, 0), p.colours[0]);

    Key lamp ("lamp");
    lamp.button.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (near (face (look, lamp.button, false, false).getPixelAt (8, 11), p.colours[9]));
    lamp.button.setToggleState (false, juce::dontSendNotification);
    EXPECT_TRUE (near (face (look, lamp.button, false, false).getPixelAt (8, 11), p.colours[6]));
}

TEST (LookAndFeelDrawing, FlatToggledKeysAreFilledBlocks)
{
    ScopedLook look;
    for (auto s : { Skin::vorn, Skin::paper })
    {
        SCOPED_TRACE (skinName (s));
        ScopedSkin skin (s);
        const auto& p = palette (s);
        Key pill ("pill"), lamp ("lamp");
        pill.button.setToggleState (true, juce::dontSendNotification);
        lamp.button.setToggleState (true, juce::dontSendNotification);
        // 0xd9 is 217 / 255, about 85 %, so some 15 % of the window background shows through and
        // the expected colour has to be blended. The sample at (30, 3) is near the top of the key,
        // clear of the lamp's square.
        EXPECT_TRUE (near (face (look, pill.button, false, false).getPixelAt (30, 3), over (p.colours[8].withAlpha ((juce::uint8) 0xd9), p.colours[0])));
        const auto lit = face (look, lamp.button, false, false);
        EXPECT_TRUE (near (lit.getPixelAt (30, 3), over (p.colours[9].withAlpha ((juce::uint8) 0xd9), p.colours[0])));
        EXPECT_TRUE (near (lit.getPixelAt (6, 11), p.colours[3]));  // the small field-coloured square
        lamp.button.setToggleState (false, juce::dontSendNotification);
        EXPECT_TRUE (near (face (look, lamp.button, false, false).getPixelAt (30, 3), p.colours[3]));  // a field
    }
}

TEST (LookAndFeelDrawing, CaptionsOnFilledKeysUseTheFieldColourAndDisabledOnesStayLegible)
{
    ScopedLook look;
    for (auto s : allSkins())
    {
        SCOPED_TRACE (skinName (s));
        ScopedSkin skin (s);
        const auto& p = palette (s);
        juce::Component parent;
        Key key ("pill", 60, 30);
        key.button.setButtonText ("MMMM");
        parent.addAndMakeVisible (key.button);
        // Paints the caption without its face on a transparent canvas, so a pixel's alpha tells
        // how much of it the glyph covers. The key is captured by reference, and each call sees
        // the toggle and enabled state of that moment.
        auto caption = [&] {
            return paintInto (60, 30, [&] (juce::Graphics& g) { look.lnf.drawButtonText (g, key.button, false, false); });
        };
        // The most opaque pixel of the caption: inside a stem, its colour unblended.
        auto strongest = [] (const juce::Image& image) {
            juce::Colour best = juce::Colours::transparentBlack;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    if (image.getPixelAt (x, y).getAlpha() > best.getAlpha())
                        best = image.getPixelAt (x, y);
            return best;
        };

        key.button.setToggleState (true, juce::dontSendNotification);
        const auto on = strongest (caption());
        // Stops here if the caption is missing or too thin, since the colour of a faint pixel says
        // little once its alpha is replaced by 0xff.
        ASSERT_GT (on.getAlpha(), 150);
        // On the flat skins the key is a block of ink, so the caption takes the field colour to
        // stand out; the bevelled skin keeps its caption in ink.
        EXPECT_TRUE (near (on.withAlpha ((juce::uint8) 0xff), p.bevelled ? p.colours[8] : p.colours[3], 6));

        parent.setEnabled (false); // a disabled parent disables the caption
        const auto off = strongest (caption());
        ASSERT_GT (off.getAlpha(), 150);
        // Slightly under 3 to leave room for rounding in the rendered pixel. The key is still
        // toggled on here, so being disabled has to win over the filled-key caption colour.
        EXPECT_GE (vorn::legible::contrast (off.withAlpha ((juce::uint8) 0xff), p.colours[1]), 2.9f);
        EXPECT_FALSE (near (off.withAlpha ((juce::uint8) 0xff), p.colours[8], 10));
    }
}

//==============================================================================
namespace
{
/** How many of n tick positions show a lit tick: lit ticks reach radius r - 6, unlit ones only
    r - 3.5, and the face ends at r - 9, so a pixel at r - 4.5 is lit only by a lit tick. */
int litTicks (const juce::Image& image, int size, int n, float start, float end)
{
    // For size 48 the box is 44 and the centre 24, which gives r = 22 and a sampling radius of
    // 17.5.
    const float box = (float) size - 4, cx = 2 + box / 2, cy = 2 + box / 2, r = box / 2;
    const auto ink = vorn::tarnelo::currentPalette().colours[8];
    int lit = 0;
    for (int k = 0; k < n; ++k)
    {
        // Samples the middle of each of n equal slots. With n = 20 over -2.5..2.5 a slot is 0.25
        // wide and the first sample is at -2.375. Angles run clockwise from twelve o'clock, hence
        // sine for x and minus cosine for y.
        const float t = start + ((float) k + 0.5f) * (end - start) / (float) n;
        const float x = cx + (r - 4.5f) * std::sin (t), y = cy - (r - 4.5f) * std::cos (t);
        // The tolerance is wide because a thin slanted tick may cover its pixel only in part. It
        // needs ink and ground to be far apart, as they are on the skin used below.
        if (near (image.getPixelAt ((int) std::floor (x), (int) std::floor (y)), ink, 90))
            ++lit;
    }
    return lit;
}
} // namespace

TEST (LookAndFeelDrawing, KnobTicksCountAndLightFromTheirAnchor)
{
    ScopedLook look;
    ScopedSkin skin (Skin::vorn); // light ink on a dark ground
    const float start = -2.5f, end = 2.5f;
    struct Case
    {
        int size;
        bool bipolar, enabled;
        float position;
        int ticks, lit;
    };
    // Between 48 and 49 pixels the tick count goes from 20 to 28. A plain knob lights from the
    // start, so position 1 lights them all; a bipolar one lights from the centre, so 0.5 lights
    // none and either end lights half, 10 of 20 or 14 of 28. The last case is at full position but
    // disabled, and shows no lit tick.
    for (auto c : { Case { 48, false, true, 1.0f, 20, 20 }, Case { 49, false, true, 1.0f, 28, 28 },
                    Case { 48, false, true, 0.0f, 20, 0 }, Case { 48, true, true, 0.5f, 20, 0 },
                    Case { 48, true, true, 1.0f, 20, 10 }, Case { 48, true, true, 0.0f, 20, 10 },
                    Case { 49, true, true, 1.0f, 28, 14 }, Case { 60, false, false, 1.0f, 28, 0 } })
    {
        SCOPED_TRACE (juce::String (c.size) + (c.bipolar ? " bipolar " : " ") + juce::String (c.position));
        juce::Component parent;
        juce::Slider knob;
        parent.addAndMakeVisible (knob);
        knob.getProperties().set ("bipolar", c.bipolar);
        parent.setEnabled (c.enabled);
        const auto image = paintInto (c.size, c.size, [&] (juce::Graphics& g) {
            look.lnf.drawRotarySlider (g, 0, 0, c.size, c.size, c.position, start, end, knob);
        }, palette (Skin::vorn).colours[0]);
        EXPECT_EQ (litTicks (image, c.size, c.ticks, start, end), c.lit);
    }
}

TEST (LookAndFeelDrawing, SliderFillsFromTheCentreWhenItsRangeStartsBelowZero)
{
    ScopedLook look;
    ScopedSkin skin (Skin::paper);
    const auto& p = palette (Skin::paper);
    // With a range of -1..1 the fill runs from the middle, x = 100, to the thumb at 150, so x =
    // 125 is filled and x = 50 is not. With 0..1 it starts at the left end and covers both.
    for (auto [minimum, leftLit] : { std::pair { -1.0, false }, { 0.0, true } })
    {
        juce::Slider slider;
        slider.setRange (minimum, 1.0);
        // The thumb position is passed in as 150 pixels, so the slider needs a range but no value
        // to match.
        const auto image = paintInto (200, 20, [&] (juce::Graphics& g) {
            look.lnf.drawLinearSlider (g, 0, 0, 200, 20, 150.0f, 0, 200, juce::Slider::LinearHorizontal, slider);
        }, p.colours[0]);
        const auto fill = over (p.colours[8].withAlpha ((juce::uint8) 0xcc), p.colours[0]);
        EXPECT_TRUE (near (image.getPixelAt (125, 9), fill, 6));
        EXPECT_EQ (near (image.getPixelAt (50, 9), fill, 6), leftLit);
        EXPECT_TRUE (near (image.getPixelAt (150, 5), fill, 6)); // the thumb
    }
}

TEST (LookAndFeelDrawing, TooltipsFlipAwayFromTheFarCornerAndStayInside)
{
    ScopedLook look;
    const juce::Rectangle<int> area (0, 0, 800, 600);
    const juce::String tip ("RESET: put the ticked parts back to their defaults");

    // With room to spare the tip sits 16 pixels right of and 20 below the pointer: 100 + 16 = 116
    // and 100 + 20 = 120.
    const auto nearOrigin = look.lnf.getTooltipBounds (tip, { 100, 100 }, area);
    EXPECT_EQ (nearOrigin.getX(), 116);
    EXPECT_EQ (nearOrigin.getY(), 120);

    const auto corner = look.lnf.getTooltipBounds (tip, { 790, 590 }, area);
    EXPECT_LT (corner.getRight(), 790);
    EXPECT_LT (corner.getBottom(), 590);
    EXPECT_TRUE (area.contains (corner));

    // The area is only 60 x 20 and the pointer is at its far corner (70, 30). A text this long
    // does not fit at its natural size, so moving the box is not enough and it has to shrink as
    // well.
    const juce::Rectangle<int> tiny (10, 10, 60, 20);
    const auto squeezed = look.lnf.getTooltipBounds (tip, { 70, 30 }, tiny);
    EXPECT_TRUE (tiny.contains (squeezed));
}

TEST (LookAndFeelDrawing, ComboBoxLabelAndMenuMetrics)
{
    ScopedLook look;
    juce::ComboBox box;
    box.setBounds (0, 0, 120, 24);
    juce::Label label;
    look.lnf.positionComboBoxText (box, label);
    // A 120 pixel box leaves 4 pixels before the label and 120 - 4 - 104 = 12 after it.
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (4, 0, 104, 24));
    EXPECT_EQ (label.getJustificationType(), juce::Justification::centredLeft);
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), 14.0f);
    // No skin is chosen in this test, so the colour is compared with whichever palette is current.
    EXPECT_EQ (label.findColour (juce::Label::textColourId), vorn::tarnelo::currentPalette().colours[8]);
    EXPECT_EQ (look.lnf.getPopupMenuBorderSize(), 4);
    EXPECT_FLOAT_EQ (look.lnf.getPopupMenuFont().getHeight(), 15.0f);
}

TEST (LookAndFeelDrawing, MenuAndTooltipGrounds)
{
    ScopedLook look;
    for (auto s : allSkins())
    {
        SCOPED_TRACE (skinName (s));
        ScopedSkin skin (s);
        const auto& p = palette (s);
        const auto field = p.colours[3], ink = p.colours[8];
        auto inkAt = [&] (int alpha) { return ink.withAlpha ((juce::uint8) alpha); };

        const auto menu = paintInto (100, 60, [&] (juce::Graphics& g) { look.lnf.drawPopupMenuBackground (g, 100, 60); });
        EXPECT_TRUE (near (menu.getPixelAt (50, 30), field));
        // The outline is translucent ink over the field already painted: 0xe6 is about 90 % and
        // 0x4c about 30 %. The shadow checked below lies on top of that outline, so its expected
        // colour is blended in the same order.
        const auto outline = over (inkAt (p.bevelled ? 0xe6 : 0x4c), field);
        EXPECT_TRUE (near (menu.getPixelAt (0, 30), outline));
        // SILVER alone adds a shadow inside the right and bottom edges.
        EXPECT_TRUE (near (menu.getPixelAt (99, 30), p.bevelled ? over (inkAt (0x40), outline) : outline));
        EXPECT_TRUE (near (menu.getPixelAt (50, 59), p.bevelled ? over (inkAt (0x40), outline) : outline));

        const auto tip = paintInto (120, 40, [&] (juce::Graphics& g) { look.lnf.drawTooltip (g, "TIP", 120, 40); });
        EXPECT_TRUE (near (tip.getPixelAt (60, 3), field));
        const auto tipOutline = over (inkAt (p.bevelled ? 0xe6 : 0x66), field);
        EXPECT_TRUE (near (tip.getPixelAt (60, 0), tipOutline));
        // The flat skins mark the left edge with a bar three pixels wide.
        EXPECT_TRUE (near (tip.getPixelAt (1, 20), p.bevelled ? field : over (inkAt (0x66), field)));
        // The bar takes columns 0 to 2, so column 3 is the first to show the field again.
        EXPECT_TRUE (near (tip.getPixelAt (3, 20), field));
    }
}

TEST (LookAndFeelDrawing, LampCaptionsClearTheLamp)
{
    ScopedLook look;
    for (auto [s, width, visible] : { std::tuple { Skin::silver, 9, false }, std::tuple { Skin::vorn, 6, false },
                                      std::tuple { Skin::vorn, 60, true } })
    {
        SCOPED_TRACE (juce::String (skinName (s)) + " " + juce::String (width));
        ScopedSkin skin (s);
        Key lamp ("lamp", width);
        lamp.button.setButtonText ("ON");
        const auto image = paintInto (width, 24, [&] (juce::Graphics& g) { look.lnf.drawButtonText (g, lamp.button, false, false); });
        bool any = false, leftOfInset = false;
        // In the two narrow cases the inset equals the width, which leaves the caption no room and
        // nothing may be drawn. At width 60 the caption must appear, but only from x = 6 on.
        const int inset = std::min (width, s == Skin::silver ? 9 : 6);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < width; ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                {
                    any = true;
                    leftOfInset = leftOfInset || x < inset;
                }
        EXPECT_EQ (any, visible);
        EXPECT_FALSE (leftOfInset);
    }
}

TEST (LookAndFeelDrawing, DisabledKnobHasAFaintPointer)
{
    ScopedLook look;
    ScopedSkin skin (Skin::vorn);
    const auto& p = palette (Skin::vorn);
    // 0xf2 is about 95 % ink and 0x59 about 35 %. Position 0.5 between -2.5 and 2.5 is angle 0,
    // which puts the pointer upright.
    for (auto [enabled, alpha] : { std::pair { true, 0xf2 }, { false, 0x59 } })
    {
        SCOPED_TRACE (enabled);
        juce::Component parent;
        juce::Slider knob;
        parent.addAndMakeVisible (knob);
        parent.setEnabled (enabled);
        // 61 px: centre (30.5, 30.5), face radius 19.5; the pointer at twelve o'clock covers column 30.
        const auto image = paintInto (61, 61, [&] (juce::Graphics& g) {
            look.lnf.drawRotarySlider (g, 0, 0, 61, 61, 0.5f, -2.5f, 2.5f, knob);
        }, p.colours[0]);
        // Row 20 is about 10 pixels above the centre, well within the face, so the pointer is
        // blended over the field colour there and not over the window background.
        EXPECT_TRUE (near (image.getPixelAt (30, 20), over (p.colours[8].withAlpha ((juce::uint8) alpha), p.colours[3]), 4));
    }
}
