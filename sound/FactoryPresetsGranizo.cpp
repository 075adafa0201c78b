#include "sound/FactoryPresets.h"

// GRANIZO: the hail sequencer strikes the plate in time; each preset is a kind of weather on
// a kind of plate. The group pass sets no sustain and no damper.
namespace vorn::tarnelo::presets
{
void addGranizo (std::vector<Preset>& list)
{
    using namespace pid;
    const char* const group = "GRANIZO";

    add (list, "FIRST HAIL", group, {
        { toneAttack, 2 }, { toneDecay, 900 },
        { saltKick, 0.3f },
        { spaceMix, 0.2f },
        { granOn, 1 }, { granDensity, 0.45f }, { granSpread, 1 }, { granEvolve, 0.2f },
        { outOutput, -8.4f },
    });

    // Quick pentatonic sixteenths drumming on tin.
    add (list, "TIN ROOF", group, {
        { genOctave, 3 }, { toneAttack, 1 }, { toneDecay, 200 }, { toneRelease, 300 },
        { plateMaterial, 4 }, { plateDecay, 2 }, { plateBright, 0.55f },
        { saltKick, 0.6f },
        { ecoOn, 0 },
        { spaceType, 1 }, { spaceMix, 0.15f },
        { granOn, 1 }, { granRate, 3 }, { granDensity, 0.7f }, { granScale, 4 }, { granSpread, 1 }, { granAccent, 0.7f },
        { outOutput, -9.7f },
    });

    // Sixteenth triplets over two octaves of Dorian on bright glass.
    add (list, "GLASS RAIN", group, {
        { genOctave, 3 }, { toneAttack, 1 }, { toneDecay, 400 }, { toneRelease, 600 },
        { plateDecay, 4 }, { plateBright, 0.85f },
        { ecoTime, 4 }, { ecoFeedback, 0.35f }, { ecoColour, 0.8f }, { ecoMix, 0.2f },
        { spaceSize, 0.7f }, { spaceMix, 0.3f },
        { granOn, 1 }, { granRate, 4 }, { granDensity, 0.6f }, { granScale, 2 }, { granSpread, 2 }, { granPath, 0.8f },
        { outOutput, -15.1f },
    });

    // Thirty-second chromatic hail, every strike a full kick into loose salt.
    add (list, "SALT STORM", group, {
        { toneAttack, 1 }, { toneDecay, 100 }, { toneRelease, 150 },
        { plateDecay, 2.5f }, { plateGong, 0.4f },
        { saltAmount, 1 }, { saltGrip, 0.05f }, { saltJump, 0.9f }, { saltKick, 1 }, { saltLevel, 0.448f },
        { ecoOn, 0 },
        { spaceMix, 0.15f },
        { granOn, 1 }, { granRate, 5 }, { granDensity, 0.8f }, { granScale, 6 }, { granPath, 1 }, { granAccent, 0.8f },
        { outDrive, 0.3f }, { outOutput, -15.1f },
    });

    // One stone a beat, each left to ring in a long hall.
    add (list, "SLOW HAIL", group, {
        { toneAttack, 5 }, { toneDecay, 2000 }, { toneRelease, 2500 },
        { plateDecay, 8 }, { plateBright, 0.45f },
        { ecoTime, 7 }, { ecoFeedback, 0.4f }, { ecoMix, 0.25f },
        { spaceType, 0 }, { spaceSize, 0.8f }, { spaceDecay, 6 }, { spaceMix, 0.35f },
        { granOn, 1 }, { granRate, 0 }, { granDensity, 0.85f }, { granSpread, 2 }, { granLength, 12 },
        { outOutput, -12.3f },
    });

    // The hail plays the keys you held last, on a round steel bell.
    add (list, "LATCHED BELLS", group, {
        { toneLevel, 0.4f }, { toneAttack, 1 }, { toneDecay, 800 }, { toneRelease, 1500 },
        { plateShape, 1 }, { plateMaterial, 1 }, { plateDecay, 6 }, { plateBright, 0.7f }, { plateGong, 0.35f },
        { ecoTime, 5 }, { ecoFeedback, 0.35f }, { ecoMix, 0.22f },
        { spaceMix, 0.25f },
        { granOn, 1 }, { granRate, 2 }, { granDensity, 0.65f }, { granScale, 0 }, { granSpread, 2 },
        { outPlate, 0.5f }, { outOutput, -14.4f },
    });

    // Fine, fast noise grains high over three octaves.
    add (list, "SLEET", group, {
        { genOctave, 4 }, { toneWave, 3 }, { toneAttack, 1 }, { toneDecay, 60 }, { toneRelease, 90 },
        { plateDecay, 1.5f }, { plateBright, 0.9f },
        { saltKick, 0.5f }, { saltPitch, 11000 },
        { ecoOn, 0 },
        { spaceMix, 0.2f },
        { granOn, 1 }, { granRate, 5 }, { granDensity, 0.55f }, { granSpread, 3 }, { granAccent, 0.9f },
        { outOutput, -12.3f },
    });

    // Crushed pulses on tin, driven and worn.
    add (list, "GRIT", group, {
        { toneWave, 2 }, { toneAttack, 1 }, { toneDecay, 150 }, { toneRelease, 200 },
        { plateMaterial, 4 }, { plateDecay, 1.5f },
        { saltGrip, 0.1f },
        { fxOn, 1 }, { fxType, 2 }, { fxA, 0.6f }, { fxB, 0.6f }, { fxMix, 0.8f },
        { ecoOn, 0 },
        { granOn, 1 }, { granRate, 3 }, { granDensity, 0.6f }, { granScale, 3 },
        { outDrive, 0.4f }, { outLoss, 0.25f }, { outOutput, -14.5f },
    });

    // Only the root, in octaves over three of them, on low porcelain.
    add (list, "OCTAVE STONES", group, {
        { genOctave, 1 }, { toneAttack, 1 }, { toneDecay, 500 }, { toneRelease, 800 },
        { plateMaterial, 3 }, { plateDecay, 6 }, { plateBright, 0.35f },
        { ecoTime, 5 }, { ecoFeedback, 0.35f }, { ecoMix, 0.22f },
        { spaceType, 1 }, { spaceMix, 0.2f },
        { granOn, 1 }, { granRate, 1 }, { granDensity, 0.55f }, { granScale, 7 }, { granSpread, 3 },
        { outOutput, -4.8f },
    });

    add (list, "HAIL ON BRASS", group, {
        { toneAttack, 1 }, { toneDecay, 600 },
        { plateMaterial, 2 }, { plateDecay, 4 }, { plateGong, 0.35f },
        { ecoTime, 3 }, { ecoFeedback, 0.4f }, { ecoMix, 0.25f },
        { granOn, 1 }, { granRate, 3 }, { granDensity, 0.55f }, { granScale, 5 }, { granSpread, 1.5f },
        { outOutput, -12.2f },
    });

    add (list, "PORCELAIN RAIN", group, {
        { genOctave, 3 }, { toneAttack, 1 }, { toneDecay, 300 }, { toneRelease, 500 },
        { plateMaterial, 3 }, { plateDecay, 8 }, { plateBright, 0.55f },
        { ecoTime, 2 }, { ecoFeedback, 0.3f }, { ecoMix, 0.2f },
        { spaceMix, 0.25f },
        { granOn, 1 }, { granRate, 4 }, { granDensity, 0.5f }, { granScale, 4 }, { granSpread, 2 }, { granPath, 0.7f },
        { outOutput, -9.7f },
    });

    // Sparse Phrygian hail on a dark plate in a big, damped hall.
    add (list, "NIGHT HAIL", group, {
        { toneAttack, 3 }, { toneDecay, 1500 }, { toneRelease, 2000 },
        { plateDecay, 7 }, { plateBright, 0.15f },
        { ecoFeedback, 0.5f }, { ecoColour, 0.15f }, { ecoMix, 0.3f },
        { spaceType, 0 }, { spaceSize, 0.9f }, { spaceDecay, 8 }, { spaceDamp, 0.7f }, { spaceMix, 0.45f },
        { granOn, 1 }, { granRate, 2 }, { granDensity, 0.4f }, { granScale, 3 },
        { outOutput, -7.2f },
    });

    add (list, "SPRING HAIL", group, {
        { toneAttack, 1 }, { toneDecay, 300 },
        { plateMaterial, 1 }, { plateDecay, 3 },
        { ecoOn, 0 },
        { spaceType, 3 }, { spaceDecay, 3 }, { spaceMix, 0.45f },
        { granOn, 1 }, { granRate, 3 }, { granDensity, 0.6f },
        { outOutput, -13.3f },
    });

    // Sparse eighths into a long, wobbling dotted echo.
    add (list, "DUB HAIL", group, {
        { toneAttack, 2 }, { toneDecay, 700 },
        { plateDecay, 4 }, { plateBright, 0.4f },
        { ecoTime, 3 }, { ecoFeedback, 0.65f }, { ecoColour, 0.3f }, { ecoWow, 0.35f }, { ecoMix, 0.45f },
        { spaceMix, 0.25f },
        { granOn, 1 }, { granRate, 1 }, { granDensity, 0.35f }, { granScale, 4 }, { granLength, 16 },
        { outOutput, -5.6f },
    });

    // The pattern keeps changing and roams the long plate while the plate's size wanders.
    add (list, "WANDERING HAIL", group, {
        { toneAttack, 2 }, { toneDecay, 800 },
        { plateShape, 2 }, { plateDecay, 5 },
        { moveRate, 2 }, { moveOrbit, 0.6f }, { moveSize, 0.6f },
        { ecoTime, 5 }, { ecoFeedback, 0.45f }, { ecoMix, 0.3f },
        { spaceMix, 0.25f },
        { granOn, 1 }, { granRate, 2 }, { granDensity, 0.5f }, { granScale, 5 }, { granEvolve, 0.9f },
        { granLength, 16 }, { granPath, 1 },
        { outOutput, -15.3f },
    });
}
} // namespace vorn::tarnelo::presets
