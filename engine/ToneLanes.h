#pragma once

// The tone voices side by side and the plate's modes in one pass, as plain data: the kernel
// (TonesWithPlateWide.cpp) includes nothing else.

#include "engine/ModeBank.h"

namespace vorn::tarnelo
{
/** The tonal voices side by side, voice i in lane i: each lane runs the voice's own envelope and
    oscillator step for step, and the voices' parts are summed afterwards in voice order, so the
    numbers are those of running the voices one after another. Flags are -1 (set) or 0. */
struct ToneLanes
{
    float level[8], gain[8];
    int alive[8], attackDone[8], attacking[8], sustaining[8];
    double phase[8], phase2[8], inc[8], inc2[8];
    double c[8], s[8], c2[8], s2[8], rotC[8], rotS[8], rot2C[8], rot2S[8];
    float top;
    float kA, kR, kD, sustain;
};

/** The voices of `wave` (0 sine, 1 twin, 2 pulse) and the bank through `count` samples: what is
    heard, the drive, and the plate's pickups per sample. Only where the processor has eight-lane
    registers. */
void tonesWithPlateWide (ToneLanes& t, ModeBank& bank, int wave, bool exciterMoves, bool pickupsMove, int count,
                         float* heard, float* drive, float* plateL, float* plateR) noexcept;
} // namespace vorn::tarnelo
