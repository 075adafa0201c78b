// The readouts' texts: GENERADOR's notes, CUERPO's modes, the lines under the plate, GRANIZO's
// word, and TONO's envelope.

#include "EditorProbe.h"
#include "editor/Readouts.h"
#include "sound/ShapeTable.h"

using namespace vorn::tarnelo;
using namespace vorn::tarnelo::readouts;

// Checks the strings and tones the editor shows, partly by calling the text functions directly and
// partly through a whole editor. The fixture tests put the editor into a state in two ways:
// setPlain changes a parameter, and writePicture edits the PlatePicture. A picture is followed by
// probe.tick() before the readouts are fetched, while a parameter change is read without one. A
// copy taken from probe.readouts() does not follow later changes, so the tests fetch the lines
// again after each step.
TEST (Readouts, FrequenciesAndNoteNames)
{
    // The unit is chosen from the unrounded value and the rounding comes after it: 999.96 is below
    // 1000, so it stays in Hz and prints as 1000.0, while 1000.0 itself switches to kHz with two
    // decimals.
    const std::pair<float, const char*> frequencies[] = {
        { 110.0f, "110.0 Hz" }, { 999.94f, "999.9 Hz" }, { 999.96f, "1000.0 Hz" }, { 1000.0f, "1.00 kHz" },
        { 1234.5f, "1.23 kHz" }, { 0.0f, "0.0 Hz" },     { 8.26f, "8.3 Hz" },
    };
    for (auto [f, text] : frequencies)
        EXPECT_EQ (hz (f), text) << f;

    // The octave is the note divided by 12, less one: 60 / 12 - 1 gives C4, and 97 is 8 octaves
    // and 1 semitone, hence C#7. Notes 0 to 11 fall into octave -1.
    const std::pair<int, const char*> notes[] = { { 60, "C4" }, { 57, "A3" }, { 45, "A2" }, { 12, "C0" },
                                                  { 11, "B-1" }, { 0, "C-1" }, { 97, "C#7" } };
    for (auto [n, name] : notes)
        EXPECT_EQ (noteName (n), name) << n;
}

using ReadoutLines = editortest::EditorFixture;

TEST_F (ReadoutLines, Generator)
{
    // The default sound: generator off, A, OCTAVE 2, ONE TONE (running all the time).
    setPlain (pid::genWithPlay, 0);
    setPlain (pid::genOn, 0);
    setPlain (pid::genRoot, 9);
    // Root 9 in octave 2 is note 12 * (2 + 1) + 9 = 45, the A of 110 Hz expected below. The second
    // line shows that frequency even while the generator is off.
    setPlain (pid::genOctave, 2);
    setPlain (pid::genChord, 0);
    auto lines = probe.readouts();
    EXPECT_EQ (lines.generator1.text, "OFF: MIDI NOTES ONLY");
    EXPECT_EQ (lines.generator1.tone, Tone::dim);
    EXPECT_EQ (lines.generator2.text, "110.0 Hz  ONE TONE");

    setPlain (pid::genOn, 1);
    // The chord stacks 0, 3, 7 and 10 semitones on note 45, giving 45, 48, 52 and 55; the names
    // cross into octave 3 at C.
    setPlain (pid::genChord, 1); // MIN7
    lines = probe.readouts();
    EXPECT_EQ (lines.generator1.text, "A2  C3  E3  G3");
    EXPECT_EQ (lines.generator1.tone, Tone::ink);
    EXPECT_EQ (lines.generator2.text, "110.0 Hz  MIN7");

    setPlain (pid::genRoot, 0);
    setPlain (pid::genOctave, 4);
    // Root 0 in octave 4 is note 60, and this chord adds 12 and 24 semitones to it.
    setPlain (pid::genChord, 9); // OCTAVES
    EXPECT_EQ (probe.readouts().generator1.text, "C4  C5  C6");
    EXPECT_EQ (probe.readouts().generator2.text, "261.6 Hz  OCTAVES");

    // In a host whose song is stopped, WITH PLAY makes it wait; MANO stops it whatever it does.
    setPlain (pid::genWithPlay, 1);
    writePicture ([] (PlatePicture& p) { p.running = false; });
    probe.tick();
    EXPECT_EQ (probe.readouts().generator2.text, "WAITS: PRESS PLAY (WITH PLAY)");
    EXPECT_EQ (probe.readouts().generator2.tone, Tone::accent);
    // Waiting replaces only the second line; the first goes on naming the notes.
    EXPECT_EQ (probe.readouts().generator1.text, "C4  C5  C6");
    writePicture ([] (PlatePicture& p) { p.running = true; });
    probe.tick();
    EXPECT_EQ (probe.readouts().generator2.text, "261.6 Hz  OCTAVES");

    // The generator is off here, yet the hand's message is still expected, so it must be chosen
    // before the on switch is looked at.
    setPlain (pid::genOn, 0);
    writePicture ([] (PlatePicture& p) { p.hand = true; });
    probe.tick();
    EXPECT_EQ (probe.readouts().generator2.text, "STOPPED: MANO IS ON THE PLATE");
    EXPECT_EQ (probe.readouts().generator2.tone, Tone::accent);
}

TEST_F (ReadoutLines, UnderThePlate)
{
    // No picture has been written yet, so every number reads zero, and with no tones the DRIVE
    // part is left out altogether.
    probe.tick();
    auto lines = probe.readouts();
    EXPECT_EQ (lines.state.text, "THE PLATE IS STILL");
    EXPECT_EQ (lines.salt.text, "SALT  0 GRAINS  |  0 LANDINGS A SECOND");
    EXPECT_EQ (lines.mode.text, "FIRST MODE  0.0 Hz");

    writePicture ([] (PlatePicture& p) {
        p.topMode = 5;
        p.topM = 2;
        p.topN = 3;
        p.topFreq = 1234.5f;
        p.topLevel = 0.3f;
        p.grainCount = 2400;
        p.landingRate = 42.5f; // halves go to the even neighbour
        p.baseFreq = 110.0f;
        // Eight tones are supplied but the mode line lists the first six, 100 to 600 Hz; 700 and
        // 800 are dropped.
        p.toneCount = 8;
        for (int i = 0; i < 8; ++i)
            p.toneFreqs[i] = 100.0f * (float) (i + 1);
    });
    probe.tick();
    lines = probe.readouts();
    EXPECT_EQ (lines.state.text, "RINGING  MODE 2.3  1.23 kHz");
    EXPECT_EQ (lines.salt.text, "SALT  2400 GRAINS  |  42 LANDINGS A SECOND");
    EXPECT_EQ (lines.mode.text,
               "FIRST MODE  110.0 Hz   |   DRIVE  100.0 Hz   200.0 Hz   300.0 Hz   400.0 Hz   500.0 Hz   600.0 Hz");

    // A mode that barely rings counts as still; the hand wins over everything.
    writePicture ([] (PlatePicture& p) { p.topLevel = 0.01f; p.toneCount = 1; p.landingRate = 43.5f; });
    // The edit touched three fields only, so the 2400 grains and the 110 Hz base carry over from
    // the picture before. A rate of 43.5 goes up to 44 where 42.5 went down to 42, which tells
    // rounding to even from rounding halves one way.
    probe.tick();
    lines = probe.readouts();
    EXPECT_EQ (lines.state.text, "THE PLATE IS STILL");
    EXPECT_EQ (lines.mode.text, "FIRST MODE  110.0 Hz   |   DRIVE  100.0 Hz");
    EXPECT_EQ (lines.salt.text, "SALT  2400 GRAINS  |  44 LANDINGS A SECOND");
    // A level of 0.5 would read as RINGING without the hand, so this shows that the hand takes
    // precedence.
    writePicture ([] (PlatePicture& p) { p.hand = true; p.topLevel = 0.5f; });
    probe.tick();
    EXPECT_EQ (probe.readouts().state.text, "MANO: THE HAND IS ON THE PLATE");
}

TEST_F (ReadoutLines, PlateModesAndFigure)
{
    for (int shape = 0; shape < 3; ++shape)
    {
        SCOPED_TRACE (shape);
        setPlain (pid::plateShape, (float) shape);
        setPlain (pid::plateMaterial, 1); // STEEL: dispersion 2, so the ratios are the table's own
        setPlain (pid::plateFigure, 0);
        // The expected text is built from the shape's own table, so the test follows the table if
        // its frequencies change.
        const auto& modes = getShapeTable (shape).modes;
        // The first ratio is a bare 1 without decimals; the four after it have two.
        juce::String want ("1");
        for (int j = 1; j <= 4; ++j)
            want << "  " << juce::String (modes[(size_t) j].freq / modes[0].freq, 2);
        EXPECT_EQ (probe.readouts().plate1.text, want);
        EXPECT_EQ (probe.readouts().plate2.text, "THE FIRST MODES, AS RATIOS");

        // FIGURE MODE 1 is the first mode itself.
        setPlain (pid::plateFigure, 1);
        // FIGURE counts from 1 and the table from 0, so figure 1 is modes[0], whose ratio to
        // itself is 1.00.
        EXPECT_EQ (probe.readouts().plate1.text,
                   "FIGURE " + juce::String (modes[0].m) + "." + juce::String (modes[0].n) + "  AT 1.00 x");
        EXPECT_EQ (probe.readouts().plate2.text, "SIZE FOLLOWS THE LOWEST NOTE");
    }

    // The material bends the ratios: TIN (1.8) against the table's squared ones.
    setPlain (pid::plateShape, 0);
    setPlain (pid::plateMaterial, 4);
    setPlain (pid::plateFigure, 3);
    const auto& modes = getShapeTable (0).modes;
    // The exponent is half the dispersion, 1.8 / 2 = 0.9, so a table ratio of 4 would show as
    // about 3.48. Figure 3 is modes[2].
    const float ratio = std::pow (modes[2].freq / modes[0].freq, 0.9f);
    EXPECT_TRUE (probe.readouts().plate1.text.endsWith ("  AT " + juce::String (ratio, 2) + " x"));
}

TEST_F (ReadoutLines, HailWord)
{
    setPlain (pid::granOn, 0);
    EXPECT_EQ (probe.readouts().hail, "OFF");
    setPlain (pid::granOn, 1);
    writePicture ([] (PlatePicture& p) { p.running = false; });
    probe.tick();
    EXPECT_EQ (probe.readouts().hail, "PRESS PLAY");
    writePicture ([] (PlatePicture& p) { p.running = true; });
    probe.tick();
    EXPECT_EQ (probe.readouts().hail, "FALLING");

    Values v {};
    // Lengths are held to 2 to 16 steps: 0 becomes 2 and 40 becomes 16. The fractional 8.5 shows
    // as 8.
    for (auto [steps, shown] : { std::pair { 2.0f, 2 }, { 16.0f, 16 }, { 0.0f, 2 }, { 40.0f, 16 }, { 8.5f, 8 } })
    {
        v[pid::granLength] = steps;
        EXPECT_EQ (hailSteps (v), shown);
    }
}

TEST (Readouts, TheEnvelopeSpansItsBoxEvenAtItsShortest)
{
    const juce::Rectangle<float> box (746 + 12, 64 + 178, 174, 30);
    Values v {};
    // The three sets of times differ by a factor of a thousand and more, yet each must fill the
    // same width, so the path has to be scaled to its own total time.
    for (auto [a, d, r] : { std::tuple { 1.0f, 5.0f, 5.0f }, { 8000.0f, 12000.0f, 12000.0f }, { 6.0f, 700.0f, 900.0f } })
    {
        v[pid::toneAttack] = a;
        v[pid::toneDecay] = d;
        v[pid::toneRelease] = r;
        v[pid::toneSustain] = 0.6f;
        const auto path = envelope (v, box);
        const auto bounds = path.getBounds();
        EXPECT_FLOAT_EQ (bounds.getX(), box.getX());
        EXPECT_NEAR (bounds.getRight(), box.getRight(), 1e-3);
        // The curve keeps 2 units clear of the top and bottom: the box runs from 242 to 272, so
        // the path lies between 244 and 270.
        EXPECT_FLOAT_EQ (bounds.getY(), box.getY() + 2);
        EXPECT_FLOAT_EQ (bounds.getBottom(), box.getBottom() - 2);
        // The bounds alone would not show where the line finishes; it must end at the bottom
        // right, at 932, 270.
        EXPECT_EQ (path.getCurrentPosition(), juce::Point<float> (box.getRight(), box.getBottom() - 2));
    }
}
