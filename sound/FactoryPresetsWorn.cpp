#include "sound/FactoryPresets.h"

// WORN: old plates and tired salt: wear (LOSS), drive, slack tape, grains that stick or fall
// off. The group pass sets the sustain, the damper and a short release cap.
namespace vorn::tarnelo::presets
{
void addWorn (std::vector<Preset>& list)
{
    using namespace pid;
    const char* const group = "WORN";

    add (list, "TILTED", group, {
        { toneDirect, 0.1404f },
        { saltAmount, 0.9f }, { saltGrip, 0.3f }, { saltJump, 0.6f }, { saltTilt, 0.6f }, { saltRim, 0 }, { saltLevel, 0.3f },
        { ecoTime, 5 }, { ecoFeedback, 0.55f }, { ecoColour, 0.35f }, { ecoWow, 0.3f }, { ecoMix, 0.35f },
        { outPlate, 0.936f }, { outOutput, 0 },
    });

    // A few loose grains left on a long-ringing plate.
    add (list, "LAST GRAINS", group, {
        { toneDecay, 1200 },
        { plateDecay, 6 }, { plateBright, 0.4f },
        { saltAmount, 0.06f }, { saltGrip, 0.1f }, { saltJump, 0.8f }, { saltPitch, 6000 },
        { ecoTime, 6 }, { ecoFeedback, 0.45f }, { ecoColour, 0.3f }, { ecoWow, 0.35f }, { ecoMix, 0.3f },
        { spaceType, 0 }, { spaceSize, 0.8f }, { spaceDecay, 6 }, { spaceMix, 0.35f },
        { outLoss, 0.1f }, { outOutput, -3 },
    });

    // Steel driven hard into the output stage and worn by LOSS.
    add (list, "BURNT PLATE", group, {
        { genChord, 1 }, { toneDecay, 800 },
        { plateMaterial, 1 }, { plateBright, 0.2f }, { plateGong, 0.4f },
        { ecoColour, 0.15f }, { ecoMix, 0.25f },
        { outDrive, 0.85f }, { outLoss, 0.25f }, { outOutput, -8.9f },
    });

    // A low round brass gong, full GONG, thrown salt.
    add (list, "GONG SALT", group, {
        { genOctave, 1 }, { toneDecay, 900 },
        { plateShape, 1 }, { plateMaterial, 2 }, { plateDecay, 6 }, { plateGong, 0.9f },
        { saltAmount, 0.95f }, { saltJump, 0.6f }, { saltKick, 0.8f },
        { ecoTime, 5 }, { ecoFeedback, 0.4f }, { ecoWow, 0.25f }, { ecoMix, 0.3f },
        { spaceMix, 0.25f },
        { outOutput, -7 },
    });

    // Low-passed, worn and wobbling, like a sound from further back.
    add (list, "FADED", group, {
        { genChord, 4 }, { toneAttack, 80 }, { toneDecay, 1500 },
        { plateBright, 0.25f },
        { fxOn, 1 }, { fxType, 11 }, { fxA, 0.5f }, { fxB, 0.1f },
        { ecoFeedback, 0.5f }, { ecoColour, 0.1f }, { ecoWow, 0.45f }, { ecoMix, 0.35f },
        { spaceDamp, 0.7f }, { spaceMix, 0.3f },
        { outLoss, 0.5f }, { outOutput, -3.8f },
    });

    // Caked salt that barely moves, low clicks, crushed bits on tin.
    add (list, "CRUST", group, {
        { toneDecay, 600 },
        { plateMaterial, 4 }, { plateDecay, 2.5f },
        { saltAmount, 1 }, { saltGrip, 0.85f }, { saltJump, 0.3f }, { saltPitch, 2500 },
        { fxOn, 1 }, { fxType, 2 }, { fxA, 0.45f }, { fxB, 0.5f }, { fxMix, 0.6f },
        { ecoTime, 2 }, { ecoMix, 0.2f },
        { outLoss, 0.3f }, { outOutput, -0.6f },
    });

    // No rim and a steep tilt: the salt jumps and slides off the plate for good.
    add (list, "SALT RUNS OFF", group, {
        { genOctave, 3 }, { toneDecay, 1200 },
        { plateDecay, 5 },
        { saltAmount, 1 }, { saltGrip, 0.1f }, { saltJump, 0.85f }, { saltTilt, 0.85f }, { saltRim, 0 }, { saltKick, 0.6f },
        { ecoTime, 5 }, { ecoFeedback, 0.45f }, { ecoWow, 0.3f }, { ecoMix, 0.3f },
        { spaceMix, 0.22f },
        { outLoss, 0.08f }, { outOutput, -2.4f },
    }, Tuning { 2, 2 });

    // No salt at all: the bare steel plate and a long hall.
    add (list, "EMPTY PLATE", group, {
        { toneDecay, 1000 },
        { plateMaterial, 1 }, { plateDecay, 10 }, { plateBright, 0.55f }, { plateGong, 0.2f },
        { saltAmount, 0 },
        { ecoTime, 7 }, { ecoFeedback, 0.4f }, { ecoColour, 0.3f }, { ecoWow, 0.3f }, { ecoMix, 0.3f },
        { spaceType, 0 }, { spaceSize, 0.9f }, { spaceDecay, 10 }, { spaceMix, 0.4f },
        { outLoss, 0.12f }, { outOutput, -4.4f },
    });

    // Porcelain with a crack: folded, worn, quartal.
    add (list, "CRACKED", group, {
        { genChord, 8 }, { toneDecay, 500 },
        { plateMaterial, 3 }, { plateDecay, 3 },
        { saltAmount, 0.7f }, { saltPitch, 7000 },
        { fxOn, 1 }, { fxType, 1 }, { fxA, 0.45f }, { fxB, 0.3f }, { fxMix, 0.6f },
        { ecoTime, 1 }, { ecoMix, 0.25f },
        { outLoss, 0.35f }, { outOutput, -4.4f },
    });

    // Dull steel with the top rusted off, gritty drive, sticky salt.
    add (list, "RUSTED", group, {
        { toneDecay, 1000 },
        { plateMaterial, 1 }, { plateBright, 0.12f }, { plateGong, 0.35f },
        { saltGrip, 0.6f }, { saltPitch, 2800 },
        { fxOn, 1 }, { fxType, 0 }, { fxA, 0.35f }, { fxB, 0.15f }, { fxMix, 0.7f },
        { ecoColour, 0.15f }, { ecoWow, 0.4f }, { ecoMix, 0.3f },
        { outLoss, 0.4f }, { outOutput, -5.9f },
    });

    // A full load of heavy grains on low brass octaves: low, thick clicks.
    add (list, "HEAVY SALT", group, {
        { genOctave, 1 }, { genChord, 9 },
        { plateMaterial, 2 }, { plateDecay, 3 }, { plateBright, 0.35f },
        { saltAmount, 1 }, { saltGrip, 0.7f }, { saltJump, 0.2f }, { saltKick, 0.9f }, { saltPitch, 1600 },
        { ecoTime, 3 }, { ecoFeedback, 0.35f }, { ecoMix, 0.25f },
        { outLoss, 0.12f }, { outOutput, -3.7f },
    });

    // Damp salt that clings and hops short; a watery chorus.
    add (list, "WET SALT", group, {
        { toneDecay, 1200 },
        { plateDecay, 4 }, { plateBright, 0.35f },
        { saltAmount, 0.9f }, { saltGrip, 0.9f }, { saltJump, 0.15f }, { saltPitch, 1900 },
        { fxOn, 1 }, { fxType, 3 }, { fxA, 0.3f }, { fxB, 0.7f }, { fxMix, 0.6f },
        { ecoWow, 0.5f }, { ecoMix, 0.35f },
        { spaceDamp, 0.6f }, { spaceMix, 0.35f },
        { outOutput, 0.4f },
    });

    // Slack tape, a slow flange, heavy wear.
    add (list, "OLD FILM", group, {
        { toneWave, 1 }, { toneBeat, 0.4f }, { toneDecay, 900 },
        { plateBright, 0.3f },
        { fxOn, 1 }, { fxType, 5 }, { fxA, 0.05f }, { fxB, 0.2f }, { fxMix, 0.35f },
        { ecoFeedback, 0.45f }, { ecoColour, 0.2f }, { ecoWow, 0.85f }, { ecoMix, 0.35f },
        { spaceType, 1 }, { spaceMix, 0.2f },
        { outLoss, 0.55f }, { outOutput, -0.7f },
    });

    // Full GONG on steel, every grain loose and kicked.
    add (list, "GONG STORM", group, {
        { genOctave, 1 }, { genChord, 2 }, { toneDecay, 1500 },
        { plateMaterial, 1 }, { plateDecay, 5 }, { plateGong, 1 },
        { saltAmount, 1 }, { saltGrip, 0.05f }, { saltJump, 0.95f }, { saltKick, 1 },
        { ecoTime, 3 }, { ecoFeedback, 0.55f }, { ecoMix, 0.35f },
        { spaceType, 0 }, { spaceMix, 0.3f },
        { outDrive, 0.4f }, { outOutput, -7.2f },
    });

    // A thin film of fine grains, very high clicks, hiss.
    add (list, "DUST", group, {
        { toneLevel, 0.5f }, { toneDecay, 400 },
        { plateDecay, 3 }, { plateBright, 0.6f },
        { saltAmount, 0.2f }, { saltGrip, 0.02f }, { saltJump, 0.9f }, { saltPitch, 12000 },
        { ecoType, 1 }, { ecoTime, 0 }, { ecoFeedback, 0.3f }, { ecoMix, 0.2f },
        { spaceMix, 0.15f },
        { outLoss, 0.35f }, { outOutput, -1.2f },
    });

    // A dark plate fading into a cloud.
    add (list, "LAST LIGHT", group, {
        { genChord, 2 }, { toneAttack, 200 }, { toneDecay, 2000 },
        { plateDecay, 8 }, { plateBright, 0.2f },
        { ecoFeedback, 0.5f }, { ecoColour, 0.15f }, { ecoMix, 0.3f },
        { spaceType, 5 }, { spaceSize, 0.9f }, { spaceDecay, 12 }, { spaceDamp, 0.7f }, { spaceMix, 0.5f },
        { outLoss, 0.15f }, { outOutput, -4.3f },
    });

    // ROCK tips the plate back and forth every two bars; the salt slides with it.
    add (list, "ROCKING SALT", group, {
        { genChord, 6 }, { toneDecay, 900 },
        { plateDecay, 4 },
        { saltAmount, 0.9f }, { saltGrip, 0.2f }, { saltJump, 0.6f },
        { moveRate, 1 }, { moveTilt, 0.9f },
        { ecoTime, 5 }, { ecoWow, 0.4f }, { ecoMix, 0.3f },
        { outOutput, -3.3f },
    });

    // Bright glass that rings on and on in a bright, undamped room.
    add (list, "FROZEN ROOM", group, {
        { genChord, 5 }, { toneAttack, 50 }, { toneDecay, 2500 },
        { plateDecay, 12 }, { plateBright, 0.8f },
        { ecoOn, 0 },
        { spaceType, 1 }, { spaceSize, 1 }, { spaceDecay, 2.5f }, { spaceDamp, 0.05f }, { spaceMix, 0.5f },
        { outLoss, 0.05f }, { outOutput, -6 },
    });
}
} // namespace vorn::tarnelo::presets
