/*
 * Builds the group of held, bowed sounds by passing one preset after another to add, each as a
 * shared block of settings plus a list of its own. A figure is reached in one of three ways: a
 * Tuning argument names the mode to place on the root note, plateFigure holds a mode on the notes
 * played, or neither is given and the plate answers as it stands. plateShape, the mode numbers and
 * the exciter point belong together, because a point that drives one mode fully can lie on a still
 * line of another. Change one of them and the other two need checking.
 */
#include "sound/FactoryPresets.h"

// FIGURES: the generator bows the plate by itself, so every sound here is a held tone that
// draws a figure in the salt. Most are tuned so that one chosen mode sounds at the root
// note, with the exciter placed on one of that mode's antinodes.
namespace vorn::tarnelo::presets
{
// Presets go to add in the order written here. THE BENCH, SEARCHING, ORBITING CROSS and CHOSEN
// FIGURE pass no Tuning; the rest do. No preset combines a Tuning with plateFigure, so the two
// never compete over the pitch of the plate, and none sets plateSize. The note follows from
// genRoot, counted in semitones above C, and genOctave: 2 and 3 give D3, about 147 Hz. With both
// left out it is A2, as in THE BENCH.
void addFigures (std::vector<Preset>& list)
{
    using namespace pid;
    // Passed to each add call below, so the group name is spelled in one place and the presets
    // cannot drift into separate groups. It points at a string literal, which lives as long as the
    // program, so the pointer stays valid after this function returns.
    const char* const group = "FIGURES";
    // These settings make a held tone: with toneSustain at 1 the level has nowhere to fall after
    // the attack, so the note stays up until release whatever toneDecay says. No preset below
    // repeats an id from this block, so it makes no difference here which list is applied first;
    // check that before adding an override. An initializer_list does not own its elements: the
    // array behind it ends with this function, so whatever receives it has to copy the settings
    // and not keep the list.
    const std::initializer_list<Setting> bow {
        { genOn, 1 }, { toneMode, 0 }, { moveScatter, 0 }, { toneDecay, 1000 },
        { toneSustain, 1 }, { plateDamper, 0 },
    };

    // The plain square plate at its default size, bowed at A2.
    add (list, "THE BENCH", group, bow, {
        { toneAttack, 600 }, { toneRelease, 2500 },
        { saltAmount, 0.85f }, { saltGrip, 0.3f }, { saltLevel, 0.5f },
        { ecoOn, 0 },
        { outOutput, -9.6f },
    });

    // The mode pair has to be read together with plateShape. Here no shape is set, so 2, 2 is a
    // mode of the square plate, while the same pair in CROSS AND RING gives two diameters and a
    // ring on the disc. The exciter point is left out too, so this preset depends on the default
    // position; if that default moves, this figure is driven more or less strongly. The note is
    // A3, 220 Hz, since only the octave is set.
    add (list, "FOUR SQUARES", group, bow, {
        { genOctave, 3 }, { toneAttack, 600 }, { toneRelease, 2500 }, { toneDirect, 0.1308f },
        { plateDecay, 5 }, { plateGong, 0.1f },
        { saltAmount, 0.8f }, { saltGrip, 0.3f }, { saltJump, 0.45f }, { saltLevel, 0.3f },
        { ecoTime, 5 }, { ecoFeedback, 0.35f }, { ecoWow, 0.15f }, { ecoMix, 0.2f },
        { outPlate, 0.872f }, { outOutput, -4.4f },
    }, Tuning { 2, 2 });

    // Two nodal diameters and a ring on the round glass.
    add (list, "CROSS AND RING", group, bow, {
        { genRoot, 2 }, { genOctave, 3 }, { toneAttack, 900 }, { toneRelease, 3000 }, { toneDirect, 0.1f },
        { plateShape, 1 }, { plateDecay, 6 }, { plateBright, 0.55f }, { plateGong, 0.1f },
        { exciteX, 0.68f }, { exciteY, 0.5f },
        { saltAmount, 0.8f }, { saltGrip, 0.25f }, { saltJump, 0.5f }, { saltLevel, 0.28f },
        { ecoTime, 5 }, { ecoFeedback, 0.4f }, { ecoColour, 0.45f }, { ecoMix, 0.22f },
        { spaceType, 0 }, { spaceSize, 0.6f }, { spaceDecay, 4 }, { spaceMix, 0.22f },
        { outOutput, -12.5f },
    }, Tuning { 2, 2 });

    // Six nodal diameters on a bright, long-ringing steel disc.
    add (list, "STEEL STAR", group, bow, {
        { genRoot, 7 }, { genOctave, 3 }, { toneAttack, 400 }, { toneRelease, 2000 },
        { plateShape, 1 }, { plateMaterial, 1 }, { plateDecay, 4 }, { plateBright, 0.7f }, { plateGong, 0.2f },
        { exciteX, 0.715f }, { exciteY, 0.5f },
        { saltAmount, 0.9f }, { saltGrip, 0.35f }, { saltJump, 0.55f }, { saltPitch, 7000 }, { saltLevel, 0.3f },
        { ecoTime, 2 }, { ecoFeedback, 0.3f }, { ecoColour, 0.6f }, { ecoMix, 0.18f },
        { spaceMix, 0.2f },
        { outOutput, -4.8f },
    }, Tuning { 3, 2 });

    // On the long plate the exciter point can be checked by taking the mode as cos(3 pi x) times
    // cos(2 pi y). At x 0.34 the first factor is about -0.998 and at y 0.5 the second is -1, so
    // the point is almost exactly on an antinode. Moving y to 0.25 would make the second factor 0
    // and leave the chosen mode undriven. The note is E3, about 165 Hz.
    add (list, "LONG GLASS", group, bow, {
        { genRoot, 4 }, { genOctave, 3 }, { toneAttack, 700 }, { toneRelease, 2800 }, { toneDirect, 0.1f },
        { plateShape, 2 }, { plateDecay, 5 }, { plateBright, 0.6f },
        { exciteX, 0.34f }, { exciteY, 0.5f },
        { saltAmount, 0.75f }, { saltGrip, 0.3f }, { saltJump, 0.5f }, { saltLevel, 0.28f },
        { ecoTime, 6 }, { ecoFeedback, 0.38f }, { ecoColour, 0.55f }, { ecoMix, 0.2f },
        { spaceSize, 0.7f }, { spaceMix, 0.25f },
        { outOutput, -12.3f },
    }, Tuning { 3, 2 });

    // Porcelain rings short and soft: a long DECAY, a dark top, a small room.
    add (list, "PORCELAIN DISH", group, bow, {
        { genRoot, 5 }, { genOctave, 3 }, { toneAttack, 300 }, { toneRelease, 1800 }, { toneDirect, 0.1f },
        { plateShape, 1 }, { plateMaterial, 3 }, { plateDecay, 9 }, { plateBright, 0.35f }, { plateGong, 0.05f },
        { exciteX, 0.63f }, { exciteY, 0.5f },
        { saltAmount, 0.7f }, { saltGrip, 0.4f }, { saltJump, 0.4f }, { saltPitch, 3800 }, { saltLevel, 0.3f },
        { ecoOn, 0 },
        { spaceType, 1 }, { spaceSize, 0.4f }, { spaceDecay, 1.2f }, { spaceMix, 0.2f },
        { outPlate, 0.15f }, { outOutput, -13.6f },
    }, Tuning { 1, 2 });

    // A four-second bow into the steel, released over six.
    add (list, "SLOW BOW", group, bow, {
        { toneLevel, 0.8f }, { toneAttack, 4000 }, { toneRelease, 6000 }, { toneDirect, 0.08f },
        { plateMaterial, 1 }, { plateDecay, 6 }, { plateBright, 0.45f }, { plateGong, 0.2f },
        { exciteX, 0.12f }, { exciteY, 0.15f },
        { saltAmount, 0.85f }, { saltGrip, 0.45f }, { saltJump, 0.4f }, { saltLevel, 0.25f },
        { ecoTime, 7 }, { ecoFeedback, 0.4f }, { ecoColour, 0.3f }, { ecoWow, 0.25f }, { ecoMix, 0.22f },
        { spaceSize, 0.7f }, { spaceDecay, 5 }, { spaceMix, 0.25f },
        { outOutput, -2.6f },
    }, Tuning { 1, 2 });

    // The tone sweeps slowly and the exciter circles, so the salt keeps looking for a figure.
    add (list, "SEARCHING", group, bow, {
        { genRoot, 4 }, { genOctave, 3 }, { toneSweep, 0.12f }, { toneSweepRate, 4 },
        { toneAttack, 1200 }, { toneRelease, 3000 },
        { plateDecay, 3 }, { plateBright, 0.6f },
        { exciteX, 0.3f }, { exciteY, 0.62f },
        { saltAmount, 0.9f }, { saltGrip, 0.2f }, { saltJump, 0.55f },
        { moveRate, 4 }, { moveOrbit, 0.35f }, { moveSize, 0.25f },
        { ecoTime, 4 }, { ecoFeedback, 0.45f }, { ecoMix, 0.25f },
        { spaceType, 0 }, { spaceMix, 0.25f },
        { outOutput, 1.5f },
    });

    // The highest mode pair on the square plate in this group needs a closely placed exciter,
    // because its still lines lie near each other. With cosine shapes, x 0.29 gives cos(3 pi x) of
    // about -0.92 and y 0.28 gives cos(4 pi y) of about -0.93, a product near 0.85. The first
    // still line in y is at 0.125 and the next at 0.375, so a shift of a tenth is enough to lose
    // the figure. The note is A4, 440 Hz.
    add (list, "HIGH FIGURE", group, bow, {
        { genOctave, 4 }, { toneLevel, 0.6f }, { toneAttack, 250 }, { toneRelease, 1500 }, { toneDirect, 0.09f },
        { plateDecay, 3.5f }, { plateBright, 0.8f }, { plateGong, 0.05f },
        { exciteX, 0.29f }, { exciteY, 0.28f },
        { saltAmount, 0.75f }, { saltGrip, 0.2f }, { saltJump, 0.35f }, { saltPitch, 9000 }, { saltLevel, 0.25f },
        { ecoTime, 2 }, { ecoFeedback, 0.3f }, { ecoColour, 0.8f }, { ecoMix, 0.2f },
        { spaceDecay, 3 }, { spaceMix, 0.2f },
        { outPlate, 0.15f }, { outOutput, -13.5f },
    }, Tuning { 3, 4 });

    // One nodal circle on brass, bowed from the centre.
    add (list, "SAND DIAL", group, bow, {
        { genRoot, 2 }, { genOctave, 3 }, { toneAttack, 500 }, { toneRelease, 2500 },
        { plateShape, 1 }, { plateMaterial, 2 }, { plateDecay, 5 }, { plateBright, 0.4f },
        { exciteX, 0.5f }, { exciteY, 0.5f },
        { saltAmount, 1 }, { saltGrip, 0.3f }, { saltJump, 0.6f }, { saltPitch, 4200 }, { saltLevel, 0.3f },
        { ecoTime, 3 }, { ecoFeedback, 0.35f }, { ecoColour, 0.35f }, { ecoWow, 0.3f }, { ecoMix, 0.2f },
        { spaceType, 1 }, { spaceSize, 0.55f }, { spaceMix, 0.2f },
        { outPlate, 0.3f }, { outOutput, -12.3f },
    }, Tuning { 0, 2 });

    // A mode number of 0 means no change along that axis, so only the 3 decides where to bow. At
    // 0.333, cos(3 pi x) is -1, its full swing, and because x and y are equal the mirrored mode 3,
    // 0 is driven just as hard. The centre would be the wrong place: at 0.5 the cosine is 0 in
    // both directions, although the same centre is right for SIXTEEN, where cos(4 pi x) is 1.
    add (list, "NINE CELLS", group, bow, {
        { genOctave, 3 }, { toneAttack, 350 }, { toneRelease, 2200 },
        { plateDecay, 4.5f }, { plateBright, 0.55f },
        { exciteX, 0.333f }, { exciteY, 0.333f },
        { saltAmount, 0.8f }, { saltGrip, 0.3f }, { saltJump, 0.45f }, { saltLevel, 0.3f },
        { ecoTime, 5 }, { ecoFeedback, 0.25f }, { ecoMix, 0.15f },
        { spaceType, 0 }, { spaceSize, 0.45f }, { spaceMix, 0.18f },
        { outPlate, 0.15f }, { outOutput, -12.3f },
    }, Tuning { 0, 3 });

    // The exciter sits near a corner and on the diagonal. Equal x and y drive mode 1, 3 and its
    // mirror image 3, 1 by the same amount, which favours the figure where the two add; where they
    // subtract, the diagonal is a still line. Keep the two values equal when moving the point.
    // With cosine shapes the drive at 0.1 is about 0.95 times 0.59, or 0.56. The note is G3, 196
    // Hz.
    add (list, "TEN LINES", group, bow, {
        { genRoot, 7 }, { genOctave, 3 }, { toneAttack, 800 }, { toneRelease, 2600 },
        { plateMaterial, 1 }, { plateDecay, 3.5f }, { plateBright, 0.65f }, { plateGong, 0.25f },
        { exciteX, 0.1f }, { exciteY, 0.1f },
        { saltAmount, 0.85f }, { saltGrip, 0.35f }, { saltJump, 0.5f }, { saltPitch, 6500 },
        { ecoTime, 2 }, { ecoFeedback, 0.45f }, { ecoColour, 0.5f }, { ecoMix, 0.2f },
        { spaceMix, 0.15f },
        { outPlate, 0.3f }, { outOutput, -10.6f },
    }, Tuning { 1, 3 });

    // A twin tone that beats slowly, so the lattice shimmers in the salt.
    add (list, "LATTICE", group, bow, {
        { genRoot, 2 }, { genOctave, 4 }, { toneWave, 1 }, { toneBeat, 0.5f },
        { toneAttack, 450 }, { toneRelease, 2000 },
        { plateDecay, 4 }, { plateBright, 0.7f },
        { exciteX, 0.38f }, { exciteY, 0.38f },
        { saltAmount, 0.9f }, { saltGrip, 0.25f }, { saltJump, 0.4f }, { saltPitch, 8000 },
        { ecoTime, 1 }, { ecoFeedback, 0.35f }, { ecoMix, 0.2f },
        { spaceSize, 0.35f }, { spaceMix, 0.18f },
        { outOutput, 1.8f },
    }, Tuning { 2, 3 });

    // Sixteen cells of steel, bowed from the centre, with a quick digital echo.
    add (list, "SIXTEEN", group, bow, {
        { genOctave, 3 }, { toneLevel, 0.65f }, { toneAttack, 200 }, { toneRelease, 1600 },
        { plateMaterial, 1 }, { plateDecay, 3 }, { plateBright, 0.75f }, { plateGong, 0.1f },
        { exciteX, 0.5f }, { exciteY, 0.5f },
        { saltAmount, 0.95f }, { saltGrip, 0.3f }, { saltJump, 0.35f }, { saltPitch, 10000 },
        { ecoType, 1 }, { ecoTime, 0 }, { ecoFeedback, 0.5f }, { ecoColour, 0.7f }, { ecoMix, 0.15f },
        { spaceType, 1 }, { spaceMix, 0.15f },
        { outPlate, 0.15f }, { outOutput, -12.9f },
    }, Tuning { 0, 4 });

    // A checkerboard on brass with the pickups swaying across it.
    add (list, "WOVEN", group, bow, {
        { genRoot, 4 }, { genOctave, 3 }, { toneWave, 1 }, { toneBeat, 0.3f },
        { toneAttack, 1000 }, { toneRelease, 3500 },
        { plateMaterial, 2 }, { plateDecay, 6 }, { plateBright, 0.4f }, { plateGong, 0.2f },
        { exciteX, 0.333f }, { exciteY, 0.667f },
        { saltAmount, 0.8f }, { saltGrip, 0.4f }, { saltJump, 0.5f }, { saltPitch, 3500 },
        { moveDrift, 0.3f },
        { ecoTime, 5 }, { ecoFeedback, 0.5f }, { ecoColour, 0.3f }, { ecoWow, 0.35f }, { ecoMix, 0.25f },
        { spaceMix, 0.22f },
        { outOutput, -13.6f },
    }, Tuning { 3, 3 });

    // Three rings on a glass disc under a chord of fifths.
    add (list, "FIFTH RING", group, bow, {
        { genRoot, 5 }, { genOctave, 4 }, { genChord, 7 }, { toneLevel, 0.55f },
        { toneAttack, 700 }, { toneRelease, 3000 },
        { plateShape, 1 }, { plateDecay, 5 }, { plateBright, 0.65f },
        { exciteX, 0.5f }, { exciteY, 0.5f },
        { saltAmount, 0.7f }, { saltGrip, 0.3f }, { saltJump, 0.45f }, { saltPitch, 6000 },
        { ecoTime, 6 }, { ecoFeedback, 0.42f }, { ecoColour, 0.6f }, { ecoMix, 0.22f },
        { spaceType, 0 }, { spaceSize, 0.7f }, { spaceDecay, 5 }, { spaceMix, 0.28f },
        { outOutput, -12.5f },
    }, Tuning { 0, 3 });

    // On the disc the first mode number counts diameters, and each diameter cuts two petals, so 2
    // gives four. exciteY at 0.5 keeps the exciter on the line through the centre, along the
    // middle of a petal. exciteX 0.797 is 0.297 from the centre, or 0.594 of a radius of 0.5. That
    // is where the Bessel function J2 peaks when its first zero lies on the rim: 3.054 / 5.136 is
    // 0.595.
    add (list, "FOUR PETALS", group, bow, {
        { genOctave, 3 }, { toneAttack, 500 }, { toneRelease, 2400 },
        { plateShape, 1 }, { plateMaterial, 1 }, { plateDecay, 3.5f }, { plateBright, 0.55f }, { plateGong, 0.3f },
        { exciteX, 0.797f }, { exciteY, 0.5f },
        { saltAmount, 0.85f }, { saltGrip, 0.3f }, { saltJump, 0.5f },
        { ecoTime, 5 }, { ecoFeedback, 0.3f }, { ecoMix, 0.18f },
        { spaceType, 0 }, { spaceMix, 0.2f },
        { outOutput, -15.6f },
    }, Tuning { 2, 1 });

    // Three diameters push the petals outward, so the exciter moves out with them: 0.829 is 0.658
    // of the radius, matching the J3 peak at 4.201 / 6.380. Reusing the 0.797 of FOUR PETALS would
    // miss the strongest point. moveDrift moves the pickups and not the exciter, so the mode stays
    // driven while the sound sways.
    add (list, "SIX PETALS", group, bow, {
        { genRoot, 2 }, { genOctave, 3 }, { toneAttack, 650 }, { toneRelease, 2600 },
        { plateShape, 1 }, { plateDecay, 5.5f }, { plateBright, 0.6f },
        { exciteX, 0.829f }, { exciteY, 0.5f },
        { saltAmount, 0.8f }, { saltGrip, 0.28f }, { saltJump, 0.5f }, { saltPitch, 6800 },
        { moveDrift, 0.2f },
        { ecoTime, 4 }, { ecoFeedback, 0.35f }, { ecoColour, 0.55f }, { ecoMix, 0.2f },
        { spaceMix, 0.22f },
        { outOutput, -13.6f },
    }, Tuning { 3, 1 });

    // The same rule with four diameters: 0.85 is 0.70 of the radius, matching the J4 peak at 5.318
    // / 7.588. The second mode number matters as much as the first. BRASS ROSE has the same four
    // diameters but a 2 in second place, which adds an inner ring and draws the strongest point in
    // to 0.74, or 0.48 of the radius.
    add (list, "EIGHT PETALS", group, bow, {
        { genRoot, 7 }, { genOctave, 3 }, { toneAttack, 800 }, { toneRelease, 3000 },
        { plateShape, 1 }, { plateMaterial, 2 }, { plateDecay, 5 }, { plateBright, 0.45f }, { plateGong, 0.25f },
        { exciteX, 0.85f }, { exciteY, 0.5f },
        { saltAmount, 0.9f }, { saltGrip, 0.35f }, { saltJump, 0.5f }, { saltPitch, 4500 },
        { ecoTime, 5 }, { ecoFeedback, 0.4f }, { ecoWow, 0.25f }, { ecoMix, 0.2f },
        { spaceType, 0 }, { spaceMix, 0.2f },
        { outPlate, 0.18f }, { outOutput, -12.3f },
    }, Tuning { 4, 1 });

    // Eight petals inside a ring of brass, a twin tone and a warm hall.
    add (list, "BRASS ROSE", group, bow, {
        { genRoot, 10 }, { genOctave, 3 }, { toneWave, 1 }, { toneBeat, 0.7f },
        { toneAttack, 1100 }, { toneRelease, 3500 },
        { plateShape, 1 }, { plateMaterial, 2 }, { plateDecay, 6 }, { plateBright, 0.35f }, { plateGong, 0.3f },
        { exciteX, 0.74f }, { exciteY, 0.5f },
        { saltAmount, 0.85f }, { saltGrip, 0.3f }, { saltJump, 0.45f }, { saltPitch, 3800 },
        { ecoTime, 7 }, { ecoFeedback, 0.45f }, { ecoColour, 0.3f }, { ecoWow, 0.3f }, { ecoMix, 0.22f },
        { spaceType, 0 }, { spaceSize, 0.65f }, { spaceDecay, 4.5f }, { spaceMix, 0.25f },
        { outOutput, -3.9f },
    }, Tuning { 4, 2 });

    // Five rungs across the long steel plate.
    add (list, "LONG LADDER", group, bow, {
        { genRoot, 0 }, { genOctave, 3 }, { toneAttack, 300 }, { toneRelease, 2000 },
        { plateShape, 2 }, { plateMaterial, 1 }, { plateDecay, 3 }, { plateBright, 0.6f }, { plateGong, 0.1f },
        { exciteX, 0.2f }, { exciteY, 0.1f },
        { saltAmount, 0.85f }, { saltGrip, 0.3f }, { saltJump, 0.5f }, { saltPitch, 5600 },
        { ecoType, 1 }, { ecoTime, 2 }, { ecoFeedback, 0.4f }, { ecoColour, 0.6f }, { ecoMix, 0.2f },
        { spaceType, 1 }, { spaceMix, 0.18f },
        { outPlate, 0.15f }, { outOutput, -12.9f },
    }, Tuning { 5, 1 });

    // The first mode number runs along x and the second along y, so the exciter coordinates cannot
    // be swapped. At x 0.5, cos(2 pi x) is -1, and at y 0.333, cos(3 pi y) is -1, which together
    // give full drive. Swapped, y 0.5 would make the second factor 0 and the mode would not be
    // driven. The note is F sharp 3, about 185 Hz.
    add (list, "LONG WINDOWS", group, bow, {
        { genRoot, 6 }, { genOctave, 3 }, { toneAttack, 900 }, { toneRelease, 3000 },
        { plateShape, 2 }, { plateDecay, 5 }, { plateBright, 0.5f },
        { exciteX, 0.5f }, { exciteY, 0.333f },
        { saltAmount, 0.8f }, { saltGrip, 0.3f }, { saltJump, 0.45f },
        { moveDrift, 0.25f },
        { ecoTime, 5 }, { ecoFeedback, 0.38f }, { ecoColour, 0.45f }, { ecoMix, 0.22f },
        { spaceSize, 0.6f }, { spaceMix, 0.22f },
        { outPlate, 0.3f }, { outOutput, -13.8f },
    }, Tuning { 2, 3 });

    // Tin rings dull and splits its pairs wide; a bucket echo and a small room.
    add (list, "TIN GRID", group, bow, {
        { genOctave, 3 }, { toneAttack, 250 }, { toneRelease, 1500 },
        { plateMaterial, 4 }, { plateDecay, 4 }, { plateBright, 0.5f },
        { exciteX, 0.5f }, { exciteY, 0.48f },
        { saltAmount, 0.9f }, { saltGrip, 0.25f }, { saltJump, 0.4f }, { saltPitch, 5000 },
        { ecoType, 2 }, { ecoTime, 1 }, { ecoFeedback, 0.35f }, { ecoMix, 0.18f },
        { spaceType, 1 }, { spaceSize, 0.35f }, { spaceMix, 0.15f },
        { outOutput, 1.3f },
    }, Tuning { 2, 4 });

    // Soft and dark: a slow, light bow, little salt, no echo.
    add (list, "QUIET FIGURE", group, bow, {
        { toneLevel, 0.45f }, { toneAttack, 2000 }, { toneRelease, 4000 }, { toneDirect, 0.06f },
        { plateDecay, 7 }, { plateBright, 0.3f }, { plateGong, 0.05f },
        { exciteX, 0.88f }, { exciteY, 0.88f },
        { saltAmount, 0.6f }, { saltGrip, 0.4f }, { saltJump, 0.35f }, { saltLevel, 0.2f },
        { ecoOn, 0 },
        { spaceType, 0 }, { spaceSize, 0.6f }, { spaceDecay, 4 }, { spaceDamp, 0.6f }, { spaceMix, 0.2f },
        { outOutput, -9.2f },
    }, Tuning { 1, 2 });

    // FIGURE holds the diagonal cross on whatever note sounds; the exciter orbits it.
    add (list, "ORBITING CROSS", group, bow, {
        { genOctave, 3 }, { toneAttack, 700 }, { toneRelease, 2500 },
        { plateFigure, 3 }, { plateDecay, 4 }, { plateBright, 0.55f },
        { exciteX, 0.5f }, { exciteY, 0.22f },
        { saltAmount, 0.85f }, { saltGrip, 0.25f }, { saltJump, 0.5f },
        { moveRate, 2 }, { moveOrbit, 0.8f },
        { ecoTime, 5 }, { ecoFeedback, 0.4f }, { ecoMix, 0.22f },
        { spaceType, 0 }, { spaceMix, 0.2f },
        { outOutput, -11.1f },
    });

    // FIGURE picks mode 11 and tunes it to every note played.
    add (list, "CHOSEN FIGURE", group, bow, {
        { genRoot, 0 }, { genOctave, 3 }, { toneAttack, 400 }, { toneRelease, 2200 },
        { plateMaterial, 1 }, { plateFigure, 11 }, { plateDecay, 4 }, { plateBright, 0.6f }, { plateGong, 0.1f },
        { exciteX, 0.1f }, { exciteY, 0.1f },
        { saltAmount, 0.9f }, { saltGrip, 0.3f }, { saltJump, 0.45f },
        { ecoTime, 3 }, { ecoFeedback, 0.3f }, { ecoMix, 0.18f },
        { outOutput, 1.9f },
    });
}
} // namespace vorn::tarnelo::presets
