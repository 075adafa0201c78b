#pragma once

#include "engine/fx/ReverbStretch.h"

namespace vorn::reverb
{
// The network's stages on eight-lane registers, beside their plain forms (ReverbPlain.h) and with
// the same numbers; only where the processor has those registers.

/** The clock, the lengths, the reads and the damping (clockPlain, lengthsPlain, readPlain). */
void linesWide (const Settings& s, Clock& clock, Network& net, Stretch& st) noexcept;

/** sumsPlain. */
void sumsWide (Stretch& st) noexcept;

/** SPRING's twelve allpasses over `count` (at least 22) samples of input, in place. */
void springWide (float* x, int count, Network& net) noexcept;

/** inputPlain after its first steps: from the stretch's input (silence while frozen, the mean of
    the two sides, or SPRING's output) in st.input on. */
void inputWide (const Settings& s, Network& net, Stretch& st) noexcept;

/** writePlain. */
void writeWide (Network& net, const Stretch& st) noexcept;

/** outputPlain. */
void outputWide (const Settings& s, Network& net, const Stretch& st, float* outL, float* outR) noexcept;
} // namespace vorn::reverb
