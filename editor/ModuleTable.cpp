// The ten module panels of the editor, one row per control in creation order. The creation order
// is also the controls' stacking order on the canvas and the order of the knob captions.

#include "editor/ModuleTable.h"

#include "sound/ParamSpec.h"

namespace vorn::tarnelo::modules
{
// Describes the panels purely as data, so adding, moving or retitling a control is an edit of one
// row here. Each row names the line the control stands on, how it is made, the parameter it
// drives, its caption, its width and its tip, with two optional fields for a centred knob and a
// switch style. Rows on the same line follow each other in the order written, so their order is
// part of the layout as well as of the stacking. The list is built on the first call and handed
// out read-only from then on.
const std::vector<Module>& table()
{
    // Rows are filled by position, so the fields of Control can't be reordered without changing
    // every row. The last two may be left out and then fall back to false and an empty style; a
    // switch that wants "pill" must therefore write the false before it, as WITH PLAY does after
    // its width of 76 and its tip. Knobs carry width 0. A parameter's prefix doesn't decide its
    // panel: toneSweep and toneBeat stand in MOVIMIENTO, saltLevel and toneDirect in SALIDA. Long
    // tips are adjacent literals that the language joins as they stand, so the blank at a break
    // must be inside one of the pieces.
    static const std::vector<Module> modules {
      { "02  GENERADOR",
        {
        { Line::head, Make::onSwitch, pid::genOn, "ON", 34,
          "GENERADOR, the signal generator beside the plate: ON holds its tones on the plate. MIDI notes "
          "add more (up to 8 tones)" },
        { Line::head, Make::choice, pid::genRoot, "", 46,
          "ROOT: the generator's note" },
        { Line::head, Make::choice, pid::genChord, "", 82,
          "CHORD: what every note plays on the plate: ONE TONE, MIN7, MIN9, MIN11, MIN7 OPEN, MIN6/9, SUS4,"
          " FIFTHS, QUARTAL, OCTAVES (MIDI notes too). A chord of tones on a metal plate: the plate rings "
          "the notes it likes" },
        { Line::row1, Make::knob, pid::genOctave, "OCTAVE", 0,
          "OCTAVE: where the generator sits (2: A2 is 110 Hz)" },
        { Line::row1, Make::knob, pid::genFine, "FINE", 0,
          "FINE: every tone up or down, in cents", true },
        { Line::tail, Make::toggle, pid::genWithPlay, "WITH PLAY", 76,
          "WITH PLAY: in a DAW the generator only runs while the song plays, and stops with it. Off: it "
          "runs all the time, like a signal generator left on (MANO stops everything)", false, "pill" },
        } },
      { "03  TONO",
        {
        { Line::head, Make::choice, pid::toneMode, "", 70,
          "MODE: STRIKE (every note hits the plate where the exciter is: the mallet, the salt thrown, then "
          "the ADSR) or BOW (a note drives the plate through the ADSR alone)" },
        { Line::head, Make::choice, pid::toneWave, "", 70,
          "WAVE: what drives the plate: SINE; TWIN (a second sine BEAT Hz above: the two beat, and so does "
          "the figure); PULSE (a narrow pulse train: every mode at once); NOISE (noise in a narrow band at "
          "the note)" },
        { Line::row1, Make::knob, pid::toneAttack, "ATTACK", 0,
          "ATTACK: how fast a note comes in (slow: like a bow; the figure forms slowly)" },
        { Line::row1, Make::knob, pid::toneDecay, "DECAY", 0,
          "DECAY: how fast it falls from the top to SUSTAIN while the key is held" },
        { Line::row1, Make::knob, pid::toneSustain, "SUSTAIN", 0,
          "SUSTAIN: where a held key stays (0: every note rings out, like a struck bell, even held)" },
        { Line::row1, Make::knob, pid::toneRelease, "RELEASE", 0,
          "RELEASE: how long a note takes to let go once the key is lifted (with DAMPER the plate stops "
          "with it)" },
        { Line::row2, Make::knob, pid::toneLevel, "LEVEL", 0,
          "LEVEL: how hard the notes drive the plate (harder: the salt jumps further)" },
        { Line::row2, Make::knob, pid::toneVelocity, "VELOCITY", 0,
          "VELOCITY: how much how hard you play drives the plate harder" },
        { Line::row2, Make::knob, pid::toneGlide, "GLIDE", 0,
          "GLIDE: each new note slides from the last one" },
        { Line::row2, Make::knob, pid::toneHit, "HIT", 0,
          "HIT: the mallet in a strike: every mode of the plate where it hits (the clang under the note)" },
        } },
      { "04  CUERPO",
        {
        { Line::head, Make::choice, pid::plateShape, "", 72,
          "SHAPE: SQUARE, ROUND or LONG (1.6 : 1): each rings at its own ratios and draws its own figures" },
        { Line::head, Make::choice, pid::plateMaterial, "", 96,
          "MATERIAL: GLASS, STEEL (rings longest, cleanest), BRASS (warm), PORCELAIN (short, dry), TIN (its"
          " pairs far apart: trashy)" },
        { Line::row1, Make::knob, pid::plateSize, "SIZE", 0,
          "SIZE: the plate's first mode, in Hz (a big plate is low). Every other mode is a ratio of it. The"
          " wheel over the plate turns it too" },
        { Line::row1, Make::knob, pid::plateTrack, "TRACK", 0,
          "TRACK: SIZE pulled to the lowest note being played (all the way: the plate's first mode is "
          "always the note)" },
        { Line::row1, Make::knob, pid::plateDecay, "RING", 0,
          "RING: how long the plate's first mode rings by itself, 0.1 to 30 s (times the material's)" },
        { Line::row1, Make::knob, pid::plateBright, "BRIGHT", 0,
          "BRIGHT: how long the upper modes ring against the first (left: they die fast)" },
        { Line::row2, Make::knob, pid::plateGong, "GONG", 0,
          "GONG: hit hard, the plate bends: its modes rise with the energy in it and spill into each other" },
        { Line::row2, Make::knob, pid::plateDamper, "DAMPER", 0,
          "DAMPER: like a piano's dampers: as the notes' envelopes fall, the plate is damped with them, so "
          "what you hear stops when they stop. 0: the plate rings on by itself" },
        { Line::tail, Make::choice, pid::plateFigure, "", 84,
          "FIGURE: FREE (SIZE and TRACK), or a mode: the plate sizes itself so the lowest note rings that "
          "mode, and the salt draws its figure. Higher modes: finer figures" },
        } },
      { "05  SAL",
        {
        { Line::head, Make::onSwitch, pid::saltOn, "ON", 34,
          "SAL, the salt: every grain the plate throws lands with a click; on the still lines it stops: the"
          " figure" },
        { Line::head, Make::toggle, pid::saltFresh, "FRESH", 48,
          "FRESH: fresh salt at every start of the transport (so a bounce is the same every time)", false, "pill" },
        { Line::head, Make::toggle, pid::saltRim, "RIM", 40,
          "RIM: a rim round the plate keeps the salt on. Off, it falls off the edge (with TILT the plate "
          "slowly empties)", false, "pill" },
        { Line::row1, Make::knob, pid::saltAmount, "AMOUNT", 0,
          "AMOUNT: how much salt is poured (up to 3000 grains)" },
        { Line::row1, Make::knob, pid::saltGrip, "GRIP", 0,
          "GRIP: how hard the plate must shake before a grain jumps" },
        { Line::row1, Make::knob, pid::saltJump, "JUMP", 0,
          "JUMP: how far a shaken grain jumps" },
        { Line::row1, Make::knob, pid::saltTilt, "TILT", 0,
          "TILT: the plate leaning: thrown grains drift downhill (with the RIM off, they fall off)", true },
        { Line::row2, Make::knob, pid::saltPitch, "PITCH", 0,
          "PITCH: the click of a grain landing, near this many Hz (each grain its own size)" },
        { Line::row2, Make::knob, pid::saltGrain, "GRAIN", 0,
          "GRAIN: how long a landing rings: a dry tick (left) to a small bell (right)" },
        { Line::row2, Make::knob, pid::saltTune, "TUNE", 0,
          "TUNE: the landings ring at the plate's own notes (right) or anywhere near PITCH (left)" },
        { Line::row2, Make::knob, pid::saltKick, "KICK", 0,
          "KICK: a strike throws the salt round where it hit: the figure breaks and forms again, the salt "
          "crackles with your playing" },
        } },
      { "06  MOVIMIENTO",
        {
        { Line::head, Make::onSwitch, pid::moveOn, "ON", 34,
          "MOVIMIENTO: the bench moving by itself, in time with the song: the exciter circling, the pickups"
          " drifting, the plate's size wandering, the plate rocking" },
        { Line::head, Make::choice, pid::moveRate, "", 66,
          "RATE: one cycle of ORBIT, DRIFT, WANDER and ROCK in 1 to 32 bars, from where the song starts" },
        { Line::head, Make::choice, pid::toneSweepRate, "", 62,
          "SWEEP RATE: how long SWEEP takes to go up and down: 1 to 16 bars, from where the song starts" },
        { Line::row1, Make::knob, pid::moveOrbit, "ORBIT", 0,
          "ORBIT: the exciter circles where you put it (the dotted ring on the plate): the figure shifts" },
        { Line::row1, Make::knob, pid::moveDrift, "DRIFT", 0,
          "DRIFT: the pickups wander, L one way, R the other: the plate moves across the speakers" },
        { Line::row1, Make::knob, pid::moveSize, "WANDER", 0,
          "WANDER: SIZE drifts up to 3 semitones: the plate finds and loses its notes" },
        { Line::row1, Make::knob, pid::moveTilt, "ROCK", 0,
          "ROCK: the plate rocks: the salt slides one way, then the other" },
        { Line::row2, Make::knob, pid::moveScatter, "SCATTER", 0,
          "SCATTER: each note strikes a new spot near the exciter: every note a little different" },
        { Line::row2, Make::knob, pid::toneSweep, "SWEEP", 0,
          "SWEEP: the notes glide up and down by up to an octave: the figures form, break and form again. "
          "The mod wheel adds more" },
        { Line::row2, Make::knob, pid::toneBeat, "BEAT", 0,
          "BEAT: TWIN's second sine, this many Hz above: the two beat against each other" },
        } },
      { "07  CAMBIO",
        {
        { Line::head, Make::onSwitch, pid::fxOn, "ON", 34,
          "CAMBIO: one of the suite's effects between the plate and the echo" },
        { Line::head, Make::choice, pid::fxType, "", 104,
          "TYPE: DRIVE, FOLD, LOFI, CHORUS, PHASER, FLANGER, RING, STUTTER, RESONATOR, TAPE STOP, FREQ "
          "SHIFT, FILTER, DJ FILTER" },
        { Line::row1, Make::knob, pid::fxA, "A", 0,
          "A: the effect's first control (its name changes with the type)" },
        { Line::row1, Make::knob, pid::fxB, "B", 0,
          "B: the effect's second control (its name changes with the type)" },
        { Line::row1, Make::knob, pid::fxMix, "MIX", 0,
          "MIX: the effect over the plate" },
        } },
      { "08  ECO",
        {
        { Line::head, Make::onSwitch, pid::ecoOn, "ON", 34,
          "ECO: the suite's echo, in tempo: TAPE (its repeats darken and wobble), DIGITAL (clean), BUCKET "
          "(dark, gritty), REVERSE" },
        { Line::head, Make::choice, pid::ecoType, "", 72,
          "TYPE: TAPE, DIGITAL, BUCKET, REVERSE" },
        { Line::head, Make::choice, pid::ecoTime, "", 56,
          "TIME: the echo in tempo: 1/16, 1/8T, 1/8, 3/16, 1/4T, 1/4, 3/8, 1/2" },
        { Line::row1, Make::knob, pid::ecoFeedback, "FEEDBACK", 0,
          "FEEDBACK: how many repeats (near the top it runs away, gently)" },
        { Line::row1, Make::knob, pid::ecoColour, "COLOUR", 0,
          "COLOUR: the repeats dark (left) or bright (right)" },
        { Line::row1, Make::knob, pid::ecoWow, "WOW", 0,
          "WOW: the tape wobbling" },
        { Line::row1, Make::knob, pid::ecoMix, "MIX", 0,
          "MIX: the echo over the dry sound" },
        { Line::tail, Make::toggle, pid::ecoPingPong, "PING-PONG", 84,
          "PING-PONG: the repeats bounce left and right", false, "pill" },
        } },
      { "09  ESPACIO",
        {
        { Line::head, Make::onSwitch, pid::spaceOn, "ON", 34,
          "ESPACIO: the suite's space, after the echo (it hears the echo too)" },
        { Line::head, Make::choice, pid::spaceType, "", 74,
          "TYPE: HALL, ROOM, PLATE, SPRING, SHIMMER (an octave up, rising as it fades), CLOUD (everything "
          "smeared)" },
        { Line::head, Make::toggle, pid::spaceFreeze, "FREEZE", 58,
          "FREEZE: the space holds what is in it, for as long as it is on", false, "pill" },
        { Line::row1, Make::knob, pid::spaceSize, "SIZE", 0,
          "SIZE: how big the space is" },
        { Line::row1, Make::knob, pid::spaceDecay, "DECAY", 0,
          "DECAY: how long it rings, 0.2 to 30 s" },
        { Line::row1, Make::knob, pid::spaceDamp, "DAMP", 0,
          "DAMP: how dark its walls are" },
        { Line::row1, Make::knob, pid::spacePredelay, "PREDELAY", 0,
          "PREDELAY: the gap before the space answers" },
        { Line::row2, Make::knob, pid::spaceMix, "MIX", 0,
          "MIX: the space over the dry sound" },
        } },
      { "10  SALIDA",
        {
        { Line::row1, Make::knob, pid::outPlate, "PLATE", 0,
          "PLATE: the two pickups in the mix" },
        { Line::row1, Make::knob, pid::outDrive, "DRIVE", 0,
          "DRIVE: heat on everything together" },
        { Line::row1, Make::knob, pid::outLoss, "LOSS", 0,
          "LOSS: fewer bits, a lower rate, a darker top, hiss" },
        { Line::row1, Make::knob, pid::outWidth, "WIDTH", 0,
          "WIDTH: mono (left) to wider than the pickups (right)" },
        { Line::row2, Make::knob, pid::saltLevel, "SALT", 0,
          "SALT: the salt in the mix" },
        { Line::row2, Make::knob, pid::toneDirect, "DIRECT", 0,
          "DIRECT: the drive itself heard, the pure tone beside the plate" },
        { Line::row2, Make::knob, pid::outOutput, "OUTPUT", 0,
          "OUTPUT: TARNELO's level" },
        } },
      { "11  GRANIZO",
        {
        { Line::head, Make::onSwitch, pid::granOn, "ON", 34,
          "GRANIZO, hail on the plate: it plays by itself while the song plays. A loop of STEPS, each a "
          "note, a strength and a spot on the plate; each pass changes a few of them (EVOLVE)" },
        { Line::head, Make::choice, pid::granRate, "", 56,
          "RATE: how often a stone can fall: 1/4 to 1/32" },
        { Line::head, Make::choice, pid::granScale, "", 96,
          "SCALE: the notes it plays, on GENERADOR's ROOT and OCTAVE (MINOR, DORIAN, PHRYGIAN, PENTA, WHOLE"
          " TONE, CHROMATIC, OCTAVES), or LATCH: the notes you play, kept until you play new ones" },
        { Line::row1, Make::knob, pid::granDensity, "DENSITY", 0,
          "DENSITY: how many of the steps fall" },
        { Line::row1, Make::knob, pid::granEvolve, "EVOLVE", 0,
          "EVOLVE: how much the loop changes each time round (none: it repeats exactly)" },
        { Line::row1, Make::knob, pid::granLength, "STEPS", 0,
          "STEPS: how long the loop is, 2 to 16 steps" },
        { Line::row1, Make::knob, pid::granSpread, "SPREAD", 0,
          "SPREAD: how many octaves up the stones reach" },
        { Line::row1, Make::knob, pid::granPath, "PATH", 0,
          "PATH: how far from the exciter the stones land (wide: all over the plate)" },
        { Line::row1, Make::knob, pid::granAccent, "ACCENT", 0,
          "ACCENT: how much the stones' strength varies" },
        } },    };
    // The list is a function-local static, so the language builds it once, even if two threads
    // make the first call together, and the reference stays valid after the call returns. Callers
    // can keep references to modules and rows instead of copying them. The vector is const and
    // doesn't grow after it is built, so those references are not moved by a reallocation, and the
    // captions and tips point to string literals that last as long as the program.
    return modules;
}
} // namespace vorn::tarnelo::modules
