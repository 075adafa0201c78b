// The readouts drawn into the panels: TONO's envelope, GRANIZO's steps, the three lines under the
// plate, GENERADOR's notes and CUERPO's modes. The texts come from Readouts.cpp.

#include "editor/VornTarneloEditor.h"

#include <algorithm>
#include <cmath>
#include "editor/Readouts.h"
#include "ui/Legible.h"
#include "ui/Palette.h"

using namespace vorn::tarnelo;

namespace
{
const juce::Colour& colour (int role) { return currentPalette().colours[(size_t) role]; }

// The cast picks JUCE's overload that takes 0 to 255; a float would be read as a proportion from 0
// to 1. So 217 is about 85 percent opaque and 102 is 40 percent.
juce::Colour withAlpha (juce::Colour c, int alpha) { return c.withAlpha ((juce::uint8) alpha); }

juce::Colour colourOf (readouts::Tone tone)
{
    switch (tone)
    {
        case readouts::Tone::ink:     return withAlpha (colour (8), 217);
        case readouts::Tone::inkSoft: return withAlpha (colour (8), 204);
        case readouts::Tone::accent:  return colour (11);
        // Leaves the switch for the return at the end, so every path gives a colour, also for a
        // tone that has no case here.
        case readouts::Tone::dim:     break;
    }
    return vorn::legible::reach (colour (7), colour (1), 5.0f);
}

// Draws in whatever font the caller has set last. A text wider than its box ends in an ellipsis
// instead of running into its neighbour.
void drawLine (juce::Graphics& g, const readouts::Line& line, juce::Rectangle<int> box)
{
    if (! g.clipRegionIntersects (box))
        return;
    g.setColour (colourOf (line.tone));
    g.drawText (line.text, box, juce::Justification::centredLeft, true);
}

/** Line 1 or 2 of a readout box. */
juce::Rectangle<int> lineOf (juce::Rectangle<int> box, int line)
{
    return { box.getX(), box.getY() + (line == 1 ? 0 : 16), box.getWidth(), 14 };
}

void paintEnvelope (juce::Graphics& g, const Values& v, juce::Rectangle<int> box)
{
    const auto path = readouts::envelope (v, box.toFloat());
    // The path begins at the box's left edge and its last point is the end of the release, so
    // these two are the ends of the base line. A box without width gives equal ends and gets no
    // base line.
    const float start = (float) box.getX(), end = path.getCurrentPosition().x;
    if (end > start)
    {
        g.setColour (colour (6));
        // Must stay the same sum as the bottom in readouts::envelope, or the curve would no longer
        // stand on its base line. Cutting it to a whole number keeps the 1 unit line from being
        // smeared over two rows.
        const float bottom = box.getY() + 2.0f + std::max (box.getHeight() - 4.0f, 0.0f);
        g.fillRect (juce::Rectangle<float> (start, (float) (int) bottom, end - start, 1.0f));
    }
    g.setColour (withAlpha (colour (8), 217));
    g.strokePath (path, juce::PathStrokeType (1.4f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void paintHail (juce::Graphics& g, const Values& v, const PlatePicture& picture, juce::Rectangle<int> box)
{
    const int steps = readouts::hailSteps (v);
    const bool on = v[pid::granOn] > 0.5f;
    const float x = (float) box.getX(), y = (float) box.getY(), h = (float) box.getHeight();
    // One cell's pitch, at most 12. A box 160 wide gives 10: the frame is 7 wide and the bar
    // inside it 3, set in by 2.
    const float c = std::min ((float) box.getWidth() / 16.0f, 12.0f);

    for (int i = 0; i < 16; ++i)
    {
        g.setColour (colour (i < steps ? 2 : 6));
        g.drawRect (juce::Rectangle<float> (x + i * c, y, c - 3.0f, h - 10.0f), 1.0f);

        const float level = picture.hailLevels[i];
        // Written as a negated test so that a level that is not a number is skipped along with
        // zero and negative ones.
        if (i >= steps || ! (level > 0.0f))
            continue;
        // The bar grows upwards from a fixed bottom. With h 40 the full travel is 26, so a level
        // of 0.5 puts the top at y + 15 and the bottom at y + 28.
        const float top = y + 2.0f + (1.0f - level) * (h - 14.0f);
        const float bottom = y + 2.0f + std::max (0.0f, h - 14.0f);
        // The current step stands out only while the part is on; switched off, the levels still
        // show, but faint and all alike.
        if (on)
            g.setColour (withAlpha (colour (i == picture.hailStep ? 9 : 8), 217));
        else
            g.setColour (withAlpha (colour (8), 102));
        // A very narrow or low box would make these sizes negative, hence the lower bound of zero.
        g.fillRect (juce::Rectangle<float> (x + i * c + 2.0f, top, std::max (0.0f, c - 7.0f), std::max (0.0f, bottom - top)));
    }

    g.setFont (LookAndFeel::data (9.0f));
    g.setColour (colourOf (readouts::Tone::dim));
    g.drawText (readouts::hailWord (v, picture), box.getX(), box.getBottom() - 9, box.getWidth(), 9,
                juce::Justification::centredLeft, true);
}
} // namespace

void VornTarneloEditor::paintReadouts (juce::Graphics& g)
{
    // Read once and handed to every readout, so all boxes of one paint show the same set of
    // values.
    const auto v = currentValues();
    const auto* hail = granizo();

    // A parameter moved since the last tick is drawn here with its new value, which the timer's
    // record of what the boxes show does not know: were it moved back before the next tick, that
    // tick would find nothing changed and leave the boxes showing the passing value.
    if (shownReadouts.has_value() && shownReadouts->values != v)
        shownReadouts.reset();

    if (modules.size() > 1 && g.clipRegionIntersects (modules[1].readout))
        paintEnvelope (g, v, modules[1].readout);
    if (hail != nullptr && g.clipRegionIntersects (hail->readout))
        paintHail (g, v, picture, hail->readout);

    // Has to come after paintHail, which leaves its own smaller font set; the drawLine calls below
    // rely on this one.
    g.setFont (LookAndFeel::data (10.0f));
    const auto lines = readoutLines (v);

    // Bound by position: the order must match the array that plateLineBoxes returns.
    const auto [state, salt, mode] = plateLineBoxes();
    drawLine (g, lines.state, state);
    drawLine (g, lines.salt, salt);
    drawLine (g, lines.mode, mode);

    if (modules.size() > 2)
    {
        drawLine (g, lines.generator1, lineOf (modules[0].readout, 1));
        drawLine (g, lines.generator2, lineOf (modules[0].readout, 2));
        drawLine (g, lines.plate1, lineOf (modules[2].readout, 1));
        drawLine (g, lines.plate2, lineOf (modules[2].readout, 2));
    }
}

std::array<juce::Rectangle<int>, 3> VornTarneloEditor::plateLineBoxes() const
{
    // Right of the SPILL and MANO keys, ending 16 units inside the panel; the modes below both.
    const auto keys = manoSwitch != nullptr ? manoSwitch->getBounds() : spillKey.getBounds();
    // With the keys ending at 200 and the plate area at 600, the lines start at 214 and are 370
    // wide, so they end at 584.
    const int x0 = keys.getRight() + 14, width = plateArea.getRight() - keys.getRight() - 30, y = spillKey.getY();
    return { juce::Rectangle<int> { x0, y - 2, width, 14 },
             juce::Rectangle<int> { x0, y + 13, width, 14 },
             juce::Rectangle<int> { plateArea.getX() + 16, y + 32, plateArea.getWidth() - 32, 14 } };
}

VornTarneloEditor::ReadoutLines VornTarneloEditor::readoutLines (const Values& v) const
{
    const bool standalone = isStandalone();
    // Filled by position, so the order here must follow the fields of ReadoutLines. Two lines
    // swapped would still compile and show up in each other's boxes.
    return { readouts::generatorLine1 (v),      readouts::generatorLine2 (v, picture, standalone),
             readouts::plateLine1 (v),          readouts::plateLine2 (v),
             readouts::stateLine (picture),     readouts::saltLine (picture),
             readouts::modeLine (picture),      readouts::hailWord (v, picture) };
}

// Row i of the result is parameter i, so it can be indexed by pid. The random roll and its way
// back take the standing sound from here too.
Values VornTarneloEditor::currentValues() const
{
    Values v {};
    for (int i = 0; i < numParams; ++i)
        v[(size_t) i] = plain (i);
    return v;
}

// Finds the module by the first two characters of its title, so renumbering the titles breaks the
// lookup. Null when no title matches; the pointer leads into modules and holds only while that
// list is left alone.
const VornTarneloEditor::Module* VornTarneloEditor::granizo() const
{
    for (auto& m : modules)
        if (m.title.substring (0, 2) == "11")
            return &m;
    return nullptr;
}
