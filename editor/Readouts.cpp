/*
 * Turns parameter values and the current plate picture into short display texts, each line paired
 * with a tone, and the envelope into a path. Nothing is kept between calls: results come from the
 * arguments and constant tables. Choices and integers arrive as floats and are rounded to an index
 * first, while a switch counts as on above one half. The generator's lines share one base note and
 * the plate's lines share one mode ratio, so the texts within each pair agree. Colours are left to
 * the caller, which maps the tones.
 */
#include "editor/Readouts.h"

#include <algorithm>
#include <cmath>
#include "sound/ChordTable.h"
#include "sound/MaterialTable.h"
#include "sound/ShapeTable.h"

namespace vorn::tarnelo::readouts
{
namespace
{
    /** A choice or integer value as an index: the nearest integer, halves to the even one. */
    int whole (float v) { return (int) std::nearbyint (v); }

    bool on (float v) { return v > 0.5f; }

    // The leading 12 makes the octave value the one noteName prints: octave 3 and root 9 give 12 +
    // 36 + 9 = 57, shown as A3.
    int generatorBase (const Values& v) { return 12 + 12 * whole (v[pid::genOctave]) + whole (v[pid::genRoot]); }

    /** Mode j's frequency over the first mode's, bent by the material's dispersion. */
    float ratio (const ShapeTable& table, float dispersion, int j)
    {
        const auto& modes = table.modes;
        // A dispersion of 2 leaves the table's ratio as it is and 1 takes its square root: a ratio
        // of 4 becomes 2. Mode 0 gives 1 whatever the material.
        return std::pow (modes[(size_t) j].freq / modes[0].freq, dispersion / 2.0f);
    }
} // namespace

juce::String hz (float f)
{
    // Tested before rounding, so 999.96 still reads "1000.0 Hz" while 1234 reads "1.23 kHz".
    if (f >= 1000.0f)
        return juce::String (f / 1000.0f, 2) + " kHz";
    return juce::String (f, 1) + " Hz";
}

juce::String noteName (int n)
{
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    // Rounds down rather than towards zero, which keeps the name index within 0 to 11 for negative
    // notes: -1 gives octave -1 and index 11, a B. Note 60 gives C4.
    const int octave = (int) std::floor (n / 12.0);
    return juce::String (names[n - 12 * octave]) + juce::String (octave - 1);
}

juce::String chordNotes (const Values& v)
{
    const int base = generatorBase (v);
    juce::StringArray notes;
    // Offsets are semitones above the base: 0, 4 and 7 on base 57 read A3, C#4, E4.
    for (int offset : getChord (whole (v[pid::genChord])))
        notes.add (noteName (base + offset));
    return notes.joinIntoString ("  ");
}

bool generatorWaits (const Values& v, const PlatePicture& picture, bool standalone)
{
    return on (v[pid::genOn]) && on (v[pid::genWithPlay]) && ! standalone && ! picture.running;
}

Line generatorLine1 (const Values& v)
{
    if (on (v[pid::genOn]))
        return { chordNotes (v), Tone::ink };
    return { "OFF: MIDI NOTES ONLY", Tone::dim };
}

Line generatorLine2 (const Values& v, const PlatePicture& picture, bool standalone)
{
    // The order is the priority: the hand hides the waiting notice, and either one hides the
    // pitch.
    if (picture.hand)
        return { "STOPPED: MANO IS ON THE PLATE", Tone::accent };
    if (generatorWaits (v, picture, standalone))
        return { "WAITS: PRESS PLAY (WITH PLAY)", Tone::accent };

    const int base = generatorBase (v);
    const int chord = whole (v[pid::genChord]);
    const auto& names = getParamSpec (pid::genChord).choices;
    const auto name = chord >= 0 && chord < names.size() ? names[chord] : juce::String();
    // Equal temperament from note 69 at 440 Hz, so base 57 gives 220.0 Hz. A chord index outside
    // the list leaves the name empty but still shows the pitch.
    return { hz (440.0f * std::pow (2.0f, (float) (base - 69) / 12.0f)) + "  " + name, Tone::dim };
}

Line plateLine1 (const Values& v)
{
    // The limits keep the shape and material indices inside their tables even when a value is out
    // of range.
    const auto& table = getShapeTable (juce::jlimit (0, 2, whole (v[pid::plateShape])));
    const float dispersion = getMaterial (juce::jlimit (0, 4, whole (v[pid::plateMaterial]))).dispersion;
    const int figure = whole (v[pid::plateFigure]);

    if (figure <= 0)
    {
        juce::String text ("1");
        for (int j = 1; j <= 4; ++j)
            text << "  " << juce::String (ratio (table, dispersion, j), 2);
        return { text, Tone::inkSoft };
    }

    // Figures count from 1 and modes from 0, so figure 1 is mode 0, at 1.00 x. A figure past the
    // table shows its last mode.
    const int j = std::min (figure - 1, ShapeTable::numModes - 1);
    const auto& mode = table.modes[(size_t) j];
    return { "FIGURE " + juce::String (mode.m) + "." + juce::String (mode.n) + "  AT "
                 + juce::String (ratio (table, dispersion, j), 2) + " x",
             Tone::inkSoft };
}

Line plateLine2 (const Values& v)
{
    if (whole (v[pid::plateFigure]) <= 0)
        return { "THE FIRST MODES, AS RATIOS", Tone::dim };
    return { "SIZE FOLLOWS THE LOWEST NOTE", Tone::dim };
}

Line stateLine (const PlatePicture& picture)
{
    if (picture.hand)
        return { "MANO: THE HAND IS ON THE PLATE", Tone::ink };
    // A negative topMode or a level of 0.01 or less falls through to the still plate.
    if (picture.topMode >= 0 && picture.topLevel > 0.01f)
        return { "RINGING  MODE " + juce::String (picture.topM) + "." + juce::String (picture.topN) + "  "
                     + hz (picture.topFreq),
                 Tone::ink };
    return { "THE PLATE IS STILL", Tone::ink };
}

Line saltLine (const PlatePicture& picture)
{
    return { "SALT  " + juce::String (picture.grainCount) + " GRAINS  |  "
                 + juce::String ((juce::int64) std::nearbyint (picture.landingRate)) + " LANDINGS A SECOND",
             Tone::dim };
}

Line modeLine (const PlatePicture& picture)
{
    juce::String text ("FIRST MODE  " + hz (picture.baseFreq));
    if (picture.toneCount > 0)
    {
        text << "   |   DRIVE  ";
        // At most six tones are listed. Each one adds trailing spaces, which the trim below takes
        // off after the last.
        for (int i = 0; i < std::min (picture.toneCount, 6); ++i)
            text << hz (picture.toneFreqs[i]) << "   ";
        text = text.trimEnd();
    }
    return { text, Tone::dim };
}

juce::String hailWord (const Values& v, const PlatePicture& picture)
{
    if (! on (v[pid::granOn]))
        return "OFF";
    return picture.running ? "FALLING" : "PRESS PLAY";
}

int hailSteps (const Values& v)
{
    // The upper limit matches the sixteen cells paintHail draws.
    return juce::jlimit (2, 16, whole (v[pid::granLength]));
}

juce::Path envelope (const Values& v, juce::Rectangle<float> box)
{
    // The logarithm keeps long stages from crowding out short ones: a time of 30 gives 0.69 and
    // 300 gives 2.40, so ten times the time takes about 3.5 times the width.
    const float a = std::log (1.0f + v[pid::toneAttack] / 30.0f);
    const float d = std::log (1.0f + v[pid::toneDecay] / 30.0f);
    const float r = std::log (1.0f + v[pid::toneRelease] / 30.0f);
    // Sustain has no length of its own, so it gets a fixed share. That also keeps the total above
    // zero when the three times are all zero, and the division below depends on it.
    const float sustainStretch = 1.2f;
    const float total = a + d + sustainStretch + r;
    const float k = std::max (box.getWidth(), 0.0f) / total;

    const float top = box.getY() + 2.0f;
    const float bottom = top + std::max (box.getHeight() - 4.0f, 0.0f);
    const float ys = bottom - (bottom - top) * v[pid::toneSustain];
    const float x = box.getX();

    juce::Path path;
    path.startNewSubPath (x, bottom);
    path.lineTo (x + a * k, top);
    // The control point lies a quarter into the decay, already at the sustain level, so the curve
    // falls fast and then flattens out. The release does the same towards the bottom, at a fifth
    // of its length.
    path.quadraticTo (x + (a + 0.25f * d) * k, ys, x + (a + d) * k, ys);
    path.lineTo (x + (a + d + sustainStretch) * k, ys);
    path.quadraticTo (x + (a + d + sustainStretch + 0.2f * r) * k, bottom, x + total * k, bottom);
    return path;
}
} // namespace vorn::tarnelo::readouts
