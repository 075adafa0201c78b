// The motion map's fast drawing against the plain one: the renderer's own scaled image.

#include "UiTestSupport.h"
#include "ui/EnlargedMap.h"

using vorn::tarnelo::ui::EnlargedMap;
using uitest::differences;

namespace
{
const juce::Colour plateFace (0xffcdcdd1u), dot (juce::Colour (0xff6a6a72u).withAlpha ((juce::uint8) 0x8c));

/** A map of w x h pixels, clear or `dot`, in a pattern with runs of every length. */
juce::Image makeMap (int w, int h, int seed)
{
    juce::Image map (juce::Image::ARGB, w, h, true);
    juce::Random random (seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (random.nextInt (3) != 0 || (x + y) % 7 == 0)
                map.setPixelAt (x, y, dot);
    return map;
}

/** The plate's face, then the map drawn one way or the other, at a pixel scale of `scale`. */
template <typename Draw>
juce::Image paint (juce::Rectangle<float> plate, juce::Point<int> size, float scale, Draw&& draw)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) size.x * scale), juce::roundToInt ((float) size.y * scale), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::darkolivegreen);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.setColour (plateFace);
    g.fillRect (plate);
    draw (g);
    return image;
}

/** The screen columns (rows) whose left (top) edge falls exactly on the edge between two map
    pixels: there the renderer's rounding may show either one. */
std::vector<juce::Rectangle<int>> tieLines (juce::Rectangle<float> plate, int mapWidth, int mapHeight, juce::Point<int> size)
{
    std::vector<juce::Rectangle<int>> lines;
    auto onEdge = [] (int p, float start, float length, int count) {
        const double u = ((double) p - start) * count / length;
        return u > 0 && u < count && u == std::floor (u);
    };
    for (int x = 0; x < size.x; ++x)
        if (onEdge (x, plate.getX(), plate.getWidth(), mapWidth))
            lines.push_back ({ x, 0, 1, size.y });
    for (int y = 0; y < size.y; ++y)
        if (onEdge (y, plate.getY(), plate.getHeight(), mapHeight))
            lines.push_back ({ 0, y, size.x, 1 });
    return lines;
}

juce::RectangleList<int> ties (juce::Rectangle<float> plate, int mapWidth, int mapHeight, juce::Point<int> size)
{
    juce::RectangleList<int> area;
    for (auto line : tieLines (plate, mapWidth, mapHeight, size))
        area.add (line);
    return area;
}
} // namespace

TEST (EnlargedMap, DrawsTheBlocksTheRendererDrawsWhenScaling)
{
    struct Case
    {
        juce::Rectangle<float> plate;
        int mapWidth, mapHeight, ties;
    };
    // The editor's plate (428 from 6, a block of three screen pixels and a bit, and one map edge
    // falling exactly on a screen pixel's edge each way), the tests' plate (440), a small one
    // with blocks of 2 and 3 pixels, one smaller than its map and one where every block is 3.
    for (auto c : { Case { { 6, 6, 428, 428 }, 142, 142, 2 }, Case { { 6, 6, 440, 440 }, 146, 146, 2 },
                    Case { { 10, 20, 58, 31 }, 19, 10, 0 }, Case { { 3, 3, 6, 6 }, 8, 8, 2 },
                    Case { { 9, 9, 60, 30 }, 20, 10, 28 } })
    {
        SCOPED_TRACE (c.plate.toString());
        const auto map = makeMap (c.mapWidth, c.mapHeight, c.mapWidth);
        const juce::Point<int> size (460, 460);
        const auto allowed = ties (c.plate, c.mapWidth, c.mapHeight, size);
        EXPECT_EQ ((int) tieLines (c.plate, c.mapWidth, c.mapHeight, size).size(), c.ties);
        EnlargedMap fast;
        const auto plain = paint (c.plate, size, 1.0f, [&] (auto& g) { EnlargedMap::drawScaled (g, map, c.plate); });

        // Over a ground it knows (the plateFace) and over one it does not.
        const auto onGround = paint (c.plate, size, 1.0f, [&] (auto& g) {
            fast.draw (g, map, c.plate, dot, { plateFace, c.plate.toNearestInt() });
        });
        const auto blended = paint (c.plate, size, 1.0f, [&] (auto& g) { fast.draw (g, map, c.plate, dot); });
        EXPECT_EQ (differences (plain, onGround, allowed), 0);
        EXPECT_EQ (differences (plain, blended, allowed), 0);
        EXPECT_EQ (differences (onGround, blended), 0);
    }
}

TEST (EnlargedMap, APlateEdgeInsideAPixelCoversItWhole)
{
    // LONG's plate at the editor's size: its top and bottom edges cut pixel rows 86 and 353,
    // which the scaled image covers in part and the blocks whole. Nothing else differs.
    const juce::Rectangle<float> plate (6, 86.25f, 428, 267.5f);
    const auto map = makeMap (142, 89, 3);
    EnlargedMap fast;
    const auto plain = paint (plate, { 460, 460 }, 1.0f, [&] (auto& g) { EnlargedMap::drawScaled (g, map, plate); });
    const auto blocks = paint (plate, { 460, 460 }, 1.0f, [&] (auto& g) { fast.draw (g, map, plate, dot, { plateFace, { 6, 87, 428, 266 } }); });
    juce::RectangleList<int> edges;
    edges.add ({ 0, 86, 460, 1 });
    edges.add ({ 0, 353, 460, 1 });
    edges.add (ties (plate, 142, 89, { 460, 460 }));
    EXPECT_GT (differences (plain, blocks), 0);
    EXPECT_EQ (differences (plain, blocks, edges), 0);
}

TEST (EnlargedMap, OtherScalesTakeThePlainWay)
{
    const juce::Rectangle<float> plate (6, 6, 428, 428);
    const auto map = makeMap (142, 142, 5);
    EnlargedMap fast;
    for (float scale : { 1.75f, 2.0f })
    {
        SCOPED_TRACE (scale);
        const auto plain = paint (plate, { 440, 440 }, scale, [&] (auto& g) { EnlargedMap::drawScaled (g, map, plate); });
        EXPECT_EQ (differences (plain, paint (plate, { 440, 440 }, scale, [&] (auto& g) { fast.draw (g, map, plate, dot, { plateFace, { 6, 6, 428, 428 } }); })), 0);
    }
}

TEST (EnlargedMap, FollowsTheMapItIsGiven)
{
    // Its lists and tables are kept from call to call: a new map, size or plate must not see
    // the last one's.
    EnlargedMap fast;
    juce::Point<int> size (460, 460);
    for (auto [plate, w, h, seed] : { std::tuple { juce::Rectangle<float> (6, 6, 428, 428), 142, 142, 1 },
                                      { juce::Rectangle<float> (6, 6, 428, 428), 142, 142, 2 },
                                      { juce::Rectangle<float> (30, 40, 300, 200), 100, 66, 2 },
                                      { juce::Rectangle<float> (6, 6, 428, 428), 142, 142, 1 } })
    {
        const auto map = makeMap (w, h, seed);
        const auto plain = paint (plate, size, 1.0f, [&] (auto& g) { EnlargedMap::drawScaled (g, map, plate); });
        const auto blocks = paint (plate, size, 1.0f, [&] (auto& g) { fast.draw (g, map, plate, dot, { plateFace, plate.toNearestInt() }); });
        EXPECT_EQ (differences (plain, blocks, ties (plate, w, h, size)), 0);
    }
}
