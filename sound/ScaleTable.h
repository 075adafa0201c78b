#pragma once

#include <vector>

namespace vorn::tarnelo
{
/** Semitone degrees above the root for each `granScale` choice (8 scales); LATCH (0) is
    empty. The index is clamped into the table. Built on first call; the engine's
    constructor calls it once so the audio thread never builds it. */
const std::vector<int>& getGranScale (int index);
} // namespace vorn::tarnelo
