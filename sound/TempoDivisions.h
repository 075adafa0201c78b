#pragma once

namespace vorn::tarnelo
{
/** Bars in one tone SWEEP cycle for a `toneSweepRate` choice (1, 2, 4, 8, 16); clamped 0..4. */
double getSweepRateBars (int index);

/** Bars in one MOVIMIENTO cycle for a `moveRate` choice (1 .. 32); clamped 0..5. */
double getMoveRateBars (int index);

/** Echo time in beats for an `ecoTime` choice, in caption order
    ("1/16", "1/8T", "1/8", "3/16", "1/4T", "1/4", "3/8", "1/2"); clamped 0..7. */
double getEcoTimeBeats (int index);

/** Beats per hail step for a `granRate` choice
    ("1/4", "1/8", "1/8T", "1/16", "1/16T", "1/32"); clamped 0..5. */
double getGranRateBeats (int index);
} // namespace vorn::tarnelo
