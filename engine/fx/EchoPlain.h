#pragma once

#include "engine/fx/EchoLoop.h"

namespace vorn::echo
{
/** Wow's and flutter's phasors from their exact phases. */
void setPhasors (State& st) noexcept;

/** The loop through n samples, one after the other (the phasors set at the call's start). */
void runPlain (const Settings& s, State& st, int n) noexcept;
} // namespace vorn::echo
