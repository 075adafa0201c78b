// What the canvas draws: a partial repaint draws exactly what a full one draws in its region,
// the status line shows a message over the hint, and a hidden knob has no caption.

#include "EditorProbe.h"

using namespace vorn::tarnelo;
using ContentPainting = editortest::EditorFixture;

namespace
{
/** The canvas and its children painted into a fresh image, clipped to `region` when given. */
juce::Image paintCanvas (juce::Component& content, const juce::RectangleList<int>& region = {})
{
    juce::Image image (juce::Image::ARGB, content.getWidth(), content.getHeight(), true);
    juce::LowLevelGraphicsSoftwareRenderer context (image, {}, region.isEmpty() ? juce::RectangleList<int> (content.getLocalBounds()) : region);
    juce::Graphics g (context);
    content.paintEntireComponent (g, true);
    return image;
}

bool samePixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}
} // namespace

TEST_F (ContentPainting, APartialRepaintDrawsWhatAFullOneDrawsThere)
{
    auto& content = probe.content();
    const juce::Rectangle<int> parts[] = { { 54, 90, 440, 440 }, { 24, 534, 500, 86 }, { 758, 242, 174, 30 },
                                           { 36, 692, 200, 26 }, { 3, 5, 131, 67 },     { 1101, 703, 79, 57 } };
    juce::RectangleList<int> region;
    for (auto& r : parts)
        region.add (r);

    for (auto skin : { Skin::vorn, Skin::paper, Skin::silver })
    {
        SCOPED_TRACE ((int) skin);
        currentSkin() = skin;
        const auto full = paintCanvas (content);
        const auto partial = paintCanvas (content, region);
        for (auto& r : parts)
            EXPECT_TRUE (samePixels (full, partial, r)) << r.toString();
    }
}

TEST_F (ContentPainting, AMessageHidesTheHint)
{
    auto& content = probe.content();
    const juce::Rectangle<int> strip (200, 48, 780, 15);
    auto paintWith = [&] (const juce::String& status, const juce::String& hint) {
        editor->say (status);
        probe.setHint (hint);
        return paintCanvas (content);
    };

    const auto empty = paintWith ({}, {});
    EXPECT_FALSE (samePixels (paintWith ({}, "NO SALT ON THE PLATE (SAL)"), empty, strip));
    EXPECT_TRUE (samePixels (paintWith ("PRESET  |  ONE", "NO SALT ON THE PLATE (SAL)"), paintWith ("PRESET  |  ONE", {}), strip));
    // A text far too long stays on one line in the strip.
    const auto longText = juce::String::repeatedString ("VERY LONG  |  ", 40);
    const auto withLong = paintWith (longText, {});
    EXPECT_TRUE (samePixels (withLong, empty, { 200, 63, 780, 10 }));
}

TEST_F (ContentPainting, AHiddenKnobHasNoCaption)
{
    auto& content = probe.content();
    auto* knob = probe.fxKnobA();
    const juce::Rectangle<int> caption (knob->getX() - 14, knob->getBottom(), knob->getWidth() + 28, 15);
    const auto shown = paintCanvas (content);
    knob->setVisible (false);
    const auto hidden = paintCanvas (content);
    knob->setVisible (true);
    EXPECT_FALSE (samePixels (shown, hidden, caption));
    EXPECT_TRUE (samePixels (paintCanvas (content), shown, caption));
}

namespace
{
bool near (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) <= 2 && std::abs (a.getGreen() - b.getGreen()) <= 2
           && std::abs (a.getBlue() - b.getBlue()) <= 2;
}

/** The window painted whole at its size (the canvas scaled to it), as a screen would show it. */
juce::Image paintWindow (juce::Component& editor)
{
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    juce::Graphics g (image);
    editor.paintEntireComponent (g, true);
    return image;
}
} // namespace

TEST_F (ContentPainting, TheBackgroundPatternOfEachSkin)
{
    // Between the plate panel (right edge 524) and the first column of modules (536) only the
    // background shows.
    auto at = [&] (Skin skin, int x, int y) {
        currentSkin() = skin;
        return paintWindow (*editor).getPixelAt (x, y);
    };
    auto over = [] (Skin skin, int role, int alpha) {
        const auto& p = getPalette (skin);
        return p.colours[0].overlaidWith (p.colours[(size_t) role].withAlpha ((juce::uint8) alpha));
    };
    const auto silverGround = getPalette (Skin::silver).colours[0];
    EXPECT_TRUE (near (at (Skin::silver, 530, 300), over (Skin::silver, 8, 18))); // a dot, shifted on odd rows
    EXPECT_TRUE (near (at (Skin::silver, 528, 300), silverGround));
    EXPECT_TRUE (near (at (Skin::silver, 528, 304), over (Skin::silver, 8, 18)));
    EXPECT_TRUE (near (at (Skin::silver, 529, 302), silverGround));

    EXPECT_TRUE (near (at (Skin::vorn, 528, 301), over (Skin::vorn, 8, 4)));   // a light line every 16
    EXPECT_TRUE (near (at (Skin::vorn, 530, 320), over (Skin::vorn, 8, 9)));   // a heavy one every 64
    EXPECT_TRUE (near (at (Skin::paper, 530, 320), over (Skin::paper, 10, 33)));
    EXPECT_TRUE (near (at (Skin::paper, 530, 321), getPalette (Skin::paper).colours[0]));

    // At 175 % the pattern is drawn at the screen's resolution: the heavy line at 320 covers
    // the pixel row 560 whole, and the row below it only in part.
    editor->setSize (2065, 1330);
    EXPECT_TRUE (near (at (Skin::paper, 930, 560), over (Skin::paper, 10, 33)));
    EXPECT_TRUE (near (at (Skin::paper, 930, 562), getPalette (Skin::paper).colours[0]));
}

TEST_F (ContentPainting, APartialRepaintAtAnotherScaleDrawsWhatAFullOneDraws)
{
    editor->setSize (2065, 1330);
    juce::RectangleList<int> region;
    region.add ({ 94, 157, 770, 770 });
    region.add ({ 1320, 420, 305, 53 });
    for (auto skin : { Skin::vorn, Skin::silver })
    {
        currentSkin() = skin;
        const auto full = paintWindow (*editor);
        juce::Image partial (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        {
            juce::LowLevelGraphicsSoftwareRenderer context (partial, {}, region);
            juce::Graphics g (context);
            editor->paintEntireComponent (g, true);
        }
        // (JUCE's edge tables may round a stroke that the clip cuts by one step in the last
        // column, so the regions are compared inside their edges.)
        for (auto& r : region)
            EXPECT_TRUE (samePixels (full, partial, r.reduced (1))) << r.toString();
    }
}
