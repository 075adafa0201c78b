#include "UiTestSupport.h"
#include "ui/PlateView.h"

using vorn::tarnelo::PlatePicture;
using vorn::tarnelo::ui::PlateView;
using P = juce::Point<float>;
using namespace uitest;

namespace
{
/** A 452 x 452 view (plate 440 x 440 from (6, 6)) with every callback recorded. */
struct View
{
    explicit View (int shape = 0, int size = 452)
    {
        view.picture.shape = shape;
        view.setBounds (0, 0, size, size);
        view.setVisible (true);
        view.getPoint = [this] (int i) { return points[(size_t) i]; };
        view.movePoint = [this] (int i, P p) { moves.push_back ({ i, p }); };
        view.grab = [this] { ++grabs; };
        view.release = [this] { ++releases; };
        view.strike = [this] (P p) { strikes.push_back (p); };
        view.menu = [this] (juce::Point<int> p) { menus.push_back (p); };
        view.doubleClick = [this] { ++doubles; };
        view.wheel = [this] (float d) { wheels.push_back (d); };
        view.clock = [this] { return now; };
    }

    void down (P p, juce::ModifierKeys mods = leftButton) { view.mouseDown (mouse (view, p, mods)); }
    void drag (P p, juce::ModifierKeys mods = leftButton) { view.mouseDrag (mouse (view, p, mods)); }
    void up (P p, juce::ModifierKeys mods = leftButton) { view.mouseUp (mouse (view, p, mods)); }

    juce::uint32 now = 50000; // the view's clock, in milliseconds
    PlateView view;
    std::array<P, 3> points { P { 0.25f, 0.5f }, P { 0.75f, 0.25f }, P { 0.75f, 0.75f } };
    std::vector<std::pair<int, P>> moves;
    std::vector<P> strikes;
    std::vector<juce::Point<int>> menus;
    std::vector<float> wheels;
    int grabs = 0, releases = 0, doubles = 0;
};

void expectPoint (P actual, P expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR (actual.x, expected.x, tolerance);
    EXPECT_NEAR (actual.y, expected.y, tolerance);
}
} // namespace

TEST (PlateView, StartsEmpty)
{
    PlateView view;
    EXPECT_EQ (view.picture.topMode, -1);
    EXPECT_EQ (view.picture.hailStep, -1);
    EXPECT_EQ (view.picture.grainCount, 0);
    EXPECT_FALSE (view.mapImage.isValid());
    EXPECT_TRUE (view.ripples.empty());
    EXPECT_EQ (view.dragging, -1);
    EXPECT_EQ (view.hovered, -1);
    EXPECT_EQ (view.pointAt ({ 0, 0 }), -1);
}

TEST (PlateView, GeometryFollowsThePicturesShape)
{
    struct Case
    {
        int shape, w, h;
        juce::Rectangle<float> plate;
    };
    for (auto c : { Case { 0, 452, 452, { 6, 6, 440, 440 } }, Case { 1, 452, 452, { 6, 6, 440, 440 } },
                    Case { 2, 452, 452, { 6, 88.5f, 440, 275 } }, Case { 0, 512, 452, { 36, 6, 440, 440 } },
                    Case { 0, 12, 40, { 6, 20, 0, 0 } }, Case { 2, 5, 5, { 6, 6, 0, 0 } } })
    {
        SCOPED_TRACE (juce::String (c.shape) + " " + juce::String (c.w) + "x" + juce::String (c.h));
        View v (c.shape);
        v.view.setSize (c.w, c.h);
        EXPECT_EQ (v.view.plateBounds(), c.plate);
    }

    View v (2);
    expectPoint (v.view.toView ({ 0.5f, 1.0f }), { 226, 363.5f });
    expectPoint (v.view.toPlate ({ 226, 363.5f }), { 0.5f, 1.0f });
    expectPoint (v.view.toPlate ({ -50, 1000 }), { 0, 1 });
    expectPoint (v.view.toPlate ({ std::nanf (""), 100 }), { 0, (100 - 88.5f) / 275 });
}

TEST (PlateView, PointsAreHitWithin11PixelsPickupRFirst)
{
    View v;
    const auto exciter = v.view.toView (v.points[0]);
    EXPECT_EQ (v.view.pointAt (exciter + P (10.9f, 0)), 0);
    EXPECT_EQ (v.view.pointAt (exciter + P (11, 0)), -1);
    EXPECT_EQ (v.view.pointAt (exciter + P (7, 7)), 0);

    v.points = { P { 0.5f, 0.5f }, P { 0.5f, 0.5f }, P { 0.5f, 0.5f } };
    EXPECT_EQ (v.view.pointAt ({ 226, 226 }), 2);
    v.points[2] = { 0.9f, 0.9f };
    EXPECT_EQ (v.view.pointAt ({ 226, 226 }), 1);

    v.view.getPoint = nullptr;
    EXPECT_EQ (v.view.pointAt ({ 226, 226 }), -1);
}

TEST (PlateView, AFreeClickStrikesAndRipplesWhereItLands)
{
    View v;
    v.down ({ 116, 336 });
    ASSERT_EQ (v.strikes.size(), 1u);
    expectPoint (v.strikes[0], { 0.25f, 0.75f });
    ASSERT_EQ (v.view.ripples.size(), 1u);
    expectPoint (v.view.ripples[0].pos, { 0.25f, 0.75f });
    EXPECT_EQ (v.view.ripples[0].ms, v.now);
    EXPECT_EQ (v.grabs, 0);
    v.up ({ 116, 336 });
    EXPECT_EQ (v.releases, 0);

    // Outside the plate (the margin, or the far edge itself) nothing happens.
    for (auto p : { P { 3, 200 }, P { 446, 200 }, P { 200, 446.5f } })
        v.down (p);
    EXPECT_EQ (v.strikes.size(), 1u);

    // A double click is two clicks, then the double click.
    v.down ({ 300, 100 });
    v.up ({ 300, 100 });
    v.down ({ 300, 100 });
    v.view.mouseDoubleClick (mouse (v.view, { 300, 100 }, leftButton, 2));
    EXPECT_EQ (v.strikes.size(), 3u);
    EXPECT_EQ (v.view.ripples.size(), 3u);
    EXPECT_EQ (v.doubles, 1);
}

TEST (PlateView, PopupClicksOpenTheMenuAndNeverStrikeOrDrag)
{
    View v;
    for (auto mods : { rightButton, ctrlLeft })
        v.down ({ 200.7f, 150.2f }, mods);
    ASSERT_EQ (v.menus.size(), 2u);
    EXPECT_EQ (v.menus[0], juce::Point<int> (201, 150)); // the event's own integer position
    EXPECT_TRUE (v.strikes.empty());
    EXPECT_TRUE (v.view.ripples.empty());

    // A popup click on a point neither grabs it nor ends a drag in progress.
    const auto pickup = v.view.toView (v.points[1]);
    v.down (pickup, rightButton);
    EXPECT_EQ (v.grabs, 0);
    EXPECT_EQ (v.view.dragging, -1);

    v.down (pickup);
    EXPECT_EQ (v.view.dragging, 1);
    v.down (pickup, rightButton);
    v.up (pickup, rightButton);
    EXPECT_EQ (v.view.dragging, 1);
    EXPECT_EQ (v.releases, 0);
    v.view.mouseDoubleClick (mouse (v.view, { 100, 100 }, rightButton, 2));
    EXPECT_EQ (v.doubles, 0);
    v.up (pickup);
    EXPECT_EQ (v.view.dragging, -1);
    EXPECT_EQ (v.grabs, 1);
    EXPECT_EQ (v.releases, 1);
}

TEST (PlateView, DraggingAPointMovesItThroughTheCallback)
{
    View v;
    v.down (v.view.toView (v.points[0]) + P (3, -2));
    EXPECT_EQ (v.grabs, 1);
    EXPECT_TRUE (v.strikes.empty());
    v.drag ({ 336, 61 });
    v.drag ({ 900, -40 });
    ASSERT_EQ (v.moves.size(), 2u);
    EXPECT_EQ (v.moves[0].first, 0);
    expectPoint (v.moves[0].second, { 0.75f, 0.125f });
    expectPoint (v.moves[1].second, { 1, 0 });
    v.up ({ 900, -40 });
    EXPECT_EQ (v.releases, 1);

    v.drag ({ 300, 300 }); // no drag in progress
    EXPECT_EQ (v.moves.size(), 2u);

    // A double click on a point does not lay the hand.
    v.view.mouseDoubleClick (mouse (v.view, v.view.toView (v.points[2]), leftButton, 2));
    EXPECT_EQ (v.doubles, 0);
}

TEST (PlateView, RoundPlateKeepsClicksAndPointsInsideTheCircle)
{
    View v (1);
    v.down ({ 20, 20 }); // inside the square, outside the circle
    EXPECT_TRUE (v.strikes.empty());
    EXPECT_TRUE (v.view.ripples.empty());
    v.view.mouseDoubleClick (mouse (v.view, { 20, 20 }, leftButton, 2)); // the bounding square counts here
    EXPECT_EQ (v.doubles, 1);

    v.down (v.view.toView (v.points[0]));
    v.drag ({ 6, 6 });
    ASSERT_EQ (v.moves.size(), 1u);
    const auto u = v.moves[0].second;
    EXPECT_NEAR (u.getDistanceFrom ({ 0.5f, 0.5f }), 0.49f, 1e-5f);
    EXPECT_NEAR (u.x, u.y, 1e-6f);
    EXPECT_LT (u.x, 0.5f);
}

TEST (PlateView, TinyViewsHaveNoPlateToClick)
{
    View v (0, 12);
    v.down ({ 6, 6 }); // all three marks sit on the centre: pickup R is grabbed
    EXPECT_EQ (v.view.dragging, 2);
    v.up ({ 6, 6 });
    v.down ({ 2, 9 });
    v.view.mouseDoubleClick (mouse (v.view, { 2, 9 }, leftButton, 2));
    EXPECT_TRUE (v.strikes.empty());
    EXPECT_EQ (v.doubles, 0);
    snapshot (v.view);
    EXPECT_EQ (v.view.mapImage.getWidth(), 8);
    EXPECT_EQ (v.view.mapImage.getHeight(), 8);
}

TEST (PlateView, WithoutGetPointClicksStillStrike)
{
    View v;
    v.view.getPoint = nullptr;
    v.down (v.view.toView ({ 0.25f, 0.5f }));
    EXPECT_EQ (v.grabs, 0);
    EXPECT_EQ (v.strikes.size(), 1u);
    v.view.orbit = [] { return 0.3f; };
    v.view.drift = [] { return 1.0f; };
    snapshot (v.view); // paints without markers or points
}

TEST (PlateView, WheelAndHover)
{
    View v;
    juce::MouseWheelDetails wheel { 0, 0.25f, false, false, false };
    v.view.mouseWheelMove (mouse (v.view, { 100, 100 }), wheel);
    wheel.isReversed = true;
    v.view.mouseWheelMove (mouse (v.view, { 100, 100 }, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier)), wheel);
    EXPECT_EQ (v.wheels, (std::vector<float> { 0.25f, -0.25f }));

    v.view.mouseMove (mouse (v.view, v.view.toView (v.points[1])));
    EXPECT_EQ (v.view.hovered, 1);
    v.view.mouseMove (mouse (v.view, { 226, 226 }));
    EXPECT_EQ (v.view.hovered, -1);
    v.view.mouseMove (mouse (v.view, v.view.toView (v.points[0])));
    v.view.mouseExit (mouse (v.view, { 0, 0 }));
    EXPECT_EQ (v.view.hovered, -1);
}

//==============================================================================
namespace
{
int litPixels (const juce::Image& map)
{
    int n = 0;
    for (int y = 0; y < map.getHeight(); ++y)
        for (int x = 0; x < map.getWidth(); ++x)
            if (map.getPixelAt (x, y).getAlpha() > 0)
                ++n;
    return n;
}

void fill (PlatePicture& picture, float amplitude)
{
    for (auto& row : picture.amplitude)
        for (auto& cell : row)
            cell = amplitude;
}
} // namespace

TEST (PlateView, MotionMapDithersAgainstTheLoudestCell)
{
    ScopedLook look;
    View v;
    snapshot (v.view);
    ASSERT_EQ (v.view.mapImage.getWidth(), 146); // 440 / 3
    EXPECT_EQ (litPixels (v.view.mapImage), 0);  // all quiet: no dots

    fill (v.view.picture, 1.0f);
    snapshot (v.view);
    EXPECT_EQ (litPixels (v.view.mapImage), 146 * 146);

    // Everywhere 0.1: scaled against 0.25, 6.8 of 17 levels: thresholds 1..6 lit.
    fill (v.view.picture, 0.1f);
    snapshot (v.view);
    EXPECT_NEAR ((double) litPixels (v.view.mapImage) / (146.0 * 146.0), 6.0 / 16.0, 0.01);

    // One loud half: the quiet half is measured against the loud one.
    fill (v.view.picture, 0.0f);
    for (int r = 0; r < 32; ++r)
        for (int c = 16; c < 32; ++c)
            v.view.picture.amplitude[r][c] = 4.0f;
    snapshot (v.view);
    EXPECT_EQ (v.view.mapImage.getPixelAt (10, 70).getAlpha(), 0);
    EXPECT_GT (v.view.mapImage.getPixelAt (140, 70).getAlpha(), 0);

    // ROUND: nothing outside the circle.
    View round (1);
    fill (round.view.picture, 1.0f);
    snapshot (round.view);
    EXPECT_EQ (round.view.mapImage.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_GT (round.view.mapImage.getPixelAt (73, 73).getAlpha(), 0);

    // LONG: the map follows the plate's own proportions.
    View long_ (2);
    snapshot (long_.view);
    EXPECT_EQ (long_.view.mapImage.getHeight(), 91);
}

TEST (PlateView, PaintsGrainsRipplesPointsAndHand)
{
    ScopedLook look;
    for (auto s : allSkins())
    {
        SCOPED_TRACE (skinName (s));
        ScopedSkin skin (s);
        const auto& p = palette (s);
        View v;
        v.view.picture.grainCount = 2;
        v.view.picture.grains[0] = { 0.1f, 0.1f };   // (50, 50)
        v.view.picture.grains[1] = { 0.9f, 0.125f }; // (402, 61)
        v.view.picture.grains[2] = { 0.5f, 0.9f };   // beyond the count
        const auto grain = p.light ? p.colours[8].withAlpha ((juce::uint8) 0xeb) : juce::Colour (0xfff2f1ecu);
        const auto plateFace = p.bevelled ? juce::Colour (0xffcdcdd1u) : p.light ? p.colours[3] : p.colours[3].brighter (0.05f);

        auto image = snapshot (v.view);
        EXPECT_TRUE (near (image.getPixelAt (51, 51), plateFace.overlaidWith (grain)));
        EXPECT_TRUE (near (image.getPixelAt (402, 61), plateFace.overlaidWith (grain)));
        EXPECT_TRUE (near (image.getPixelAt (226, 402), plateFace));
        EXPECT_TRUE (near (image.getPixelAt (226, 226), p.colours[2], 40)); // centre dot

        // Points: the exciter's face and edge; hovering lights the edge in the accent.
        const auto exciter = v.view.toView (v.points[0]); // (116, 226)
        const auto faceColour = p.bevelled ? p.colours[4] : p.colours[1];
        EXPECT_TRUE (near (image.getPixelAt (111, 226), faceColour));
        // The 1 px edge at x - 7.5 covers half of the pixel at x - 7; 2 px when active cover it all.
        EXPECT_TRUE (near (image.getPixelAt ((int) exciter.x - 7, 226), faceColour.interpolatedWith (p.colours[8], 0.5f), 6));
        v.view.hovered = 0;
        image = snapshot (v.view);
        EXPECT_TRUE (near (image.getPixelAt ((int) exciter.x - 7, 226), p.colours[9], 50));
        v.view.hovered = -1;

        // A fresh ripple is a ring of radius 6; an old one is invisible.
        v.view.ripples.push_back ({ { 0.5f, 0.75f }, v.now }); // (226, 336)
        v.view.ripples.push_back ({ { 0.25f, 0.25f }, v.now - 700 });
        image = snapshot (v.view);
        EXPECT_FALSE (near (image.getPixelAt (232, 336), plateFace, 12));
        EXPECT_TRUE (near (image.getPixelAt (116 + 20, 116), plateFace, 1));

        // The hand: a filled palm, white on the light skins.
        v.view.picture.hand = true;
        image = snapshot (v.view);
        const float u = 44, hx = 226, hy = 226 + 0.6f * u;
        EXPECT_TRUE (near (image.getPixelAt ((int) (hx - 1.0f * u), (int) (hy - 0.6f * u)), p.light ? juce::Colours::white : p.colours[1]));
        EXPECT_TRUE (near (image.getPixelAt ((int) hx, (int) (hy + 1.8f * u) + 1), p.colours[8], 6)); // its outline below the palm
    }
}

TEST (PlateView, MovementMarkersOnALongPlateAreElliptic)
{
    ScopedLook look;
    ScopedSkin skin (Skin::vorn);
    const auto& p = palette (Skin::vorn);
    View v (2);
    v.view.picture.filled = true; // as the engine fills it
    v.points[0] = { 0.5f, 0.5f };
    v.view.orbit = [] { return 0.3f; };
    const auto plateFace = p.colours[3].brighter (0.05f);
    const auto E = v.view.toView ({ 0.5f, 0.5f }); // (226, 226); plate 440 x 275
    auto image = snapshot (v.view);
    // The first dash starts at E + (132, 0); the dash at a quarter turn at E + (0, 82.5).
    EXPECT_FALSE (near (image.getPixelAt ((int) E.x + 131, (int) E.y + 1), plateFace, 12));
    EXPECT_FALSE (near (image.getPixelAt ((int) E.x - 2, (int) (E.y + 82.5f)), plateFace, 12));
    EXPECT_TRUE (near (image.getPixelAt ((int) E.x - 2, (int) E.y + 132), plateFace, 1)); // where a circle would be

    // DRIFT: a line to where MOVIMIENTO took each pickup, ending in a dot.
    v.view.orbit = nullptr;
    v.view.drift = [] { return 0.5f; };
    v.view.picture.pickupL = { 0.75f, 0.6f }; // (336, 253.5)
    image = snapshot (v.view);
    EXPECT_FALSE (near (image.getPixelAt (336, 253), plateFace, 30));
}

TEST (PlateView, MovedPointsWaitForAPictureFromTheEngine)
{
    // Before any audio the picture is the default one, whose moved points all lie at (0, 0): with
    // DRIFT and ORBIT on, nothing may be drawn from them, in the plate's corner or on the way there.
    // Looked at in 3 x 3 blocks along the lines from each pickup to the corner, and at the corner.
    ScopedLook look;
    for (auto s : allSkins())
    {
        SCOPED_TRACE (skinName (s));
        ScopedSkin skin (s);
        View v;
        const auto still = snapshot (v.view);
        const auto corner = v.view.toView ({ 0, 0 });
        std::vector<juce::Point<int>> blocks;
        for (int x = -4; x <= 4; x += 2)
            for (int y = -4; y <= 4; y += 2)
                blocks.push_back ((corner + P ((float) x, (float) y)).toInt());
        for (int i : { 1, 2 })
        {
            const auto pickup = v.view.toView (v.points[(size_t) i]);
            for (float t : { 0.2f, 0.4f, 0.6f, 0.8f, 0.9f })
                blocks.push_back ((pickup + (corner - pickup) * t).toInt());
        }
        auto blocksChanged = [&] (const juce::Image& image) {
            int n = 0;
            for (auto b : blocks)
                for (int dx = -1; dx <= 1; ++dx)
                    for (int dy = -1; dy <= 1; ++dy)
                        n += image.getPixelAt (b.x + dx, b.y + dy) != still.getPixelAt (b.x + dx, b.y + dy) ? 1 : 0;
            return n;
        };

        v.view.orbit = [] { return 0.1f; };
        v.view.drift = [] { return 0.5f; };
        EXPECT_EQ (blocksChanged (snapshot (v.view)), 0);

        // Had the engine filled this picture, its points would be drawn there: the blocks see them.
        v.view.picture.filled = true;
        EXPECT_GT (blocksChanged (snapshot (v.view)), 2 * 5);
    }
}

TEST (PlateView, RingsGrowAndFadeWithTheUnsignedAgeOfTheCounter)
{
    ScopedLook look;
    ScopedSkin skin (Skin::vorn);
    View v;
    v.view.getPoint = nullptr; // rings only
    const auto bare = snapshot (v.view);
    // Columns of the plate's row through the ring's centre (0.5, 0.75) -> (226, 336) that the ring changed.
    auto changedColumns = [&] (const juce::Image& image) {
        std::vector<int> xs;
        for (int x = 6; x < 446; ++x)
            if (! near (image.getPixelAt (x, 336), bare.getPixelAt (x, 336), 6))
                xs.push_back (x);
        return xs;
    };
    // The stroke and its anti-aliasing reach up to 2 px either side of the radius.
    auto expectRadius = [&] (float radius)
    {
        const auto xs = changedColumns (snapshot (v.view));
        ASSERT_FALSE (xs.empty());
        EXPECT_GE (xs.front(), 226 - radius - 2);
        EXPECT_LE (xs.front(), 226 - radius + 2);
        EXPECT_GE (xs.back(), 226 + radius - 2);
        EXPECT_LE (xs.back(), 226 + radius + 2);
    };
    // 300 ms old: radius 6 + 40 x 0.5 = 26, so it crosses the row at 200 and 252; 150 ms later, 36.
    v.view.ripples = { { { 0.5f, 0.75f }, v.now - 300 } };
    expectRadius (26.0f);
    v.now += 150;
    expectRadius (36.0f);
    // Across the counter's wrap the age is still the unsigned difference.
    v.now = 200;
    v.view.ripples = { { { 0.5f, 0.75f }, 0xffffffffu - 99 } };
    expectRadius (26.0f);
    // Stamped after now, as a ring from before the counter's wrap looks from after it: the
    // unsigned difference makes it ancient, so nothing of it shows.
    v.view.ripples = { { { 0.5f, 0.75f }, v.now + 60 } };
    EXPECT_TRUE (changedColumns (snapshot (v.view)).empty());
}
