// TAPE STOP (code 10; A time, B stop): the tape slows to a halt and catches up again.

#include "engine/fx/InsertLanes.h"

namespace vorn
{
using namespace insertlanes;

void InsertFx::tapeStopSettings (float a, float b) noexcept
{
    const double sr = sampleRate;
    set.stopTarget = 1.0 - (double) b;
    set.stopStep = 1.0 / ((0.05 + 1.95 * (double) a) * sr);
}

void InsertFx::tapeStopStep (const float* x, float* y) noexcept
{
    const int n = (int) loopL.size();
    const double target = set.stopTarget;
    const double step = set.stopStep;
    if (stopSpeed < target)
        stopSpeed = std::min (stopSpeed + step, target);
    else if (stopSpeed > target)
        stopSpeed = std::max (stopSpeed - step, target);

    loopL[(size_t) stopWrite] = x[0];
    loopR[(size_t) stopWrite] = x[1];

    double lag = stopWrite - stopRead;
    if (lag < 0.0)
        lag += n;

    double rate = stopSpeed;
    const bool released = target >= 0.999;
    if (released && stopSpeed >= 0.999)
    {
        // Back at speed: run faster until the tape is in step with the input again.
        const double c = lag / (0.15 * sampleRate);
        rate = c < 0.5 ? 1.0 + c : 1.5;
    }

    if (released && lag < 2.0)
    {
        stopRead = stopWrite;
        y[0] = x[0];
        y[1] = x[1];
    }
    else if (lag > n - 8)
    {
        y[0] = y[1] = 0.0f;
    }
    else
    {
        const float level = (float) std::min (4.0 * std::abs (rate), 1.0);
        double p = stopWrite - std::max (lag, 1.0);
        while (p < 0.0)
            p += n;
        while (p >= n)
            p -= n;
        const int i = (int) p;
        const float t = (float) (p - i);
        // 0 <= i < n here.
        const int i0 = i == 0 ? n - 1 : i - 1, i1 = i, i2 = i + 1 >= n ? i + 1 - n : i + 1, i3 = i + 2 >= n ? i + 2 - n : i + 2;
        const float* buffers[2] = { loopL.data(), loopR.data() };
        for (int c = 0; c < 2; ++c)
        {
            const float* b = buffers[c];
            const float p0 = b[i0], p1 = b[i1], p2 = b[i2], p3 = b[i3];
            y[c] = level * (p1 + t * (0.5f * (p2 - p0) + t * ((p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3) + t * (0.5f * (p3 - p0) + 1.5f * (p1 - p2)))));
        }
        stopRead += rate;
        if (stopRead >= n)
            stopRead -= n;
    }

    if (++stopWrite >= n)
        stopWrite = 0;
}

namespace
{
namespace tapeLanes
{
// tapeStop()'s Catmull-Rom interpolation, lane by lane the same steps.
template <typename Floats, typename Scalar>
[[gnu::always_inline]] inline Floats catmullRom (Floats p0, Floats p1, Floats p2, Floats p3, Scalar t, Scalar level) noexcept
{
    return level * (p1 + t * (0.5f * (p2 - p0) + t * ((p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3) + t * (0.5f * (p3 - p0) + 1.5f * (p1 - p2)))));
}

// The four neighbours of four read positions (rows of four samples of one channel, starting
// one before each index), as four vectors: the first neighbour of each, the second, ...
[[gnu::always_inline]] inline void columns4 (const float* buffer, const int* index, Floats4& p0, Floats4& p1, Floats4& p2, Floats4& p3) noexcept
{
    const Floats4 a = load4 (buffer + index[0] - 1), b = load4 (buffer + index[1] - 1);
    const Floats4 c = load4 (buffer + index[2] - 1), d = load4 (buffer + index[3] - 1);
    const Floats4 ab01 = __builtin_shufflevector (a, b, 0, 4, 1, 5), cd01 = __builtin_shufflevector (c, d, 0, 4, 1, 5);
    const Floats4 ab23 = __builtin_shufflevector (a, b, 2, 6, 3, 7), cd23 = __builtin_shufflevector (c, d, 2, 6, 3, 7);
    p0 = __builtin_shufflevector (ab01, cd01, 0, 1, 4, 5);
    p1 = __builtin_shufflevector (ab01, cd01, 2, 3, 6, 7);
    p2 = __builtin_shufflevector (ab23, cd23, 0, 1, 4, 5);
    p3 = __builtin_shufflevector (ab23, cd23, 2, 3, 6, 7);
}

using Doubles2 = double __attribute__ ((vector_size (16)));
using Longs2 = long long __attribute__ ((vector_size (16)));

// a > b ? a : b and a < b ? a : b, lane by lane.
[[gnu::always_inline]] inline Doubles2 greaterLanes (Doubles2 a, Doubles2 b) noexcept
{
    return __builtin_ia32_maxpd (a, b);
}

[[gnu::always_inline]] inline Doubles2 lesserLanes (Doubles2 a, Doubles2 b) noexcept
{
    return __builtin_ia32_minpd (a, b);
}

// v + add in the lanes where `where` holds, v itself elsewhere (v + 0, the same unless v is -0).
[[gnu::always_inline]] inline Doubles2 addWhere (Doubles2 v, Longs2 where, Doubles2 add) noexcept
{
    return v + (Doubles2) (where & (Longs2) add);
}
} // namespace tapeLanes
} // namespace

template <bool wide>
[[gnu::always_inline]] inline void InsertFx::tapeStopBlock (float* l, float* r, int n) noexcept
{
    using namespace runLanes;
    using namespace tapeLanes;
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
        const Floats2 x = { left, right };
        bufL[w] = x[0];
        bufR[w] = x[1];
        Floats2 y = x;
        if (way == silent)
        {
            y = Floats2 {};
        }
        else if (way == interpolated)
        {
            const int i0 = i == 0 ? length - 1 : i - 1;
            const int i2 = i + 1 >= length ? i + 1 - length : i + 1;
            const int i3 = i + 2 >= length ? i + 2 - length : i + 2;
            y = catmullRom (Floats2 { bufL[i0], bufR[i0] }, Floats2 { bufL[i], bufR[i] }, Floats2 { bufL[i2], bufR[i2] },
                            Floats2 { bufL[i3], bufR[i3] }, t, level);
        }
        const Floats2 out = x + (y - x) * mix;
        left = out[0];
        right = out[1];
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
        const Doubles2 lengthV = { lengthD, lengthD }, oneV = { 1.0, 1.0 }, zero = {};
        Longs2 refused = {};
        Doubles2 p[2];
        for (int h = 0; h < 2; ++h)
        {
            Doubles2 at;
            const Doubles2 from = { reads[2 * h], reads[2 * h + 1] }; // built in registers, not through memory
            at = Doubles2 { wD, wD } + Doubles2 { (double) (2 * h), (double) (2 * h + 1) };
            // Within the tape (not a number included in the refusal): one wrap each way is
            // then enough below.
            refused |= ~((Longs2) (from >= zero) & (Longs2) (from < lengthV));
            Doubles2 lag = at - from; // never -0
            lag = addWhere (lag, (Longs2) (lag < zero), lengthV);
            refused |= (Longs2) (lag > Doubles2 { silentLag, silentLag });
            // std::max (lag, 1.0) is lag < 1 ? 1 : lag.
            Doubles2 q = at - greaterLanes (oneV, lag);
            q = addWhere (q, (Longs2) (q < zero), lengthV);
            q = addWhere (q, (Longs2) (q >= lengthV), -lengthV);
            p[h] = q;
        }
        if ((refused[0] | refused[1]) != 0)
            return false;
        // (int) p and (float) (p - (int) p) of the four at once, kept as whole vectors.
        const Doubles4 at = __builtin_shufflevector (p[0], p[1], 0, 1, 2, 3);
        const Ints4 index = __builtin_convertvector (at, Ints4);
        std::memcpy (steps.index, &index, sizeof (index));
        store4 (steps.t, __builtin_convertvector (at - __builtin_convertvector (index, Doubles4), Floats4));
        if constexpr (moving)
        {
            // std::min (4 |rate|, 1.0) is 1 < 4 |rate| ? 1 : 4 |rate|.
            Doubles2 r0 = { rates[0], rates[1] }, r1 = { rates[2], rates[3] };
            const Longs2 magnitude = { 0x7fffffffffffffffll, 0x7fffffffffffffffll };
            r0 = lesserLanes (oneV, 4.0 * (Doubles2) ((Longs2) r0 & magnitude));
            r1 = lesserLanes (oneV, 4.0 * (Doubles2) ((Longs2) r1 & magnitude));
            store4 (steps.level, __builtin_shufflevector (__builtin_convertvector (r0, Floats2), __builtin_convertvector (r1, Floats2), 0, 1, 2, 3));
        }
        else
        {
            store4 (steps.level, lanes4 (steadyLevel));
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
                    const Floats4 xL = load4 (l + k), xR = load4 (r + k);
                    store4 (bufL + w, xL);
                    store4 (bufR + w, xR);
                    store4 (l + k, xL + (xL - xL) * mix);
                    store4 (r + k, xR + (xR - xR) * mix);
                    w += 4;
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
            Ints4 index;
            std::memcpy (&index, steps.index, sizeof (index));
            const Floats4 t = load4 (steps.t);
            // Read at all four, each from a row within the tape that none of the four writes.
            if (allLanes ((index > 0) & (index < length - 2) & ((index + 2 < w) | (index > w + 4))))
            {
                const Floats4 level = load4 (steps.level);
                const int rows[4] = { index[0], index[1], index[2], index[3] };
                Floats4 p0, p1, p2, p3;
                columns4 (bufL, rows, p0, p1, p2, p3);
                const Floats4 yL = catmullRom (p0, p1, p2, p3, t, level);
                columns4 (bufR, rows, p0, p1, p2, p3);
                const Floats4 yR = catmullRom (p0, p1, p2, p3, t, level);
                const Floats4 xL = load4 (l + k), xR = load4 (r + k);
                store4 (bufL + w, xL);
                store4 (bufR + w, xR);
                store4 (l + k, xL + (yL - xL) * mix);
                store4 (r + k, xR + (yR - xR) * mix);
                w += 4;
            }
            else
            {
                // All four passed (in step) or all four silent: nothing is read.
                Ints4 way;
                std::memcpy (&way, steps.way, sizeof (way));
                const bool allPassed = allLanes (way == (int) passed), allSilent = allLanes (way == (int) silent);
                if (allPassed || allSilent)
                {
                    const Floats4 xL = load4 (l + k), xR = load4 (r + k);
                    store4 (bufL + w, xL);
                    store4 (bufR + w, xR);
                    const Floats4 yL = allPassed ? xL : Floats4 {}, yR = allPassed ? xR : Floats4 {};
                    store4 (l + k, xL + (yL - xL) * mix);
                    store4 (r + k, xR + (yR - xR) * mix);
                    w += 4;
                }
                else
                {
                    for (int j = 0; j < 4; ++j, ++w)
                        one (steps.way[j], index[j], t[j], steps.level[j], l[k + j], r[k + j]);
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

void InsertFx::tapeStopRun (float* l, float* r, int n, bool wide) noexcept
{
    if (wide)
        tapeStopWideRun (l, r, n);
    else
        tapeStopBlock<false> (l, r, n);
}

[[gnu::noinline]] __attribute__ ((target ("avx2,fma"))) void InsertFx::tapeStopWideRun (float* l, float* r, int n) noexcept
{
    tapeStopBlock<true> (l, r, n);
}
} // namespace vorn
