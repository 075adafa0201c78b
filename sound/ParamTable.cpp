/*
 * Builds the 91 parameter rows once and hands out references to them. Four small builders fill a
 * ParamSpec according to its kind, buildTable() places the rows one after another, and
 * getParamSpec() keeps the result. Row order is the contract: it must follow pid::Index, because
 * values, masks and presets address a parameter by that number. The defaults also complete stored
 * sounds, as fillLegacy() copies them into most missing rows.
 */
#include "sound/ParamSpec.h"

#include <vector>

namespace vorn::tarnelo
{
namespace
{
    ParamSpec integer (const char* id, const char* name, int min, int max, int defaultValue)
    {
        ParamSpec p;
        p.id = id;
        p.name = name;
        p.kind = ParamKind::integer;
        p.min = (float) min;
        p.max = (float) max;
        p.defaultValue = (float) defaultValue;
        return p;
    }

    // The centre is in the row's own unit and need not be the arithmetic middle: toneAttack runs
    // 1..8000 ms with a centre of 400. A row with a centre but no unit must still pass an empty
    // unit, since the centre comes last.
    ParamSpec real (const char* id, const char* name, float min, float max, float defaultValue,
                    const char* unit = "", float centre = 0.0f)
    {
        ParamSpec p;
        p.id = id;
        p.name = name;
        p.unit = unit;
        p.kind = ParamKind::real;
        p.min = min;
        p.max = max;
        p.defaultValue = defaultValue;
        p.centre = centre;
        return p;
    }

    ParamSpec toggle (const char* id, const char* name, bool on)
    {
        ParamSpec p;
        p.id = id;
        p.name = name;
        p.kind = ParamKind::toggle;
        p.min = 0.0f;
        p.max = 1.0f;
        p.defaultValue = on ? 1.0f : 0.0f;
        return p;
    }

    // The value is a zero-based position in the captions: the twelve root notes give 0..11, and
    // the default 9 is A. Reordering captions, or inserting one before the end, changes the
    // meaning of numbers already held in presets.
    ParamSpec choice (const char* id, const char* name, const juce::StringArray& choices, int defaultIndex)
    {
        ParamSpec p;
        p.id = id;
        p.name = name;
        p.kind = ParamKind::choice;
        p.choices = choices;
        p.min = 0.0f;
        p.max = (float) (choices.size() - 1); // from the list, so the two never disagree
        p.defaultValue = (float) defaultIndex;
        return p;
    }

    // The single FREE entry in front makes the index equal the mode number: 0 is FREE, 7 is MODE
    // 7, and the 25 captions give 0..24.
    juce::StringArray figureChoices()
    {
        juce::StringArray c { "FREE" };
        for (int i = 1; i <= 24; ++i)
            c.add ("MODE " + juce::String (i));
        return c;
    }

    // A new parameter needs a pid entry, a larger numParams and an add() call at the matching
    // position. Appending it at the end keeps the existing numbers valid.
    std::vector<ParamSpec> buildTable()
    {
        const juce::StringArray bars { "1 BAR", "2 BARS", "4 BARS", "8 BARS", "16 BARS" };
        // A separate copy, so the extra caption reaches moveRate alone: toneSweepRate keeps 0..4
        // while moveRate gets 0..5. The first five positions mean the same in both; 3 is 8 BARS.
        juce::StringArray moveBars (bars);
        moveBars.add ("32 BARS");

        // Sized in full up front, so add() overwrites default rows instead of growing the vector,
        // and must run exactly numParams times.
        std::vector<ParamSpec> t ((size_t) numParams);
        int row = 0;
        auto add = [&] (ParamSpec p) { t[(size_t) row++] = std::move (p); };

        add (toggle ("genOn", "GENERADOR", false));                                                 // 0
        add (choice ("genRoot", "ROOT", { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" }, 9));
        add (integer ("genOctave", "OCTAVE", 0, 6, 2));
        add (choice ("genChord", "CHORD", { "ONE TONE", "MIN7", "MIN9", "MIN11", "MIN7 OPEN", "MIN6/9",
                                            "SUS4", "FIFTHS", "QUARTAL", "OCTAVES" }, 0));
        add (choice ("toneWave", "WAVE", { "SINE", "TWIN", "PULSE", "NOISE" }, 0));
        add (real ("toneLevel", "DRIVE LEVEL", 0.0f, 1.0f, 0.7f));                                 // 5
        add (real ("toneBeat", "BEAT", 0.0f, 20.0f, 1.5f, "Hz", 4.0f));
        add (real ("toneAttack", "ATTACK", 1.0f, 8000.0f, 6.0f, "ms", 400.0f));
        add (real ("toneRelease", "RELEASE", 5.0f, 12000.0f, 900.0f, "ms", 1500.0f));
        add (real ("toneSweep", "SWEEP", 0.0f, 1.0f, 0.0f));
        add (choice ("toneSweepRate", "SWEEP RATE", bars, 2));                                     // 10
        add (real ("toneDirect", "DIRECT", 0.0f, 1.0f, 0.12f));
        add (choice ("plateShape", "SHAPE", { "SQUARE", "ROUND", "LONG" }, 0));
        // Positions must match the entries of getMaterial(): a preset that stores 2 shows BRASS
        // here and takes the third entry there.
        add (choice ("plateMaterial", "MATERIAL", { "GLASS", "STEEL", "BRASS", "PORCELAIN", "TIN" }, 0));
        add (real ("plateSize", "SIZE", 8.0f, 1500.0f, 110.0f, "Hz", 160.0f));
        add (real ("plateTrack", "TRACK", 0.0f, 1.0f, 0.0f));                                      // 15
        add (real ("plateDecay", "DECAY", 0.1f, 30.0f, 4.0f, "s", 3.0f));
        add (real ("plateBright", "BRIGHT", 0.0f, 1.0f, 0.5f));
        add (real ("plateGong", "GONG", 0.0f, 1.0f, 0.15f));
        add (real ("exciteX", "EXCITER ACROSS", 0.0f, 1.0f, 0.38f));
        add (real ("exciteY", "EXCITER DOWN", 0.0f, 1.0f, 0.44f));                                 // 20
        add (real ("pickLX", "PICKUP L ACROSS", 0.0f, 1.0f, 0.22f));
        add (real ("pickLY", "PICKUP L DOWN", 0.0f, 1.0f, 0.3f));
        add (real ("pickRX", "PICKUP R ACROSS", 0.0f, 1.0f, 0.78f));
        add (real ("pickRY", "PICKUP R DOWN", 0.0f, 1.0f, 0.7f));
        add (toggle ("saltOn", "SAL", true));                                                      // 25
        add (real ("saltAmount", "AMOUNT", 0.0f, 1.0f, 0.6f));
        add (real ("saltGrip", "GRIP", 0.0f, 1.0f, 0.35f));
        add (real ("saltJump", "JUMP", 0.0f, 1.0f, 0.5f));
        add (real ("saltTilt", "TILT", -1.0f, 1.0f, 0.0f));
        add (toggle ("saltRim", "RIM", true));                                                     // 30
        add (toggle ("saltFresh", "FRESH", true));
        add (real ("saltPitch", "PITCH", 800.0f, 16000.0f, 5200.0f, "Hz", 4000.0f));
        add (real ("saltLevel", "SALT LEVEL", 0.0f, 1.0f, 0.25f));
        add (toggle ("ecoOn", "ECO", true));
        add (choice ("ecoTime", "ECO TIME", { "1/16", "1/8T", "1/8", "3/16", "1/4T", "1/4", "3/8", "1/2" }, 3)); // 35
        add (real ("ecoFeedback", "FEEDBACK", 0.0f, 1.0f, 0.45f));
        add (real ("ecoColour", "COLOUR", 0.0f, 1.0f, 0.4f));
        add (real ("ecoWow", "WOW", 0.0f, 1.0f, 0.2f));
        add (real ("ecoMix", "ECO MIX", 0.0f, 1.0f, 0.3f));
        add (real ("outPlate", "PLATE", 0.0f, 1.0f, 0.8f));                                        // 40
        add (real ("outDrive", "DRIVE", 0.0f, 1.0f, 0.15f));
        add (real ("outLoss", "LOSS", 0.0f, 1.0f, 0.0f));
        add (real ("outOutput", "OUTPUT", -24.0f, 6.0f, -3.0f, "dB"));
        add (real ("tempo", "TEMPO", 40.0f, 240.0f, 122.0f, "BPM", 120.0f));
        add (toggle ("genWithPlay", "WITH PLAY", true));                                           // 45
        add (real ("genFine", "FINE", -100.0f, 100.0f, 0.0f, "ct"));
        add (real ("toneGlide", "GLIDE", 0.0f, 3000.0f, 0.0f, "ms", 300.0f));
        add (real ("toneVelocity", "VELOCITY", 0.0f, 1.0f, 0.7f));
        add (choice ("plateFigure", "FIGURE", figureChoices(), 0));
        add (toggle ("plateHand", "MANO", false));                                                 // 50
        add (real ("saltGrain", "GRAIN", 0.3f, 12.0f, 1.2f, "ms", 2.0f));
        add (toggle ("moveOn", "MOVIMIENTO", true));
        add (choice ("moveRate", "MOVE RATE", moveBars, 3));
        add (real ("moveOrbit", "ORBIT", 0.0f, 1.0f, 0.0f));
        add (real ("moveDrift", "DRIFT", 0.0f, 1.0f, 0.0f));                                       // 55
        add (real ("moveSize", "WANDER", 0.0f, 1.0f, 0.0f));
        add (real ("moveTilt", "ROCK", 0.0f, 1.0f, 0.0f));
        add (toggle ("fxOn", "CAMBIO", false));
        // The captions pair by position with the 13 codes in getFxInsertType(): the default 11,
        // FILTER, becomes code 14. A caption appended here without a code there would be clamped
        // to the last code, 15.
        add (choice ("fxType", "CAMBIO TYPE", { "DRIVE", "FOLD", "LOFI", "CHORUS", "PHASER", "FLANGER", "RING",
                                                "STUTTER", "RESONATOR", "TAPE STOP", "FREQ SHIFT", "FILTER",
                                                "DJ FILTER" }, 11));
        add (real ("fxA", "CAMBIO A", 0.0f, 1.0f, 0.5f));                                          // 60
        add (real ("fxB", "CAMBIO B", 0.0f, 1.0f, 0.3f));
        add (real ("fxMix", "CAMBIO MIX", 0.0f, 1.0f, 1.0f));
        add (choice ("ecoType", "ECO TYPE", { "TAPE", "DIGITAL", "BUCKET", "REVERSE" }, 0));
        add (toggle ("ecoPingPong", "PING-PONG", true));
        add (toggle ("spaceOn", "ESPACIO", true));                                                 // 65
        add (choice ("spaceType", "SPACE TYPE", { "HALL", "ROOM", "PLATE", "SPRING", "SHIMMER", "CLOUD" }, 2));
        add (real ("spaceSize", "SPACE SIZE", 0.0f, 1.0f, 0.5f));
        add (real ("spaceDecay", "SPACE DECAY", 0.2f, 30.0f, 2.5f, "s", 3.0f));
        add (real ("spaceDamp", "SPACE DAMP", 0.0f, 1.0f, 0.4f));
        add (real ("spacePredelay", "PREDELAY", 0.0f, 250.0f, 20.0f, "ms", 40.0f));                // 70
        add (toggle ("spaceFreeze", "FREEZE", false));
        add (real ("spaceMix", "SPACE MIX", 0.0f, 1.0f, 0.18f));
        add (real ("outWidth", "WIDTH", 0.0f, 2.0f, 1.0f));
        // An older stored sound without this row does not get this default: fillLegacy() gives it
        // 0, BOW. A missing sustain then follows from the mode, 0 for STRIKE and 1 for BOW, so the
        // caption order must stay.
        add (choice ("toneMode", "MODE", { "BOW", "STRIKE" }, 1));
        add (real ("toneHit", "HIT", 0.0f, 1.0f, 0.45f));                                          // 75
        add (real ("saltKick", "KICK", 0.0f, 1.0f, 0.5f));
        add (real ("saltTune", "TUNE", 0.0f, 1.0f, 0.6f));
        add (real ("moveScatter", "SCATTER", 0.0f, 1.0f, 0.25f));
        add (toggle ("granOn", "GRANIZO", false));
        add (choice ("granRate", "HAIL RATE", { "1/4", "1/8", "1/8T", "1/16", "1/16T", "1/32" }, 3)); // 80
        add (real ("granDensity", "DENSITY", 0.0f, 1.0f, 0.4f));
        add (choice ("granScale", "SCALE", { "LATCH", "MINOR", "DORIAN", "PHRYGIAN", "PENTA", "WHOLE TONE",
                                             "CHROMATIC", "OCTAVES" }, 1));
        add (real ("granSpread", "SPREAD", 0.0f, 3.0f, 1.5f, "oct"));
        add (real ("granEvolve", "EVOLVE", 0.0f, 1.0f, 0.25f));
        add (integer ("granLength", "STEPS", 2, 16, 8));                                          // 85
        add (real ("granPath", "PATH", 0.0f, 1.0f, 0.45f));
        add (real ("granAccent", "ACCENT", 0.0f, 1.0f, 0.5f));
        // Has the same limits as toneRelease, so when fillLegacy() borrows a release of 900 ms for
        // a missing decay, its clamp to this range leaves 900 unchanged. A narrower range would
        // alter such sounds.
        add (real ("toneDecay", "DECAY", 5.0f, 12000.0f, 700.0f, "ms", 1000.0f));
        add (real ("toneSustain", "SUSTAIN", 0.0f, 1.0f, 0.6f));
        add (real ("plateDamper", "DAMPER", 0.0f, 1.0f, 0.7f));                                    // 90

        // Checks in debug builds that the add() calls filled the table exactly. Only the count is
        // compared, so two swapped rows would pass unnoticed.
        jassert (row == numParams);
        return t;
    }
} // namespace

const ParamSpec& getParamSpec (int index)
{
    // Built on the first call, with the language's thread-safe initialisation, and kept until the
    // program exits, so callers may hold the returned reference. The first call allocates the rows
    // and strings; later calls only index.
    static const std::vector<ParamSpec> table = buildTable();
    // An index of -1 gives row 0 and 91 gives row 90, so a bad index yields the wrong row rather
    // than a read outside the table.
    return table[(size_t) juce::jlimit (0, numParams - 1, index)];
}
} // namespace vorn::tarnelo
