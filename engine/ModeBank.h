#pragma once

// The plate's resonator bank over a run of samples. Plain data only: the eight-lane kernel's
// file, built for another instruction set, includes nothing else.

namespace vorn::tarnelo
{
/** The live part of the plate's mode arrays for one run, padded to whole groups of eight (the
    modes past the count hold zeros, so they add nothing). The arrays are 32-byte aligned. */
struct ModeBank
{
    float *re, *im;
    const float *cos, *sin, *drive;
    const float* gongGate; ///< 1 where a mode takes the GONG feedback, 0 where it does not
    float *exciterWeight, *pickupLWeight, *pickupRWeight;
    const float *exciterStep, *pickupLStep, *pickupRStep;
    int end;          ///< live modes rounded up to a multiple of eight
    float gong;       ///< GONG, for the feedback of the displacement at the exciter
    float exciterSum; ///< that displacement on the previous sample; updated by the run
};

/** Steps the modes through `count` samples driven by drive[j]; the pickups' sums go to plateL
    and plateR. Ramps that stand still this block (exciterMoves, pickupsMove false) are not
    added. `wide` takes the eight-lane kernel, which gives the same numbers, bit for bit. */
void runModes (ModeBank& bank, int count, const float* drive, float* plateL, float* plateR,
               bool exciterMoves, bool pickupsMove, bool wide) noexcept;

/** The plain form, one sample and one mode after the other. */
void runModesPlain (ModeBank& bank, int count, const float* drive, float* plateL, float* plateR,
                    bool exciterMoves, bool pickupsMove) noexcept;

/** The eight-lane kernel; only where the processor has eight-lane registers. */
void runModesWide (ModeBank& bank, int count, const float* drive, float* plateL, float* plateR,
                   bool exciterMoves, bool pickupsMove) noexcept;
} // namespace vorn::tarnelo
