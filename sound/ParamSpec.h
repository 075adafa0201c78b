/*
 * Defines what the sound code shares: a flat array of 91 floats, a matching array of flags, and a
 * description of each row. One index ties them together: values[pid::toneDecay] holds the value,
 * getParamSpec (pid::toneDecay) gives its range and default, and the mask at that index tells
 * whether it was supplied. Toggles and choices are stored as floats too, so the spec's kind says
 * how to read the number.
 */
#pragma once

#include <array>
#include <juce_core/juce_core.h>

namespace vorn::tarnelo
{
constexpr int numParams = 91;

/** Plain (not normalised) values of the 91 sound parameters, indexed by table row. */
using Values = std::array<float, numParams>;

/** Which entries of a Values array a stored state or preset actually supplied. */
using ValueMask = std::array<bool, numParams>;

/** Kinds of parameter, stored as an int in the row. */
struct ParamKind
{
    // Scoped by the struct so that real, integer, toggle and choice stay free as names for the row
    // builders in ParamTable.cpp.
    enum : int
    {
        real = 0,
        integer = 1,
        toggle = 2,
        choice = 3
    };
};

struct ParamSpec
{
    juce::String id;
    juce::String name;
    juce::String unit;
    int kind = ParamKind::real;
    // Both ends are inclusive: a toggle runs 0..1, a choice from 0 to its last caption.
    float min = 0.0f;
    float max = 1.0f;
    float defaultValue = 0.0f;
    // Stays 0 when a row gives no centre, as in integer, toggle and choice rows.
    float centre = 0.0f;
    juce::StringArray choices;
};

/** Row by index, clamped to 0..90. */
const ParamSpec& getParamSpec (int index);

/** Row indices by parameter id, so code reads values as v[pid::plateSize]. */
namespace pid
{
    // Each number must equal the row's position in buildTable(); only that order links an id to
    // its spec. Moving a row also affects partOf(), which compares bare numbers, and fillLegacy(),
    // which zeroes missing rows in the run toneMode..granOn.
    enum Index : int
    {
        genOn = 0,
        genRoot = 1,
        genOctave = 2,
        genChord = 3,
        toneWave = 4,
        toneLevel = 5,
        toneBeat = 6,
        toneAttack = 7,
        toneRelease = 8,
        toneSweep = 9,
        toneSweepRate = 10,
        toneDirect = 11,
        plateShape = 12,
        plateMaterial = 13,
        plateSize = 14,
        plateTrack = 15,
        plateDecay = 16,
        plateBright = 17,
        plateGong = 18,
        exciteX = 19,
        exciteY = 20,
        pickLX = 21,
        pickLY = 22,
        pickRX = 23,
        pickRY = 24,
        saltOn = 25,
        saltAmount = 26,
        saltGrip = 27,
        saltJump = 28,
        saltTilt = 29,
        saltRim = 30,
        saltFresh = 31,
        saltPitch = 32,
        saltLevel = 33,
        ecoOn = 34,
        ecoTime = 35,
        ecoFeedback = 36,
        ecoColour = 37,
        ecoWow = 38,
        ecoMix = 39,
        outPlate = 40,
        outDrive = 41,
        outLoss = 42,
        outOutput = 43,
        tempo = 44,
        genWithPlay = 45,
        genFine = 46,
        toneGlide = 47,
        toneVelocity = 48,
        plateFigure = 49,
        plateHand = 50,
        saltGrain = 51,
        moveOn = 52,
        moveRate = 53,
        moveOrbit = 54,
        moveDrift = 55,
        moveSize = 56,
        moveTilt = 57,
        fxOn = 58,
        fxType = 59,
        fxA = 60,
        fxB = 61,
        fxMix = 62,
        ecoType = 63,
        ecoPingPong = 64,
        spaceOn = 65,
        spaceType = 66,
        spaceSize = 67,
        spaceDecay = 68,
        spaceDamp = 69,
        spacePredelay = 70,
        spaceFreeze = 71,
        spaceMix = 72,
        outWidth = 73,
        toneMode = 74,
        toneHit = 75,
        saltKick = 76,
        saltTune = 77,
        moveScatter = 78,
        granOn = 79,
        granRate = 80,
        granDensity = 81,
        granScale = 82,
        granSpread = 83,
        granEvolve = 84,
        granLength = 85,
        granPath = 86,
        granAccent = 87,
        toneDecay = 88,
        toneSustain = 89,
        plateDamper = 90,
    };
}
} // namespace vorn::tarnelo
