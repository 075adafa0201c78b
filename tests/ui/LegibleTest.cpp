#include "UiTestSupport.h"
#include "ui/Legible.h"

using vorn::legible::contrast;
using vorn::legible::luminance;
using vorn::legible::reach;
using namespace uitest;

namespace
{
juce::Colour argb (juce::uint32 v) { return juce::Colour (v); }

/** The colour a disabled caption or a redo row of the history starts from: dim text half-way
    (35 %) to the raised panel, before it is made legible at ratio 3. */
juce::Colour blendedDim (Skin s)
{
    return colour (s, 7).withAlpha ((juce::uint8) 0xff).interpolatedWith (colour (s, 1), 0.35f);
}
} // namespace

TEST (Legible, LuminanceAndContrastFollowTheWcagDefinition)
{
    EXPECT_NEAR (luminance (juce::Colours::white), 1.0f, 1e-6f);
    EXPECT_NEAR (luminance (juce::Colours::black), 0.0f, 1e-6f);
    EXPECT_NEAR (contrast (juce::Colours::white, juce::Colours::black), 21.0f, 1e-4f);
    EXPECT_NEAR (contrast (juce::Colours::black, juce::Colours::white), 21.0f, 1e-4f);
    // Mid grey 0x77: (0.4667 + 0.055) / 1.055 ^ 2.4 = 0.1845.
    EXPECT_NEAR (luminance (argb (0xff777777)), 0.1845f, 5e-4f);
}

TEST (Legible, ColoursAlreadyLegibleComeBackUnchangedButOpaque)
{
    EXPECT_EQ (reach (argb (0xff77756b), argb (0xff1f1e1b), 3.0f), argb (0xff77756b));
    EXPECT_EQ (reach (argb (0x8077756b), argb (0xff1f1e1b), 3.0f), argb (0xff77756b));

    // A ratio of 1 or less never changes the colour, whatever the pair.
    for (auto [fg, bg] : { std::pair { 0xff808080u, 0xff808080u }, { 0x10ffffffu, 0xffffffffu }, { 0xff000000u, 0xff000001u } })
    {
        EXPECT_EQ (reach (argb (fg), argb (bg), 1.0f), argb (fg).withAlpha ((juce::uint8) 0xff));
        EXPECT_EQ (reach (argb (fg), argb (bg), 0.5f), argb (fg).withAlpha ((juce::uint8) 0xff));
    }
}

TEST (Legible, UnreachableRatioEndsAtWhiteOrBlack)
{
    EXPECT_EQ (reach (argb (0xff336699), argb (0xff101010), 22.0f), juce::Colours::white);
    EXPECT_EQ (reach (argb (0xff336699), argb (0xfff0f0f0), 22.0f), juce::Colours::black);
}

TEST (Legible, DimTextOnTheRaisedPanelOfEachSkin)
{
    struct Case
    {
        Skin skin;
        float before;    // contrast of colour 7 on colour 1 as the palette has it
        int direction;   // -1 darkened, +1 lightened, 0 unchanged
    };
    for (auto c : { Case { Skin::paper, 3.5f, -1 }, Case { Skin::vorn, 3.6f, +1 }, Case { Skin::silver, 5.05f, 0 } })
    {
        SCOPED_TRACE (skinName (c.skin));
        const auto fg = colour (c.skin, 7), bg = colour (c.skin, 1);
        EXPECT_NEAR (contrast (fg, bg), c.before, 0.1f);

        const auto got = reach (fg, bg, 5.0f);
        EXPECT_GE (contrast (got, bg), 5.0f);
        if (c.direction == 0)
            EXPECT_EQ (got, fg);
        else
        {
            EXPECT_EQ (luminance (got) > luminance (fg), c.direction > 0);
            // Only the lightness walks: the tint stays.
            EXPECT_NEAR (got.getHue(), fg.getHue(), 0.03f);
            // The nearest such colour: one step less would not have been enough.
            EXPECT_LT (contrast (got, bg), 5.4f);
        }
    }
}

TEST (Legible, EveryPalettePairTheWidgetsUseReachesItsRatio)
{
    for (auto s : allSkins())
    {
        SCOPED_TRACE (skinName (s));
        const auto panel = colour (s, 1);
        // Idle captions, hints and times: dim text at 5 against the raised panel.
        EXPECT_GE (contrast (reach (colour (s, 7), panel, 5.0f), panel), 5.0f);
        // Disabled captions and the history's redo rows: blended dim text at 3.
        EXPECT_GE (contrast (reach (blendedDim (s), panel, 3.0f), panel), 3.0f);
        // The same captions also sit on the window background and on sunken fields.
        for (int ground : { 0, 3 })
            EXPECT_GE (contrast (reach (colour (s, 7), colour (s, ground), 5.0f), colour (s, ground)), 5.0f);
    }
}

TEST (Legible, WalksTowardsWhiteOnDarkGroundsAndBlackOnLightOnes)
{
    // A ground just under luminance 0.18 lightens, one just over darkens.
    const auto darkish = argb (0xff747474), lightish = argb (0xff777777);
    ASSERT_LT (luminance (darkish), 0.18f);
    ASSERT_GT (luminance (lightish), 0.18f);
    const auto fg = argb (0xff7a7a7a);
    EXPECT_GT (luminance (reach (fg, darkish, 2.0f)), luminance (fg));
    EXPECT_LT (luminance (reach (fg, lightish, 2.0f)), luminance (fg));
}
