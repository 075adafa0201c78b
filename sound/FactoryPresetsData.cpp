#include "sound/FactoryPresets.h"

// DATA: short, clipped tones, pulses and noise, digital repeats and the salt as a field of
// clicks. The group pass sets a low sustain, a firm damper and a short release cap.
namespace vorn::tarnelo::presets
{
void addData (std::vector<Preset>& list)
{
    using namespace pid;
    const char* const group = "DATA";

    add (list, "FAX PLATE", group, {
        { genOctave, 3 }, { toneWave, 2 }, { toneLevel, 0.6f }, { toneAttack, 5 }, { toneDecay, 300 },
        { toneRelease, 300 }, { toneDirect, 0.1344f },
        { plateSize, 220 }, { plateDecay, 2 }, { plateBright, 0.7f }, { plateGong, 0.1f },
        { saltAmount, 0.9f }, { saltGrip, 0.2f }, { saltJump, 0.6f }, { saltPitch, 9000 }, { saltLevel, 0.6f },
        { ecoTime, 0 }, { ecoFeedback, 0.35f }, { ecoColour, 0.7f }, { ecoWow, 0 }, { ecoMix, 0.25f },
        { outPlate, 0.896f }, { outOutput, -1.6f },
    });

    // A twin tone warbling at 14 Hz through a flanger.
    add (list, "MODEM", group, {
        { genOctave, 3 }, { genChord, 7 }, { toneWave, 1 }, { toneBeat, 14 }, { toneAttack, 2 }, { toneDecay, 200 },
        { toneRelease, 400 },
        { plateSize, 300 }, { plateDecay, 1.5f }, { plateBright, 0.8f },
        { fxOn, 1 }, { fxType, 5 }, { fxA, 0.8f }, { fxB, 0.6f }, { fxMix, 0.5f },
        { ecoType, 1 }, { ecoTime, 0 }, { ecoFeedback, 0.4f }, { ecoMix, 0.25f },
        { spaceType, 1 }, { spaceMix, 0.12f },
        { outOutput, 2.2f },
    });

    // Band-passed noise bursts, worn by LOSS, over a restless layer of salt.
    add (list, "LINE NOISE", group, {
        { genOctave, 4 }, { toneWave, 3 }, { toneAttack, 1 }, { toneDecay, 150 }, { toneRelease, 300 },
        { plateDecay, 1.5f }, { plateBright, 0.7f },
        { saltAmount, 1 }, { saltGrip, 0.1f }, { saltJump, 0.8f }, { saltPitch, 7000 }, { saltLevel, 0.45f },
        { ecoType, 1 }, { ecoTime, 1 }, { ecoFeedback, 0.3f }, { ecoMix, 0.2f },
        { spaceMix, 0.1f },
        { outLoss, 0.4f }, { outOutput, 2.5f },
    });

    // Pulse chords shifted up in frequency, fed back into themselves.
    add (list, "SHIFT REGISTER", group, {
        { genOctave, 3 }, { genChord, 1 }, { toneWave, 2 }, { toneAttack, 1 }, { toneDecay, 120 }, { toneRelease, 250 },
        { plateDecay, 1.2f }, { plateBright, 0.75f },
        { fxOn, 1 }, { fxType, 10 }, { fxA, 0.56f }, { fxB, 0.55f }, { fxMix, 0.8f },
        { ecoType, 1 }, { ecoTime, 2 }, { ecoFeedback, 0.5f }, { ecoMix, 0.3f },
        { outOutput, -7.4f },
    });

    // Almost all salt: every grain loose, every strike a full kick.
    add (list, "CRACKLE FIELD", group, {
        { toneLevel, 0.5f }, { toneDecay, 300 }, { toneRelease, 400 }, { toneDirect, 0.04f },
        { plateDecay, 3 }, { plateBright, 0.6f },
        { saltAmount, 1 }, { saltGrip, 0 }, { saltJump, 1 }, { saltKick, 1 }, { saltPitch, 3000 }, { saltLevel, 0.45f },
        { ecoOn, 0 },
        { spaceType, 1 }, { spaceMix, 0.15f },
        { outPlate, 0.6f }, { outLoss, 0.15f }, { outOutput, 3.6f },
    });

    // Two oscillators in step (no beat) sounding octaves on steel.
    add (list, "PARITY", group, {
        { genOctave, 3 }, { genChord, 9 }, { toneWave, 1 }, { toneBeat, 0 }, { toneAttack, 1 }, { toneDecay, 250 },
        { toneRelease, 350 },
        { plateMaterial, 1 }, { plateDecay, 1.8f }, { plateBright, 0.6f },
        { ecoType, 1 }, { ecoTime, 1 }, { ecoFeedback, 0.35f }, { ecoMix, 0.22f },
        { outOutput, 0.3f },
    });

    // A clack rather than a note: a very short pulse, a hard GONG, salt thrown at each hit.
    add (list, "RELAY", group, {
        { toneWave, 2 }, { toneLevel, 0.8f }, { toneAttack, 1 }, { toneDecay, 30 }, { toneRelease, 60 },
        { plateMaterial, 1 }, { plateDecay, 0.6f }, { plateBright, 0.8f }, { plateGong, 0.4f },
        { saltAmount, 0.9f }, { saltGrip, 0.15f }, { saltJump, 0.7f }, { saltKick, 1 }, { saltPitch, 4000 },
        { ecoType, 1 }, { ecoTime, 1 }, { ecoFeedback, 0.25f }, { ecoMix, 0.2f },
        { spaceType, 1 }, { spaceSize, 0.2f }, { spaceMix, 0.12f },
        { outPlate, 1 }, { outOutput, 0.1f },
    });

    // Stripes: high pulses on the long plate, repeated every sixteenth.
    add (list, "BAR CODE", group, {
        { genOctave, 4 }, { toneWave, 2 }, { toneAttack, 1 }, { toneDecay, 100 }, { toneRelease, 200 },
        { plateShape, 2 }, { plateDecay, 2 }, { plateBright, 0.7f },
        { saltPitch, 8000 },
        { ecoType, 1 }, { ecoTime, 0 }, { ecoFeedback, 0.6f }, { ecoColour, 0.8f }, { ecoMix, 0.3f },
        { outOutput, -5.4f },
    });

    // Coarse bits and held samples on a tin plate.
    add (list, "PUNCH CARD", group, {
        { genOctave, 3 }, { genChord, 1 }, { toneWave, 2 }, { toneAttack, 1 }, { toneDecay, 90 }, { toneRelease, 150 },
        { plateMaterial, 4 }, { plateDecay, 1 },
        { fxOn, 1 }, { fxType, 2 }, { fxA, 0.8f }, { fxB, 0.7f },
        { ecoType, 1 }, { ecoTime, 2 }, { ecoFeedback, 0.3f }, { ecoMix, 0.2f },
        { outOutput, -13.9f },
    });

    add (list, "HANDSHAKE", group, {
        { genOctave, 4 }, { genChord, 6 }, { toneWave, 1 }, { toneBeat, 8 }, { toneAttack, 1 }, { toneDecay, 180 },
        { toneRelease, 300 }, { toneDirect, 0.25f },
        { plateDecay, 1.5f }, { plateBright, 0.8f },
        { fxOn, 1 }, { fxType, 10 }, { fxA, 0.52f }, { fxB, 0.2f }, { fxMix, 0.5f },
        { ecoType, 1 }, { ecoTime, 2 }, { ecoFeedback, 0.4f }, { ecoMix, 0.3f },
        { outPlate, 1 }, { outOutput, 2.2f },
    });

    // Pulse chords through a square-ish ring modulator.
    add (list, "DIAL UP", group, {
        { genOctave, 3 }, { genChord, 4 }, { toneWave, 2 }, { toneAttack, 1 }, { toneDecay, 300 }, { toneRelease, 500 },
        { plateDecay, 1.8f }, { plateBright, 0.65f },
        { fxOn, 1 }, { fxType, 6 }, { fxA, 0.8f }, { fxB, 0.7f }, { fxMix, 0.6f },
        { ecoType, 1 }, { ecoTime, 2 }, { ecoFeedback, 0.45f }, { ecoMix, 0.25f },
        { outOutput, -7.5f },
    });

    // Noise, crushed bits and heavy LOSS; the salt hisses high.
    add (list, "STATIC", group, {
        { genOctave, 5 }, { toneWave, 3 }, { toneAttack, 1 }, { toneDecay, 400 }, { toneRelease, 600 },
        { plateDecay, 2.5f },
        { saltAmount, 0.9f }, { saltGrip, 0.05f }, { saltJump, 0.9f }, { saltPitch, 12000 }, { saltLevel, 0.45f },
        { fxOn, 1 }, { fxType, 2 }, { fxA, 0.6f }, { fxB, 0.3f }, { fxMix, 0.5f },
        { ecoOn, 0 },
        { spaceMix, 0.12f },
        { outLoss, 0.7f }, { outOutput, -0.7f },
    });

    // A high sine carrier with a slowly shifted copy beside it.
    add (list, "CARRIER", group, {
        { genOctave, 5 }, { toneAttack, 5 }, { toneDecay, 600 }, { toneRelease, 900 }, { toneDirect, 0.3f },
        { plateMaterial, 1 }, { plateSize, 500 }, { plateDecay, 2 }, { plateBright, 0.7f },
        { fxOn, 1 }, { fxType, 10 }, { fxA, 0.6f }, { fxB, 0.3f }, { fxMix, 0.6f },
        { ecoType, 1 }, { ecoTime, 5 }, { ecoFeedback, 0.35f }, { ecoMix, 0.2f },
        { outOutput, 0 },
    });

    // Short sine beeps, heard mostly direct.
    add (list, "MORSE PLATE", group, {
        { genOctave, 4 }, { toneAttack, 1 }, { toneDecay, 60 }, { toneRelease, 40 }, { toneDirect, 0.6f },
        { plateMaterial, 1 }, { plateDecay, 1.2f }, { plateBright, 0.6f },
        { ecoType, 1 }, { ecoTime, 0 }, { ecoFeedback, 0.3f }, { ecoMix, 0.2f },
        { spaceType, 1 }, { spaceSize, 0.3f }, { spaceMix, 0.12f },
        { outOutput, 1.2f },
    });

    // Pulse chords thinned by the DJ filter's high-pass side.
    add (list, "CHECKSUM", group, {
        { genOctave, 3 }, { genChord, 3 }, { toneWave, 2 }, { toneAttack, 1 }, { toneDecay, 150 }, { toneRelease, 250 },
        { plateDecay, 1.5f }, { plateBright, 0.7f },
        { fxOn, 1 }, { fxType, 12 }, { fxA, 0.8f }, { fxB, 0.55f },
        { ecoType, 1 }, { ecoTime, 1 }, { ecoFeedback, 0.5f }, { ecoColour, 0.9f }, { ecoMix, 0.3f },
        { outOutput, -10.5f },
    });

    // The salt as the data: loose grains, high clicks, a little wear.
    add (list, "GRAIN DATA", group, {
        { toneLevel, 0.6f }, { toneDecay, 200 }, { toneRelease, 300 }, { toneDirect, 0.05f },
        { plateDecay, 2.5f }, { plateBright, 0.65f },
        { saltAmount, 1 }, { saltGrip, 0.05f }, { saltJump, 0.75f }, { saltKick, 0.8f }, { saltPitch, 12000 }, { saltLevel, 0.45f },
        { ecoType, 1 }, { ecoTime, 0 }, { ecoFeedback, 0.3f }, { ecoMix, 0.2f },
        { outLoss, 0.1f }, { outOutput, 2.3f },
    });

    // Quartal pulses folded into a harsh buzz.
    add (list, "ERROR TONE", group, {
        { genOctave, 4 }, { genChord, 8 }, { toneWave, 2 }, { toneAttack, 1 }, { toneDecay, 250 }, { toneRelease, 400 },
        { plateDecay, 1.5f }, { plateBright, 0.7f },
        { fxOn, 1 }, { fxType, 1 }, { fxA, 0.6f }, { fxB, 0.7f }, { fxMix, 0.8f },
        { ecoType, 1 }, { ecoTime, 3 }, { ecoFeedback, 0.4f }, { ecoMix, 0.25f },
        { outOutput, -12.6f },
    });

    // A round plate through the ring modulator.
    add (list, "RING DATA", group, {
        { genOctave, 3 }, { genChord, 1 }, { toneAttack, 1 }, { toneDecay, 300 }, { toneRelease, 500 },
        { plateShape, 1 }, { plateDecay, 2.5f }, { plateBright, 0.6f },
        { fxOn, 1 }, { fxType, 6 }, { fxA, 0.45f }, { fxB, 0.2f }, { fxMix, 0.7f },
        { ecoType, 1 }, { ecoTime, 2 }, { ecoFeedback, 0.35f }, { ecoMix, 0.25f },
        { outOutput, -0.7f },
    });

    // The STUTTER insert repeats eighth-beat slices of each chord.
    add (list, "STUTTER PLATE", group, {
        { genOctave, 3 }, { genChord, 1 }, { toneAttack, 1 }, { toneDecay, 400 }, { toneRelease, 600 },
        { plateDecay, 2.5f }, { plateBright, 0.6f },
        { fxOn, 1 }, { fxType, 7 }, { fxA, 0.25f }, { fxB, 0.45f },
        { ecoType, 1 }, { ecoMix, 0.15f },
        { outOutput, -1.6f },
    });
}
} // namespace vorn::tarnelo::presets
