/*
 * Draws a button as one small line figure picked by number, on an accent lozenge when toggled on
 * or pressed. Each paint takes the current palette, settles one ink colour from the button's
 * state, lays down the lozenge and then strokes the figure over it. The figures are worked out in
 * a square of 14 units centred in the key, so a larger key gets more margin and not a larger
 * figure. The helpers draw with whatever colour was last set on the graphics context.
 */
#include "ui/IconKey.h"

#include <cmath>
#include "ui/Palette.h"

namespace vorn::tarnelo::ui
{
namespace
{
    /** A point at angle a (0 at twelve o'clock, clockwise) and radius r from (x, y). */
    juce::Point<float> at (float x, float y, float a, float r)
    {
        // Screen y grows downwards, so the cosine is subtracted: a = 0 gives (x, y - r), a quarter
        // turn gives (x + r, y).
        return { x + r * std::sin (a), y - r * std::cos (a) };
    }

    void dot (juce::Graphics& g, juce::Point<float> c, float diameter)
    {
        g.fillEllipse (c.x - diameter / 2, c.y - diameter / 2, diameter, diameter);
    }

    void line (juce::Graphics& g, float x1, float y1, float x2, float y2, float width)
    {
        g.drawLine (x1, y1, x2, y2, width);
    }

    /** The turning arrow of UNDO (clockwise false) and REDO (clockwise true). */
    void arrow (juce::Graphics& g, float ox, float oy, bool clockwise)
    {
        // The arc's centre sits 1.5 below the middle of the figure square; with a vertical radius
        // of 5 it spans oy + 3.5 to oy + 13.5.
        const float cx = ox + 7, cy = oy + 8.5f;
        // The two sweeps mirror each other: REDO runs clockwise from -1.2 to 1.9, UNDO the other
        // way from 1.2 to -1.9, both 3.1 radians, just under half a turn over the top.
        const float from = clockwise ? -1.2f : 1.2f, to = clockwise ? 1.9f : -1.9f;
        juce::Path arc;
        arc.addCentredArc (cx, cy, 5.5f, 5.0f, 0.0f, from, to, true);
        g.strokePath (arc, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        // End of the arc, on the ellipse at angle `to`.
        const juce::Point<float> P (cx + 5.5f * std::sin (to), cy - 5.0f * std::cos (to));
        // The sign flips the head's horizontal offsets only, so one triangle serves both
        // directions.
        const float s = clockwise ? -1.0f : 1.0f;
        juce::Path head;
        head.addTriangle (P.x - s * 3.2f, P.y - 2.6f, P.x + s * 1.2f, P.y + 1.4f, P.x - s * 3.4f, P.y + 2.4f);
        g.fillPath (head);
    }
} // namespace

IconKey::IconKey (const juce::String& text, int iconIndex) : juce::Button (text), icon (iconIndex)
{
    // The text is not painted on the key, so the tooltip is where the user can read it.
    setTooltip (text);
}

IconKey::~IconKey() = default;

void IconKey::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto& p = currentPalette();
    const bool on = getToggleState();

    // The order of the tests sets the priority: disabled beats toggled on, which beats hover.
    juce::Colour inkColour;
    if (! isEnabled())
        inkColour = p.colours[7].withAlpha ((juce::uint8) 0x59);
    else if (on)
        inkColour = p.colours[9];
    else if (highlighted)
        inkColour = p.colours[8];
    else
        inkColour = p.colours[7];

    const float w = (float) getWidth(), h = (float) getHeight();
    if (on || down)
    {
        // Painted before the figure, which must lie on top. The sizes are held at zero or more for
        // keys under 2 units.
        g.setColour (p.colours[9].withAlpha ((juce::uint8) (p.light ? 0x24 : 0x33)));
        g.fillRoundedRectangle (1, 1, std::max (0.0f, w - 2), std::max (0.0f, h - 2), p.light ? 3.0f : h / 2);
    }

    // A key 24 wide gives ox = 5 and cx = 12.
    const float ox = (w - 14) / 2, oy = (h - 14) / 2;
    const float cx = ox + 7, cy = oy + 7;
    g.setColour (inkColour);

    switch (icon)
    {
        case 0:
            g.drawRoundedRectangle (ox, oy, 14, 14, 2.5f, 1.3f);
            for (auto [fx, fy] : { std::pair { 0.28f, 0.28f }, { 0.72f, 0.28f }, { 0.5f, 0.5f }, { 0.28f, 0.72f },
                                   { 0.72f, 0.72f } })
                dot (g, { ox + 14 * fx, oy + 14 * fy }, 2.4f);
            break;
        case 1: arrow (g, ox, oy, false); break;
        case 2: arrow (g, ox, oy, true); break;
        case 3:
            g.drawEllipse (ox, oy, 14, 14, 1.3f);
            line (g, cx, cy, cx, oy + 3, 1.3f);
            line (g, cx, cy, cx + 3.5f, cy + 1.5f, 1.3f);
            break;
        case 4:
        {
            g.drawEllipse (ox + 2, oy + 2, 10, 10, 1.3f);
            // -2.4 radians points to the lower left; the pointer and the dot outside the ring
            // share this angle.
            const auto tip = at (cx, cy, -2.4f, 4.0f);
            line (g, cx, cy, tip.x, tip.y, 1.4f);
            dot (g, at (cx, cy, -2.4f, 7.4f), 2.2f);
            break;
        }
        case 5:
            g.drawEllipse (ox, oy, 14, 14, 1.3f);
            // Five pins, 1.1 radians apart and centred on six o'clock, leave a gap at the top for
            // the notch drawn next.
            for (int k = -2; k <= 2; ++k)
                dot (g, at (cx, cy, juce::MathConstants<float>::pi + (float) k * 1.1f, 4.0f), 2.2f);
            g.fillRect (juce::Rectangle<float> (cx - 1.3f, oy + 0.6f, 2.6f, 2));
            break;
        case 7:
            g.drawRoundedRectangle (ox + 0.5f, oy + 0.5f, 13, 13, 2.0f, 1.3f);
            line (g, ox + 2, oy + 5.04f, ox + 12, oy + 5.04f, 0.7f);
            line (g, ox + 9.24f, oy + 2, ox + 9.24f, oy + 12, 0.7f);
            dot (g, { ox + 9.24f, oy + 5.04f }, 4.0f);
            break;
        default: break; // unknown figure: the lozenge alone
    }
}
} // namespace vorn::tarnelo::ui
