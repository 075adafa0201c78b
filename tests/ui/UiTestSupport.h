#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include "ui/EmbeddedTypefaces.h"
#include "ui/LookAndFeel.h"
#include "ui/Palette.h"

namespace uitest
{
using vorn::tarnelo::Skin;

/** Sets the process-wide skin for one scope. */
struct ScopedSkin
{
    explicit ScopedSkin (Skin s) : before (vorn::tarnelo::currentSkin()) { vorn::tarnelo::currentSkin() = s; }
    ~ScopedSkin() { vorn::tarnelo::currentSkin() = before; }
    Skin before;
};

/** The look-and-feel as the editor sets it up: Saira as the default sans-serif face, the current
    palette's colours, installed as the process default while the scope lasts. */
struct ScopedLook
{
    ScopedLook()
    {
        lnf.setDefaultSansSerifTypeface (vorn::tarnelo::EmbeddedTypefaces::getInstance()->saira());
        lnf.applyColours();
        juce::LookAndFeel::setDefaultLookAndFeel (&lnf);
    }
    ~ScopedLook() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
    vorn::tarnelo::LookAndFeel lnf;
};

inline const vorn::tarnelo::Palette& palette (Skin s) { return vorn::tarnelo::getPalette (s); }
inline juce::Colour colour (Skin s, int index) { return palette (s).colours[(size_t) index]; }

inline const std::vector<Skin>& allSkins()
{
    static const std::vector<Skin> skins { Skin::vorn, Skin::paper, Skin::silver };
    return skins;
}

inline const char* skinName (Skin s)
{
    return s == Skin::vorn ? "VORN" : s == Skin::paper ? "PAPER" : "SILVER";
}

/** A mouse event on `c` at p (component coordinates) with the given modifiers. */
inline juce::MouseEvent mouse (juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods = {},
                               int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &c, &c, now, p, now, clicks, false);
}

inline const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
inline const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };
inline const juce::ModifierKeys ctrlLeft { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier };

/** The component painted on its own into an image. */
inline juce::Image snapshot (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), false, 1.0f);
}

/** Paints with a function into a fresh transparent image. */
template <typename Fn>
juce::Image paintInto (int w, int h, Fn&& fn, juce::Colour ground = juce::Colours::transparentBlack)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    if (! ground.isTransparent())
        g.fillAll (ground);
    fn (g);
    return image;
}

/** Pixels that differ between two images, outside `allowed` (where a difference is expected);
    -1 when the images are not the same size. */
inline int differences (const juce::Image& a, const juce::Image& b, const juce::RectangleList<int>& allowed = {})
{
    if (a.getBounds() != b.getBounds())
        return -1;
    int n = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y) && ! allowed.containsPoint ({ x, y }))
                ++n;
    return n;
}

/** Whether two opaque colours are within `tolerance` per channel. */
inline ::testing::AssertionResult near (juce::Colour actual, juce::Colour expected, int tolerance = 3)
{
    auto d = [] (int a, int b) { return std::abs (a - b); };
    if (d (actual.getRed(), expected.getRed()) <= tolerance && d (actual.getGreen(), expected.getGreen()) <= tolerance
        && d (actual.getBlue(), expected.getBlue()) <= tolerance && d (actual.getAlpha(), expected.getAlpha()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << actual.toDisplayString (true) << ", expected "
                                         << expected.toDisplayString (true);
}
} // namespace uitest
