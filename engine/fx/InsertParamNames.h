#pragma once

namespace vorn
{
/** Caption of knob A (knob 0) or B (knob 1) of the insert effect for its internal code 0..24.
    Codes or knobs outside the table give an empty caption. */
const char* getInsertParamName (int code, int knob) noexcept;
} // namespace vorn
