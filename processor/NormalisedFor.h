#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vorn::tarnelo
{
/** The normalised value at which the parameter reads back exactly `plain`, searched a few steps
    around the plain value's own normalised position.

    A parameter keeps a normalised value and reads it back through its (skewed) range, so a
    plain value set naively can come back one bit off: a restored or undone sound would then be
    a hair different, and the parameter tree would record the difference as a change of its
    own. When no such value is near (a value outside the range, say), the plain value's own
    normalised position is returned. */
float normalisedFor (const juce::RangedAudioParameter& param, float plain);

/** The plain value that the parameter tree reads once the parameter has been set to `normalised`. */
float heldAfter (const juce::RangedAudioParameter& param, float normalised);
} // namespace vorn::tarnelo
