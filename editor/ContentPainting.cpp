// What the canvas draws under its children: background, title, status line, the field behind
// the preset name, the panels, the processor load, the readouts and the knob captions. Also the
// status line's own operation, say.

#include "editor/VornTarneloEditor.h"

#include <algorithm>
#include <cmath>
#include "editor/TitleMetrics.h"
#include "ui/Legible.h"
#include "ui/Palette.h"

using namespace vorn::tarnelo;

namespace
{
const juce::Colour& colour (int role) { return currentPalette().colours[(size_t) role]; }

juce::Colour withAlpha (juce::Colour c, int alpha) { return c.withAlpha ((juce::uint8) alpha); }

/** The dim text of captions and readouts: colour 7 made to stand out 5 : 1 from the panels. */
juce::Colour dimText() { return vorn::legible::reach (colour (7), colour (1), 5.0f); }

/** The status line's strip, (200, 48) to (980, 63). */
const juce::Rectangle<int> statusStrip { 200, 48, 780, 15 };
} // namespace

VornTarneloEditor::Content::Content (VornTarneloEditor& editor) : owner (editor)
{
    // It fills itself whole, so nothing behind it needs painting.
    setOpaque (true);
}

VornTarneloEditor::Content::~Content() = default;

void VornTarneloEditor::Content::paint (juce::Graphics& g)
{
    // What never changes between repaints (the background, the title, the field behind the preset
    // name, the panels) comes from the backdrop; none of it overlaps the status line, which is
    // drawn over it. The timer repaints small parts 30 times a second: whatever lies outside them
    // is skipped, and so is the backdrop under the plate's face, which covers it whole.
    {
        juce::Graphics::ScopedSaveState state (g);
        if (owner.plateView.isVisible())
            g.excludeClipRegion (owner.plateView.opaqueArea() + owner.plateView.getPosition());
        paintBackdrop (g);
    }
    if (g.clipRegionIntersects (statusStrip))
        paintStatusLine (g);
    paintLoad (g);
    owner.paintReadouts (g);
    paintCaptions (g);
}

void VornTarneloEditor::Content::paintBackdrop (juce::Graphics& g)
{
    // Drawn once per skin, layout and window size, at the screen's own resolution, into an image
    // that every repaint copies pixel for pixel.
    const auto* palette = &currentPalette();
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int width = juce::roundToInt ((float) getWidth() * scale), height = juce::roundToInt ((float) getHeight() * scale);
    if (width <= 0 || height <= 0)
        return;
    if (backdrop.getWidth() != width || backdrop.getHeight() != height || backdropPalette != palette)
    {
        backdrop = juce::Image (juce::Image::RGB, width, height, false);
        juce::Graphics b (backdrop);
        b.addTransform (juce::AffineTransform::scale ((float) width / (float) getWidth(), (float) height / (float) getHeight()));
        b.fillAll (colour (0));
        paintBackground (b);
        paintTitle (b);
        LookAndFeel::drawField (b, owner.presetKey.getBounds().expanded (26, 0).toFloat(), false);
        paintPanels (b);
        backdropPalette = palette;
    }
    // Copied in bands of a few rows, only those the repaint touches: for every copy the renderer
    // cuts the whole image copied down to the repaint's clip region, line by line, which costs
    // more than the copy itself when the repaint is a few small areas, as the timer's are.
    juce::Graphics::ScopedSaveState state (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    const auto toCanvas = juce::AffineTransform::scale ((float) getWidth() / (float) width, (float) getHeight() / (float) height);
    constexpr int band = 16;
    for (int y = 0; y < height; y += band)
    {
        const juce::Rectangle<int> rows (0, y, width, std::min (band, height - y));
        if (g.clipRegionIntersects (rows.toFloat().transformedBy (toCanvas).getSmallestIntegerContainer()))
            g.drawImageTransformed (backdrop.getClippedImage (rows),
                                    juce::AffineTransform::translation (0.0f, (float) y).followedBy (toCanvas));
    }
}

void VornTarneloEditor::Content::paintBackground (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const auto& p = currentPalette();

    if (p.bevelled)
    {
        // A fine dot grid, every other row shifted by half a step.
        g.setColour (withAlpha (colour (8), 18));
        for (int y = 0; y < h; y += 4)
            for (int x = (y / 4) % 2 == 0 ? 0 : 2; x < w; x += 4)
                g.fillRect (x, y, 1, 1);
        return;
    }

    // Graph paper: lines every 16 units, heavier every 64, and four corner marks.
    const auto line = p.light ? colour (10) : colour (8);
    const int light = p.light ? 18 : 4, heavy = p.light ? 33 : 9;
    for (int x = 0; x < w; x += 16)
    {
        g.setColour (withAlpha (line, x % 64 == 0 ? heavy : light));
        g.fillRect (x, 0, 1, h);
    }
    for (int y = 0; y < h; y += 16)
    {
        g.setColour (withAlpha (line, y % 64 == 0 ? heavy : light));
        g.fillRect (0, y, w, 1);
    }

    g.setColour (withAlpha (colour (7), 89));
    for (auto [cx, cy] : { std::pair { 10.0f, 10.0f }, { w - 10.0f, 10.0f }, { 10.0f, h - 10.0f }, { w - 10.0f, h - 10.0f } })
    {
        g.drawEllipse (cx - 3, cy - 3, 6, 6, 0.8f);
        g.drawLine (cx - 6, cy, cx + 6, cy, 0.8f);
        g.drawLine (cx, cy - 6, cx, cy + 6, 0.8f);
    }
}

void VornTarneloEditor::Content::paintTitle (juce::Graphics& g)
{
    const TitleMetrics title;
    const int x = 24 + (int) title.vornWidth + (int) (0.45f * title.height);
    g.setFont (title.font);
    g.setColour (colour (7));
    g.drawText ("VORN", 24, 12, 120, 32, juce::Justification::centredLeft, true);
    g.setColour (colour (8));
    g.drawText ("TARNELO", x, 12, 260, 32, juce::Justification::centredLeft, true);
}

void VornTarneloEditor::Content::paintStatusLine (juce::Graphics& g)
{
    const bool saying = owner.status.isNotEmpty();
    const auto& text = saying ? owner.status : owner.hint;
    if (text.isEmpty())
        return;
    g.setFont (LookAndFeel::font (11.0f));
    g.setColour (saying ? withAlpha (colour (8), 217) : colour (11));
    g.drawFittedText (text, 200, 49, 780, 13, juce::Justification::centred, 1, 0.7f);
}

void VornTarneloEditor::Content::paintPanels (juce::Graphics& g)
{
    LookAndFeel::drawPanel (g, owner.plateArea.toFloat(), 0.0f, "01  LA PLACA");
    for (auto& m : owner.modules)
        LookAndFeel::drawPanel (g, m.bounds.toFloat(), 0.0f, m.title);
}

void VornTarneloEditor::Content::paintLoad (juce::Graphics& g)
{
    const auto box = owner.loadBox();
    if (! g.clipRegionIntersects (box))
        return;
    g.setFont (LookAndFeel::data (9.0f));
    g.setColour (dimText());
    g.drawText ("CPU " + juce::String (owner.loadPercent()) + "%", box, juce::Justification::centredRight, false);
}

juce::Rectangle<int> VornTarneloEditor::loadBox() const
{
    return { plateArea.getRight() - 112, plateArea.getBottom() - 20, 100, 12 };
}

juce::int64 VornTarneloEditor::loadPercent() const
{
    return (juce::int64) std::nearbyint (100.0 * picture.cpu);
}

void VornTarneloEditor::Content::paintCaptions (juce::Graphics& g)
{
    g.setFont (LookAndFeel::font (10.5f));
    g.setColour (dimText());
    for (auto& [component, caption] : owner.labels)
    {
        const juce::Rectangle<int> box (component->getX() - 14, component->getBottom(), component->getWidth() + 28, 15);
        if (component->isVisible() && g.clipRegionIntersects (box))
            g.drawText (caption, box, juce::Justification::centred, true);
    }
}

void VornTarneloEditor::Content::forgetBackdrop()
{
    backdrop = {};
}

void VornTarneloEditor::say (const juce::String& text)
{
    juce::String next (text);
    status.swapWith (next);
    statusTime = millisecondCounter();
    repaintStatusStrip();
}

void VornTarneloEditor::repaintStatusStrip()
{
    const auto strip = statusStrip.getIntersection (content.getLocalBounds());
    if (! strip.isEmpty())
        content.repaint (strip);
}
