#pragma once

#include <juce_graphics/juce_graphics.h>
#include "engine/PlatePicture.h"
#include "sound/ParamSpec.h"

/** The texts of the readouts: what the generator, the plate and the salt are doing, worked out
    from the editor's copy of the plate picture and the plain parameter values. Painting draws
    them; tests read them. */
namespace vorn::tarnelo::readouts
{
/** How a line is coloured. */
enum class Tone
{
    ink,     // ink at alpha 217
    inkSoft, // ink at alpha 204 (CUERPO's first line)
    dim,     // the dim text colour
    accent   // colour 11
};

struct Line
{
    juce::String text;
    Tone tone = Tone::dim;
};

/** A frequency: "1.00 kHz" from 1000 Hz up (two decimals), else one decimal and " Hz". */
juce::String hz (float f);

/** The name of MIDI note n: its letter and octave, 60 is "C4". */
juce::String noteName (int n);

/** GENERADOR's chord on ROOT and OCTAVE, named note by note, two spaces apart. */
juce::String chordNotes (const Values& v);

/** Whether the generator waits for the song to play (on, WITH PLAY, in a host, clock stopped). */
bool generatorWaits (const Values& v, const PlatePicture& picture, bool standalone);

/** GENERADOR's two lines. */
Line generatorLine1 (const Values& v);
Line generatorLine2 (const Values& v, const PlatePicture& picture, bool standalone);

/** CUERPO's two lines: the first modes as ratios, or the chosen figure. */
Line plateLine1 (const Values& v);
Line plateLine2 (const Values& v);

/** The three lines under the plate: what it does, the salt, its first mode and the tones. */
Line stateLine (const PlatePicture& picture);
Line saltLine (const PlatePicture& picture);
Line modeLine (const PlatePicture& picture);

/** GRANIZO's state word: "FALLING", "PRESS PLAY" or "OFF". */
juce::String hailWord (const Values& v, const PlatePicture& picture);

/** The number of hail steps shown, GRANIZO's STEPS clamped to 2..16. */
int hailSteps (const Values& v);

/** TONO's envelope drawn in a box: attack, decay, a fixed sustain stretch, release. */
juce::Path envelope (const Values& v, juce::Rectangle<float> box);
} // namespace vorn::tarnelo::readouts
