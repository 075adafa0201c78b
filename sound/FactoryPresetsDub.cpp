/*
 * Appends 32 presets to the shared list, each written as the rows where it departs from the
 * parameter defaults. No call passes a tuning, so plateSize stays at its default unless a preset
 * writes it, as DEEP KEEL, NICKEL and FOG HORN do. The call order sets the program numbers, so
 * inserting or moving a preset renumbers those behind it. Once all groups are in, the two passes
 * change some of these values again: toneSustain and plateDamper would be overwritten if set here,
 * and toneRelease and saltLevel hold only up to a cap.
 */
#include "sound/FactoryPresets.h"

// DUB: chords struck on the plate and thrown into long, dark echoes and rooms. The group
// pass sets the sustain, the damper and the release cap; the generator stays off.
namespace vorn::tarnelo::presets
{
// Each pair is a table row and its value, and the rows are written one at a time, so the order
// inside a list is free; if a row appeared twice, the later value would win. Choices are stored as
// plain numbers that follow the order of their tables. A genChord of 2, for example, picks the
// third chord, 0, 3, 7, 10, 14, so inserting a chord ahead of it would revoice the presets that
// use it without an error.
void addDub (std::vector<Preset>& list)
{
    using namespace pid;
    // This becomes the category that applyGroupPass compares with its own "DUB" literal. If the
    // two spellings drift apart, the presets leave that branch and lose the sustain of 0.45, the
    // damper of 0.6 and the release cap of 2500.
    const char* const group = "DUB";

    // The release of 3000 doesn't survive: the group pass lowers it to 2500, so raising it further
    // here changes nothing. The saltLevel of 0.3 sits exactly on the salt pass's cap for presets
    // outside its loud list, so it can be turned down here but not up. This is also the one preset
    // in the group that sets plateTrack; the others follow that row's default.
    add (list, "IRON CHAPEL", group, {
        { genChord, 2 }, { toneAttack, 300 }, { toneRelease, 3000 }, { toneDecay, 3000 },
        { plateMaterial, 1 }, { plateTrack, 0.6f }, { plateDecay, 6 }, { plateGong, 0.3f },
        { saltAmount, 0.5f }, { saltGrip, 0.4f }, { saltJump, 0.4f }, { saltLevel, 0.3f },
        { ecoFeedback, 0.62f }, { ecoColour, 0.35f }, { ecoWow, 0.3f }, { ecoMix, 0.45f },
        { outOutput, -5.9f },
    });

    // Every chord throws the salt hard; the clicks ride the dotted echo.
    add (list, "SALT DUB", group, {
        { genChord, 1 }, { toneAttack, 5 }, { toneDecay, 600 }, { toneRelease, 1200 },
        { plateDecay, 3 }, { plateBright, 0.45f },
        { saltAmount, 1 }, { saltGrip, 0.15f }, { saltJump, 0.75f }, { saltKick, 0.9f }, { saltPitch, 4200 }, { saltLevel, 0.3f },
        { ecoTime, 3 }, { ecoFeedback, 0.6f }, { ecoColour, 0.3f }, { ecoWow, 0.35f }, { ecoMix, 0.45f },
        { spaceMix, 0.15f },
        { outOutput, -3.1f },
    });

    // The six-note MIN11 chord, 0 to 17 semitones, on the brass plate. The fog comes from low
    // brightness at three stages: plateBright 0.25, ecoColour 0.15 and a hall damped at 0.7.
    // Raising just one of them leaves the other two dark. The release of 2500 equals the group's
    // cap and passes unchanged. Only saltAmount is set for the salt, so its level is the default,
    // lowered to 0.3 if it is higher.
    add (list, "BRASS FOG", group, {
        { genChord, 3 }, { toneAttack, 150 }, { toneDecay, 2000 }, { toneRelease, 2500 },
        { plateMaterial, 2 }, { plateDecay, 7 }, { plateBright, 0.25f }, { plateGong, 0.25f },
        { saltAmount, 0.5f },
        { ecoTime, 5 }, { ecoFeedback, 0.55f }, { ecoColour, 0.15f }, { ecoWow, 0.4f }, { ecoMix, 0.4f },
        { spaceType, 0 }, { spaceSize, 0.85f }, { spaceDecay, 7 }, { spaceDamp, 0.7f }, { spaceMix, 0.4f },
        { outOutput, -7.4f },
    });

    // Chord 4 is the open voicing 0, 7, 10, 15: the minor third is moved up an octave, from 3 to
    // 15, which leaves a gap above the root. The small room, type 1, is set together with its own
    // size and decay, because those rows would otherwise keep defaults that were not chosen for
    // this room. The release of 1500 lies below the group's cap and stays as written.
    add (list, "TIN ROOM", group, {
        { genChord, 4 }, { toneAttack, 10 }, { toneDecay, 900 }, { toneRelease, 1500 },
        { plateMaterial, 4 }, { plateDecay, 3 },
        { saltJump, 0.55f },
        { ecoTime, 2 }, { ecoFeedback, 0.45f }, { ecoColour, 0.5f }, { ecoMix, 0.35f },
        { spaceType, 1 }, { spaceSize, 0.4f }, { spaceDecay, 1.5f }, { spaceMix, 0.3f },
        { outOutput, -8 },
    });

    // High fifths on a long steel bar, a half-note echo and a bright, open hall.
    add (list, "COLD STEEPLE", group, {
        { genOctave, 3 }, { genChord, 7 }, { toneAttack, 2 }, { toneDecay, 1500 }, { toneRelease, 2500 },
        { plateShape, 2 }, { plateMaterial, 1 }, { plateDecay, 8 }, { plateBright, 0.85f },
        { saltAmount, 0.4f }, { saltPitch, 9000 },
        { ecoTime, 7 }, { ecoFeedback, 0.5f }, { ecoColour, 0.8f }, { ecoWow, 0.1f }, { ecoMix, 0.35f },
        { spaceType, 0 }, { spaceSize, 0.9f }, { spaceDecay, 9 }, { spaceDamp, 0.15f }, { spaceMix, 0.35f },
        { outOutput, -11.3f },
    });

    // A slow phaser and a wobbling bucket echo.
    add (list, "GREEN WATER", group, {
        { genChord, 5 }, { toneAttack, 40 }, { toneDecay, 1500 }, { toneRelease, 2000 },
        { plateDecay, 4 }, { plateBright, 0.4f },
        { saltAmount, 0.55f },
        { fxOn, 1 }, { fxType, 4 }, { fxA, 0.3f }, { fxB, 0.6f }, { fxMix, 0.7f },
        { ecoType, 2 }, { ecoTime, 4 }, { ecoFeedback, 0.58f }, { ecoColour, 0.3f }, { ecoWow, 0.5f }, { ecoMix, 0.4f },
        { spaceMix, 0.25f },
        { outOutput, -4.4f },
    });

    // One hard blow on steel: heavy GONG, full KICK, a driven output.
    add (list, "ANVIL", group, {
        { toneAttack, 1 }, { toneDecay, 250 }, { toneRelease, 800 },
        { plateMaterial, 1 }, { plateDecay, 2.5f }, { plateBright, 0.75f }, { plateGong, 0.7f },
        { saltAmount, 0.7f }, { saltJump, 0.7f }, { saltKick, 1 },
        { ecoTime, 1 }, { ecoFeedback, 0.45f }, { ecoColour, 0.55f }, { ecoMix, 0.3f },
        { spaceType, 1 }, { spaceMix, 0.15f },
        { outDrive, 0.35f }, { outOutput, -4.6f },
    });

    // A suspended chord, 0, 5, 7, 10, with no third, on the round plate. Its outOutput of -13.9 is
    // the lowest in the group, where every preset carries its own value, up to 0.3 for SLOW
    // CHAPEL. A change to the chord, octave or plate therefore calls for a fresh look at that last
    // row, since no later pass adjusts it. The material and the room type are left at their
    // defaults.
    add (list, "LANTERN", group, {
        { genOctave, 3 }, { genChord, 6 }, { toneAttack, 80 }, { toneDecay, 1800 }, { toneRelease, 2200 },
        { plateShape, 1 }, { plateDecay, 5 }, { plateBright, 0.6f },
        { saltAmount, 0.45f }, { saltPitch, 6500 },
        { ecoTime, 4 }, { ecoFeedback, 0.5f }, { ecoColour, 0.6f }, { ecoWow, 0.15f }, { ecoMix, 0.35f },
        { spaceSize, 0.6f }, { spaceMix, 0.25f },
        { outOutput, -13.9f },
    });

    // Struck at the far end of a long steel rail, heard mostly through its echoes.
    add (list, "FAR RAIL", group, {
        { genChord, 1 }, { toneAttack, 20 }, { toneDecay, 1200 }, { toneRelease, 2500 }, { toneDirect, 0.05f },
        { plateShape, 2 }, { plateMaterial, 1 }, { plateDecay, 7 }, { plateBright, 0.55f },
        { exciteX, 0.8f }, { exciteY, 0.2f },
        { ecoTime, 7 }, { ecoFeedback, 0.7f }, { ecoColour, 0.3f }, { ecoWow, 0.25f }, { ecoMix, 0.5f },
        { spaceType, 0 }, { spaceSize, 0.9f }, { spaceDecay, 8 }, { spaceMix, 0.45f },
        { outPlate, 0.7f }, { outOutput, -11.4f },
    });

    // Octaves on a big, low brass plate through a closed filter.
    add (list, "DEEP KEEL", group, {
        { genOctave, 1 }, { genChord, 9 }, { toneAttack, 30 }, { toneDecay, 2500 }, { toneRelease, 2500 },
        { plateMaterial, 2 }, { plateSize, 45 }, { plateDecay, 8 }, { plateBright, 0.3f }, { plateGong, 0.45f },
        { saltPitch, 2200 },
        { fxOn, 1 }, { fxType, 11 }, { fxA, 0.45f }, { fxB, 0.35f },
        { ecoTime, 5 }, { ecoFeedback, 0.55f }, { ecoColour, 0.2f }, { ecoMix, 0.35f },
        { spaceMix, 0.2f },
        { outOutput, -12.5f },
    });

    // The plate's size swells and ebbs over sixteen bars; the tape wows.
    add (list, "TIDE", group, {
        { genChord, 1 }, { toneAttack, 200 }, { toneDecay, 2500 }, { toneRelease, 2500 },
        { plateDecay, 5 }, { plateBright, 0.45f },
        { saltTilt, 0.2f },
        { moveRate, 4 }, { moveDrift, 0.4f }, { moveSize, 0.6f },
        { ecoTime, 6 }, { ecoFeedback, 0.6f }, { ecoColour, 0.35f }, { ecoWow, 0.55f }, { ecoMix, 0.42f },
        { spaceMix, 0.3f },
        { outOutput, -8.1f },
    });

    // A small, bright steel plate and a tight digital repeat.
    add (list, "NICKEL", group, {
        { genOctave, 3 }, { genChord, 8 }, { toneAttack, 1 }, { toneDecay, 400 }, { toneRelease, 900 },
        { plateMaterial, 1 }, { plateSize, 330 }, { plateDecay, 3 }, { plateBright, 0.9f },
        { saltPitch, 10000 },
        { ecoType, 1 }, { ecoTime, 0 }, { ecoFeedback, 0.55f }, { ecoColour, 0.85f }, { ecoMix, 0.35f },
        { spaceSize, 0.3f }, { spaceMix, 0.18f },
        { outOutput, -4.2f },
    });

    // The salt carries this one: full amount, little grip, and strong jump and kick. Its level
    // still ends at 0.3, because the name is not in the salt pass's loud list; more salt has to
    // come from the other salt rows, or from an entry in that list. genChord is not set, so the
    // preset follows the default chord, and the echo keeps the default type and colour with the
    // same dotted time as SALT DUB.
    add (list, "STEEL ON SALT", group, {
        { genOctave, 3 }, { toneAttack, 2 }, { toneDecay, 800 }, { toneRelease, 1500 },
        { plateMaterial, 1 }, { plateDecay, 4 }, { plateBright, 0.6f },
        { saltAmount, 1 }, { saltGrip, 0.1f }, { saltJump, 0.85f }, { saltKick, 0.85f }, { saltPitch, 6000 }, { saltLevel, 0.3f },
        { ecoTime, 3 }, { ecoFeedback, 0.5f }, { ecoMix, 0.35f },
        { spaceMix, 0.2f },
        { outOutput, -5.5f },
    });

    // The largest room share set in this group, a spaceMix of 0.5, in a full-size hall with a
    // decay of 12. The echo is held back to a mix of 0.3 so that the two long tails don't compete.
    // As in STEEL ON SALT, the salt amount is at its maximum while the level stays on the 0.3 cap.
    // The attack of 400 makes the six-note chord swell in rather than strike.
    add (list, "SALT CATHEDRAL", group, {
        { genChord, 3 }, { toneAttack, 400 }, { toneDecay, 3000 }, { toneRelease, 2500 },
        { plateDecay, 9 }, { plateBright, 0.5f },
        { saltAmount, 1 }, { saltGrip, 0.2f }, { saltJump, 0.65f }, { saltKick, 0.7f }, { saltPitch, 5000 }, { saltLevel, 0.3f },
        { ecoTime, 7 }, { ecoFeedback, 0.45f }, { ecoMix, 0.3f },
        { spaceType, 0 }, { spaceSize, 1 }, { spaceDecay, 12 }, { spaceDamp, 0.35f }, { spaceMix, 0.5f },
        { outOutput, -8.2f },
    });

    // The classic stab: a short glass chord into a dotted echo.
    add (list, "GLASS STAB", group, {
        { genOctave, 3 }, { genChord, 1 }, { toneAttack, 1 }, { toneDecay, 180 }, { toneRelease, 250 },
        { plateDecay, 1.5f }, { plateBright, 0.7f }, { plateGong, 0.05f },
        { saltAmount, 0.4f },
        { ecoTime, 3 }, { ecoFeedback, 0.62f }, { ecoColour, 0.45f }, { ecoWow, 0.2f }, { ecoMix, 0.5f },
        { spaceSize, 0.5f }, { spaceMix, 0.22f },
        { outOutput, -0.4f },
    });

    // Bright glass with its low end cut away by the DJ filter.
    add (list, "CUT GLASS", group, {
        { genOctave, 3 }, { genChord, 2 }, { toneAttack, 1 }, { toneDecay, 500 }, { toneRelease, 700 },
        { plateDecay, 3 }, { plateBright, 0.95f },
        { saltPitch, 11000 },
        { fxOn, 1 }, { fxType, 12 }, { fxA, 0.75f }, { fxB, 0.5f },
        { ecoType, 1 }, { ecoTime, 2 }, { ecoFeedback, 0.5f }, { ecoColour, 0.9f }, { ecoMix, 0.35f },
        { spaceMix, 0.2f },
        { outOutput, -2.7f },
    });

    // A round steel bell with a long ring and a pitch that sinks as it fades.
    add (list, "IRON BELL", group, {
        { genOctave, 3 }, { toneAttack, 1 }, { toneDecay, 1500 }, { toneRelease, 2500 },
        { plateShape, 1 }, { plateMaterial, 1 }, { plateDecay, 10 }, { plateBright, 0.65f }, { plateGong, 0.5f },
        { saltAmount, 0.5f },
        { ecoTime, 5 }, { ecoFeedback, 0.4f }, { ecoColour, 0.4f }, { ecoMix, 0.3f },
        { spaceType, 0 }, { spaceSize, 0.7f }, { spaceDecay, 5 }, { spaceMix, 0.3f },
        { outOutput, -10.5f },
    });

    // The open chord of TIN ROOM, this time on the long brass plate. moveDrift is set without
    // moveRate, so the speed of any movement follows the default, unlike TIDE and NIGHT FERRY,
    // which both choose rate 4. The hall's decay and damping are defaults too, so changing either
    // of them in the parameter table alters this preset. The release of 2500 is already at the
    // group's cap.
    add (list, "HARBOUR", group, {
        { genChord, 4 }, { toneAttack, 60 }, { toneDecay, 2200 }, { toneRelease, 2500 },
        { plateShape, 2 }, { plateMaterial, 2 }, { plateDecay, 6 }, { plateBright, 0.35f },
        { saltAmount, 0.65f }, { saltTilt, 0.3f },
        { moveDrift, 0.35f },
        { ecoTime, 5 }, { ecoFeedback, 0.55f }, { ecoColour, 0.25f }, { ecoWow, 0.45f }, { ecoMix, 0.4f },
        { spaceType, 0 }, { spaceSize, 0.7f }, { spaceMix, 0.3f },
        { outOutput, -11.7f },
    });

    // Dark all through: a dull plate, a muffled echo, a damped hall.
    add (list, "NIGHT FERRY", group, {
        { genChord, 2 }, { toneAttack, 250 }, { toneDecay, 2800 }, { toneRelease, 2500 },
        { plateDecay, 7 }, { plateBright, 0.15f }, { plateGong, 0.2f },
        { saltAmount, 0.4f }, { saltPitch, 3000 },
        { moveRate, 4 }, { moveDrift, 0.3f },
        { ecoTime, 6 }, { ecoFeedback, 0.6f }, { ecoColour, 0.12f }, { ecoWow, 0.35f }, { ecoMix, 0.42f },
        { spaceType, 0 }, { spaceSize, 0.8f }, { spaceDecay, 6 }, { spaceDamp, 0.75f }, { spaceMix, 0.35f },
        { outOutput, -7 },
    });

    // Warm brass through a slow chorus.
    add (list, "SODIUM LAMP", group, {
        { genOctave, 3 }, { genChord, 5 }, { toneAttack, 100 }, { toneDecay, 1600 }, { toneRelease, 2000 },
        { plateMaterial, 2 }, { plateDecay, 5 },
        { fxOn, 1 }, { fxType, 3 }, { fxA, 0.25f }, { fxB, 0.55f }, { fxMix, 0.6f },
        { ecoTime, 4 }, { ecoFeedback, 0.5f }, { ecoColour, 0.45f }, { ecoWow, 0.3f }, { ecoMix, 0.35f },
        { spaceMix, 0.22f },
        { outOutput, -3.7f },
    });

    // Echo type 2 is the bucket echo also used by GREEN WATER and FOG HORN, here on the dotted
    // time, index 3. The type has to be written out, because a preset that leaves ecoType alone
    // gets the default echo instead. The suspended chord has no third, and its release of 1800
    // stays below the group's cap of 2500.
    add (list, "COPPER ROOF", group, {
        { genChord, 6 }, { toneAttack, 5 }, { toneDecay, 1200 }, { toneRelease, 1800 },
        { plateMaterial, 2 }, { plateDecay, 4 }, { plateBright, 0.55f }, { plateGong, 0.35f },
        { saltAmount, 0.8f }, { saltJump, 0.6f },
        { ecoType, 2 }, { ecoTime, 3 }, { ecoFeedback, 0.55f }, { ecoColour, 0.4f }, { ecoWow, 0.3f }, { ecoMix, 0.4f },
        { spaceMix, 0.18f },
        { outOutput, -5 },
    });

    // A single high glass note blinking through a clean three-eighths repeat.
    add (list, "PIER LIGHT", group, {
        { genOctave, 4 }, { toneAttack, 3 }, { toneDecay, 900 }, { toneRelease, 1500 },
        { plateDecay, 5 }, { plateBright, 0.8f },
        { saltAmount, 0.35f }, { saltPitch, 8500 },
        { ecoType, 1 }, { ecoTime, 6 }, { ecoFeedback, 0.55f }, { ecoColour, 0.75f }, { ecoMix, 0.42f },
        { spaceSize, 0.7f }, { spaceDecay, 4 }, { spaceMix, 0.3f },
        { outOutput, -5 },
    });

    // Low, dull tin under a grey cloud.
    add (list, "LEAD SKY", group, {
        { genOctave, 1 }, { genChord, 1 }, { toneAttack, 300 }, { toneDecay, 3000 }, { toneRelease, 2500 },
        { plateMaterial, 4 }, { plateDecay, 6 }, { plateBright, 0.1f }, { plateGong, 0.3f },
        { saltPitch, 2000 },
        { ecoTime, 7 }, { ecoFeedback, 0.5f }, { ecoColour, 0.08f }, { ecoWow, 0.3f }, { ecoMix, 0.35f },
        { spaceType, 5 }, { spaceSize, 0.8f }, { spaceDecay, 10 }, { spaceDamp, 0.8f }, { spaceMix, 0.4f },
        { outOutput, -7.2f },
    });

    // Insert type 5 is the flanger that MODEM uses, but with fxA at 0.2 instead of 0.8. Type, both
    // controls and mix are written next to fxOn, so the insert doesn't lean on defaults. No salt
    // or space row is set: both follow the defaults, with the salt level still limited to 0.3 by
    // the salt pass.
    add (list, "BLUE IRON", group, {
        { genChord, 1 }, { toneAttack, 20 }, { toneDecay, 2000 }, { toneRelease, 2200 },
        { plateMaterial, 1 }, { plateDecay, 5 }, { plateBright, 0.45f }, { plateGong, 0.35f },
        { fxOn, 1 }, { fxType, 5 }, { fxA, 0.2f }, { fxB, 0.5f }, { fxMix, 0.6f },
        { ecoTime, 5 }, { ecoFeedback, 0.55f }, { ecoColour, 0.3f }, { ecoMix, 0.38f },
        { outOutput, -6.2f },
    });

    // Short and close: a quick decay, a small room, a short echo.
    add (list, "DRY DOCK", group, {
        { genChord, 4 }, { toneAttack, 1 }, { toneDecay, 700 }, { toneRelease, 900 },
        { plateShape, 2 }, { plateMaterial, 1 }, { plateDecay, 2 }, { plateBright, 0.55f },
        { saltAmount, 0.8f }, { saltGrip, 0.5f },
        { ecoTime, 2 }, { ecoFeedback, 0.35f }, { ecoColour, 0.5f }, { ecoWow, 0.1f }, { ecoMix, 0.3f },
        { spaceType, 1 }, { spaceSize, 0.25f }, { spaceDecay, 0.8f }, { spaceMix, 0.1f },
        { outOutput, -7.9f },
    });

    // A low twin tone that beats like a horn, into a bucket echo and a big hall.
    add (list, "FOG HORN", group, {
        { genOctave, 1 }, { toneWave, 1 }, { toneBeat, 2.5f }, { toneAttack, 600 }, { toneDecay, 3000 },
        { toneRelease, 2500 }, { toneDirect, 0.2f },
        { plateMaterial, 2 }, { plateSize, 55 }, { plateDecay, 5 }, { plateBright, 0.3f },
        { ecoType, 2 }, { ecoTime, 7 }, { ecoFeedback, 0.55f }, { ecoColour, 0.2f }, { ecoMix, 0.4f },
        { spaceType, 0 }, { spaceSize, 0.9f }, { spaceMix, 0.35f },
        { outOutput, -4.7f },
    });

    // Deep quartal chords down a long steel shaft: long feedback, a huge dark hall.
    add (list, "MINE SHAFT", group, {
        { genOctave, 1 }, { genChord, 8 }, { toneAttack, 2 }, { toneDecay, 1500 }, { toneRelease, 2500 },
        { plateShape, 2 }, { plateMaterial, 1 }, { plateDecay, 6 }, { plateBright, 0.3f },
        { saltAmount, 0.3f },
        { ecoTime, 7 }, { ecoFeedback, 0.75f }, { ecoColour, 0.2f }, { ecoWow, 0.2f }, { ecoMix, 0.45f },
        { spaceType, 0 }, { spaceSize, 1 }, { spaceDecay, 14 }, { spaceDamp, 0.6f }, { spaceMix, 0.4f },
        { outOutput, -11 },
    });

    // A thin pulse on porcelain through a resonator.
    add (list, "HOLLOW KEY", group, {
        { genOctave, 3 }, { toneWave, 2 }, { toneLevel, 0.5f }, { toneAttack, 1 }, { toneDecay, 600 }, { toneRelease, 1200 },
        { plateMaterial, 3 }, { plateDecay, 4 }, { plateBright, 0.4f },
        { fxOn, 1 }, { fxType, 8 }, { fxA, 0.35f }, { fxB, 0.6f }, { fxMix, 0.5f },
        { ecoTime, 4 }, { ecoFeedback, 0.5f }, { ecoMix, 0.35f },
        { spaceMix, 0.2f },
        { outOutput, -11.8f },
    });

    // Bowed, not struck: the chord swells in over a second and a half.
    add (list, "SLOW CHAPEL", group, {
        { genChord, 2 }, { toneMode, 0 }, { toneAttack, 1500 }, { toneDecay, 4000 }, { toneRelease, 2500 },
        { plateMaterial, 1 }, { plateDecay, 8 }, { plateBright, 0.45f },
        { ecoTime, 7 }, { ecoFeedback, 0.5f }, { ecoColour, 0.3f }, { ecoMix, 0.35f },
        { spaceType, 0 }, { spaceSize, 0.9f }, { spaceDecay, 9 }, { spaceMix, 0.45f },
        { outOutput, 0.3f },
    });

    // The only preset in this group with space type 4. The hall presets nearby use type 0, so the
    // type row is what sets this one apart from a plain long reverb. It shares its MIN11 chord
    // with BRASS FOG and SALT CATHEDRAL. Unlike SLOW CHAPEL just above, it leaves toneMode at its
    // default and gets its slow start from the attack of 300 alone.
    add (list, "SHIMMER CHAPEL", group, {
        { genChord, 3 }, { toneAttack, 300 }, { toneDecay, 3000 }, { toneRelease, 2500 },
        { plateDecay, 7 }, { plateBright, 0.6f },
        { ecoTime, 6 }, { ecoFeedback, 0.45f }, { ecoMix, 0.3f },
        { spaceType, 4 }, { spaceSize, 0.8f }, { spaceDecay, 8 }, { spaceMix, 0.4f },
        { outOutput, -8 },
    });

    // The only preset in this group with space type 3. Its mix of 0.45 outweighs the echo's 0.35,
    // so the space leads and the dotted repeats sit behind it. The chord is the plain MIN7, 0, 3,
    // 7, 10, on the tin plate, with an attack of 2 so that each hit reaches the space as a sharp
    // strike. ecoColour and ecoWow are left at their defaults.
    add (list, "SPRING TANK", group, {
        { genChord, 1 }, { toneAttack, 2 }, { toneDecay, 900 }, { toneRelease, 1500 },
        { plateMaterial, 4 }, { plateDecay, 3 }, { plateBright, 0.55f },
        { ecoTime, 3 }, { ecoFeedback, 0.5f }, { ecoMix, 0.35f },
        { spaceType, 3 }, { spaceSize, 0.6f }, { spaceDecay, 3 }, { spaceMix, 0.45f },
        { outOutput, -5.5f },
    });

    // The echo plays the past backwards while the plate swells and ebbs.
    add (list, "REVERSE TIDE", group, {
        { genChord, 4 }, { toneAttack, 50 }, { toneDecay, 2500 }, { toneRelease, 2500 },
        { plateDecay, 5 },
        { moveRate, 4 }, { moveSize, 0.5f },
        { ecoType, 3 }, { ecoTime, 7 }, { ecoFeedback, 0.55f }, { ecoMix, 0.45f },
        { spaceMix, 0.3f },
        { outOutput, -6.1f },
    });
}
} // namespace vorn::tarnelo::presets
