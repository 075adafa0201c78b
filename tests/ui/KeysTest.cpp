/*
 * Sends constructed mouse events straight to knobs and keys and paints keys into off-screen
 * images, so no window or real pointer is involved. The first two tests set popup gestures against
 * plain left clicks or an unfiltered slider, which shows that the setup itself would react. The
 * drawing tests go through key() and compare pixels with palette colours. Those colours follow the
 * skin in force, so a ScopedSkin is made before anything is painted.
 */
#include "UiTestSupport.h"
#include "ui/IconKey.h"
#include "ui/Learnable.h"
#include "ui/SkinButton.h"

using vorn::tarnelo::ui::IconKey;
using vorn::tarnelo::ui::Learnable;
using namespace uitest;

namespace
{
// Presses at p, drags 30 pixels to the right and releases there. On the 200 pixel sliders below, a
// press at x = 20 ends at x = 50, about a quarter of the way along, so a slider that follows the
// mouse cannot finish on its starting value of 50 in 0..100.
void click (juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods)
{
    c.mouseDown (mouse (c, p, mods));
    c.mouseDrag (mouse (c, p + juce::Point<float> (30, 0), mods));
    // The release carries no button flag, only held keys such as control, so after a right click
    // this event does not look like a popup gesture by itself.
    c.mouseUp (mouse (c, p + juce::Point<float> (30, 0), mods.withoutMouseButtons()));
}
} // namespace

TEST (Learnable, PopupClicksNeverMoveAKnob)
{
    for (auto mods : { rightButton, ctrlLeft })
    {
        Learnable<juce::Slider> knob (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
        knob.setRange (0, 100);
        knob.setValue (50, juce::dontSendNotification);
        knob.setBounds (0, 0, 200, 24);
        knob.setVisible (true);
        int changes = 0;
        knob.onValueChange = [&] { ++changes; };
        click (knob, { 20, 12 }, mods);
        EXPECT_EQ (knob.getValue(), 50);
        EXPECT_EQ (changes, 0);
    }

    // The same click with the left button alone moves it, as on a plain slider; and a plain
    // slider moves even on the right button, which is what the filter is there to stop.
    for (bool learnable : { true, false })
    {
        std::unique_ptr<juce::Slider> knob = learnable ? std::make_unique<Learnable<juce::Slider>> (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox)
                                                       : std::make_unique<juce::Slider> (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
        knob->setRange (0, 100);
        knob->setValue (50, juce::dontSendNotification);
        knob->setBounds (0, 0, 200, 24);
        knob->setVisible (true);
        click (*knob, { 20, 12 }, learnable ? leftButton : rightButton);
        EXPECT_NE (knob->getValue(), 50);
    }
}

TEST (Learnable, PopupClicksNeverToggleOrFireAKey)
{
    Learnable<juce::TextButton> toggle ("ON");
    toggle.setClickingTogglesState (true);
    Learnable<IconKey> randomKey ("RANDOM", 0);
    int fired = 0;
    randomKey.onClick = [&] { ++fired; };
    // The casts give the list one element type. A JUCE button goes into its down state only while
    // visible and enabled, so without setVisible the left clicks at the end would do nothing.
    for (juce::Button* b : { (juce::Button*) &toggle, (juce::Button*) &randomKey })
    {
        b->setBounds (0, 0, 40, 24);
        b->setVisible (true);
    }

    for (auto mods : { rightButton, ctrlLeft })
    {
        toggle.mouseDown (mouse (toggle, { 10, 10 }, mods));
        toggle.mouseUp (mouse (toggle, { 10, 10 }, mods));
        randomKey.mouseDown (mouse (randomKey, { 10, 10 }, mods));
        randomKey.mouseUp (mouse (randomKey, { 10, 10 }, mods));
    }
    EXPECT_FALSE (toggle.getToggleState());
    EXPECT_EQ (fired, 0);

    // The same events with the plain left button: one toggle and one callback prove that both
    // buttons were able to respond.
    toggle.mouseDown (mouse (toggle, { 10, 10 }, leftButton));
    toggle.mouseUp (mouse (toggle, { 10, 10 }, leftButton));
    randomKey.mouseDown (mouse (randomKey, { 10, 10 }, leftButton));
    randomKey.mouseUp (mouse (randomKey, { 10, 10 }, leftButton));
    EXPECT_TRUE (toggle.getToggleState());
    EXPECT_EQ (fired, 1);
}

TEST (Learnable, DoubleClickAndWheelAreNotFiltered)
{
    Learnable<juce::Slider> knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    knob.setRange (0, 100);
    knob.setValue (10, juce::dontSendNotification);
    knob.setDoubleClickReturnValue (true, 60);
    knob.setBounds (0, 0, 48, 48);
    knob.setVisible (true);
    knob.mouseDoubleClick (mouse (knob, { 24, 24 }, ctrlLeft, 2));
    EXPECT_EQ (knob.getValue(), 60);

    juce::MouseWheelDetails wheel { 0, 0.5f, false, false, false };
    // Control is held without a mouse button, because a JUCE slider ignores the wheel while a
    // button is down.
    knob.mouseWheelMove (mouse (knob, { 24, 24 }, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier)), wheel);
    EXPECT_NE (knob.getValue(), 60);
}

//==============================================================================
namespace
{
/** The most opaque pixel: the figure's own colour where it is drawn solid. */
juce::Colour strongest (const juce::Image& image)
{
    // The strict comparison keeps the first of equally opaque pixels in row order; an image with
    // nothing drawn gives transparent black.
    juce::Colour best = juce::Colours::transparentBlack;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > best.getAlpha())
                best = image.getPixelAt (x, y);
    return best;
}

// paintButton is protected in juce::Button, so the concrete type is a template parameter. Hover
// and press come in as arguments, while the toggle and enabled states belong to the button and
// must be set before the call.
template <typename KeyType>
juce::Image key (KeyType& b, int w, int h, bool highlighted = false, bool down = false)
{
    b.setBounds (0, 0, w, h);
    return paintInto (w, h, [&] (juce::Graphics& g) { b.paintButton (g, highlighted, down); });
}
} // namespace

TEST (IconKey, TooltipIsTheTextAndTheIconIsKept)
{
    IconKey k ("MIDI", 5);
    EXPECT_EQ (k.getTooltip(), "MIDI");
    EXPECT_EQ (k.getName(), "MIDI");
    EXPECT_EQ (k.icon, 5);
}

TEST (IconKey, LozengeShowsWhileOnOrDownAndIsAPillOnlyOnTheDarkSkin)
{
    for (auto s : allSkins())
    {
        SCOPED_TRACE (skinName (s));
        ScopedSkin skin (s);
        const auto& p = palette (s);
        IconKey k ("HISTORY", 3);
        // 0x24 is 36 / 255, about 14 %, and 0x33 is 51 / 255, or 20 %. In a 40 x 28 key the 14
        // pixel figure box spans x 13 to 27, so (3, 14) shows the lozenge without the figure.
        const auto lozenge = p.colours[9].withAlpha ((juce::uint8) (p.light ? 0x24 : 0x33));

        EXPECT_TRUE (key (k, 40, 28).getPixelAt (3, 14).isTransparent());
        EXPECT_TRUE (near (key (k, 40, 28, false, true).getPixelAt (3, 14), lozenge, 4));
        k.setToggleState (true, juce::dontSendNotification);
        const auto on = key (k, 40, 28);
        EXPECT_TRUE (near (on.getPixelAt (3, 14), lozenge, 4));
        // Corner 3 on the light skins fills (2, 2); the dark skin's pill leaves it empty.
        EXPECT_EQ (on.getPixelAt (2, 2).isTransparent(), ! p.light);
        // The figure is in the accent while on.
        EXPECT_TRUE (near (strongest (on).withAlpha ((juce::uint8) 0xff), p.colours[9], 12));
    }
}

TEST (IconKey, DisabledKeysDrawDimEvenWhenOn)
{
    ScopedSkin skin (Skin::paper);
    const auto& p = palette (Skin::paper);
    // Made before the key so that the key is destroyed first, while its parent still exists.
    // Disabling the parent is enough, as JUCE's isEnabled is false under a disabled parent.
    juce::Component parent;
    IconKey k ("UNDO", 0);
    parent.addAndMakeVisible (k);
    parent.setEnabled (false);
    k.setToggleState (true, juce::dontSendNotification);
    const auto image = key (k, 24, 24);
    const auto lozenge = p.colours[9].withAlpha ((juce::uint8) 0x24);
    const auto dim = p.colours[7].withAlpha ((juce::uint8) 0x59);
    // The die's centre dot: dim over the lozenge.
    EXPECT_TRUE (near (image.getPixelAt (12, 12), juce::Colours::transparentBlack.overlaidWith (lozenge).overlaidWith (dim), 8));
    // The figure box of a 24 pixel key starts at (24 - 14) / 2 = 5, so this pixel holds the
    // lozenge alone.
    EXPECT_TRUE (near (image.getPixelAt (3, 3), lozenge, 4));
}

TEST (IconKey, EveryFigureDrawsInItsBoxAndUnknownOnesDrawNothing)
{
    ScopedSkin skin (Skin::silver);
    const auto& p = palette (Skin::silver);
    auto count = [] (const juce::Image& image) {
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                    ++n;
        return n;
    };
    for (int icon : { 0, 1, 2, 3, 4, 5, 7 })
    {
        SCOPED_TRACE (icon);
        IconKey k ("K", icon);
        const auto image = key (k, 30, 30, true);
        EXPECT_GT (count (image), 20);
        // Everything lies in the 14 x 14 box centred in the key (8..22), give or take a stroke.
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                {
                    EXPECT_TRUE (juce::Rectangle<int> (6, 6, 18, 18).contains (x, y)) << x << "," << y;
                }
        // Highlighted figures are in ink.
        EXPECT_TRUE (near (strongest (image).withAlpha ((juce::uint8) 0xff), p.colours[8], 12));
    }
    for (int icon : { 6, 8, -1 })
    {
        IconKey k ("K", icon);
        EXPECT_EQ (count (key (k, 30, 30, true)), 0);
        EXPECT_GT (count (key (k, 30, 30, true, true)), 0); // the lozenge alone
    }
    // A key smaller than its figure clips it, without scaling.
    IconKey small ("K", 0);
    const auto clipped = key (small, 10, 10, true);
    EXPECT_GT (count (clipped), 0);
    // The die's box starts at ox = -2: its outline lies outside the key, its dots keep their
    // places ((1.92, 1.92) and the centre (5, 5)), as they would not if it were scaled to fit.
    EXPECT_TRUE (clipped.getPixelAt (0, 5).isTransparent());
    EXPECT_TRUE (clipped.getPixelAt (5, 0).isTransparent());
    EXPECT_GT (clipped.getPixelAt (5, 5).getAlpha(), 200);
    // Scaled to ten pixels, the corner dot would move from 1.92 to 3.92 x 10 / 14 = 2.8, whereas
    // the centre would stay at 5. This pixel therefore helps to tell clipping from scaling where
    // the centre dot cannot.
    EXPECT_GT (clipped.getPixelAt (1, 1).getAlpha(), 100);
}

TEST (SkinButton, DrawsAHalfFilledSquareInDimTextOrInk)
{
    ScopedSkin skin (Skin::vorn);
    const auto& p = palette (Skin::vorn);
    SkinButton b ("skin");
    const auto idle = key (b, 25, 25), lit = key (b, 25, 25, true), pressed = key (b, 25, 25, false, true);
    // Box 13 x 13 at (6, 6): left half filled, right half hollow.
    EXPECT_TRUE (near (idle.getPixelAt (8, 12), p.colours[7]));
    EXPECT_TRUE (near (lit.getPixelAt (8, 12), p.colours[8]));
    EXPECT_TRUE (idle.getPixelAt (15, 12).isTransparent());
    EXPECT_EQ (pressed.getPixelAt (8, 12), idle.getPixelAt (8, 12));
}
