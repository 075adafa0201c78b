#pragma once

#include "engine/fx/ReverbStretch.h"

namespace vorn::reverb
{
/** What a reset leaves in the reverb's buffers. A reset does not zero them: that would cost one
    audio block time in proportion to their length (several times its deadline at the highest
    rates). Each buffer only remembers that from its write position to its end it still holds
    what it held before. Ahead of each stretch, the part of those old samples that the stretch's
    reads may reach is zeroed; the writes replace the rest, and a buffer whose write position has
    gone round holds none. The reverb thus sounds, sample for sample, as from zeroed buffers. */
struct Leftovers
{
    bool line[numLines] {};
    bool predelay = false;
    bool diffuser[numDiffusers] {};
    bool shimmer = false;
    bool any = false;       ///< any of the above

    /** Just reset: every buffer holds old samples from its write position on. */
    void everywhere() noexcept;

    /** Before a stretch of `count` samples, from the clock and the network as they stand: zeroes
        the old samples that its reads may reach, and forgets the buffers it writes round. */
    void clearAhead (const Settings& s, const Clock& clock, Network& net, int count, bool sizeHeld) noexcept;
};
} // namespace vorn::reverb
