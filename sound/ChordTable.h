#pragma once

#include <vector>

namespace vorn::tarnelo
{
/** Semitone offsets above the played note for each `genChord` choice (10 chords).
    The index is clamped into the table. Built on first call; the engine's constructor
    calls it once so the audio thread never builds it. */
const std::vector<int>& getChord (int index);
} // namespace vorn::tarnelo
