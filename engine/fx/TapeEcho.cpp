#include "engine/fx/TapeEcho.h"
#include "engine/fx/EchoPlain.h"
#include "engine/fx/Phasor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include <emmintrin.h>

// The lane helpers are always inlined into the loops.
#define ECHO_INLINE __attribute__ ((always_inline)) inline

namespace vorn
{
namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

// Samples worked out at a time (read positions first, then the signal); no stretch is longer.
constexpr int chunk = 32;

// Left and right in the first two lanes of a vector (the compiler's vector extension).
using Pair = float __attribute__ ((vector_size (16)));

// Wow in lane 0 and flutter in lane 1.
using Twin = double __attribute__ ((vector_size (16)));

// Four samples of one channel, their read positions, and two samples' delays. Every lane
// does the same operations as the sample-by-sample formulas.
using Floats = float __attribute__ ((vector_size (16)));
using Ints = int __attribute__ ((vector_size (16)));
using Doubles = double __attribute__ ((vector_size (16)));
using Longs = long long __attribute__ ((vector_size (16)));
constexpr int lanes = 4;

ECHO_INLINE Floats loadFloats (const float* p) noexcept
{
    Floats v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

ECHO_INLINE void storeFloats (float* p, Floats v) noexcept { std::memcpy (p, &v, sizeof (v)); }

ECHO_INLINE Ints loadInts (const int* p) noexcept
{
    Ints v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

ECHO_INLINE void storeInts (int* p, Ints v) noexcept { std::memcpy (p, &v, sizeof (v)); }

ECHO_INLINE Doubles loadDoubles (const double* p) noexcept
{
    Doubles v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

ECHO_INLINE Floats reversed (Floats v) noexcept { return __builtin_shufflevector (v, v, 3, 2, 1, 0); }

// x where the mask is set, else 0.
ECHO_INLINE Doubles masked (Longs mask, Doubles x) noexcept { return (Doubles) (mask & (Longs) x); }

// a > b ? a : b and a < b ? a : b, lane by lane (the rule of the processor's own max and min,
// which the compiler does not always find by itself).
ECHO_INLINE Floats maxOf (Floats a, Floats b) noexcept
{
    return _mm_max_ps (a, b);
}

ECHO_INLINE Floats minOf (Floats a, Floats b) noexcept
{
    return _mm_min_ps (a, b);
}

ECHO_INLINE float maxOf (float a, float b) noexcept { return a > b ? a : b; }
ECHO_INLINE float minOf (float a, float b) noexcept { return a < b ? a : b; }

ECHO_INLINE Doubles maxOf (Doubles a, Doubles b) noexcept
{
    return _mm_max_pd (a, b);
}

ECHO_INLINE Doubles minOf (Doubles a, Doubles b) noexcept
{
    return _mm_min_pd (a, b);
}

// Four read positions r (two in each half) as (int) r and (float) (r - (int) r), the casts
// lane by lane.
ECHO_INLINE void split (Doubles r01, Doubles r23, Ints& index, Floats& fraction) noexcept
{
    const __m128i i01 = _mm_cvttpd_epi32 (r01), i23 = _mm_cvttpd_epi32 (r23);
    index = (Ints) _mm_unpacklo_epi64 (i01, i23);
    fraction = _mm_movelh_ps (_mm_cvtpd_ps (r01 - _mm_cvtepi32_pd (i01)), _mm_cvtpd_ps (r23 - _mm_cvtepi32_pd (i23)));
}

// Two doubles to floats, in the low lanes of the result.
ECHO_INLINE Floats narrowed (Doubles lo, Doubles hi) noexcept
{
    return _mm_movelh_ps (_mm_cvtpd_ps (lo), _mm_cvtpd_ps (hi));
}

// Whether every lane of a equals the one of b.
ECHO_INLINE bool lined (Ints a, Ints b) noexcept
{
    return _mm_movemask_epi8 (_mm_cmpeq_epi32 ((__m128i) a, (__m128i) b)) == 0xffff;
}

// Catmull-Rom through four neighbours at fraction x: the one formula every read uses.
template <typename V, typename S>
ECHO_INLINE V catmullRom (V ym1, V y0, V y1, V y2, S x) noexcept
{
    return ((((y2 - ym1) * 0.5f + (y0 - y1) * 1.5f) * x + (ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2)) * x
            + (y1 - ym1) * 0.5f) * x + y0;
}

// 4-point read at index i (already wrapped into 0..n-1) and fraction x of two circular
// buffers of equal length: left in lane 0, right in lane 1 (lanes 2 and 3 carry copies).
ECHO_INLINE Pair cubicReadPair (const float* left, const float* right, int n, int i, float x) noexcept
{
    if ((unsigned) (i - 1) < (unsigned) (n - 3)) // 1 <= i and i + 2 < n, in one test
    {
        // Away from the ends: the four samples of each side in one load, paired up by lane.
        Pair l, r4;
        std::memcpy (&l, left + i - 1, sizeof (l));
        std::memcpy (&r4, right + i - 1, sizeof (r4));
        const Pair lo = __builtin_shufflevector (l, r4, 0, 4, 1, 5), hi = __builtin_shufflevector (l, r4, 2, 6, 3, 7);
        const Pair ym1 = __builtin_shufflevector (lo, lo, 0, 1, 0, 1), y0 = __builtin_shufflevector (lo, lo, 2, 3, 2, 3);
        const Pair y1 = __builtin_shufflevector (hi, hi, 0, 1, 0, 1), y2 = __builtin_shufflevector (hi, hi, 2, 3, 2, 3);
        return catmullRom (ym1, y0, y1, y2, x);
    }
    const int im1 = i == 0 ? n - 1 : i - 1;
    const int i1 = i + 1 >= n ? i + 1 - n : i + 1;
    const int i2 = i + 2 >= n ? i + 2 - n : i + 2;
    const Pair ym1 = { left[im1], right[im1], 0.0f, 0.0f }, y0 = { left[i], right[i], 0.0f, 0.0f };
    const Pair y1 = { left[i1], right[i1], 0.0f, 0.0f }, y2 = { left[i2], right[i2], 0.0f, 0.0f };
    return catmullRom (ym1, y0, y1, y2, x);
}

// The feedback on its way into the lines: hard clip for DIGITAL, otherwise saturate() scaled
// by k; the same steps on every lane.
template <bool HardClip, typename V>
ECHO_INLINE V clipFed (V fed, float k) noexcept
{
    if constexpr (HardClip)
    {
        fed = maxOf (-2.0f + V {}, fed); // fed < -2 ? -2 : fed
        fed = minOf (2.0f + V {}, fed);  // 2 < fed ? 2 : fed
        return fed;
    }
    else
    {
        V x = fed * k;
        x = minOf (3.0f + V {}, maxOf (-3.0f + V {}, x)); // x < -3 ? -3 : (x > 3 ? 3 : x)
        const V x2 = x * x;
        return x * (x2 + 27.0f) / (9.0f * x2 + 27.0f) / k;
    }
}

// A wow or flutter phase after `count` steps of inc, wrapped at 1 as it goes. The phase
// only grows between wraps, so if it ends below 1 it never wrapped and the steps need no test.
ECHO_INLINE double phaseAfter (double phase, double inc, int count) noexcept
{
    double p = phase;
    for (int j = 0; j < count; ++j)
        p += inc;
    if (p < 1.0)
        return p;
    for (int j = 0; j < count; ++j)
    {
        phase += inc;
        if (phase >= 1.0)
            phase -= 1.0;
    }
    return phase;
}

// The running state and the per-call constants of one process() call.
struct Loop
{
    const float* inL = nullptr;
    const float* inR = nullptr;
    float* outL = nullptr;
    float* outR = nullptr;
    float* bl = nullptr;
    float* br = nullptr;
    int size = 0;
    double maxDelay = 0.0, target = 0.0, g = 0.0, u = 0.0;
    double wowDepth = 0.0, flutterDepth = 0.0, slowInc = 0.0, fastInc = 0.0;
    float c = 0.0f, h = 0.0f, f = 0.0f, k = 1.0f, mix = 0.0f;
    Phasor wow, flutter;

    int at = 0;
    double glide = 0.0;
    Pair colour {}, colour2 {}, lowCut {};
    double slow = 0.0, fast = 0.0, headPhase = 0.0;
};

// One chunk's worth of positions and signal, on the stack.
struct Scratch
{
    // Per sample: the glide, and the wow and flutter sines (REVERSE: the head phase, and the
    // sweep while it glides)
    alignas (16) double delay[chunk + lanes];
    alignas (16) double sweep[chunk + lanes];
    alignas (16) Twin sine[chunk + lanes];
    // per head: where the read lands, and REVERSE's head weights
    alignas (16) int index[2][chunk + lanes];
    alignas (16) float fraction[2][chunk + lanes];
    alignas (16) float weight[2][chunk + lanes];
    // the first sample a stretch holding the sample may start at (when delays are short)
    alignas (16) int earliest[chunk];
    // the taps, one channel after the other, and left and right side by side; then the
    // latter after colour and low cut
    alignas (16) float yL[chunk], yR[chunk];
    alignas (16) float y[2 * chunk + 2], v[2 * chunk + 2];
};

// The echo runs a chunk of samples at a time. First the parts that do not hear the signal:
// the glide, wow and flutter, the REVERSE heads, and from them every sample's read
// positions. Then the signal, a stretch at a time: the reads of the whole stretch, the
// filters sample by sample, then the clipper and the writes. That gives what running sample
// by sample gives as long as no read reaches a sample written earlier in the same stretch,
// so a stretch ends before the first sample whose read would. The per-sample chains (the
// filters, and glide, phasors and phases of the next chunk) share one loop where they can, so
// neither waits for the other.
//
// The reads, the clipper and the writes take four samples of one channel at a time, the
// filters left and right side by side. Wobbles is never set together with Reverse; HardClip
// only for DIGITAL.
template <bool Reverse, bool Bucket, bool HardClip, bool PingPong, bool Wobbles>
void runLoop (Loop& s, int n) noexcept
{
    const float* const inL = s.inL;
    const float* const inR = s.inR;
    float* const outL = s.outL;
    float* const outR = s.outR;
    float* const bl = s.bl;
    float* const br = s.br;
    const int size = s.size;
    const double maxDelay = s.maxDelay, target = s.target, g = s.g, u = s.u;
    const double wowDepth = s.wowDepth, flutterDepth = s.flutterDepth;
    const double slowInc = s.slowInc, fastInc = s.fastInc;
    const float c = s.c, h = s.h, f = s.f, k = s.k, mix = s.mix;
    // Both phasors side by side, lane by lane the same arithmetic as Phasor.
    Twin cosine = { s.wow.c, s.flutter.c }, sine = { s.wow.s, s.flutter.s };
    const Twin stepCos = { s.wow.dc, s.flutter.dc }, stepSin = { s.wow.ds, s.flutter.ds };
    double slow = s.slow, fast = s.fast;

    int at = s.at;
    double glide = s.glide;
    Pair colour = s.colour, colour2 = s.colour2, lowCut = s.lowCut;
    double headPhase = s.headPhase;

    Scratch w;
    constexpr int heads = Reverse ? 2 : 1;
    const Ints iota = { 0, 1, 2, 3 };

    // 1. Glide, wow and flutter, the heads: one sample after another, a chunk ahead of the
    // signal. A glide that no longer moves stays where it is through the chunk.
    bool stillAhead = false;
    double headStep = 0.0;
    auto beginAhead = [&] () noexcept {
        stillAhead = glide + (target - glide) * g == glide;
        if (Reverse && stillAhead)
            headStep = 1.0 / std::max (glide, 64.0);
    };
    // One sample of the chunk ahead (without setting the phasors again). Unchecked leaves
    // the wow and flutter phases unwrapped: the caller checks they stayed below 1.
    auto stepAhead = [&] (int j, auto checked) noexcept {
        if constexpr (Reverse)
        {
            w.delay[j] = headPhase;
            if (stillAhead)
            {
                headPhase += headStep;
            }
            else
            {
                glide += (target - glide) * g;
                const double sweep = std::max (glide, 64.0);
                w.sweep[j] = sweep;
                headPhase += 1.0 / sweep;
            }
            if (headPhase >= 1.0)
                headPhase -= 1.0;
        }
        else
        {
            if (! stillAhead)
            {
                glide += (target - glide) * g;
                w.delay[j] = glide;
            }
            if constexpr (Wobbles)
            {
                w.sine[j] = sine;
                const Twin nextCos = cosine * stepCos - sine * stepSin;
                sine = sine * stepCos + cosine * stepSin;
                cosine = nextCos;
            }
        }
        slow += slowInc;
        fast += fastInc;
        if constexpr (decltype (checked)::value)
        {
            if (slow >= 1.0)
                slow -= 1.0;
            if (fast >= 1.0)
                fast -= 1.0;
        }
    };
    // Samples from..to of the chunk ahead, which starts `base` samples into the call; the
    // phasors are set again from the exact phases every 256 samples of the call.
    auto runAhead = [&] (int base, int from, int to) noexcept {
        for (int j = from; j < to;)
        {
            int end = to;
            if constexpr (Wobbles)
            {
                int span = 255 - ((base + j) & 255); // samples before the next setting
                if (span == 0)
                {
                    const double a0 = twoPi * slow, a1 = twoPi * fast;
                    cosine = Twin { std::cos (a0), std::cos (a1) };
                    sine = Twin { std::sin (a0), std::sin (a1) };
                    span = 256;
                }
                end = std::min (to, j + span);
            }
            for (; j < end; ++j)
                stepAhead (j, std::true_type {});
        }
    };
    // The last lanes of a part-filled vector.
    auto padAhead = [&] (int m) noexcept {
        for (int j = m; j < m + lanes; ++j)
        {
            if (Reverse || ! stillAhead)
                w.delay[j] = w.delay[m - 1];
            if (Reverse && ! stillAhead)
                w.sweep[j] = w.sweep[m - 1];
            if constexpr (Wobbles)
                w.sine[j] = w.sine[m - 1];
        }
    };

    int m = std::min (chunk, n);
    if (m > 0)
    {
        beginAhead();
        runAhead (0, 0, m);
        padAhead (m);
    }
    for (int done = 0; done < n;)
    {
        const bool still = stillAhead;
        const int next = done + m;
        const int mNext = std::min (chunk, n - next);

        // 2. Every sample's read positions.
        Doubles nearest = maxDelay + Doubles {}; // the shortest delay read in the chunk
        {
            const Doubles one = 1.0 + Doubles {}, longest = maxDelay + Doubles {}, length = (double) size + Doubles {};
            const Doubles stillSweep = std::max (glide, 64.0) + Doubles {};
            Ints a = at + iota; // the write positions
            a -= (a >= size) & size;
            for (int j = 0; j < m; j += lanes)
            {
                const Doubles a01 = { (double) a[0], (double) a[1] }, a23 = { (double) a[2], (double) a[3] };
                for (int head = 0; head < heads; ++head)
                {
                    Doubles d01, d23;
                    if constexpr (Reverse)
                    {
                        Doubles q01 = loadDoubles (w.delay + j) + head * 0.5, q23 = loadDoubles (w.delay + j + 2) + head * 0.5;
                        q01 -= masked (q01 >= 1.0, one);
                        q23 -= masked (q23 >= 1.0, one);
                        const Doubles sweep01 = still ? stillSweep : loadDoubles (w.sweep + j);
                        const Doubles sweep23 = still ? stillSweep : loadDoubles (w.sweep + j + 2);
                        d01 = 2.0 * q01 * sweep01 + 1.0;
                        d23 = 2.0 * q23 * sweep23 + 1.0;
                        const Longs magnitude = 0x7fffffffffffffffLL + Longs {}; // all but the sign
                        const Doubles e01 = (Doubles) ((Longs) (2.0 * q01 - 1.0) & magnitude);
                        const Doubles e23 = (Doubles) ((Longs) (2.0 * q23 - 1.0) & magnitude);
                        storeFloats (w.weight[head] + j, narrowed (1.0 - e01, 1.0 - e23));
                    }
                    else
                    {
                        if (still)
                            d01 = d23 = glide + Doubles {};
                        else
                        {
                            d01 = loadDoubles (w.delay + j);
                            d23 = loadDoubles (w.delay + j + 2);
                        }
                        if constexpr (Wobbles)
                        {
                            const Doubles s0 = w.sine[j], s1 = w.sine[j + 1], s2 = w.sine[j + 2], s3 = w.sine[j + 3];
                            d01 = d01 + u * (wowDepth * __builtin_shufflevector (s0, s1, 0, 2) + flutterDepth * __builtin_shufflevector (s0, s1, 1, 3));
                            d23 = d23 + u * (wowDepth * __builtin_shufflevector (s2, s3, 0, 2) + flutterDepth * __builtin_shufflevector (s2, s3, 1, 3));
                        }
                    }
                    // std::clamp (d, 1.0, maxDelay)
                    d01 = minOf (longest, maxOf (one, d01));
                    d23 = minOf (longest, maxOf (one, d23));
                    nearest = minOf (nearest, minOf (d01, d23));
                    Doubles r01 = a01 - d01, r23 = a23 - d23;
                    r01 += masked (r01 < 0.0, length);
                    r23 += masked (r23 < 0.0, length);
                    Ints i;
                    Floats x;
                    split (r01, r23, i, x);
                    storeFloats (w.fraction[head] + j, x);
                    i -= (i >= size) & size;
                    storeInts (w.index[head] + j, i);
                }
                a += lanes;
                a -= (a >= size) & size;
            }
        }
        // A read reaches back at least its delay less one sample, so with every delay at
        // least the chunk's length and three, no read reaches a sample written in the chunk.
        // Otherwise each sample's reach sets the first sample a stretch holding it may start at.
        const bool oneStretch = std::min (nearest[0], nearest[1]) >= m + 3.0;
        if (! oneStretch)
        {
            int a = at;
            for (int j = 0; j < m; ++j)
            {
                int first = 0;
                for (int head = 0; head < heads; ++head)
                {
                    int reach = a - w.index[head][j];
                    if (reach < 0)
                        reach += size;
                    first = std::max (first, j + 3 - reach); // its newest sample is written `reach - 2` samples earlier
                }
                w.earliest[j] = first;
                if (++a >= size)
                    a = 0;
            }
        }

        // 3. The signal, a stretch at a time.
        bool ahead = false; // the chunk ahead is worked out
        for (int from = 0; from < m;)
        {
            int to = m;
            if (! oneStretch)
                for (to = from + 1; to < m; ++to)
                    if (w.earliest[to] > from)
                        break;

            // 3a. The taps. Four samples whose reads sit side by side in the lines (one
            // sample further on each, or one back for REVERSE's heads) take four loads per
            // channel; any others are read one by one.
            for (int j = from; j < to;)
            {
                Floats tapL[heads], tapR[heads];
                bool together = j + lanes <= to;
                for (int head = 0; together && head < heads; ++head)
                {
                    const int* const idx = w.index[head] + j;
                    const int i0 = idx[0];
                    const int lowest = Reverse ? i0 - (lanes - 1) : i0;
                    if (! lined (loadInts (idx), Reverse ? i0 - iota : i0 + iota)
                        || (unsigned) (lowest - 1) >= (unsigned) (size - 3 - lanes)) // 1 <= lowest, lowest + lanes + 1 < size
                    {
                        together = false;
                        break;
                    }
                    // REVERSE's heads work with the samples in reverse order, lane by lane.
                    const Floats x = Reverse ? reversed (loadFloats (w.fraction[head] + j)) : loadFloats (w.fraction[head] + j);
                    const float* const pl = bl + lowest;
                    const float* const pr = br + lowest;
                    tapL[head] = catmullRom (loadFloats (pl - 1), loadFloats (pl), loadFloats (pl + 1), loadFloats (pl + 2), x);
                    tapR[head] = catmullRom (loadFloats (pr - 1), loadFloats (pr), loadFloats (pr + 1), loadFloats (pr + 2), x);
                }
                if (together)
                {
                    Floats yl, yr;
                    if constexpr (Reverse)
                    {
                        const Floats w0 = reversed (loadFloats (w.weight[0] + j)), w1 = reversed (loadFloats (w.weight[1] + j));
                        yl = reversed ((Floats {} + w0 * tapL[0]) + w1 * tapL[1]);
                        yr = reversed ((Floats {} + w0 * tapR[0]) + w1 * tapR[1]);
                    }
                    else
                    {
                        yl = tapL[0];
                        yr = tapR[0];
                    }
                    if constexpr (! Bucket)
                    {
                        storeFloats (w.yL + j, yl);
                        storeFloats (w.yR + j, yr);
                    }
                    storeFloats (w.y + 2 * j, __builtin_shufflevector (yl, yr, 0, 4, 1, 5));
                    storeFloats (w.y + 2 * j + lanes, __builtin_shufflevector (yl, yr, 2, 6, 3, 7));
                    j += lanes;
                    continue;
                }
                for (const int end = std::min (to, j + lanes); j < end; ++j)
                {
                    Pair y;
                    if constexpr (Reverse)
                    {
                        y = Pair {};
                        for (int head = 0; head < 2; ++head)
                            y += w.weight[head][j] * cubicReadPair (bl, br, size, w.index[head][j], w.fraction[head][j]);
                    }
                    else
                    {
                        y = cubicReadPair (bl, br, size, w.index[0][j], w.fraction[0][j]);
                    }
                    w.yL[j] = y[0];
                    w.yR[j] = y[1];
                    w.y[2 * j] = y[0];
                    w.y[2 * j + 1] = y[1];
                }
            }

            // 3b. Colour and low cut, sample by sample. Each step loads and stores the lanes of
            // the next sample too (they are worked on and then written over); the lanes past
            // the stretch's last sample hold zeros.
            w.y[2 * to] = w.y[2 * to + 1] = 0.0f;
            auto filter = [&] (int j) noexcept {
                const Pair y = loadFloats (w.y + 2 * j);
                colour += (y - colour) * c;
                Pair z = colour;
                if constexpr (Bucket)
                {
                    colour2 += (colour - colour2) * c;
                    z = colour2;
                }
                lowCut += (z - lowCut) * h;
                storeFloats (w.v + 2 * j, z - lowCut);
            };
            int j = from;
            if (oneStretch && mNext > 0)
            {
                // The chunk ahead's first samples (up to its first phasor setting) run in
                // the same loop: its chains and the filters' do not wait for each other.
                beginAhead();
                // The phases only grow between wraps: if they end below 1 they never wrapped
                // and needed no test; otherwise they run again with the tests.
                const int fused = std::min ({ m, mNext, Wobbles ? 255 - (next & 255) : chunk });
                const double slowBefore = slow, fastBefore = fast;
                for (; j < fused; ++j)
                {
                    filter (j);
                    stepAhead (j, std::false_type {});
                }
                if (! (slow < 1.0 && fast < 1.0))
                {
                    slow = phaseAfter (slowBefore, slowInc, fused);
                    fast = phaseAfter (fastBefore, fastInc, fused);
                }
                for (; j < to; ++j)
                    filter (j);
                runAhead (next, fused, mNext);
                padAhead (mNext);
                ahead = true;
            }
            for (; j < to; ++j)
                filter (j);

            // 3c. The clipper and the writes into the lines, up to their end and then on from
            // their start; BUCKET sends the filtered taps out, the others the taps as read.
            for (int j = from; j < to;)
            {
                const int start = j;
                const int end = std::min (to, j + (size - at));
                float* const lineL = bl + at;
                float* const lineR = br + at;
                auto write = [&] (auto fedL, auto fedR, auto a, auto b) noexcept {
                    if constexpr (PingPong)
                        return std::pair { (a + b) * 0.5f + fedR, fedL };
                    else
                        return std::pair { a + fedL, b + fedR };
                };
                for (; j + lanes <= end; j += lanes)
                {
                    const Floats v01 = loadFloats (w.v + 2 * j), v23 = loadFloats (w.v + 2 * j + lanes);
                    const Floats fed01 = clipFed<HardClip> (f * v01, k), fed23 = clipFed<HardClip> (f * v23, k);
                    const Floats fedL = __builtin_shufflevector (fed01, fed23, 0, 2, 4, 6);
                    const Floats fedR = __builtin_shufflevector (fed01, fed23, 1, 3, 5, 7);
                    const Floats a = inL != nullptr ? loadFloats (inL + done + j) : Floats {};
                    const Floats b = inR != nullptr ? loadFloats (inR + done + j) : Floats {};
                    const auto [toL, toR] = write (fedL, fedR, a, b);
                    storeFloats (lineL + (j - start), toL);
                    storeFloats (lineR + (j - start), toR);
                    Floats wetL, wetR;
                    if constexpr (Bucket)
                    {
                        wetL = __builtin_shufflevector (v01, v23, 0, 2, 4, 6);
                        wetR = __builtin_shufflevector (v01, v23, 1, 3, 5, 7);
                    }
                    else
                    {
                        wetL = loadFloats (w.yL + j);
                        wetR = loadFloats (w.yR + j);
                    }
                    storeFloats (outL + done + j, loadFloats (outL + done + j) + mix * wetL);
                    storeFloats (outR + done + j, loadFloats (outR + done + j) + mix * wetR);
                }
                for (; j < end; ++j)
                {
                    const float fedL = clipFed<HardClip> (f * w.v[2 * j], k);
                    const float fedR = clipFed<HardClip> (f * w.v[2 * j + 1], k);
                    const float a = inL != nullptr ? inL[done + j] : 0.0f;
                    const float b = inR != nullptr ? inR[done + j] : 0.0f;
                    const auto [toL, toR] = write (fedL, fedR, a, b);
                    lineL[j - start] = toL;
                    lineR[j - start] = toR;
                    outL[done + j] += mix * (Bucket ? w.v[2 * j] : w.yL[j]);
                    outR[done + j] += mix * (Bucket ? w.v[2 * j + 1] : w.yR[j]);
                }
                at += end - start;
                if (at >= size)
                    at = 0;
            }
            from = to;
        }
        if (mNext > 0 && ! ahead)
        {
            beginAhead();
            runAhead (next, 0, mNext);
            padAhead (mNext);
        }
        done = next;
        m = mNext;
    }

    s.at = at;
    s.glide = glide;
    s.colour = colour;
    s.colour2 = colour2;
    s.lowCut = lowCut;
    s.slow = slow;
    s.fast = fast;
    s.headPhase = headPhase;
}

// The fast loop from one call's settings and state.
void runFast (const echo::Settings& e, echo::State& st, int n) noexcept
{
    Loop s;
    s.inL = e.inL;
    s.inR = e.inR;
    s.outL = e.outL;
    s.outR = e.outR;
    s.bl = st.bufferL;
    s.br = st.bufferR;
    s.size = st.size;
    s.maxDelay = e.maxDelay;
    s.target = e.target;
    s.g = e.glideCoeff;
    s.u = e.wobble;
    s.wowDepth = e.wowDepth;
    s.flutterDepth = e.flutterDepth;
    s.slowInc = e.slowInc;
    s.fastInc = e.fastInc;
    s.c = e.colourCoeff;
    s.h = e.lowCutCoeff;
    s.f = e.feedback;
    s.k = e.drive;
    s.mix = e.mix;
    s.wow = { st.cos[0], st.sin[0], e.stepCos[0], e.stepSin[0] };
    s.flutter = { st.cos[1], st.sin[1], e.stepCos[1], e.stepSin[1] };
    s.at = st.at;
    s.glide = st.glide;
    s.colour = Pair { st.colour[0], st.colour[1], 0.0f, 0.0f };
    s.colour2 = Pair { st.colour2[0], st.colour2[1], 0.0f, 0.0f };
    s.lowCut = Pair { st.lowCut[0], st.lowCut[1], 0.0f, 0.0f };
    s.slow = st.slow;
    s.fast = st.fast;
    s.headPhase = st.headPhase;

    // One loop per combination of the per-call switches, so none of them is tested per sample.
    const bool pingPong = e.pingPong, wobbles = e.wobbles;
    if (e.reverse)
    {
        if (pingPong)
            runLoop<true, false, false, true, false> (s, n);
        else
            runLoop<true, false, false, false, false> (s, n);
    }
    else if (e.bucket)
    {
        if (pingPong)
            wobbles ? runLoop<false, true, false, true, true> (s, n)
                    : runLoop<false, true, false, true, false> (s, n);
        else
            wobbles ? runLoop<false, true, false, false, true> (s, n)
                    : runLoop<false, true, false, false, false> (s, n);
    }
    else if (e.hardClip)
    {
        if (pingPong)
            runLoop<false, false, true, true, false> (s, n);
        else
            runLoop<false, false, true, false, false> (s, n);
    }
    else
    {
        if (pingPong)
            wobbles ? runLoop<false, false, false, true, true> (s, n)
                    : runLoop<false, false, false, true, false> (s, n);
        else
            wobbles ? runLoop<false, false, false, false, true> (s, n)
                    : runLoop<false, false, false, false, false> (s, n);
    }

    st.at = s.at;
    st.glide = s.glide;
    st.colour[0] = s.colour[0];
    st.colour[1] = s.colour[1];
    st.colour2[0] = s.colour2[0];
    st.colour2[1] = s.colour2[1];
    st.lowCut[0] = s.lowCut[0];
    st.lowCut[1] = s.lowCut[1];
    st.slow = s.slow;
    st.fast = s.fast;
    st.headPhase = s.headPhase;
}
} // namespace

TapeEcho::TapeEcho() = default;
TapeEcho::~TapeEcho() = default;

void TapeEcho::prepare (double newRate)
{
    sampleRate = newRate > 0.0 ? newRate : 44100.0;
    const auto length = (size_t) (4.0 * sampleRate) + 16;
    bufferL.assign (length, 0.0f);
    bufferR.assign (length, 0.0f);
    reset();
}

void TapeEcho::reset()
{
    std::fill (bufferL.begin(), bufferL.end(), 0.0f);
    std::fill (bufferR.begin(), bufferR.end(), 0.0f);
    writeIndex = 0;
    delay = 0.0;
    wowPhase = flutterPhase = 0.0;
    colourL = colourR = 0.0f;
    lowCutL = lowCutR = 0.0f;
    colour2L = colour2R = 0.0f;
    reversePhase = 0.0;
}

void TapeEcho::process (const float* inL, const float* inR, float* outL, float* outR, int n, const Params& p)
{
    if (bufferL.empty() || bufferR.empty())
        return;

    const int t = std::clamp (p.type, 0, 3);
    if (t != lastType)
    {
        lastType = t;
        reset();
    }

    const int size = (int) bufferL.size();
    const bool reverse = t == 3;
    const bool bucket = t == 2;
    const bool digital = t == 1;

    echo::Settings s {};
    s.inL = inL;
    s.inR = inR;
    s.outL = outL;
    s.outR = outR;
    s.reverse = reverse;
    s.bucket = bucket;
    s.pingPong = p.pingPong;
    s.maxDelay = size - 8;
    s.target = std::min (p.delaySamples, reverse ? size / 2 - 8.0 : s.maxDelay);
    if (! (s.target >= 1.0)) // also catches a target that is not a number
        s.target = 1.0;
    if (delay <= 0.0)
        delay = s.target;

    const double sr = sampleRate;
    const double glideTime = digital ? 0.01 : 0.12;
    float corner = bucket ? std::min (p.colourHz, 3000.0f) : p.colourHz;
    corner = std::clamp (corner, 200.0f, 16000.0f);
    const double lowCutHz = digital ? 30.0 : (bucket ? 140.0 : 90.0);
    const float wowAmount = std::clamp (p.wow, 0.0f, 1.0f);
    s.wobble = t == 0 ? wowAmount : (bucket ? 0.35 * wowAmount : 0.0);
    s.wobbles = ! reverse && s.wobble != 0.0;
    s.drive = bucket ? 1.8f : 1.1f;
    s.glideCoeff = 1.0 - std::exp (-1.0 / (glideTime * sr));
    s.colourCoeff = (float) (1.0 - std::exp (-twoPi * corner / sr));
    s.lowCutCoeff = (float) (1.0 - std::exp (-twoPi * lowCutHz / sr));
    s.feedback = std::clamp (p.feedback, 0.0f, 1.05f);
    s.hardClip = digital && s.feedback <= 1.0f;
    s.wowDepth = 0.0035 * sr;
    s.flutterDepth = 0.0006 * sr;
    s.slowInc = (bucket ? 0.9 : 0.55) / sr;
    s.fastInc = 6.3 / sr;
    s.mix = p.mix;

    echo::State st {};
    st.bufferL = bufferL.data();
    st.bufferR = bufferR.data();
    st.size = size;
    st.at = writeIndex;
    st.glide = delay;
    st.slow = wowPhase;
    st.fast = flutterPhase;
    st.headPhase = reversePhase;
    st.colour[0] = colourL;
    st.colour[1] = colourR;
    st.colour2[0] = colour2L;
    st.colour2[1] = colour2R;
    st.lowCut[0] = lowCutL;
    st.lowCut[1] = lowCutR;

    // Wow and flutter as rotating phasors, set from the exact phases at the start of each call
    // and every 256 samples after; the steps are set once per call.
    if (s.wobbles)
    {
        const double step[2] = { twoPi * s.slowInc, twoPi * s.fastInc };
        for (int j = 0; j < 2; ++j)
        {
            s.stepCos[j] = std::cos (step[j]);
            s.stepSin[j] = std::sin (step[j]);
        }
        echo::setPhasors (st);
    }

    if (wideLanes)
        runFast (s, st, n);
    else
        echo::runPlain (s, st, n);

    writeIndex = st.at;
    delay = st.glide;
    wowPhase = st.slow;
    flutterPhase = st.fast;
    reversePhase = st.headPhase;
    colourL = st.colour[0];
    colourR = st.colour[1];
    colour2L = st.colour2[0];
    colour2R = st.colour2[1];
    lowCutL = st.lowCut[0];
    lowCutR = st.lowCut[1];
}
} // namespace vorn
