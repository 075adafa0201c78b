// TAPE STOP's run: tapeStopStep's steps over a run of samples, four at a time while their
// writes lie in a row (what happens to each first, then the reads and writes of the four at
// once where all four read rows well behind the writes). Built for AVX2.

#include "engine/fx/InsertLanesWide.h"

namespace vorn
{
namespace
{
    using Fours = wide::Doubles;

    /** tapeStopStep()'s Catmull-Rom interpolation, lane by lane the same steps. */
    inline Quad catmullRom (const Quad& p0, const Quad& p1, const Quad& p2, const Quad& p3, const Quad& t, const Quad& level) noexcept
    {
        return level * (p1 + t * (0.5f * (p2 - p0) + t * ((p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3) + t * (0.5f * (p3 - p0) + 1.5f * (p1 - p2)))));
    }

    /** The four neighbours of four read positions (rows of four samples of one channel,
        starting one before each index), as four registers: the first neighbour of each, the
        second, ... */
    inline void columns (const float* buffer, const int* index, Quad& p0, Quad& p1, Quad& p2, Quad& p3) noexcept
    {
        const Quad a = Quad::load_unaligned (buffer + index[0] - 1), b = Quad::load_unaligned (buffer + index[1] - 1);
        const Quad c = Quad::load_unaligned (buffer + index[2] - 1), d = Quad::load_unaligned (buffer + index[3] - 1);
        const Quad ac01 = xsimd::zip_lo (a, c), bd01 = xsimd::zip_lo (b, d); // a0 c0 a1 c1, b0 d0 b1 d1
        const Quad ac23 = xsimd::zip_hi (a, c), bd23 = xsimd::zip_hi (b, d);
        p0 = xsimd::zip_lo (ac01, bd01);
        p1 = xsimd::zip_hi (ac01, bd01);
        p2 = xsimd::zip_lo (ac23, bd23);
        p3 = xsimd::zip_hi (ac23, bd23);
    }
} // namespace

void InsertFx::tapeStopWideRun (float* l, float* r, int n) noexcept
{
    const int length = (int) loopL.size();
    const double lengthD = length, silentLag = length - 8;
    float* const bufL = loopL.data();
    float* const bufR = loopR.data();
    const double target = set.stopTarget, step = set.stopStep;
    const bool released = target >= 0.999;
    const double catchTime = 0.15 * sampleRate;
    const double catchHalf = 0.5 * catchTime; // at or past it lag / catchTime is at least 0.5
    const float mix = last.takenMix;
    double speed = stopSpeed, read = stopRead;
    int w = stopWrite;
    double wD = w;

    // What tapeStop() does with one sample apart from the sample itself: moves the speed and
    // the read position, and says whether the sample passes, is silent or is read at the
    // `index` (-1 for the first two) and `t` with `level`.
    enum Way
    {
        interpolated,
        passed,
        silent
    };
    struct Steps
    {
        alignas (16) int way[4];
        alignas (16) int index[4];
        alignas (16) float t[4];
        alignas (16) float level[4];
    };
    // Templated on whether the speed still moves and whether the tape is let go (catching up).
    auto control = [&]<bool moving, bool letGo> (Steps& steps, int j, float steadyLevel) noexcept __attribute__ ((always_inline)) {
        if constexpr (moving)
        {
            if (speed < target)
                speed = std::min (speed + step, target);
            else if (speed > target)
                speed = std::max (speed - step, target);
        }
        double lag = wD - read;
        if (lag < 0.0)
            lag += lengthD;
        steps.index[j] = -1;
        steps.t[j] = steps.level[j] = 0.0f;
        if (letGo && lag < 2.0)
        {
            read = wD;
            steps.way[j] = passed;
            return;
        }
        if (lag > silentLag)
        {
            steps.way[j] = silent;
            return;
        }
        double rate = speed;
        if constexpr (letGo)
        {
            if (speed >= 0.999)
            {
                if (lag >= catchHalf)
                {
                    rate = 1.5;
                }
                else
                {
                    const double c = lag / catchTime;
                    rate = c < 0.5 ? 1.0 + c : 1.5;
                }
            }
        }
        if constexpr (moving || letGo)
            steps.level[j] = (float) std::min (4.0 * std::abs (rate), 1.0);
        else
            steps.level[j] = steadyLevel;
        double p = wD - std::max (lag, 1.0);
        while (p < 0.0)
            p += lengthD;
        while (p >= lengthD)
            p -= lengthD;
        const int i = (int) p;
        steps.index[j] = i;
        steps.t[j] = (float) (p - i);
        steps.way[j] = interpolated;
        read += rate;
        if (read >= lengthD)
            read -= lengthD;
    };
    // The sample itself, written to the tape first and read after, as tapeStop() does.
    auto one = [&] (int way, int i, float t, float level, float& left, float& right) noexcept __attribute__ ((always_inline)) {
        const Quad x { left, right, 0.0f, 0.0f };
        bufL[w] = left;
        bufR[w] = right;
        Quad y = x;
        if (way == silent)
        {
            y = Quad (0.0f);
        }
        else if (way == interpolated)
        {
            const int i0 = i == 0 ? length - 1 : i - 1;
            const int i2 = i + 1 >= length ? i + 1 - length : i + 1;
            const int i3 = i + 2 >= length ? i + 2 - length : i + 2;
            y = catmullRom (Quad { bufL[i0], bufR[i0], 0.0f, 0.0f }, Quad { bufL[i], bufR[i], 0.0f, 0.0f },
                            Quad { bufL[i2], bufR[i2], 0.0f, 0.0f }, Quad { bufL[i3], bufR[i3], 0.0f, 0.0f }, Quad (t), Quad (level));
        }
        const Quad out = x + (y - x) * mix;
        left = lane<0> (out);
        right = lane<1> (out);
    };
    // The same for four samples while the tape is not let go, with the read positions in
    // turn and the rest two samples at a time. False, with nothing changed, where a sample
    // falls silent or a read position is outside the tape (then control() takes them).
    auto fourAtOnce = [&]<bool moving> (Steps& steps, float steadyLevel) noexcept __attribute__ ((always_inline)) -> bool {
        double newSpeed = speed, newRead = read;
        double rates[4], reads[4];
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j)
        {
            if constexpr (moving)
            {
                if (newSpeed < target)
                    newSpeed = std::min (newSpeed + step, target);
                else if (newSpeed > target)
                    newSpeed = std::max (newSpeed - step, target);
            }
            reads[j] = newRead;
            rates[j] = newSpeed;
            newRead += newSpeed;
            if (newRead >= lengthD)
                newRead -= lengthD;
        }
        const Fours lengthV (lengthD), zero (0.0);
        // Built in registers: a load of the four just stored would wait for the stores.
        const Fours from { reads[0], reads[1], reads[2], reads[3] };
        const Fours at = Fours (wD) + Fours { 0.0, 1.0, 2.0, 3.0 };
        // Within the tape (not a number included in the refusal): one wrap each way is then
        // enough below.
        Fours lag = at - from; // never -0
        lag = xsimd::select (lag < zero, lag + lengthV, lag);
        if (! xsimd::all ((from >= zero) & (from < lengthV)) || xsimd::any (lag > Fours (silentLag)))
            return false;
        // std::max (lag, 1.0) is lag < 1 ? 1 : lag.
        Fours p = at - xsimd::max (Fours (1.0), lag);
        p = xsimd::select (p < zero, p + lengthV, p);
        p = xsimd::select (p >= lengthV, p - lengthV, p);
        // (int) p and (float) (p - (int) p) of the four at once.
        const Ints4 index = wide::truncated (p);
        index.store_aligned (steps.index);
        wide::narrowed (p - wide::widened (index)).store_aligned (steps.t);
        if constexpr (moving)
        {
            // std::min (4 |rate|, 1.0) is 1 < 4 |rate| ? 1 : 4 |rate|.
            const Fours rate { rates[0], rates[1], rates[2], rates[3] };
            wide::narrowed (xsimd::min (Fours (1.0), 4.0 * xsimd::abs (rate))).store_aligned (steps.level);
        }
        else
        {
            Quad (steadyLevel).store_aligned (steps.level);
        }
        for (int j = 0; j < 4; ++j)
            steps.way[j] = interpolated;
        speed = newSpeed;
        read = newRead;
        wD += 4.0;
        return true;
    };
    auto four = [&]<bool moving, bool letGo> (Steps& steps) noexcept __attribute__ ((always_inline)) {
        const float steadyLevel = moving || letGo ? 0.0f : (float) std::min (4.0 * std::abs (speed), 1.0);
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j)
        {
            control.template operator()<moving, letGo> (steps, j, steadyLevel);
            wD += 1.0;
        }
    };

    // Four samples at k (dry x, wet y) written to the tape in a row at w and mixed out.
    auto fourOut = [&] (int k, const Quad& xL, const Quad& xR, const Quad& yL, const Quad& yR) noexcept __attribute__ ((always_inline)) {
        xL.store_unaligned (bufL + w);
        xR.store_unaligned (bufR + w);
        (xL + (yL - xL) * mix).store_unaligned (l + k);
        (xR + (yR - xR) * mix).store_unaligned (r + k);
        w += 4;
    };

    for (int k = 0; k < n;)
    {
        // Four samples at a time while their writes lie in a row: first what happens to each,
        // then, where all four are read in rows well behind the writes, the reads and the
        // writes of the four at once.
        const int fours = std::min (n - k, length - w) / 4;
        for (int f = 0; f < fours; ++f, k += 4)
        {
            if (released && speed == target)
            {
                double lag = wD - read;
                if (lag < 0.0)
                    lag += lengthD;
                if (lag < 2.0)
                {
                    // In step: each of the four passes and leaves the read position at its
                    // write position, so the next one finds a lag of 1.
                    read = wD + 3.0;
                    wD += 4.0;
                    const Quad xL = Quad::load_unaligned (l + k), xR = Quad::load_unaligned (r + k);
                    fourOut (k, xL, xR, xL, xR);
                    continue;
                }
            }
            Steps steps;
            if (speed == target)
            {
                if (released)
                    four.template operator()<false, true> (steps);
                else if (! fourAtOnce.template operator()<false> (steps, (float) std::min (4.0 * std::abs (speed), 1.0)))
                    four.template operator()<false, false> (steps);
            }
            else
            {
                if (released)
                    four.template operator()<true, true> (steps);
                else if (! fourAtOnce.template operator()<true> (steps, 0.0f))
                    four.template operator()<true, false> (steps);
            }
            const Ints4 index = Ints4::load_aligned (steps.index);
            const Quad t = Quad::load_aligned (steps.t);
            // Read at all four, each from a row within the tape that none of the four writes.
            if (xsimd::all ((index > Ints4 (0)) & (index < Ints4 (length - 2)) & ((index + 2 < Ints4 (w)) | (index > Ints4 (w + 4)))))
            {
                const Quad level = Quad::load_aligned (steps.level);
                Quad p0, p1, p2, p3;
                columns (bufL, steps.index, p0, p1, p2, p3);
                const Quad yL = catmullRom (p0, p1, p2, p3, t, level);
                columns (bufR, steps.index, p0, p1, p2, p3);
                const Quad yR = catmullRom (p0, p1, p2, p3, t, level);
                fourOut (k, Quad::load_unaligned (l + k), Quad::load_unaligned (r + k), yL, yR);
            }
            else
            {
                // All four passed (in step) or all four silent: nothing is read.
                const Ints4 way = Ints4::load_aligned (steps.way);
                const bool allPassed = xsimd::all (way == Ints4 ((int) passed)), allSilent = xsimd::all (way == Ints4 ((int) silent));
                if (allPassed || allSilent)
                {
                    const Quad xL = Quad::load_unaligned (l + k), xR = Quad::load_unaligned (r + k);
                    fourOut (k, xL, xR, allPassed ? xL : Quad (0.0f), allPassed ? xR : Quad (0.0f));
                }
                else
                {
                    for (int j = 0; j < 4; ++j, ++w)
                        one (steps.way[j], steps.index[j], steps.t[j], steps.level[j], l[k + j], r[k + j]);
                }
            }
        }
        if (w >= length)
        {
            w = 0;
            wD = 0.0;
        }
        if (k >= n)
            break;
        Steps single {};
        if (released)
            control.template operator()<true, true> (single, 0, 0.0f);
        else
            control.template operator()<true, false> (single, 0, 0.0f);
        one (single.way[0], single.index[0], single.t[0], single.level[0], l[k], r[k]);
        w = w + 1 >= length ? 0 : w + 1;
        wD = w;
        ++k;
    }
    stopSpeed = speed;
    stopRead = read;
    stopWrite = w;
    const int shortLength = (int) delayL.size();
    writeIndex = (int) (((long long) writeIndex + n) % shortLength);
    matchGain = 1.0f;
}
} // namespace vorn
