/*
 * Draws the plate and turns mouse actions on it into callbacks. Positions are normalised to 0..1
 * across the plate, whose rectangle is derived afresh from the view's size and `picture.shape`, so
 * drawing and hit tests agree after a resize. A press on a mark starts a drag, reported through
 * `grab`, `movePoint` and `release`; a press on the bare plate adds a ripple and strikes. `paint`
 * works from back to front, from the shadow, face and motion map up to the hand and the marks, and
 * later layers rely on covering earlier ones.
 */
#include "ui/PlateView.h"

#include <algorithm>
#include <cmath>
#include "ui/LookAndFeel.h"

namespace vorn::tarnelo::ui
{
namespace
{
    bool isPopupClick (const juce::MouseEvent& e) noexcept
    {
        return e.mods.isCtrlDown() || e.mods.isRightButtonDown();
    }

    /** Clamped to 0..1; below 0 and NaN both give 0. */
    float unit (float v) noexcept
    {
        // Asks for v >= 0 because a NaN fails that comparison and so takes the 0 branch.
        return v >= 0.0f ? std::min (v, 1.0f) : 0.0f;
    }

    // Insets can exceed a tiny plate: one 2 px wide less 3 would be -1 wide, and becomes 0 here.
    juce::Rectangle<float> sized (float x, float y, float w, float h)
    {
        return { x, y, std::max (0.0f, w), std::max (0.0f, h) };
    }

    juce::Rectangle<float> around (juce::Point<float> c, float w, float h)
    {
        return { c.x - w / 2, c.y - h / 2, w, h };
    }
} // namespace

PlateView::PlateView() = default;

PlateView::~PlateView() = default;

//==============================================================================
juce::Rectangle<float> PlateView::plateBounds() const
{
    const float W = (float) std::max (getWidth() - 12, 0), H = (float) std::max (getHeight() - 12, 0);
    const juce::Point<float> centre (6 + W / 2, 6 + H / 2);
    const float s = std::min (W, H);
    // The shorter side of the free area sets the width, and the long plate is 1.6 times as wide as
    // high. A view of 332 x 212 leaves 320 x 200 inside the 6 px margins, so s is 200 and the
    // plate is 200 x 125.
    const float h = picture.shape == 2 ? s / 1.6f : s;
    return around (centre, s, h);
}

juce::Point<float> PlateView::toView (juce::Point<float> u) const
{
    return toView (u, plateBounds());
}

juce::Point<float> PlateView::toView (juce::Point<float> u, juce::Rectangle<float> plate) noexcept
{
    return { plate.getX() + u.x * plate.getWidth(), plate.getY() + u.y * plate.getHeight() };
}

juce::Point<float> PlateView::toPlate (juce::Point<float> p) const
{
    const auto plate = plateBounds();
    // In a view of 12 px or less the plate has no size and the division gives NaN or an infinity;
    // `unit` still turns that into a value within 0..1.
    return { unit ((p.x - plate.getX()) / plate.getWidth()), unit ((p.y - plate.getY()) / plate.getHeight()) };
}

int PlateView::pointAt (juce::Point<float> p) const
{
    if (! getPoint)
        return -1;
    // Pickups first, so that a pickup lying on the exciter can still be taken away from it.
    for (int i : { 2, 1, 0 })
        if (toView (getPoint (i)).getDistanceFrom (p) < 11.0f)
            return i;
    return -1;
}

//==============================================================================
void PlateView::mouseMove (const juce::MouseEvent& e)
{
    const int now = pointAt (e.position);
    setMouseCursor (now >= 0 ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::CrosshairCursor);
    // Repaints only when the hovered mark changes, not on each move of the mouse.
    if (now != hovered)
    {
        hovered = now;
        repaint();
    }
}

void PlateView::mouseExit (const juce::MouseEvent&)
{
    if (hovered >= 0)
    {
        hovered = -1;
        repaint();
    }
}

void PlateView::mouseDown (const juce::MouseEvent& e)
{
    if (isPopupClick (e))
    {
        if (menu)
            menu ({ e.x, e.y });
        return;
    }

    // Becomes -1 on the bare plate, so that `mouseDrag` ignores the rest of that press and one
    // press strikes once.
    dragging = pointAt (e.position);
    if (dragging >= 0)
    {
        if (grab)
            grab();
        return;
    }

    const auto plate = plateBounds();
    const auto p = e.position;
    // Tested before `toPlate`, which clamps: a press outside would otherwise strike the nearest
    // edge. The half-open ranges also mean that a plate without size is never hit.
    if (! (p.x >= plate.getX() && p.x < plate.getRight() && p.y >= plate.getY() && p.y < plate.getBottom()))
        return;
    const auto u = toPlate (p);
    // The circle has radius 0.5 in normalised units, hence 0.25 for its square. A press at (0.9,
    // 0.9) gives 0.16 + 0.16 = 0.32 and is ignored, though it lies within the bounding square.
    if (isRound() && (u.x - 0.5f) * (u.x - 0.5f) + (u.y - 0.5f) * (u.y - 0.5f) > 0.25f)
        return;
    ripples.push_back ({ u, clock() });
    if (strike)
        strike (u);
    repaint();
}

void PlateView::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging < 0 || ! movePoint)
        return;
    auto u = toPlate (e.position);
    if (isRound())
    {
        const juce::Point<float> c (0.5f, 0.5f);
        const float d = u.getDistanceFrom (c);
        // Pulls the point back along its own direction to just inside the rim: (1, 1) is 0.707
        // from the centre and ends near (0.846, 0.846). The test also keeps d = 0 out of the
        // division.
        if (d > 0.49f)
            u = c + (u - c) * (0.49f / d);
    }
    // The view stores no position of its own. The mark follows only if `getPoint` returns the new
    // place at the next paint.
    movePoint (dragging, u);
    repaint();
}

void PlateView::mouseUp (const juce::MouseEvent& e)
{
    if (isPopupClick (e))
        return;
    // Called before `dragging` is reset, so the callback can still read which point is being let
    // go.
    if (dragging >= 0 && release)
        release();
    dragging = -1;
    repaint();
}

void PlateView::mouseDoubleClick (const juce::MouseEvent& e)
{
    // The presses of a double click have already been through `mouseDown`, so on the bare plate
    // they have struck as well.
    if (isPopupClick (e) || pointAt (e.position) >= 0)
        return;
    const auto plate = plateBounds();
    const auto p = e.position;
    if (p.x >= plate.getX() && p.x < plate.getRight() && p.y >= plate.getY() && p.y < plate.getBottom() && doubleClick)
        doubleClick();
}

void PlateView::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& details)
{
    // Undoes the system's reversed scrolling, so that the callback gets the same sign for the same
    // turn of the wheel.
    if (wheel)
        wheel (details.isReversed ? -details.deltaY : details.deltaY);
}

// Finds where a map pixel falls between the samples of a 32-wide grid, whose centres lie at (i +
// 0.5) / 32. Pixel 10 of 64 has its centre at 0.164, so g is 4.75: cell 4, fraction 0.75. The
// upper limit keeps cell + 1 at 31 or less, because callers read that neighbour too.
PlateView::GridTap PlateView::GridTap::at (int pixel, int pixels) noexcept
{
    const float centre = ((float) pixel + 0.5f) / (float) pixels;
    const float g = juce::jlimit (0.0f, 30.999f, 32 * centre - 0.5f);
    return { centre, (int) g, g - (float) (int) g };
}

juce::Rectangle<int> PlateView::opaqueArea() const
{
    if (! plateFace().isOpaque())
        return {};
    // The plate itself, or on ROUND the square inscribed in its circle, kept a pixel away from
    // the circle's smoothed edge.
    const auto plate = plateBounds();
    const auto inside = isRound() ? plate.withSizeKeepingCentre (plate.getWidth() / juce::MathConstants<float>::sqrt2 - 2,
                                                                 plate.getHeight() / juce::MathConstants<float>::sqrt2 - 2)
                                  : plate;
    if (inside.getWidth() <= 0 || inside.getHeight() <= 0)
        return {};
    // Rounds inwards, so that only pixels wholly covered by the face count: edges at 43.5 and
    // 168.5 give 44 and 168.
    return juce::Rectangle<int>::leftTopRightBottom ((int) std::ceil (inside.getX()), (int) std::ceil (inside.getY()),
                                                     (int) std::floor (inside.getRight()), (int) std::floor (inside.getBottom()));
}

juce::Colour PlateView::plateFace()
{
    const auto& p = currentPalette();
    // `bevelled` is tested first because SILVER sets both flags and would otherwise take the light
    // colour.
    return p.bevelled ? juce::Colour (0xffcdcdd1u) : p.light ? p.colours[3] : p.colours[3].brighter (0.05f);
}

//==============================================================================
void PlateView::paintMotionMap (juce::Graphics& g, juce::Rectangle<float> plate)
{
    // Ordered-dither thresholds: each value from 0 to 15 occurs once, spread so that the lit dots
    // of any level are scattered over the 4 x 4 tile.
    static constexpr int bayer[4][4] = { { 0, 8, 2, 10 }, { 12, 4, 14, 6 }, { 3, 11, 1, 9 }, { 15, 7, 13, 5 } };

    const auto& p = currentPalette();
    // One map pixel stands for about 3 px of the plate. The image is kept between frames and made
    // again only when this size changes.
    const int iw = std::max (8, (int) std::floor (plate.getWidth() / 3));
    const int ih = std::max (8, (int) std::floor (plate.getHeight() / 3));
    if (! mapImage.isValid() || mapImage.getWidth() != iw || mapImage.getHeight() != ih)
        mapImage = juce::Image (juce::Image::ARGB, iw, ih, true);

    constexpr int N = PlatePicture::gridSize;
    // The map is scaled to its loudest cell, but never to less than 0.25, so a nearly still plate
    // is not blown up to full density. A peak of 0.05 gives 0.05 / 0.25 * 17 = 3.4 and lights at
    // most 3 dots in 16.
    float m = 0.25f;
    for (int r = 0; r < N; ++r)
        for (int c = 0; c < N; ++c)
            m = std::max (m, picture.amplitude[r][c]);

    const auto rgb = p.bevelled ? juce::Colour (0xff6a6a72u) : p.colours[8];
    const auto dotColour = rgb.withAlpha ((juce::uint8) (p.light ? 0x8c : 0x59));
    // Converted once to the premultiplied form that an ARGB image stores, so the loop only copies
    // pixels.
    const auto dot = dotColour.getPixelARGB();
    const juce::PixelARGB clear (0, 0, 0, 0);
    const bool round = isRound();

    // Every map column meets the grid at the same place on every row: worked out once.
    mapColumns.resize ((size_t) iw);
    for (int x = 0; x < iw; ++x)
        mapColumns[(size_t) x] = GridTap::at (x, iw);

    // Opened for writing only, so the old contents must not be relied on: the loops set every
    // pixel, unlit ones to clear.
    const juce::Image::BitmapData bits (mapImage, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < ih; ++y)
    {
        const auto row = GridTap::at (y, ih);
        const auto& above = picture.amplitude[row.cell];
        const auto& below = picture.amplitude[row.cell + 1];
        const auto& thresholds = bayer[y % 4];
        auto* line = reinterpret_cast<juce::PixelARGB*> (bits.getLinePointer (y));
        for (int x = 0; x < iw; ++x)
        {
            const auto& column = mapColumns[(size_t) x];
            bool lit = false;
            if (! round || (column.centre - 0.5f) * (column.centre - 0.5f) + (row.centre - 0.5f) * (row.centre - 0.5f) <= 0.25f)
            {
                // Bilinear in the grid, first index the row.
                const int c = column.cell;
                const float top = above[c] + (above[c + 1] - above[c]) * column.fraction;
                const float bottom = below[c] + (below[c + 1] - below[c]) * column.fraction;
                const float value = top + (bottom - top) * row.fraction;
                // The factor 17 makes both ends exact: full amplitude gives 17, above the highest
                // threshold of 16, and lights every dot, while 0 lights none. Half gives 8.5 and
                // lights 8 of 16.
                lit = value / m * 17.0f > (float) (thresholds[x % 4] + 1);
            }
            line[x] = lit ? dot : clear;
        }
    }

    enlargedMap.draw (g, mapImage, plate, dotColour, { plateFace(), opaqueArea() });
}

void PlateView::paintShadowAndFace (juce::Graphics& g, juce::Rectangle<float> plate)
{
    // A square or long plate is filled as a rectangle: the renderer's own path for rectangles
    // fills the same pixels several times faster than the general one for shapes.
    auto fillPlate = [&] (juce::Rectangle<float> r) {
        if (isRound())
            g.fillEllipse (r);
        else
            g.fillRect (r);
    };

    // The face's middle is whole pixels of one opaque colour (`opaqueArea`). It hides the shadow
    // there but for a 2 px band: blending the rest, a plate of pixels at every frame, would
    // change nothing.
    {
        // The saved state ends with this block, so the face below is filled without the hole in
        // the clip.
        juce::Graphics::ScopedSaveState state (g);
        g.excludeClipRegion (opaqueArea());
        g.setColour (currentPalette().colours[8].withAlpha ((juce::uint8) 0x33));
        fillPlate (plate + juce::Point<float> (2, 2));
    }
    g.setColour (plateFace());
    fillPlate (plate);
}

void PlateView::paintHand (juce::Graphics& g, juce::Rectangle<float> plate)
{
    const auto& p = currentPalette();
    const auto ink = p.colours[8];
    // All the hand's measures are in tenths of the plate's width, so it scales with the plate. The
    // fingers reach further up than the palm reaches down, hence the shift of 0.6 units downwards.
    const float u = plate.getWidth() / 10;
    const float hx = plate.getX() + plate.getWidth() / 2, hy = plate.getY() + plate.getHeight() / 2 + 0.6f * u;

    juce::Path hand;
    hand.addRoundedRectangle (hx - 1.6f * u, hy - 1.2f * u, 3.2f * u, 3.0f * u, 0.9f * u);
    hand.addRoundedRectangle (hx - 1.61f * u, hy - 3.3f * u, 0.72f * u, 2.3f * u, 0.36f * u);
    hand.addRoundedRectangle (hx - 0.78f * u, hy - 3.9f * u, 0.72f * u, 2.9f * u, 0.36f * u);
    hand.addRoundedRectangle (hx + 0.06f * u, hy - 3.7f * u, 0.72f * u, 2.7f * u, 0.36f * u);
    hand.addRoundedRectangle (hx + 0.89f * u, hy - 3.0f * u, 0.72f * u, 2.0f * u, 0.36f * u);
    juce::Path thumb;
    thumb.addRoundedRectangle (hx - 3.4f * u, hy - 0.6f * u, 2.4f * u, 0.72f * u, 0.36f * u);
    // Turned about its root by the palm before it joins the hand, so that only the thumb tilts,
    // its outer end upwards.
    thumb.applyTransform (juce::AffineTransform::rotation (0.55f, hx - 1.6f * u, hy));
    hand.addPath (thumb);

    g.setColour (ink.withAlpha ((juce::uint8) 0x2e));
    g.fillPath (hand, juce::AffineTransform::translation (4, 4));
    g.setColour (ink);
    // Stroked before the fill: the fill then covers the inner half of the line and the edges where
    // the rounded shapes overlap, leaving one outline around the whole hand.
    g.strokePath (hand, juce::PathStrokeType (3.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    g.setColour (p.light ? juce::Colours::white : p.colours[1]);
    g.fillPath (hand);

    g.setColour (ink);
    g.setFont (LookAndFeel::data (11.0f));
    g.drawText ("MANO", juce::Rectangle<float> (hx - 1.6f * u, hy + 0.4f * u, 3.2f * u, 0.8f * u),
                juce::Justification::centred, true);
}

void PlateView::paint (juce::Graphics& g)
{
    const auto& p = currentPalette();
    const auto ink = p.colours[8];
    const auto plate = plateBounds();
    const bool round = isRound();

    juce::Path path;
    if (round)
        path.addEllipse (plate);
    else
        path.addRectangle (plate);

    paintShadowAndFace (g, plate);
    paintMotionMap (g, plate);

    g.setColour (p.colours[2]);
    g.strokePath (path, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    if (p.bevelled)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xcc));
        if (round)
            g.drawEllipse (sized (plate.getX() + 1.5f, plate.getY() + 1.5f, plate.getWidth() - 3, plate.getHeight() - 3), 1.0f);
        else
        {
            // Only the top and left edges get the highlight, as if lit from that corner; the round
            // plate gets a full ring.
            g.fillRect (sized (plate.getX() + 1, plate.getY() + 1, plate.getWidth() - 2, 1));
            g.fillRect (sized (plate.getX() + 1, plate.getY() + 1, 1, plate.getHeight() - 2));
        }
    }

    g.setColour (p.colours[2]);
    g.drawEllipse (around (plate.getCentre(), 9, 9), 1.0f);
    g.fillEllipse (around (plate.getCentre(), 3, 3));

    // Grains; the count is clamped so that a damaged picture can never read past the array.
    g.setColour (p.light ? ink.withAlpha ((juce::uint8) 0xeb) : juce::Colour (0xfff2f1ecu));
    const int grains = juce::jlimit (0, PlatePicture::maxGrains, picture.grainCount);
    for (int i = 0; i < grains; ++i)
    {
        // Whole pixels take the renderer's integer path, a far shorter one for 3000 small
        // squares. A grain lost far off the plate (or not a number) cannot show and is left out.
        const auto v = toView (picture.grains[i], plate);
        if (std::abs (v.x) < 1.0e6f && std::abs (v.y) < 1.0e6f)
            g.fillRect ((int) std::floor (v.x), (int) std::floor (v.y), 2, 2);
    }

    const auto now = clock();
    for (const auto& ripple : ripples)
    {
        // Unsigned subtraction stays right when the millisecond counter wraps: from 0xffffff00 to
        // 0x00000100 is 512 ms. At 300 ms the age is 0.5, which gives alpha 0.3 and radius 26;
        // from 600 ms on the alpha is 0 and the ring no longer shows.
        const float age = (float) (juce::uint32) (now - ripple.ms) / 600.0f;
        g.setColour (ink.withAlpha (juce::jlimit (0.0f, 1.0f, (1 - age) * 0.6f)));
        const float r = 6 + 40 * age;
        g.drawEllipse (around (toView (ripple.pos), 2 * r, 2 * r), 1.0f);
    }

    if (getPoint)
    {
        // Where MOVIMIENTO has taken the points is known only from a picture the engine has
        // filled; a default one (no audio yet) would put them all in the plate's corner.
        g.setColour (ink.withAlpha ((juce::uint8) 0x8c));
        const float orbitSize = orbit ? orbit() : 0.0f;
        if (orbitSize > 0.002f)
        {
            const auto E = toView (getPoint (0));
            // The orbit is a fraction of the plate's width and height separately, so on a long
            // plate it becomes an ellipse. Drawing every other one of 48 segments makes it dashed.
            auto ring = [&] (int i) {
                const float a = (float) i * juce::MathConstants<float>::twoPi / 48;
                return E + juce::Point<float> (std::cos (a) * orbitSize * plate.getWidth(),
                                               std::sin (a) * orbitSize * plate.getHeight());
            };
            for (int i = 0; i < 48; i += 2)
                g.drawLine ({ ring (i), ring (i + 1) }, 1.0f);
            if (picture.filled)
                g.drawRect (around (toView (picture.exciter), 9, 9), 1.0f);
        }
        if ((drift ? drift() : 0.0f) > 0.002f && picture.filled)
        {
            // Each line runs from the position `getPoint` gives to the one in the picture, so its
            // length shows how far the pickup has moved.
            for (auto [i, moved] : { std::pair { 1, picture.pickupL }, { 2, picture.pickupR } })
            {
                const auto to = toView (moved);
                g.drawLine ({ toView (getPoint (i)), to }, 1.0f);
                g.fillEllipse (around (to, 5, 5));
            }
        }
    }

    // Painted before the marks, so that they stay visible on top of the hand.
    if (picture.hand)
        paintHand (g, plate);

    if (getPoint)
    {
        const auto face = p.bevelled ? p.colours[4] : p.colours[1];
        // Drawn in the reverse of the order `pointAt` tests: where marks overlap, the one on top
        // is the one a press takes.
        for (int i = 0; i < 3; ++i)
        {
            const bool active = dragging == i || hovered == i;
            const auto edge = active ? p.colours[9] : ink;
            const float edgeWidth = active ? 2.0f : 1.0f;
            const auto P = toView (getPoint (i));
            const auto box = i == 0 ? around (P, 15, 15) : around (P, 17, 13);
            g.setColour (face);
            g.fillRect (box);
            g.setColour (edge);
            g.drawRect (box, edgeWidth);
            if (i == 0)
            {
                const float x0 = box.getX(), y0 = box.getY();
                g.drawLine (x0 + 3, y0 + 3, x0 + 12, y0 + 12, 1.0f);
                g.drawLine (x0 + 12, y0 + 3, x0 + 3, y0 + 12, 1.0f);
            }
            else
            {
                g.setFont (LookAndFeel::data (9.5f));
                g.drawText (i == 1 ? "L" : "R", box, juce::Justification::centred, true);
            }
        }
    }
}
} // namespace vorn::tarnelo::ui
