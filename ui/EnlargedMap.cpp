#include "ui/EnlargedMap.h"

#include <cmath>

namespace vorn::tarnelo::ui
{
namespace
{
    /** The map pixel (0 to count - 1) that the screen pixel starting at `pixel` shows: the
        renderer's nearest-pixel filter maps the pixel's top-left corner back into the image and
        clamps it at the edges. (Where the corner falls exactly on the edge between two map
        pixels, the renderer's rounding may pick either one; this picks the later.) */
    int mapPixel (int pixel, float start, float length, int count) noexcept
    {
        return juce::jlimit (0, count - 1, (int) std::floor (((double) pixel - start) * count / length));
    }

    /** starts[i] = the first of the `pixels` screen pixels from `first` that shows map pixel i
        or a later one; starts[count] = the end. A map pixel that no screen pixel shows gets an
        empty block. */
    void blockStarts (std::vector<int>& starts, int first, int pixels, float start, float length, int count)
    {
        starts.assign ((size_t) count + 1, first + pixels);
        int next = 0;
        for (int p = first; p < first + pixels && next < count; ++p)
            for (const int i = mapPixel (p, start, length, count); next <= i; ++next)
                starts[(size_t) next] = p;
    }
} // namespace

void EnlargedMap::drawScaled (juce::Graphics& g, const juce::Image& map, juce::Rectangle<float> plate)
{
    juce::Graphics::ScopedSaveState state (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (map, juce::AffineTransform::scale (plate.getWidth() / (float) map.getWidth(),
                                                               plate.getHeight() / (float) map.getHeight())
                                     .translated (plate.getX(), plate.getY()));
}

void EnlargedMap::draw (juce::Graphics& g, const juce::Image& map, juce::Rectangle<float> plate, juce::Colour dot,
                        Ground ground)
{
    // The renderer reports exactly 1 only when it merely translates the view's pixels.
    if (g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f || ! map.isValid()
        || map.getFormat() != juce::Image::ARGB)
        return drawScaled (g, map, plate);

    // The screen pixels the plate touches: a plate edge inside a pixel gives the whole pixel.
    const auto screen = plate.getSmallestIntegerContainer();
    if (screen.isEmpty())
        return;
    blockStarts (columnStarts, screen.getX(), screen.getWidth(), plate.getX(), plate.getWidth(), map.getWidth());
    blockStarts (rowStarts, screen.getY(), screen.getHeight(), plate.getY(), plate.getHeight(), map.getHeight());

    // One rectangle for each run of lit pixels along a map row.
    if (! ground.colour.isOpaque())
        ground.area = {};
    onGround.clear();
    elsewhere.clear();
    const juce::Image::BitmapData bits (map, juce::Image::BitmapData::readOnly);
    for (int r = 0; r < bits.height; ++r)
    {
        const int top = rowStarts[(size_t) r], bottom = rowStarts[(size_t) r + 1];
        if (top >= bottom)
            continue;
        const auto* line = reinterpret_cast<const juce::PixelARGB*> (bits.getLinePointer (r));
        for (int c = 0; c < bits.width;)
        {
            if (line[c].getAlpha() == 0)
            {
                ++c;
                continue;
            }
            const int first = c;
            while (c < bits.width && line[c].getAlpha() != 0)
                ++c;
            const int left = columnStarts[(size_t) first], right = columnStarts[(size_t) c];
            const juce::Rectangle<int> run (left, top, right - left, bottom - top);
            (ground.area.contains (run) ? onGround : elsewhere).addWithoutMerging (run);
        }
    }

    // The renderer blends a colour over an opaque pixel as it blends an image pixel of it.
    auto blended = ground.colour.getPixelARGB();
    blended.blend (dot.getPixelARGB());
    fill (g, onGround, juce::Colour (blended));
    fill (g, elsewhere, dot);
}

void EnlargedMap::fill (juce::Graphics& g, const juce::RectangleList<int>& blocks, juce::Colour colour)
{
    if (blocks.isEmpty())
        return;
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (blocks);
    g.setColour (colour);
    g.fillRect (blocks.getBounds());
}
} // namespace vorn::tarnelo::ui
