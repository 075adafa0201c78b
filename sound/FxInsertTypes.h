#pragma once

namespace vorn::tarnelo
{
/** The insert effect's internal code for an `fxType` choice; clamped 0..12.
    Codes run 1..11 for DRIVE..FREQ SHIFT, then 14 (FILTER) and 15 (DJ FILTER). */
int getFxInsertType (int index);
} // namespace vorn::tarnelo
