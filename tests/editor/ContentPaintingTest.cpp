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
