#include "sound/FactoryPresets.h"

// TONES: the generator holds plain tones (sines, twin sines) that are heard mostly direct,
// with the plate ringing along underneath. GONG stays off so the pitch never bends.
namespace vorn::tarnelo::presets
{
void addTones (std::vector<Preset>& list)
{
    using namespace pid;
    const char* const group = "TONES";
    const std::initializer_list<Setting> held {
        { genOn, 1 }, { toneMode, 0 }, { moveScatter, 0 }, { toneDecay, 1000 },
        { toneSustain, 1 }, { plateDamper, 0 }, { plateGong, 0 },
    };

    add (list, "TEST TONE", group, held, {
        { genOctave, 4 }, { toneAttack, 600 }, { toneRelease, 2500 }, { toneDirect, 0.366f },
        { plateMaterial, 1 }, { plateSize, 440 }, { plateBright, 0.6f },
        { saltAmount, 0.3f }, { saltJump, 0.4f }, { saltLevel, 0.3f },
        { ecoTime, 2 }, { ecoFeedback, 0.3f }, { ecoColour, 0.5f }, { ecoWow, 0 }, { ecoMix, 0.2f },
        { outPlate, 0.244f }, { outDrive, 0.05f }, { outOutput, -10.6f },
    });

    // Two sines a little under one beat per second apart.
    add (list, "TWIN SINES", group, held, {
        { genOctave, 3 }, { toneWave, 1 }, { toneBeat, 0.8f }, { toneAttack, 500 }, { toneRelease, 2500 },
        { toneDirect, 0.3f },
        { plateSize, 220 },
        { saltAmount, 0.4f }, { saltLevel, 0.2f },
        { ecoTime, 5 }, { ecoFeedback, 0.3f }, { ecoMix, 0.18f },
        { outPlate, 0.4f }, { outDrive, 0.05f }, { outOutput, -4.5f },
    });

    // TRACK pulls the glass plate onto the sine, so the two ring as one.
    add (list, "SINE ON GLASS", group, held, {
        { genRoot, 4 }, { genOctave, 3 }, { toneAttack, 800 }, { toneRelease, 3000 }, { toneDirect, 0.2f },
        { plateTrack, 1 }, { plateDecay, 6 }, { plateBright, 0.7f },
        { saltLevel, 0.25f },
        { ecoTime, 6 }, { ecoFeedback, 0.35f }, { ecoColour, 0.6f }, { ecoMix, 0.2f },
        { spaceMix, 0.22f },
        { outPlate, 0.7f }, { outOutput, -10.3f },
    });

    add (list, "BEATING PAIR", group, held, {
        { genRoot, 0 }, { genOctave, 4 }, { toneWave, 1 }, { toneBeat, 3 }, { toneAttack, 600 }, { toneRelease, 2500 },
        { toneDirect, 0.28f },
        { plateMaterial, 1 }, { plateSize, 262 }, { plateBright, 0.55f },
        { saltAmount, 0.5f }, { saltLevel, 0.2f },
        { ecoTime, 2 }, { ecoFeedback, 0.3f }, { ecoMix, 0.15f },
        { outPlate, 0.45f }, { outOutput, -3.7f },
    });

    // A55 with the plate's first mode on it, a little driven.
    add (list, "SUBTONE", group, held, {
        { genOctave, 1 }, { toneLevel, 0.9f }, { toneAttack, 900 }, { toneRelease, 3000 }, { toneDirect, 0.4f },
        { plateSize, 55 }, { plateDecay, 6 }, { plateBright, 0.3f },
        { saltAmount, 0.7f }, { saltGrip, 0.2f }, { saltJump, 0.6f }, { saltPitch, 2500 },
        { ecoOn, 0 },
        { spaceType, 1 }, { spaceMix, 0.12f },
        { outPlate, 0.6f }, { outDrive, 0.2f }, { outOutput, -14.8f },
    });

    // A dry, steady C6, near a kilohertz: no echo, no room, no drive.
    add (list, "CALIBRATION", group, held, {
        { genRoot, 0 }, { genOctave, 5 }, { toneAttack, 20 }, { toneRelease, 200 }, { toneDirect, 0.45f },
        { plateMaterial, 1 }, { plateSize, 1046.5f }, { plateDecay, 2 },
        { saltAmount, 0.2f }, { saltLevel, 0.15f },
        { ecoOn, 0 }, { spaceOn, 0 },
        { outPlate, 0.2f }, { outDrive, 0 }, { outOutput, -7.9f },
    });

    add (list, "HIGH GLASS", group, held, {
        { genRoot, 4 }, { genOctave, 5 }, { toneLevel, 0.5f }, { toneAttack, 400 }, { toneRelease, 2500 },
        { toneDirect, 0.15f },
        { plateSize, 660 }, { plateTrack, 0.5f }, { plateDecay, 5 }, { plateBright, 0.85f },
        { saltGrip, 0.2f }, { saltPitch, 11000 }, { saltLevel, 0.2f },
        { ecoTime, 4 }, { ecoFeedback, 0.45f }, { ecoColour, 0.85f }, { ecoMix, 0.22f },
        { spaceDecay, 4 }, { spaceMix, 0.25f },
        { outOutput, -3.7f },
    });

    // An open minor seventh in sines.
    add (list, "PURE CHORD", group, held, {
        { genRoot, 2 }, { genOctave, 3 }, { genChord, 4 }, { toneAttack, 1200 }, { toneRelease, 3000 },
        { toneDirect, 0.22f },
        { plateSize, 147 }, { plateDecay, 4 },
        { saltAmount, 0.5f }, { saltLevel, 0.2f },
        { ecoTime, 5 }, { ecoFeedback, 0.3f }, { ecoMix, 0.15f },
        { spaceType, 0 }, { spaceMix, 0.2f },
        { outPlate, 0.5f }, { outOutput, -11.4f },
    });

    // A slow minor-eleventh pad of sines in a large hall.
    add (list, "SINE CHAPEL", group, held, {
        { genRoot, 7 }, { genChord, 3 }, { toneAttack, 2500 }, { toneRelease, 5000 }, { toneDirect, 0.2f },
        { plateMaterial, 1 }, { plateSize, 98 }, { plateDecay, 8 }, { plateBright, 0.45f },
        { saltLevel, 0.22f },
        { ecoTime, 7 }, { ecoFeedback, 0.35f }, { ecoColour, 0.35f }, { ecoMix, 0.18f },
        { spaceType, 0 }, { spaceSize, 0.9f }, { spaceDecay, 9 }, { spaceDamp, 0.5f }, { spaceMix, 0.4f },
        { outPlate, 0.55f }, { outOutput, -11.1f },
    });

    // A twin tone that beats once every four seconds.
    add (list, "SLOW BEAT", group, held, {
        { genRoot, 5 }, { genOctave, 3 }, { toneWave, 1 }, { toneBeat, 0.25f }, { toneAttack, 1500 },
        { toneRelease, 3500 }, { toneDirect, 0.3f },
        { plateMaterial, 2 }, { plateSize, 175 }, { plateDecay, 5 }, { plateBright, 0.4f },
        { saltAmount, 0.45f }, { saltLevel, 0.2f },
        { ecoTime, 5 }, { ecoFeedback, 0.35f }, { ecoWow, 0.1f }, { ecoMix, 0.18f },
        { spaceMix, 0.25f },
        { outPlate, 0.45f }, { outOutput, -5.7f },
    });

    // Fast-beating quartal twins on the round plate while the pickups sway through the
    // interference.
    add (list, "MOIRE", group, held, {
        { genRoot, 11 }, { genOctave, 3 }, { genChord, 8 }, { toneWave, 1 }, { toneBeat, 6 },
        { toneAttack, 700 }, { toneRelease, 2500 }, { toneDirect, 0.18f },
        { plateShape, 1 }, { plateSize, 120 }, { plateDecay, 4 }, { plateBright, 0.6f },
        { saltLevel, 0.22f },
        { moveRate, 1 }, { moveDrift, 0.8f },
        { ecoTime, 1 }, { ecoFeedback, 0.4f }, { ecoMix, 0.18f },
        { outPlate, 0.6f }, { outOutput, -5.4f },
    });

    // Three octaves of A on a glass plate that tracks the lowest.
    add (list, "OCTAVE GLASS", group, held, {
        { genOctave, 3 }, { genChord, 9 }, { toneAttack, 600 }, { toneRelease, 2800 }, { toneDirect, 0.2f },
        { plateSize, 220 }, { plateTrack, 1 }, { plateDecay, 6 }, { plateBright, 0.75f },
        { saltPitch, 8000 }, { saltLevel, 0.22f },
        { ecoTime, 6 }, { ecoFeedback, 0.4f }, { ecoColour, 0.7f }, { ecoMix, 0.2f },
        { spaceSize, 0.6f }, { spaceMix, 0.25f },
        { outPlate, 0.6f }, { outOutput, -12.3f },
    });

    // D1 on a big brass plate, with a long dark hall behind it.
    add (list, "DEEP SINE", group, held, {
        { genRoot, 2 }, { genOctave, 1 }, { toneLevel, 0.95f }, { toneAttack, 1500 }, { toneRelease, 4000 },
        { toneDirect, 0.5f },
        { plateMaterial, 2 }, { plateSize, 36.7f }, { plateDecay, 8 }, { plateBright, 0.25f },
        { saltGrip, 0.15f }, { saltJump, 0.7f }, { saltPitch, 1800 },
        { ecoTime, 7 }, { ecoFeedback, 0.3f }, { ecoColour, 0.2f }, { ecoMix, 0.12f },
        { spaceType, 0 }, { spaceSize, 0.8f }, { spaceDecay, 6 }, { spaceDamp, 0.7f }, { spaceMix, 0.2f },
        { outPlate, 0.55f }, { outDrive, 0.25f }, { outOutput, -16 },
    });

    // Stacked fifths on C.
    add (list, "FIFTH TONE", group, held, {
        { genRoot, 0 }, { genChord, 7 }, { toneAttack, 900 }, { toneRelease, 2800 }, { toneDirect, 0.25f },
        { plateMaterial, 1 }, { plateSize, 131 }, { plateDecay, 5 }, { plateBright, 0.55f },
        { saltAmount, 0.55f }, { saltLevel, 0.2f },
        { ecoTime, 3 }, { ecoFeedback, 0.35f }, { ecoMix, 0.18f },
        { spaceType, 1 }, { spaceSize, 0.6f }, { spaceMix, 0.2f },
        { outPlate, 0.5f }, { outOutput, -11.2f },
    });
}
} // namespace vorn::tarnelo::presets
