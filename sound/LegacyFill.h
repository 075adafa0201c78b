#pragma once

#include "sound/ParamSpec.h"

namespace vorn::tarnelo
{
/** Completes values read from a stored state: every entry whose flag in `present` is false
    (or whose stored value is not finite) is filled so that an older sound keeps its old
    behaviour. Entries that were present and finite are never changed. */
void fillLegacy (Values& values, const ValueMask& present);
} // namespace vorn::tarnelo
