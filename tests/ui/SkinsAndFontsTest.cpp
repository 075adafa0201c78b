/*
 * Checks the look of the plug-in by number and by pixel: palette entries, the colour ids filled
 * from them, font heights and faces, and the panels, fields and menu rows painted with them. The
 * current skin is shared state, so a test that needs a given skin holds a ScopedSkin for its block
 * and takes the expected colours from that skin's palette. Drawing tests paint into an image with
 * paintInto, then probe single pixels with near or search a block with anyInk. Where a layer is
 * translucent, the expected colour is mixed by the same steps, from the ground upwards.
 */
#include "UiTestSupport.h"
#include "ui/FontHelper.h"

using vorn::tarnelo::LookAndFeel;
using namespace uitest;

// The first check needs silver to be the skin on entry, so a test that left another skin behind in
// the same process would fail here. The last check proves that leaving the ScopedSkin block puts
// silver back.
TEST (Skins, CurrentSkinStartsOnSilverAndIsOneValue)
{
    EXPECT_EQ (vorn::tarnelo::currentSkin(), Skin::silver);
    {
        ScopedSkin paper (Skin::paper);
        EXPECT_EQ (&vorn::tarnelo::currentSkin(), &vorn::tarnelo::currentSkin());
        // The palette must follow the skin by itself: no applyColours call stands between the
        // change of skin and this read.
        EXPECT_EQ (vorn::tarnelo::currentPalette().colours[0], juce::Colour (0xfff1efe9u));
    }
    EXPECT_EQ (vorn::tarnelo::currentSkin(), Skin::silver);
}

TEST (Skins, PalettesHoldTheirColoursAndFlags)
{
    struct Case
    {
        // An int, not a Skin, so that the table can also hold 7 and -1. Both must give the same
        // palette as 0.
        int skin;
        juce::uint32 background, ink, accent;
        bool light, bevelled;
    };
    for (auto c : { Case { 0, 0xff1a1917, 0xffe4e2da, 0xff9aa88c, false, false },
                    Case { 1, 0xfff1efe9, 0xff1f2328, 0xff1e5e57, true, false },
                    Case { 2, 0xffbdbdc0, 0xff141416, 0xff2f5f58, true, true },
                    Case { 7, 0xff1a1917, 0xffe4e2da, 0xff9aa88c, false, false },   // anything else: VORN
                    Case { -1, 0xff1a1917, 0xffe4e2da, 0xff9aa88c, false, false } })
    {
        // Adds the case to the failure message; the line number alone is the same for the whole
        // table.
        SCOPED_TRACE (c.skin);
        const auto& p = vorn::tarnelo::getPalette (static_cast<Skin> (c.skin));
        EXPECT_EQ (p.colours[0], juce::Colour (c.background));
        EXPECT_EQ (p.colours[8], juce::Colour (c.ink));
        EXPECT_EQ (p.colours[9], juce::Colour (c.accent));
        EXPECT_EQ (p.light, c.light);
        EXPECT_EQ (p.bevelled, c.bevelled);
        // The entries must be opaque. The drawing tests add alpha themselves with withAlpha, and a
        // ground that was already translucent would upset the mixes they predict.
        for (auto colour : p.colours)
            EXPECT_EQ (colour.getAlpha(), 0xff);
    }
    // The same reference every time.
    EXPECT_EQ (&vorn::tarnelo::getPalette (Skin::paper), &vorn::tarnelo::getPalette (Skin::paper));
}

TEST (Skins, ApplyColoursFollowsTheSkin)
{
    // One object serves the whole loop, so a colour left over from the previous skin shows up as a
    // mismatch.
    vorn::tarnelo::LookAndFeel lnf;
    for (auto s : allSkins())
    {
        SCOPED_TRACE (skinName (s));
        ScopedSkin skin (s);
        // findColour returns stored colours, so they have to be filled again after the skin
        // changes and before the checks below.
        lnf.applyColours();
        const auto& p = palette (s);
        EXPECT_EQ (lnf.findColour (juce::ResizableWindow::backgroundColourId), p.colours[0]);
        EXPECT_EQ (lnf.findColour (juce::PopupMenu::backgroundColourId), p.colours[3]);
        EXPECT_EQ (lnf.findColour (juce::PopupMenu::textColourId), p.colours[8]);
        EXPECT_EQ (lnf.findColour (juce::PopupMenu::headerTextColourId), p.colours[7]);
        // A highlighted row swaps the two roles: the ink becomes the bar and the field colour
        // becomes the text. 0xd9 is 217 of 255, about 0.85.
        EXPECT_EQ (lnf.findColour (juce::PopupMenu::highlightedBackgroundColourId), p.colours[8].withAlpha ((juce::uint8) 0xd9));
        EXPECT_EQ (lnf.findColour (juce::PopupMenu::highlightedTextColourId), p.colours[3]);
        EXPECT_EQ (lnf.findColour (juce::TooltipWindow::backgroundColourId), p.colours[3]);
        EXPECT_EQ (lnf.findColour (juce::AlertWindow::backgroundColourId), p.colours[1]);
        EXPECT_EQ (lnf.findColour (juce::TextEditor::outlineColourId), p.colours[6]);
        EXPECT_EQ (lnf.findColour (juce::TextEditor::focusedOutlineColourId), p.colours[8]);
        EXPECT_EQ (lnf.findColour (juce::TextButton::buttonColourId), p.colours[4]);
        EXPECT_EQ (lnf.findColour (juce::ComboBox::textColourId), p.colours[8]);
        EXPECT_EQ (lnf.findColour (juce::BubbleComponent::outlineColourId), p.colours[2]);

        // A menu's ground is the field colour, whatever skin was applied before.
        auto image = paintInto (60, 40, [&] (juce::Graphics& g) { lnf.drawPopupMenuBackground (g, 60, 40); });
        // Tolerance 0, since an opaque fill leaves no rounding from blending to allow for.
        EXPECT_TRUE (near (image.getPixelAt (20, 20), p.colours[3], 0));

        // A highlighted row: an ink bar at alpha 0xd9 (its text is in the field colour).
        auto row = paintInto (200, 24, [&] (juce::Graphics& g) {
            // The five flags are separator, active, highlighted, ticked and submenu, so this is an
            // enabled, highlighted row.
            lnf.drawPopupMenuItem (g, { 0, 0, 200, 24 }, false, true, true, false, false, "MIDI LEARN", {}, nullptr, nullptr);
        }, p.colours[3]);
        // The bar is translucent, so the expected pixel is about 0.85 ink and 0.15 of the field
        // colour that paintInto laid down first.
        EXPECT_TRUE (near (row.getPixelAt (3, 12), p.colours[3].overlaidWith (p.colours[8].withAlpha ((juce::uint8) 0xd9))));
    }
}

TEST (Fonts, CaptionFontHasAFloorOf14)
{
    ScopedLook look;
    EXPECT_FLOAT_EQ (LookAndFeel::font (9).getHeight(), 14.0f);
    EXPECT_FLOAT_EQ (LookAndFeel::font (20).getHeight(), 20.0f);
    // Extra kerning is a share of the font height: 0.06 at height 20 adds 1.2 pixels after a
    // glyph.
    EXPECT_FLOAT_EQ (LookAndFeel::font (20).getExtraKerningFactor(), 0.06f);
    // The default sans face is the embedded Saira once the look-and-feel is installed.
    EXPECT_TRUE (LookAndFeel::font (12).getTypefacePtr()->getName().containsIgnoreCase ("Saira"));
}

TEST (Fonts, HeadingsAreSyncopateOnPaperOnly)
{
    ScopedLook look;
    {
        ScopedSkin paper (Skin::paper);
        const auto small = LookAndFeel::heading (10), large = LookAndFeel::heading (20);
        // The large heading is 0.72 of its nominal size: 20 gives 14.4. The same ratio would turn
        // 10 into 7.2, yet a taller 8.658009 is expected, so small headings do not follow the
        // ratio alone.
        EXPECT_FLOAT_EQ (small.getHeight(), 8.658009f);
        EXPECT_FLOAT_EQ (large.getHeight(), 14.4f);
        EXPECT_FLOAT_EQ (large.getExtraKerningFactor(), 0.2f);
        EXPECT_TRUE (large.getTypefacePtr()->getName().containsIgnoreCase ("Syncopate"));
    }
    for (auto s : { Skin::vorn, Skin::silver })
    {
        ScopedSkin skin (s);
        EXPECT_FLOAT_EQ (LookAndFeel::heading (10).getHeight(), 14.0f);  // font (13)
        // Small headings grow by 1.3: 11 gives 14.3 and 14 gives 18.2, while 10 gives 13, which
        // the floor of font() lifts to 14. The 24 below stays 24 instead of becoming 31.2, so the
        // enlargement must end somewhere between 14 and 24.
        EXPECT_FLOAT_EQ (LookAndFeel::heading (11).getHeight(), 14.3f);
        EXPECT_FLOAT_EQ (LookAndFeel::heading (14).getHeight(), 18.2f);
        EXPECT_FLOAT_EQ (LookAndFeel::heading (24).getHeight(), 24.0f);
        EXPECT_TRUE (LookAndFeel::heading (14).getTypefacePtr()->getName().containsIgnoreCase ("Saira"));
    }
}

TEST (Fonts, DataFontIsMonospacedUnlessMonacoServesSilver)
{
    for (auto s : { Skin::vorn, Skin::paper })
    {
        ScopedSkin skin (s);
        const auto f = LookAndFeel::data (8);
        // Compares the name held by the Font, not the face it resolves to, so the result does not
        // depend on which fonts the machine has.
        EXPECT_EQ (f.getTypefaceName(), juce::Font::getDefaultMonospacedFontName());
        EXPECT_FLOAT_EQ (f.getHeight(), 10.0f);
        EXPECT_FLOAT_EQ (f.getExtraKerningFactor(), 0.04f);
        EXPECT_FLOAT_EQ (LookAndFeel::data (20).getHeight(), 20.0f);
    }
    ScopedSkin silver (Skin::silver);
    // Whether Monaco exists depends on the machine, so both outcomes are described and one of them
    // is tested per run.
    if (LookAndFeel::hasMonaco())
    {
        EXPECT_EQ (LookAndFeel::data (8).getTypefaceName(), "Monaco");
        // The floor comes before the scale: 8 is lifted to 10, then 10 x 0.92 = 9.2. A size above
        // the floor is just scaled, 20 x 0.92 = 18.4.
        EXPECT_FLOAT_EQ (LookAndFeel::data (8).getHeight(), 9.2f);
        EXPECT_FLOAT_EQ (LookAndFeel::data (20).getHeight(), 18.4f);
        EXPECT_FLOAT_EQ (LookAndFeel::data (20).getExtraKerningFactor(), 0.0f);
    }
    else
    {
        EXPECT_EQ (LookAndFeel::data (8).getTypefaceName(), juce::Font::getDefaultMonospacedFontName());
        EXPECT_FLOAT_EQ (LookAndFeel::data (8).getHeight(), 10.0f);
        EXPECT_FLOAT_EQ (LookAndFeel::data (8).getExtraKerningFactor(), 0.04f);
    }
}

TEST (Fonts, TooltipLayoutBalancesLinesWithinTheWidth)
{
    ScopedLook look;
    const auto text = juce::String ("ROLL (RETURN): roll again. Every roll is one undo step and the RANDOM key opens it again");
    const auto layout = LookAndFeel::tooltipLayout (text, 300);
    EXPECT_GT (layout.getNumLines(), 1);
    EXPECT_LE (layout.getWidth(), 300.0f);
    // Balanced: the last line is not a short remainder.
    const auto& lines = layout;
    // Compares the widths of the text itself. This needs the check for more than one line above:
    // with a single line, first and last would be the same line and the comparison would hold
    // trivially.
    const auto first = lines.getLine (0).getLineBoundsX().getLength();
    const auto last = lines.getLine (lines.getNumLines() - 1).getLineBoundsX().getLength();
    EXPECT_GT (last, 0.5f * first);
}

//==============================================================================
namespace
{
/** Paints a panel on the window background of the current skin, at (10, 10, 240, 90). */
juce::Image panel (const juce::String& title, float width = 240)
{
    // The panel covers x 10 to 250 and y 10 to 100 of the image, so an offset inside the panel is
    // 10 less than the pixel tested: text at x + 12 is looked for from pixel 22.
    return paintInto (300, 120, [&] (juce::Graphics& g) {
        LookAndFeel::drawPanel (g, { 10, 10, width, 90 }, 0, title);
    }, vorn::tarnelo::currentPalette().colours[0]);
}

// Takes the upper layer first, the reverse of overlaidWith, which is called on the lower one. The
// alpha of `top` decides how much of `bottom` shows through.
juce::Colour over (juce::Colour top, juce::Colour bottom) { return bottom.overlaidWith (top); }

/** Whether some pixel of the block differs clearly from `ground`. */
bool anyInk (const juce::Image& image, juce::Rectangle<int> block, juce::Colour ground)
{
    // Stops at the first hit. The tolerance of 40 keeps faint antialiasing from counting as ink.
    // The block should lie inside the image, since a pixel outside it has no painted colour to
    // compare.
    for (int y = block.getY(); y < block.getBottom(); ++y)
        for (int x = block.getX(); x < block.getRight(); ++x)
            if (! near (image.getPixelAt (x, y), ground, 40))
                return true;
    return false;
}
} // namespace

TEST (Drawing, FlatPanelShowsANumberBadgeOnlyForANumberedTitle)
{
    ScopedLook look;
    for (auto s : { Skin::vorn, Skin::paper })
    {
        SCOPED_TRACE (skinName (s));
        ScopedSkin skin (s);
        const auto& p = palette (s);
        // The face is 0xf5, 245 of 255 or about 0.96, over the window colour. The badge lies on
        // that result at 0xd1, about 0.82, so the face has to be worked out first.
        const auto face = over (p.colours[1].withAlpha ((juce::uint8) 0xf5), p.colours[0]);
        const auto badge = over (p.colours[8].withAlpha ((juce::uint8) 0xd1), face);

        // The badge's top row (x + 12 .. x + 32, y + 10) lies above every glyph.
        const auto numbered = panel ("11  GRANIZO");
        // With the panel at x 10 the badge spans pixels 22 to 42; 24 and 40 test it near both
        // ends.
        EXPECT_TRUE (near (numbered.getPixelAt (24, 20), badge));
        EXPECT_TRUE (near (numbered.getPixelAt (40, 20), badge));
        EXPECT_TRUE (anyInk (numbered, { 48, 22, 8, 10 }, face));  // the name starts at x + 38

        // The second title has digits, but a letter comes first, so it counts as unnumbered and
        // its text starts where the badge would have been.
        for (auto title : { "GRANIZO", "A11 GRANIZO" })
        {
            SCOPED_TRACE (title);
            const auto plain = panel (title);
            EXPECT_TRUE (near (plain.getPixelAt (24, 20), face));
            EXPECT_TRUE (anyInk (plain, { 22, 22, 6, 10 }, face));  // text from x + 12
        }

        const auto empty = panel ("");
        EXPECT_TRUE (near (empty.getPixelAt (24, 20), face));
        // The block runs from 12 to 242 and from 12 to 92, which keeps it off the outline at the
        // panel's edge.
        EXPECT_FALSE (anyInk (empty, { 12, 12, 230, 80 }, face));
        EXPECT_TRUE (near (empty.getPixelAt (10, 50), p.colours[2]));  // the outline
    }
}

TEST (Drawing, FlatPanelCutsLongNamesAt300Pixels)
{
    ScopedLook look;
    ScopedSkin skin (Skin::vorn);
    const auto& p = palette (Skin::vorn);
    const auto face = over (p.colours[1].withAlpha ((juce::uint8) 0xf5), p.colours[0]);
    auto image = paintInto (600, 60, [&] (juce::Graphics& g) {
        // The name is 200 characters long, far wider than the limit. The leading number matters
        // too: it moves the start of the name to x + 38.
        LookAndFeel::drawPanel (g, { 0, 0, 600, 60 }, 0, "01  " + juce::String::repeatedString ("WIDE ", 40));
    }, p.colours[0]);
    // Proves that the name was drawn at all; without this, a missing title would pass the next
    // check.
    EXPECT_TRUE (anyInk (image, { 200, 12, 100, 12 }, face));
    EXPECT_FALSE (anyInk (image, { 340, 8, 200, 20 }, face));  // beyond x + 38 + 300
}

TEST (Drawing, SilverPanelEngravesABandAndCentresTheWholeTitle)
{
    ScopedLook look;
    ScopedSkin skin (Skin::silver);
    const auto& p = palette (Skin::silver);
    const auto shade = p.colours[2].brighter (0.55f);

    const auto image = panel ("02  GENERADOR");
    // Band lines alternate from y + 6 (shade) to y + 17, left of the title box.
    EXPECT_TRUE (near (image.getPixelAt (20, 16), shade));
    // The band is six pairs of rows, 16 to 27, shade on even rows and white on odd ones. Testing
    // the first and last pair catches a band that is shifted or cut short.
    EXPECT_TRUE (near (image.getPixelAt (20, 17), juce::Colours::white));
    EXPECT_TRUE (near (image.getPixelAt (20, 26), shade));
    EXPECT_TRUE (near (image.getPixelAt (20, 27), juce::Colours::white));
    EXPECT_TRUE (near (image.getPixelAt (20, 28), p.colours[1]));  // below the band: the face
    // The centre of the band is the plain title patch; the title is drawn there.
    EXPECT_TRUE (anyInk (image, { 100, 16, 60, 12 }, p.colours[1]));
    // Bevel: white top-left, shade bottom-right, shadow outside.
    EXPECT_TRUE (near (image.getPixelAt (60, 11), juce::Colours::white));
    // The panel's rows are 10 to 99, so 11 and 98 are each one row in from the edge.
    EXPECT_TRUE (near (image.getPixelAt (60, 98), shade));

    // A title wider than the panel is drawn whole over the band, past the panel's edges.
    auto wide = paintInto (600, 60, [&] (juce::Graphics& g) {
        // The panel spans x 250 to 350. The two blocks searched below end or start 10 pixels away
        // from it, so ink there can come from the overflowing title. trim() drops the final space,
        // which would pull the centred text to the left.
        LookAndFeel::drawPanel (g, { 250, 10, 100, 40 }, 0, juce::String::repeatedString ("WIDE ", 12).trim());
    }, p.colours[0]);
    EXPECT_TRUE (anyInk (wide, { 150, 14, 90, 14 }, p.colours[0]));
    EXPECT_TRUE (anyInk (wide, { 360, 14, 90, 14 }, p.colours[0]));
}

TEST (Drawing, FieldsAreSunkenOnSilverAndOutlinedOnFlatSkins)
{
    for (auto s : allSkins())
    {
        SCOPED_TRACE (skinName (s));
        ScopedSkin skin (s);
        const auto& p = palette (s);
        auto field = [&] (bool highlighted) {
            // The field covers x 10 to 89 and y 10 to 29, which is why the far edges are tested at
            // 89 and 29.
            return paintInto (100, 40, [&] (juce::Graphics& g) { LookAndFeel::drawField (g, { 10, 10, 80, 20 }, highlighted); },
                              p.colours[0]);
        };
        const auto idle = field (false), lit = field (true);
        EXPECT_TRUE (near (idle.getPixelAt (50, 20), p.colours[3]));
        if (p.bevelled)
        {
            EXPECT_TRUE (near (lit.getPixelAt (50, 20), p.colours[3].darker (0.03f)));
            EXPECT_TRUE (near (idle.getPixelAt (50, 10), p.colours[2].brighter (0.55f)));  // top: shadow
            EXPECT_TRUE (near (idle.getPixelAt (10, 20), p.colours[2].brighter (0.55f)));  // left: shadow
            EXPECT_TRUE (near (idle.getPixelAt (50, 29), juce::Colours::white));           // bottom: light
            EXPECT_TRUE (near (idle.getPixelAt (89, 20), juce::Colours::white));           // right: light
            EXPECT_TRUE (near (idle.getPixelAt (50, 11), p.colours[2]));                   // inner outline
        }
        else
        {
            // On flat skins highlighting changes the palette entry as well as the brightness:
            // colours[3] when idle, colours[4] made lighter when lit.
            EXPECT_TRUE (near (lit.getPixelAt (50, 20), p.colours[4].brighter (0.06f)));
            EXPECT_TRUE (near (idle.getPixelAt (50, 10), p.colours[2]));
            // The lit outline is ink at 0x73, about 0.45, and it lies on the lit fill, not on the
            // window colour. The fill therefore has to reach the edge and be drawn before the
            // outline.
            EXPECT_TRUE (near (lit.getPixelAt (50, 10), over (p.colours[8].withAlpha ((juce::uint8) 0x73), p.colours[4].brighter (0.06f))));
        }
    }
}
