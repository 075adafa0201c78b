#pragma once

#include "engine/fx/ReverbStretch.h"

namespace vorn::reverb
{
// The network's stages in their plain form, each over the stretch's `count` samples. In order:
// clock, lengths, reads, sums; the input side; the writes; the outputs (the input side comes
// after the sums because SHIMMER's buffer takes the output of the sample before).

/** The two sines from the exact phase. */
void setSines (const Settings& s, Clock& clock) noexcept;

/** The size's glide and the modulation sines of every sample (the sines set from the exact
    phase at the start). */
void clockPlain (const Settings& s, Clock& clock, Stretch& st) noexcept;

/** Every line's read length per sample, and their range. */
void lengthsPlain (const Settings& s, const Network& net, Stretch& st) noexcept;

/** The interpolated reads, through the damping filters. */
void readPlain (const Settings& s, Network& net, Stretch& st) noexcept;

/** The line outputs (damped taps times the gains), their Hadamard sums and the wet sums. */
void sumsPlain (Stretch& st) noexcept;

/** SPRING, SHIMMER, the predelay and the diffusers: the input each line takes. */
void inputPlain (const Settings& s, Network& net, const float* inL, const float* inR, Stretch& st) noexcept;

/** The lines take their sums and the input. */
void writePlain (Network& net, const Stretch& st) noexcept;

/** SPRING's band and width, SHIMMER's octave, and the mix added to the outputs. */
void outputPlain (const Settings& s, Network& net, const Stretch& st, float* outL, float* outR) noexcept;
} // namespace vorn::reverb
