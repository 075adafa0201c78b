// What the pad panel draws: its face (background, frame, title, hint, the size caption) and the
// pad square with the grid, the trail, the drive's figure, the guides of the mode, the dot and,
// while the pad is off, a veil. The keys and the slider are children drawn over the face.

#include "pad/PadPanel.h"
#include "pad/DriveFigures.h"

#include <array>
#include <cmath>

namespace vorn::pad
{
namespace
{
    /** The pad's inner area, where its values 0..1 lie (y counting upwards). */
    struct Inner
    {
        explicit Inner (juce::Rectangle<float> pad)
            : x0 (pad.getX() + Panel::inset), y0 (pad.getY() + Panel::inset),
              w (juce::jmax (pad.getWidth() - 2 * Panel::inset, 0.0f)),
              h (juce::jmax (pad.getHeight() - 2 * Panel::inset, 0.0f)), x1 (x0 + w), y1 (y0 + h)
        {
        }

        juce::Point<float> map (float u, float v) const { return { x0 + u * w, y1 - v * h }; }

        /** Where the labels stand. */
        juce::Rectangle<int> labels() const
        {
            return juce::Rectangle<float> (x0 + 4, y0 + 4, juce::jmax (w - 8, 0.0f), juce::jmax (h - 8, 0.0f))
                .toNearestInt();
        }

        float x0, y0, w, h, x1, y1;
    };

    void verticalLine (juce::Graphics& g, float x, const Inner& in)
    {
        if (in.y1 > in.y0)
            g.drawVerticalLine ((int) x, in.y0, in.y1);
    }

    void horizontalLine (juce::Graphics& g, float y, const Inner& in)
    {
        if (in.x1 > in.x0)
            g.drawHorizontalLine ((int) y, in.x0, in.x1);
    }

    /** v within lo..hi; lo where the range is empty. */
    float within (float v, float lo, float hi) { return juce::jlimit (lo, juce::jmax (lo, hi), v); }

    /** Where a line of text drawn in a box lies: as wide as the text, at most the box, and one
        line of the font high, placed in the box as the text is. */
    juce::Rectangle<float> written (const juce::Font& font, const juce::String& text, juce::Rectangle<float> box,
                                    juce::Justification place)
    {
        const juce::Rectangle<float> size (juce::jmin (font.getStringWidthFloat (text), box.getWidth()),
                                           juce::jmin (font.getHeight(), box.getHeight()));
        return place.appliedToRectangle (size, box);
    }

    /** The Z and W gauges, two arcs of radius 16 either side of a centre (the dot, where they fit)
        with a letter 25 px out from each. */
    struct Gauges
    {
        static constexpr float radius = 16.0f;
        static constexpr float reach = 30.0f;   ///< to the outer edge of a letter's box
        static constexpr float halfHeight = 16.0f;
        static constexpr float beside = 39.0f;  ///< centre to dot where they stand beside it: 3 px from its edge

        static juce::Rectangle<float> letterBox (juce::Point<float> centre, bool right)
        {
            return { centre.x + (right ? 25.0f : -25.0f) - 5.0f, centre.y - 6.0f, 10.0f, 12.0f };
        }

        /** What they draw round a centre: the arcs with their strokes (1.75 px beyond the radius,
            rounded up), and the two letters. */
        static std::array<juce::Rectangle<float>, 3> parts (juce::Point<float> centre, const juce::Font& font)
        {
            return { juce::Rectangle<float> (2 * (radius + 2.0f), 2 * halfHeight).withCentre (centre),
                     written (font, "Z", letterBox (centre, true), juce::Justification::centred),
                     written (font, "W", letterBox (centre, false), juce::Justification::centred) };
        }

        /** Where they stand: round the dot where that lies inside the pad's inner area, as the
            readout does; otherwise moved inside it, beside the dot on the side with room where they
            cannot straddle it. Then clear of what is written in the pad (the corner labels, the
            readout), each of which pushes them away from the edge it lies nearer to. */
        static juce::Point<float> place (juce::Point<float> dot, juce::Rectangle<float> room,
                                         std::initializer_list<juce::Rectangle<float>> writing, const juce::Font& font)
        {
            float x = dot.x;
            if (x - reach < room.getX() || x + reach > room.getRight())
                x += dot.x - room.getX() < room.getRight() - dot.x ? beside : -beside;
            x = within (x, room.getX() + reach, room.getRight() - reach);
            float y = within (dot.y, room.getY() + halfHeight, room.getBottom() - halfHeight);

            // A push past one piece of writing may land them on the next (a corner label, then the
            // readout beside the dot), so the pieces are looked at again.
            for (int pass = 0; pass < 3; ++pass)
                for (const auto& text : writing)
                {
                    const bool down = text.getCentreY() < room.getCentreY();
                    float shift = 0.0f;
                    for (const auto& part : parts ({ x, y }, font))
                        if (part.intersects (text))
                            shift = juce::jmax (shift, down ? text.getBottom() - part.getY()
                                                            : part.getBottom() - text.getY());
                    y += down ? shift : -shift;
                }
            return { x, within (y, room.getY() + halfHeight, room.getBottom() - halfHeight) };
        }
    };

    /** An arc gauge round a centre: its track, its value and its letter. Angles are clockwise from
        twelve o'clock; a negative sweep puts the gauge on the centre's right. */
    void gauge (juce::Graphics& g, juce::Point<float> centre, float value, float start, float sweep, const char* letter,
                juce::Colour ink)
    {
        constexpr float radius = Gauges::radius;
        juce::Path track;
        track.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, start, start + sweep, true);
        g.setColour (ink.withAlpha ((juce::uint8) 76));
        g.strokePath (track, juce::PathStrokeType (2.5f));

        juce::Path filled;
        filled.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, start,
                              start + juce::jlimit (0.0f, 1.0f, value) * sweep, true);
        g.setColour (ink);
        g.strokePath (filled, juce::PathStrokeType (3.5f));

        g.drawText (letter, Gauges::letterBox (centre, sweep < 0.0f), juce::Justification::centred, false);
    }

    /** Where the readout of the X and Y targets stands: 26 px beside the dot, on the side where
        its 236 px fit inside the pad (right of the dot unless the dot is right of the centre,
        where both sides would do). Where neither side holds it, as at the middle of a pad of the
        panel's own size, it takes the side with more room and is moved inside the pad. */
    struct Readout
    {
        juce::Rectangle<float> area;
        bool leftOfDot;
    };

    Readout readoutBox (juce::Point<float> dot, const Inner& in)
    {
        constexpr float gap = 26.0f, width = 236.0f;
        const bool fitsRight = dot.x + gap + width <= in.x1;
        const bool fitsLeft = dot.x - gap - width >= in.x0;
        const bool left = fitsLeft != fitsRight ? fitsLeft : dot.x > in.x0 + in.w / 2.0f;

        const float top = juce::jlimit (in.y0 + 14.0f, juce::jmax (in.y0 + 14.0f, in.y1 - 30.0f), dot.y - 34.0f);
        const juce::Rectangle<float> beside (left ? dot.x - gap - width : dot.x + gap, top, width, 12.0f);
        return { beside.constrainedWithin ({ in.x0, in.y0, in.w, in.h }), left };
    }
} // namespace

void Panel::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (style.background.withAlpha ((juce::uint8) 245));
    g.fillRoundedRectangle (bounds, 3.0f);

    if (style.panel)
    {
        style.panel (g, bounds, style.title);
    }
    else
    {
        g.setColour (style.track);
        g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (bounds.getWidth() - 1.0f, 0.0f),
                                juce::jmax (bounds.getHeight() - 1.0f, 0.0f), 3.0f, 1.0f);
        g.setColour (style.ink);
        g.setFont (style.makeFont (14.0f));
        g.drawText (style.title, juce::Rectangle<int> (14, 12, 200, 24), juce::Justification::centredLeft, true);
    }

    g.setColour (style.dim);
    g.setFont (style.makeFont (11.0f));
    const auto name = engine.templateName();
    g.drawText ((name.isEmpty() ? juce::String() : name + "   ") + hintText,
                juce::Rectangle<int> (64, 12, getWidth() - 150, 24), juce::Justification::centredLeft, true);

    const auto slider = sizeSlider.getBounds();
    g.drawText ("SIZE  " + juce::String (juce::roundToInt (engine.driveSize() * 100.0f)) + "%",
                juce::Rectangle<int> (slider.getX(), slider.getY() - 16, slider.getWidth(), 14),
                juce::Justification::centredLeft, true);

    paintPad (g);
}

void Panel::paintPad (juce::Graphics& g)
{
    const auto pad = padArea.toFloat();
    const Inner in (pad);

    g.setColour (style.field);
    g.fillRoundedRectangle (pad, 3.0f);
    g.setColour (style.track);
    g.drawRoundedRectangle (pad.getX() + 0.5f, pad.getY() + 0.5f, juce::jmax (pad.getWidth() - 1.0f, 0.0f),
                            juce::jmax (pad.getHeight() - 1.0f, 0.0f), 3.0f, 1.0f);

    for (int k = 1; k <= 3; ++k)
    {
        g.setColour (style.track.withAlpha ((juce::uint8) 128));
        verticalLine (g, in.x0 + (float) k * in.w / 4.0f, in);
        horizontalLine (g, in.y0 + (float) k * in.h / 4.0f, in);
    }

    for (const auto& point : trail)
    {
        if (point.age >= 1.0f)
            continue;
        g.setColour (style.accent.withAlpha ((1.0f - point.age) * 0.35f));
        g.fillEllipse (juce::Rectangle<float> (5.0f, 5.0f).withCentre (in.map (point.x, point.y)));
    }

    if (engine.isDriveOn())
    {
        // DRIFT wanders; its figure is drawn as the circle it stays within.
        const int shape = engine.driveShape() == driftShape ? 0 : engine.driveShape();
        const double size = engine.driveSize();
        juce::Path figure;
        for (int k = 0; k <= 96; ++k)
        {
            const auto p = drivePoint (shape, k / 96.0, size, engine.home.x, engine.home.y);
            const auto at = in.map ((float) p.x, (float) p.y);
            if (k == 0)
                figure.startNewSubPath (at);
            else
                figure.lineTo (at);
        }
        g.setColour (style.accent.withAlpha ((juce::uint8) 64));
        g.strokePath (figure, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    g.setFont (style.makeFont (10.5f));
    const auto dot = in.map (engine.axisValue (0), engine.axisValue (1));
    if (engine.isCorners())
        paintCorners (g, dot);
    else
        paintAxes (g, dot);

    g.setColour (engine.grabbed ? style.accent : style.ink);
    g.fillEllipse (juce::Rectangle<float> (12.0f, 12.0f).withCentre (dot));

    if (! engine.isOn())
    {
        g.setColour (style.background.withAlpha ((juce::uint8) 178));
        g.fillRoundedRectangle (pad, 3.0f);
        g.setColour (style.dim);
        g.setFont (style.makeFont (14.0f));
        g.drawText ("PAD OFF  |  press ON", padArea, juce::Justification::centred, true);
    }
}

void Panel::paintCorners (juce::Graphics& g, juce::Point<float> dot)
{
    const Inner in (padArea.toFloat());
    const float x = engine.axisValue (0), y = engine.axisValue (1);
    const float weights[4] = { (1 - x) * y, x * y, (1 - x) * (1 - y), x * (1 - y) };
    const juce::Point<float> corners[4] = { { in.x0, in.y0 }, { in.x1, in.y0 }, { in.x0, in.y1 }, { in.x1, in.y1 } };
    const juce::Justification places[4] = { juce::Justification::topLeft, juce::Justification::topRight,
                                            juce::Justification::bottomLeft, juce::Justification::bottomRight };
    const auto labels = in.labels();

    for (int i = 0; i < 4; ++i)
    {
        const float w = weights[i];
        g.setColour (style.accent.withAlpha (0.08f + 0.6f * w));
        g.drawLine ({ dot, corners[i] }, 1.0f + 2.0f * w);

        const auto text = juce::String (cornerLetter (i)) + (engine.cornerDown (i) ? " - " : " + ")
                          + targetName (engine.cornerTarget (i));
        g.setColour (style.ink.withAlpha (0.4f + 0.6f * w));
        g.drawText (text, labels, places[i], true);
    }
}

void Panel::paintAxes (juce::Graphics& g, juce::Point<float> dot)
{
    const Inner in (padArea.toFloat());
    g.setColour (style.ink.withAlpha ((juce::uint8) 46));
    verticalLine (g, dot.x, in);
    horizontalLine (g, dot.y, in);

    const auto labels = in.labels();
    const int t0 = engine.axisTarget (0), t1 = engine.axisTarget (1);
    const auto xLabel = "X  " + targetName (t0), yLabel = "Y  " + targetName (t1);
    g.setColour (style.dim);
    g.drawText (xLabel, labels, juce::Justification::bottomRight, true);
    g.drawText (yLabel, labels, juce::Justification::topLeft, true);

    // The X and Y targets' values beside the dot.
    juce::String readout;
    auto describe = [this] (int t) {
        const auto& params = engine.setup.params;
        const float value = params[(size_t) t]->getValue();
        return targetName (t) + " " + engine.valueText (t, value);
    };
    if (t0 >= 0)
        readout = describe (t0);
    if (t1 >= 0)
        readout += "   " + describe (t1);
    const auto box = readoutBox (dot, in);
    const auto readoutArea = box.area.toNearestInt();
    const auto readoutPlace = box.leftOfDot ? juce::Justification::centredRight : juce::Justification::centredLeft;

    const auto font = g.getCurrentFont();
    const auto centre = Gauges::place (dot, { in.x0, in.y0, in.w, in.h },
                                       { written (font, xLabel, labels.toFloat(), juce::Justification::bottomRight),
                                         written (font, yLabel, labels.toFloat(), juce::Justification::topLeft),
                                         written (font, readout, readoutArea.toFloat(), readoutPlace) },
                                       font);
    const float pi = juce::MathConstants<float>::pi;
    gauge (g, centre, engine.axisValue (2), 0.85f * pi, -0.7f * pi, "Z", style.ink);
    gauge (g, centre, engine.axisValue (3), 1.15f * pi, 0.7f * pi, "W", style.ink);

    g.setColour (style.ink);
    g.drawText (readout, readoutArea, readoutPlace, true);
}
} // namespace vorn::pad
