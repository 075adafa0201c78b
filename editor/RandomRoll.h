#pragma once

#include "sound/ParamSpec.h"

/** The RANDOM dock's roll: new values for the ticked parts of the sound, drawn around where
    each value stands, then a few fix-ups that keep a roll playable. */
namespace vorn::tarnelo::randomroll
{
/** `current` with the ticked parts rolled. `amount` (0..1) widens the spread of a real or
    integer value (from 0.12 to the whole range of its position) and the chance that a choice is
    drawn anew (from 0.3 to 0.9). Switches, DIRECT, SALT LEVEL, FINE and every row outside the
    nine parts (PLATE, OUTPUT, TEMPO, MANO, WIDTH) are never touched. All draws come from
    `random`, in row order, so a seeded source gives the same roll every time. */
Values roll (const Values& current, const juce::StringArray& parts, float amount, juce::Random& random);
} // namespace vorn::tarnelo::randomroll
