#include "engine/fx/ReverbLeftovers.h"
#include "engine/fx/ReverbPlain.h"

#include <algorithm>
#include <iterator>
#include <cmath>

namespace vorn::reverb
{
namespace
{
    /** Places a read may reach beyond what its length says (its rounding and interpolation). */
    constexpr int margin = 4;

    /** Zeroes, of the places from..to - 1 of a circular buffer (counted round it, so they may lie
        before its start or past its end), those that hold old samples: from the write position
        `writeAt` to the end. */
    void zeroOld (float* data, int length, int writeAt, int from, int to) noexcept
    {
        if (to - from >= length)
        {
            from = writeAt;
            to = length;
        }
        const int turns = from >= 0 ? from / length : -((length - 1 - from) / length);
        from -= turns * length;
        to -= turns * length;
        const int first = std::max (from, writeAt), last = std::min (to, length);
        if (first < last)
            std::fill (data + first, data + last, 0.0f);
        if (to > length && writeAt < to - length)
            std::fill (data + writeAt, data + std::min (to - length, length), 0.0f);
    }

    /** A buffer written at `writeAt` for `count` samples goes round in them. */
    bool goesRound (int writeAt, int count, int length) noexcept { return writeAt + count >= length; }
} // namespace

void Leftovers::everywhere() noexcept
{
    std::fill (std::begin (line), std::end (line), true);
    predelay = true;
    std::fill (std::begin (diffuser), std::end (diffuser), true);
    shimmer = true;
    any = true;
}

void Leftovers::clearAhead (const Settings& s, const Clock& clock, Network& net, int count, bool sizeHeld) noexcept
{
    // The lines read a length behind their write positions, interpolated. Within the stretch the
    // lengths follow the size from where it is to where it glides by the stretch's end, each
    // moved by at most its sine's weight.
    const bool anyLine = std::find (std::begin (line), std::end (line), true) != std::end (line);
    float sizeAfter = clock.size;
    if (anyLine && ! sizeHeld)
        for (int i = 0; i < count; ++i)
            sizeAfter += (s.targetSize - sizeAfter) * s.sizeCoeff;
    for (int k = 0; k < numLines; ++k)
    {
        if (! line[k])
            continue;
        const float from = baseLength (s, k, sizeFactor (s, clock.size));
        const float to = baseLength (s, k, sizeFactor (s, sizeAfter));
        const float swing = s.source[k] != 0 ? std::abs (s.modA[k] * s.modB[k]) : 0.0f;
        const float longest = std::max (std::min (std::max (from, to) + swing, net.longest[k]), 2.0f);
        const float shortest = std::max (std::min (std::min (from, to) - swing, net.longest[k]), 2.0f);
        const int at = net.index[k];
        zeroOld (net.line[k], net.lineSize[k], at, at - (int) longest - margin, at + count - (int) shortest + margin);
        line[k] = ! goesRound (at, count, net.lineSize[k]);
    }

    // The predelay reads P behind the sample it writes; each diffuser where it writes, before it.
    if (predelay)
    {
        const int at = net.predelayIndex;
        zeroOld (net.predelayData, net.predelayLength, at, at - s.predelay - margin, at + count - s.predelay + margin);
        predelay = ! goesRound (at, count, net.predelayLength);
    }
    for (int d = 0; d < numDiffusers; ++d)
    {
        if (! diffuser[d])
            continue;
        const int at = net.diffuserIndex[d];
        zeroOld (net.diffuser[d], net.diffuserLength[d], at, at - margin, at + count + margin);
        diffuser[d] = ! goesRound (at, count, net.diffuserLength[d]);
    }

    // SHIMMER's two heads read (1 - q) X + 2 behind the write place, q rising by 1 / X a sample:
    // each head's reads move up two places a sample, and drop back X where its q wraps. Its buffer
    // is written only while SHIMMER plays, and read only then: another room leaves it for good
    // (a change of room back to SHIMMER resets the reverb).
    if (! s.shimmer)
        shimmer = false;
    if (shimmer && ! s.frozen)
    {
        const double span = s.shimmerSpan;
        const int at = net.shimmerIndex, whole = (int) span;
        for (int head = 0; head < 2; ++head)
        {
            double q = net.shimmerPhase + 0.5 * head;
            q = q >= 1.0 ? q - 1.0 : q;
            const double reach = q + (count + 1) * s.shimmerStep;
            const int first = at - (int) ((1.0 - q) * span) - margin;
            if (reach < 1.0)
            {
                zeroOld (net.shimmerData, net.shimmerLength, at, first, at + count - (int) ((1.0 - reach) * span) + margin);
            }
            else if ((count + 1) * s.shimmerStep >= 0.5)
            {
                // A short span, wrapping more than once: all of it.
                zeroOld (net.shimmerData, net.shimmerLength, at, at - whole - margin, at + count + margin);
            }
            else
            {
                // Up to the wrap, and from a whole span back after it.
                zeroOld (net.shimmerData, net.shimmerLength, at, first, at + count + margin);
                zeroOld (net.shimmerData, net.shimmerLength, at, at - whole - margin, at - whole + 2 * count + margin);
            }
        }
        shimmer = ! goesRound (at, count, net.shimmerLength);
    }

    any = shimmer || predelay || std::find (std::begin (line), std::end (line), true) != std::end (line)
          || std::find (std::begin (diffuser), std::end (diffuser), true) != std::end (diffuser);
}
} // namespace vorn::reverb
