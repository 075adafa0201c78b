/*
 * Turns the list of entries into positioned text items and paints them under a moving light.
 * resized calls build with smaller and smaller sizes until the content fits or the smallest size
 * is reached. Items keep page coordinates, so paint and mouseMove must both subtract the same
 * scroll offset. showOver restarts the clock and the timer; each tick advances time, from which
 * paint works out the fades and the light's position, so no other animation state is kept.
 */
#include "ui/ThanksPage.h"

#include <cmath>
#include "ui/FontHelper.h"
#include "ui/ThanksEntries.h"

namespace vorn::thanks
{
namespace
{
    juce::Colour baseColour (Page::Style style)
    {
        switch (style)
        {
            case Page::small: return juce::Colour (0xff8a877eu);
            case Page::heading: return juce::Colour (0xff56544eu);
            default: return juce::Colour (0xffdcd8ccu);
        }
    }

    const juce::Colour dimRule (0xff56544eu);
} // namespace

Page::Page (juce::String productName) : product (std::move (productName))
{
    setWantsKeyboardFocus (true);
    setVisible (false);
}

Page::~Page()
{
    stopTimer();
}

juce::Font Page::engraved (float size, float kerning)
{
    return vorn::tarnelo::fonthelper::sans (size, kerning);
}

void Page::showOver (juce::Component& parent)
{
    if (getParentComponent() != &parent)
        parent.addChildComponent (this);
    // Only a fallback: an onClose set by the owner stays, and must then hide the page itself.
    if (! onClose)
        onClose = [this] {
            stopTimer();
            setVisible (false);
        };
    // This leads to resized, which builds the items, but only when the size changes; showing the
    // page again at the same size reuses them.
    setBounds (0, 0, parent.getWidth(), parent.getHeight());
    setVisible (true);
    scroll = 0;
    time = 0;
    // About 30 frames a second for the fade-in; this also undoes the slower rate that
    // timerCallback may have set last time.
    startTimer (33);
    toFront (false);
    if (isShowing()) // JUCE can focus only what is on screen
        grabKeyboardFocus();
}

juce::String Page::hint() const
{
    // The 30 at the foot is the strip kept for this line; resized and clampScroll use the same
    // figure and must change with it.
    return contentHeight > (float) getHeight() - 30 ? "SCROLL = MOVE   CLICK OR ESC = CLOSE" : "CLICK OR ESC = CLOSE";
}

void Page::close()
{
    stopTimer();
    if (onClose)
        onClose();
}

//==============================================================================
void Page::build (float S)
{
    const float W = (float) getWidth();
    // Leaves at least 40 on each side: a width of 1000 gives C = 920 and L = 40, while 1400 gives
    // C = 1100 and L = 150.
    const float C = std::min (1100.0f, W - 80);
    const float L = (W - C) / 2;
    // Scales the vertical gaps and the space between names with the text: 1 at S = 17, about 0.65
    // at S = 11.
    const float k = S / 17;
    float y = 34 * k;
    float order = 0;
    items.clear();

    auto add = [&] (const juce::String& text, const juce::Font& font, Style style, float h, float maxWidth) {
        // A maxWidth of 0, or one wider than the column, means the full column.
        const float width = maxWidth > 0 && maxWidth <= C ? maxWidth : C;
        items.push_back ({ text, font, (W - width) / 2, y, width, h, style, order++ });
        y += h;
    };

    const auto nameFont = engraved (S, 0.1f);
    const float G = 30 * k, R = 1.75f * S;
    std::vector<std::pair<juce::String, float>> row;
    float rowWidth = 0;

    // Places the collected names as one centred row. Names need the total width first, so they
    // wait in row until it is complete. Widths of 100 and 200 with G = 30, C = 920 and L = 40
    // start at x = 335.
    auto flush = [&] {
        // Without this, two entries in a row that are not names would leave an empty row between
        // them.
        if (row.empty())
            return;
        float T = 0;
        for (auto& [text, w] : row)
            T += w;
        float x = L + (C - (T + (float) (row.size() - 1) * G)) / 2;
        for (auto& [text, w] : row)
        {
            // The box is 2 wider than the measured text on each side, but x advances by the text
            // alone, so the spacing stays G.
            items.push_back ({ text, nameFont, x - 2, y, w + 4, R, name, order++ });
            x += w + G;
        }
        y += R;
        row.clear();
    };

    add ("THANK YOU", engraved (12, 0.5f), heading, 18, 0);
    add (product + " exists because of these people.", engraved (11.5f, 0.05f), small, 18, 0);
    y += 22 * k;

    for (const auto& entry : entries)
    {
        const juce::String text (entry.text);
        if (entry.kind == 1)
        {
            const auto caps = text.toUpperCase();
            const float w = tarnelo::fonthelper::width (nameFont, caps);
            // Wraps before adding: with C = 920, a row of 800, a gap of 30 and a name of 100 make
            // 930, so the name starts a new row. A name wider than the column still gets a row of
            // its own, as the check needs a non-empty row.
            if (! row.empty() && rowWidth + G + w > C)
            {
                flush();
                rowWidth = 0;
            }
            rowWidth += w + (row.empty() ? 0 : G);
            row.emplace_back (caps, w);
            continue;
        }

        // Names still waiting must be placed before y moves on, or they would land below the next
        // heading.
        flush();
        const juce::String note (entry.note);
        if (entry.kind == 4)
        {
            add (text.toUpperCase(), engraved (2.1f * S, 0.22f), large, 2.6f * S, 0);
            // Notes of 91 characters or more get a taller box, with room for a second line.
            add (note, engraved (13, 0), small, note.length() < 91 ? 20.0f : 38.0f, 600);
        }
        else if (entry.kind == 0)
        {
            y += 18 * k;
            add (text, engraved (10.5f, 0.6f), heading, 20, 0);
            y += 8 * k;
        }
        else
        {
            y += 34 * k;
            add (text.toUpperCase(), engraved (1.15f * S, 0.16f), large, 1.9f * S, 0);
            add (note, engraved (13, 0), small, 20, 600);
        }
        rowWidth = 0;
    }
    // Catches names at the end of the list, which no later entry would flush.
    flush();
    contentHeight = y + 24 * k;
}

void Page::resized()
{
    const int W = getWidth(), H = getHeight();
    if (W <= 0 || H <= 0)
        return;

    const float A = (float) H - 30;
    // At most 13 layouts, from 17 down to 11. Steps of 0.5 are exact in floating point, so the
    // comparison with 11 is reliable.
    for (float S = 17.0f;; S -= 0.5f)
    {
        build (S);
        if (contentHeight <= A || S <= 11.0f)
            break;
    }
    // Short content is centred by moving the items; contentHeight stays as it was, so the scroll
    // range remains zero.
    if (contentHeight < A)
        for (auto& item : items)
            item.y += (A - contentHeight) / 2;
    // A larger window shortens the scroll range, so an old offset may now lie past its end.
    clampScroll();
}

void Page::clampScroll()
{
    // Content of 900 in a window 630 high scrolls from 0 to 300; the inner max keeps the upper
    // limit from going negative when everything fits.
    scroll = juce::jlimit (0.0f, std::max (0.0f, contentHeight - ((float) getHeight() - 30)), scroll);
}

void Page::scrollBy (float delta)
{
    scroll += delta;
    clampScroll();
    repaint();
}

//==============================================================================
bool Page::keyPressed (const juce::KeyPress& key)
{
    if (key.getModifiers().isAnyModifierKeyDown())
        return false;

    const int code = key.getKeyCode();
    if (code == juce::KeyPress::returnKey || code == juce::KeyPress::escapeKey || code == juce::KeyPress::spaceKey)
    {
        close();
        return true;
    }
    if (code == juce::KeyPress::upKey)       scrollBy (-120);
    else if (code == juce::KeyPress::downKey)     scrollBy (120);
    else if (code == juce::KeyPress::pageUpKey)   scrollBy (-500);
    else if (code == juce::KeyPress::pageDownKey) scrollBy (500);
    else return false;
    return true;
}

void Page::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // Turning the wheel up gives a positive deltaY and moves towards the top: 0.5 scrolls by -80.
    scrollBy (wheel.deltaY * -160.0f);
}

void Page::mouseUp (const juce::MouseEvent&)
{
    close();
}

void Page::mouseMove (const juce::MouseEvent& e)
{
    int found = -1;
    const auto p = e.position;
    for (size_t i = 0; i < items.size(); ++i)
    {
        const auto& item = items[i];
        const float top = item.y - scroll;
        if (item.style == name && p.x >= item.x && p.x < item.x + item.width && p.y >= top && p.y < top + item.height)
            found = (int) i;
    }
    // Repaints only when another name is hit, not on every mouse move.
    if (found != hover)
    {
        hover = found;
        repaint();
    }
}

void Page::mouseExit (const juce::MouseEvent&)
{
    if (hover != -1)
    {
        hover = -1;
        repaint();
    }
}

void Page::visibilityChanged()
{
    // Whoever hides the page, its animation stops with it.
    if (! isVisible())
        stopTimer();
}

void Page::timerCallback()
{
    const int period = getTimerInterval();
    // Adds the interval actually in use, so the animation keeps its speed when the timer slows
    // down.
    time += (float) period / 1000.0f;
    if (time > 3.0f && period <= 59)
        startTimer (66); // every line has faded in; only the light still moves
    repaint();
}

//==============================================================================
void Page::paint (juce::Graphics& g)
{
    const float W = (float) getWidth(), H = (float) getHeight();
    const float t = time;

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff161615u), 0, 0, juce::Colour (0xff0c0c0bu), 0, H, false));
    g.fillRect (getLocalBounds());

    // The light swings between 8% and 92% of the width, taking about 90 seconds for a full cycle.
    const float cx = 0.5f + 0.42f * std::sin (0.07f * t);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x12fff4dcu), cx * W, 0.35f * H, juce::Colour (0x00fff4dcu),
                                             cx * W + 0.55f * W, 0.35f * H, true));
    g.fillRect (getLocalBounds());

    // Three grooves, each with a faint lit edge to its right.
    for (auto [colour, dx] : { std::pair { juce::Colour (0x59000000u), 0 }, { juce::Colour (0x06ffffffu), 1 } })
    {
        g.setColour (colour);
        for (float f : { 0.25f, 0.5f, 0.75f })
            g.fillRect ((int) std::round (W * f) + dx, 0, 1, (int) H);
    }

    for (size_t i = 0; i < items.size(); ++i)
    {
        const auto& item = items[i];
        const float top = item.y - scroll;
        if (top + item.height < 0 || top > H)
            continue;

        // Each item starts 0.018 s after the one before and takes 0.6 s: order 50 starts at 1.15 s
        // and is full at 1.75 s. The last item must finish within the 3 s after which
        // timerCallback slows down, which holds up to order 119.
        const float a = juce::jlimit (0.0f, 1.0f, (t - 0.25f - 0.018f * item.order) / 0.6f);
        if (a <= 0)
            continue;

        const float centreX = item.x + item.width / 2;
        float light;
        if (item.style == name && (int) i == hover)
            light = 1.25f;
        else
        {
            // Distance from the light in half window widths: brightness is 1.06 right under it and
            // falls to 0.86 half a window away.
            const float d = std::abs (centreX - cx * W) / (0.5f * W);
            light = 0.86f + 0.2f * juce::jlimit (0.0f, 1.0f, 1 - d);
        }
        const auto colour = baseColour (item.style).withMultipliedBrightness (light);

        g.setFont (item.font);
        auto draw = [&] (juce::Colour c, float y) {
            g.setColour (c);
            g.drawFittedText (item.text, juce::Rectangle<float> (item.x, y, item.width, item.height).toNearestInt(),
                              juce::Justification::centred, 3, 0.9f);
        };
        // A dark copy one pixel higher and a faint light one below make the letters look cut in;
        // the real colour must come last to cover both.
        draw (juce::Colours::black.withAlpha (0.75f * a), top - 1);
        draw (juce::Colours::white.withAlpha (0.05f * a), top + 1);
        draw (colour.withAlpha (a), top);

        if (item.style == heading)
        {
            const float tw = tarnelo::fonthelper::width (item.font, item.text);
            const float yc = top + item.height / 2;
            g.setColour (dimRule.withAlpha (0.6f * a));
            // Each rule is 56 long and ends 18 from the text, hence the 74 on the left.
            g.fillRect (juce::Rectangle<float> (centreX - tw / 2 - 74, yc, 56, 1));
            g.fillRect (juce::Rectangle<float> (centreX + tw / 2 + 18, yc, 56, 1));
        }
    }

    // Drawn last and without the scroll offset, so the hint stays in place over the content. It
    // fades in from 1.5 s to 2.3 s.
    g.setColour (dimRule.withAlpha (juce::jlimit (0.0f, 0.8f, t - 1.5f)));
    g.setFont (tarnelo::fonthelper::sans (10, 0));
    g.drawText (hint(), juce::Rectangle<float> (0, H - 24, W, 16), juce::Justification::centred, true);
}
} // namespace vorn::thanks
