#include "engine/fx/SpaceReverb.h"
#include "engine/fx/ReverbPlain.h"
#include "engine/fx/ReverbRooms.h"
#include "engine/fx/Phasor.h"
#include "engine/fx/Saturate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include <immintrin.h>

// The network is one always-inlined template built twice: once for the plain instruction set
// and once for eight-lane registers, chosen at run time. No vector crosses a call, so the
// calling convention's note about eight-lane arguments does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"
#define SPACE_ALWAYS_INLINE __attribute__ ((always_inline)) inline
#define SPACE_LAMBDA_INLINE __attribute__ ((always_inline))
// An empty statement the compiler may not move or merge: it keeps a rare case a branch
// rather than a select in a running sum.
#define SPACE_KEEP_BRANCH() __asm__ volatile ("")

namespace vorn
{
namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

// Four or eight floats or ints in one register (the compiler's vector extension). Eight-lane
// values are split into halves on the plain path, where the compiler's own eight-lane vectors
// make slow code for anything but plain arithmetic.
using Floats4 = float __attribute__ ((vector_size (16)));
using Ints4 = int __attribute__ ((vector_size (16)));
using Floats8 = float __attribute__ ((vector_size (32)));
using Ints8 = int __attribute__ ((vector_size (32)));
using Doubles4 = double __attribute__ ((vector_size (32)));
using Longs4 = long long __attribute__ ((vector_size (32)));
using Doubles2 = double __attribute__ ((vector_size (16)));
using Floats2 = float __attribute__ ((vector_size (8)));

SPACE_ALWAYS_INLINE Floats4 broadcast (float v) noexcept { return Floats4 { v, v, v, v }; }
SPACE_ALWAYS_INLINE Floats8 broadcast8 (float v) noexcept { return Floats8 { v, v, v, v, v, v, v, v }; }

SPACE_ALWAYS_INLINE Floats4 load4 (const float* from) noexcept
{
    Floats4 v;
    std::memcpy (&v, from, sizeof (v));
    return v;
}

SPACE_ALWAYS_INLINE void store4 (float* to, Floats4 v) noexcept { std::memcpy (to, &v, sizeof (v)); }

SPACE_ALWAYS_INLINE Floats8 load8 (const float* from) noexcept
{
    Floats8 v;
    std::memcpy (&v, from, sizeof (v));
    return v;
}

SPACE_ALWAYS_INLINE void store8 (float* to, const Floats8& v) noexcept { std::memcpy (to, &v, sizeof (v)); }

SPACE_ALWAYS_INLINE Doubles4 load4d (const double* from) noexcept
{
    Doubles4 v;
    std::memcpy (&v, from, sizeof (v));
    return v;
}

constexpr Ints4 lanes = { 0, 1, 2, 3 };
constexpr Ints8 lanes8 = { 0, 1, 2, 3, 4, 5, 6, 7 };

// The same for either width.
template <typename V>
SPACE_ALWAYS_INLINE V loadV (const float* from) noexcept
{
    V v;
    std::memcpy (&v, from, sizeof (v));
    return v;
}

template <typename V>
SPACE_ALWAYS_INLINE void storeV (float* to, const V& v) noexcept { std::memcpy (to, &v, sizeof (v)); }

template <typename V>
SPACE_ALWAYS_INLINE V splat (float x) noexcept
{
    if constexpr (sizeof (V) == 16)
        return V { x, x, x, x };
    else
        return V { x, x, x, x, x, x, x, x };
}

// Rows a..d of a 4 x 4 block become its columns.
SPACE_ALWAYS_INLINE void transpose (Floats4 a, Floats4 b, Floats4 c, Floats4 d, Floats4* columns) noexcept
{
    const Floats4 ab01 = __builtin_shufflevector (a, b, 0, 4, 1, 5), ab23 = __builtin_shufflevector (a, b, 2, 6, 3, 7);
    const Floats4 cd01 = __builtin_shufflevector (c, d, 0, 4, 1, 5), cd23 = __builtin_shufflevector (c, d, 2, 6, 3, 7);
    columns[0] = __builtin_shufflevector (ab01, cd01, 0, 1, 4, 5);
    columns[1] = __builtin_shufflevector (ab01, cd01, 2, 3, 6, 7);
    columns[2] = __builtin_shufflevector (ab23, cd23, 0, 1, 4, 5);
    columns[3] = __builtin_shufflevector (ab23, cd23, 2, 3, 6, 7);
}

// The same for an 8 x 8 block (pairs, then quads within each half, then the halves).
SPACE_ALWAYS_INLINE void transpose8 (const Floats8* r, Floats8* c) noexcept
{
    const Floats8 t0 = __builtin_shufflevector (r[0], r[1], 0, 8, 1, 9, 4, 12, 5, 13);
    const Floats8 t1 = __builtin_shufflevector (r[0], r[1], 2, 10, 3, 11, 6, 14, 7, 15);
    const Floats8 t2 = __builtin_shufflevector (r[2], r[3], 0, 8, 1, 9, 4, 12, 5, 13);
    const Floats8 t3 = __builtin_shufflevector (r[2], r[3], 2, 10, 3, 11, 6, 14, 7, 15);
    const Floats8 t4 = __builtin_shufflevector (r[4], r[5], 0, 8, 1, 9, 4, 12, 5, 13);
    const Floats8 t5 = __builtin_shufflevector (r[4], r[5], 2, 10, 3, 11, 6, 14, 7, 15);
    const Floats8 t6 = __builtin_shufflevector (r[6], r[7], 0, 8, 1, 9, 4, 12, 5, 13);
    const Floats8 t7 = __builtin_shufflevector (r[6], r[7], 2, 10, 3, 11, 6, 14, 7, 15);
    const Floats8 u0 = __builtin_shufflevector (t0, t2, 0, 1, 8, 9, 4, 5, 12, 13);
    const Floats8 u1 = __builtin_shufflevector (t0, t2, 2, 3, 10, 11, 6, 7, 14, 15);
    const Floats8 u2 = __builtin_shufflevector (t1, t3, 0, 1, 8, 9, 4, 5, 12, 13);
    const Floats8 u3 = __builtin_shufflevector (t1, t3, 2, 3, 10, 11, 6, 7, 14, 15);
    const Floats8 u4 = __builtin_shufflevector (t4, t6, 0, 1, 8, 9, 4, 5, 12, 13);
    const Floats8 u5 = __builtin_shufflevector (t4, t6, 2, 3, 10, 11, 6, 7, 14, 15);
    const Floats8 u6 = __builtin_shufflevector (t5, t7, 0, 1, 8, 9, 4, 5, 12, 13);
    const Floats8 u7 = __builtin_shufflevector (t5, t7, 2, 3, 10, 11, 6, 7, 14, 15);
    c[0] = __builtin_shufflevector (u0, u4, 0, 1, 2, 3, 8, 9, 10, 11);
    c[1] = __builtin_shufflevector (u1, u5, 0, 1, 2, 3, 8, 9, 10, 11);
    c[2] = __builtin_shufflevector (u2, u6, 0, 1, 2, 3, 8, 9, 10, 11);
    c[3] = __builtin_shufflevector (u3, u7, 0, 1, 2, 3, 8, 9, 10, 11);
    c[4] = __builtin_shufflevector (u0, u4, 4, 5, 6, 7, 12, 13, 14, 15);
    c[5] = __builtin_shufflevector (u1, u5, 4, 5, 6, 7, 12, 13, 14, 15);
    c[6] = __builtin_shufflevector (u2, u6, 4, 5, 6, 7, 12, 13, 14, 15);
    c[7] = __builtin_shufflevector (u3, u7, 4, 5, 6, 7, 12, 13, 14, 15);
}

// The network runs in stretches of at most this many samples (see runNetwork()).
constexpr int longestStretch = 128;

// exp (e) to fifth order; the error is below 1e-8 for |e| <= 0.125.
template <typename V>
SPACE_ALWAYS_INLINE V expSeries (const V& e) noexcept
{
    return 1.0f + e * (1.0f + e * (0.5f + e * (1.0f / 6.0f + e * (1.0f / 24.0f + e * (1.0f / 120.0f)))));
}

// True when every lane of `a` holds `b`. Compare and mask in two instructions where the
// eight-lane code is built (the asm sidesteps the target check of the always-inlined chain;
// it only ever runs inside the eight-lane function); a fold of the lanes elsewhere.
SPACE_ALWAYS_INLINE bool allLanesEqual (const Ints8& a, int b) noexcept
{
    const Ints8 wanted = Ints8 { b, b, b, b, b, b, b, b };
    Ints8 same;
    int mask;
    __asm__ ("vpcmpeqd %3, %2, %1\n\tvmovmskps %1, %0" : "=r" (mask), "=&x" (same) : "x" (a), "x" (wanted));
    return mask == 0xff;
}

// Eight samples of one line: the interpolated reads len samples behind the write position
// (the integer part of len gives the index, its fraction the weight of the sample after it).
// While the lengths move by less than a sample the eight reads are neighbours and come as two
// plain loads; otherwise one by one.
template <bool wide>
SPACE_ALWAYS_INLINE void readEight (const float* buf, int bufSize, int writeAt, const float* lengthAt, float* tapAt) noexcept
{
    // Sample j reads at writeAt + j - key, key = whole + (fraction > 0), the rounded-up
    // length; the reads are neighbours when the key is the same in every lane and the eight
    // (and the one after the last) do not cross the end of the buffer.
    if constexpr (wide)
    {
        const Floats8 len = load8 (lengthAt);
        const Ints8 whole = __builtin_convertvector (len, Ints8);
        const Floats8 fraction = len - __builtin_convertvector (whole, Floats8);
        const Ints8 between = fraction > broadcast8 (0.0f); // -1 where true
        const Floats8 w = (Floats8) ((Ints8) (broadcast8 (1.0f) - fraction) & between);
        const Ints8 key = whole - between;
        const int key0 = key[0];
        int at0 = writeAt - key0;
        if (at0 < 0)
            at0 += bufSize;
        else if (at0 >= bufSize)
            at0 -= bufSize;
        Floats8 first, second;
        if (allLanesEqual (key, key0) && at0 + 8 < bufSize)
        {
            first = load8 (buf + at0);
            second = load8 (buf + at0 + 1);
        }
        else
        {
            const Ints8 sizeK = { bufSize, bufSize, bufSize, bufSize, bufSize, bufSize, bufSize, bufSize };
            Ints8 at = writeAt + lanes8 - whole + between;
            at += (at < 0) & sizeK;
            at -= (at >= sizeK) & sizeK;
            Ints8 after = at + 1;
            after &= after < sizeK;
            first = Floats8 { buf[at[0]], buf[at[1]], buf[at[2]], buf[at[3]], buf[at[4]], buf[at[5]], buf[at[6]], buf[at[7]] };
            second = Floats8 { buf[after[0]], buf[after[1]], buf[after[2]], buf[after[3]],
                               buf[after[4]], buf[after[5]], buf[after[6]], buf[after[7]] };
        }
        store8 (tapAt, first + (second - first) * w);
    }
    else
    {
        const Ints4 sizeK = { bufSize, bufSize, bufSize, bufSize };
        for (int h = 0; h < 8; h += 4)
        {
            const Floats4 len = load4 (lengthAt + h);
            const Ints4 whole = __builtin_convertvector (len, Ints4);
            const Floats4 fraction = len - __builtin_convertvector (whole, Floats4);
            const Ints4 between = fraction > broadcast (0.0f); // -1 where true
            const Floats4 w = (Floats4) ((Ints4) (broadcast (1.0f) - fraction) & between);
            const Ints4 key = whole - between;
            const int key0 = key[0];
            int at0 = writeAt + h - key0;
            if (at0 < 0)
                at0 += bufSize;
            else if (at0 >= bufSize)
                at0 -= bufSize;
            Floats4 first, second;
            if (key[1] == key0 && key[2] == key0 && key[3] == key0 && at0 + 4 < bufSize)
            {
                first = load4 (buf + at0);
                second = load4 (buf + at0 + 1);
            }
            else
            {
                Ints4 at = writeAt + h + lanes - whole + between;
                at += (at < 0) & sizeK;
                at -= (at >= sizeK) & sizeK;
                Ints4 after = at + 1;
                after &= after < sizeK;
                first = Floats4 { buf[at[0]], buf[at[1]], buf[at[2]], buf[at[3]] };
                second = Floats4 { buf[after[0]], buf[after[1]], buf[after[2]], buf[after[3]] };
            }
            store4 (tapAt + h, first + (second - first) * w);
        }
    }
}

// Eight samples of one line whose reads are known to be neighbours from `from` on (every
// length of the stretch has the same rounded-up value and the reads do not reach the end of
// the buffer): the weights as readEight() forms them, two plain loads.
template <bool wide>
SPACE_ALWAYS_INLINE void readSteady (const float* from, const float* lengthAt, float* tapAt) noexcept
{
    if constexpr (wide)
    {
        const Floats8 len = load8 (lengthAt);
        const Ints8 whole = __builtin_convertvector (len, Ints8);
        const Floats8 fraction = len - __builtin_convertvector (whole, Floats8);
        const Ints8 between = fraction > broadcast8 (0.0f);
        const Floats8 w = (Floats8) ((Ints8) (broadcast8 (1.0f) - fraction) & between);
        const Floats8 first = load8 (from), second = load8 (from + 1);
        store8 (tapAt, first + (second - first) * w);
    }
    else
    {
        for (int h = 0; h < 8; h += 4)
        {
            const Floats4 len = load4 (lengthAt + h);
            const Ints4 whole = __builtin_convertvector (len, Ints4);
            const Floats4 fraction = len - __builtin_convertvector (whole, Floats4);
            const Ints4 between = fraction > broadcast (0.0f);
            const Floats4 w = (Floats4) ((Ints4) (broadcast (1.0f) - fraction) & between);
            const Floats4 first = load4 (from + h), second = load4 (from + h + 1);
            store4 (tapAt + h, first + (second - first) * w);
        }
    }
}

// The two modulation sines side by side in the two lanes of a register.
struct SineLanes
{
    Doubles2 c, s, dc, ds;

    // One step, the same operations lane by lane as Phasor::next().
    SPACE_ALWAYS_INLINE void next() noexcept
    {
        const Doubles2 nc = c * dc - s * ds;
        s = s * dc + c * ds;
        c = nc;
    }
};

// Eight samples of every line's damping, state += (x - state) c, the lines side by side in
// the lanes of a register (the block is turned between line-by-line and sample-by-sample).
// With `withSines` the sines take eight steps in between, storing each value first into
// mod1[at + j] and mod2[at + j]: the two running sums are independent, and interleaved the
// processor works on both at once.
template <bool wide, bool withSines>
SPACE_ALWAYS_INLINE void dampEight (float (*taps)[longestStretch], int i, float* state, float coeff,
                                    SineLanes& sines, float* mod1, float* mod2, int at) noexcept
{
    auto sineStep = [&] (int j) SPACE_LAMBDA_INLINE {
        if constexpr (withSines)
        {
            const Floats2 m = __builtin_convertvector (sines.s, Floats2);
            mod1[at + j] = m[0];
            mod2[at + j] = m[1];
            sines.next();
        }
    };
    if constexpr (wide)
    {
        // Every loop unrolled, so that the blocks stay in registers.
        Floats8 rows[8], columns[8];
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k)
            rows[k] = load8 (taps[k] + i);
        transpose8 (rows, columns);
        Floats8 s = load8 (state);
        Doubles2 sineAt[8];
#pragma GCC unroll 8
        for (int j = 0; j < 8; ++j)
        {
            s += (columns[j] - s) * coeff;
            columns[j] = s;
            if constexpr (withSines)
            {
                sineAt[j] = sines.s;
                sines.next();
            }
        }
        store8 (state, s);
        if constexpr (withSines)
        {
            // The eight pairs to float four at a time, then the first and second sines apart.
            Floats4 quad[4];
#pragma GCC unroll 4
            for (int q = 0; q < 4; ++q)
                quad[q] = __builtin_convertvector (__builtin_shufflevector (sineAt[2 * q], sineAt[2 * q + 1], 0, 1, 2, 3), Floats4);
            const Floats8 low = __builtin_shufflevector (quad[0], quad[1], 0, 1, 2, 3, 4, 5, 6, 7);
            const Floats8 high = __builtin_shufflevector (quad[2], quad[3], 0, 1, 2, 3, 4, 5, 6, 7);
            store8 (mod1 + at, __builtin_shufflevector (low, high, 0, 2, 4, 6, 8, 10, 12, 14));
            store8 (mod2 + at, __builtin_shufflevector (low, high, 1, 3, 5, 7, 9, 11, 13, 15));
        }
        transpose8 (columns, rows);
        // Unrolled, or the compiler copies the block through the stack in a loop.
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k)
            store8 (taps[k] + i, rows[k]);
    }
    else
    {
        // Lines 0-3 and 4-7 as two independent chains, interleaved.
        Floats4 s0 = load4 (state), s1 = load4 (state + 4);
        for (int j = i; j < i + 8; j += 4)
        {
            Floats4 c0[4], c1[4];
            transpose (load4 (taps[0] + j), load4 (taps[1] + j), load4 (taps[2] + j), load4 (taps[3] + j), c0);
            transpose (load4 (taps[4] + j), load4 (taps[5] + j), load4 (taps[6] + j), load4 (taps[7] + j), c1);
            for (int m = 0; m < 4; ++m)
            {
                s0 += (c0[m] - s0) * coeff;
                c0[m] = s0;
                s1 += (c1[m] - s1) * coeff;
                c1[m] = s1;
                sineStep (j - i + m);
            }
            Floats4 r0[4], r1[4];
            transpose (c0[0], c0[1], c0[2], c0[3], r0);
            transpose (c1[0], c1[1], c1[2], c1[3], r1);
            for (int k = 0; k < 4; ++k)
            {
                store4 (taps[k] + j, r0[k]);
                store4 (taps[4 + k] + j, r1[k]);
            }
        }
        store4 (state, s0);
        store4 (state + 4, s1);
    }
}

// Four samples of the two heads at the write places nowD; the places and the phase step along.
__attribute__ ((target ("avx2"), always_inline)) inline
Floats4 shimmerFour (const float* data, int length, double span, double headStep, __m256d& nowD, double& phase) noexcept
{
    auto advance = [&] {
        const double now = phase;
        phase += headStep;
        if (phase >= 1.0)
        {
            // Rare: as a branch, the running sum stays one addition long instead of add,
            // compare and select.
            SPACE_KEEP_BRANCH();
            phase -= 1.0;
        }
        return now;
    };
    const double p0 = advance(), p1 = advance(), p2 = advance(), p3 = advance();
    const __m256d ph = _mm256_setr_pd (p0, p1, p2, p3);
    const __m256d one = _mm256_set1_pd (1.0), two = _mm256_set1_pd (2.0), zero = _mm256_setzero_pd();
    const __m256d spanV = _mm256_set1_pd (span), lengthD = _mm256_set1_pd ((double) length);
    const __m256d magnitudeMask = _mm256_castsi256_pd (_mm256_set1_epi64x (0x7fffffffffffffffLL));
    // Per head in double lanes: the read position's whole part, its fraction and the head's
    // weight; the reads of both heads then share eight-lane registers (head 0 low).
    __m128i from[2];
    __m128 frac[2], weight[2];
    for (int head = 0; head < 2; ++head)
    {
        // The phase stays in [0, 1) and is never -0, so head 0's phase plus 0 is the phase and
        // never wraps.
        __m256d q = ph;
        if (head == 1)
        {
            q = _mm256_add_pd (ph, _mm256_set1_pd (0.5));
            q = _mm256_blendv_pd (q, _mm256_sub_pd (q, one), _mm256_cmp_pd (q, one, _CMP_GE_OQ));
        }
        const __m256d behind = _mm256_add_pd (_mm256_mul_pd (_mm256_sub_pd (one, q), spanV), two);
        __m256d position = _mm256_sub_pd (nowD, behind);
        position = _mm256_blendv_pd (position, _mm256_add_pd (position, lengthD), _mm256_cmp_pd (position, zero, _CMP_LT_OQ));
        from[head] = _mm256_cvttpd_epi32 (position);
        frac[head] = _mm256_cvtpd_ps (_mm256_sub_pd (position, _mm256_cvtepi32_pd (from[head])));
        const __m256d tilt = _mm256_sub_pd (_mm256_mul_pd (two, q), one);
        weight[head] = _mm256_cvtpd_ps (_mm256_sub_pd (one, _mm256_and_pd (tilt, magnitudeMask)));
    }
    const __m256i length8 = _mm256_set1_epi32 (length);
    __m256i at = _mm256_inserti128_si256 (_mm256_castsi128_si256 (from[0]), from[1], 1);
    at = _mm256_sub_epi32 (at, _mm256_andnot_si256 (_mm256_cmpgt_epi32 (length8, at), length8));
    __m256i after = _mm256_add_epi32 (at, _mm256_set1_epi32 (1));
    after = _mm256_and_si256 (after, _mm256_cmpgt_epi32 (length8, after));
    const __m256 x0 = _mm256_i32gather_ps (data, at, 4);
    const __m256 x1 = _mm256_i32gather_ps (data, after, 4);
    const __m256 frac8 = _mm256_insertf128_ps (_mm256_castps128_ps256 (frac[0]), frac[1], 1);
    const __m256 weight8 = _mm256_insertf128_ps (_mm256_castps128_ps256 (weight[0]), weight[1], 1);
    const __m256 weighted = _mm256_mul_ps (weight8, _mm256_add_ps (x0, _mm256_mul_ps (_mm256_sub_ps (x1, x0), frac8)));
    const __m128 v = _mm_add_ps (_mm_add_ps (_mm_setzero_ps(), _mm256_castps256_ps128 (weighted)), _mm256_extractf128_ps (weighted, 1));
    // The next four write places (whole numbers, exact in double; at most one wrap).
    nowD = _mm256_add_pd (nowD, _mm256_set1_pd (4.0));
    nowD = _mm256_blendv_pd (nowD, _mm256_sub_pd (nowD, lengthD), _mm256_cmp_pd (nowD, lengthD, _CMP_GE_OQ));
    return (Floats4) v;
}

// SHIMMER's two heads and its low cut for `count` samples (a multiple of four) from the
// buffer place `first` on, four samples at a time in double lanes with the operations of
// the one-by-one path lane by lane. The heads of the next four are worked out before the low
// cut (a running sum) takes the last four, so the two overlap. A function of its own so that
// it can use the eight-lane gathers.
__attribute__ ((target ("avx2"), noinline))
void shimmerHeadsWide (const float* data, int length, double span, double headStep, float c3, int first, int count,
                       double& phaseRef, float& lowCutRef, float* out) noexcept
{
    double phase = phaseRef;
    float lowCut = lowCutRef;
    // The write places of the four samples in double lanes, stepped along by shimmerFour().
    const Ints4 lengthV = { length, length, length, length };
    Ints4 now = first + lanes;
    now -= (now >= lengthV) & lengthV;
    __m256d nowD = _mm256_cvtepi32_pd ((__m128i) now); // exact
    Floats4 pending = count > 0 ? shimmerFour (data, length, span, headStep, nowD, phase) : Floats4 {};
    for (int i = 0; i < count; i += 4)
    {
        const Floats4 v = pending;
        if (i + 4 < count)
            pending = shimmerFour (data, length, span, headStep, nowD, phase);
        for (int j = 0; j < 4; ++j)
        {
            lowCut += (v[j] - lowCut) * c3;
            out[i + j] = v[j] - lowCut;
        }
    }
    phaseRef = phase;
    lowCutRef = lowCut;
}

// SPRING's pipelined allpass stages (see springWide()): stage 0's input at a step, the odd
// stages' outputs one lane down with the sample `at` in lane 5.
__attribute__ ((target ("avx2"), always_inline)) inline Floats8 springInputs (const Floats8& odd, const float* at) noexcept
{
    const __m256i down = _mm256_setr_epi32 (1, 2, 3, 4, 5, 6, 7, 7);
    return (Floats8) _mm256_blend_ps (_mm256_permutevar8x32_ps ((__m256) odd, down), _mm256_broadcast_ss (at), 0x20);
}

// One step of the middle, where every lane is live: A_t and B_t are the outputs of step t,
// kept in a[t % 3] and b[t % 2] (u = t modulo 6); the odd stages' last inputs are A three
// steps back, the even stages' the last xA.
template <int u>
__attribute__ ((target ("avx2"), always_inline)) inline void springMiddleStep (Floats8 (&a)[3], Floats8 (&b)[2], Floats8& lastA, float* x, int t,
                                                                              const Floats8& minus, const Floats8& plus) noexcept
{
    const Floats8 xA = springInputs (b[u % 2], x + t + u);
    const Floats8 yA = minus * xA + lastA + plus * a[(u + 2) % 3];
    const Floats8 yB = minus * a[(u + 1) % 3] + a[u % 3] + plus * b[(u + 1) % 2];
    lastA = xA;
    a[u % 3] = yA;
    b[u % 2] = yB;
    x[t + u - 22] = yB[0];
}

// SPRING's twelve allpass stages over `count` (at least 22) samples in place, y = -0.62 x + X +
// 0.62 Y per stage and sample as one by one, but pipelined: stage s works on sample t - 2s at
// step t, so every step advances all twelve stages at once. The even stages sit in register A,
// the odd ones in B, each in lanes 5..0 (stages 0 and 1 in lane 5, 10 and 11 in lane 0; lanes
// 6 and 7 run idle): an odd stage takes its input from the even stage in the same lane of A,
// an even stage from the odd stage one lane up in B (stage 0 takes the sample), each as it
// was two steps earlier (the same sample). In the first and last 22 steps the lanes outside
// 0 <= t - 2s < count keep their state.
__attribute__ ((target ("avx2"), noinline))
void springWide (float* x, int count, float* springIn, float* springOut) noexcept
{
    Floats8 inA {}, inB {}, outA {}, outB {};
    for (int j = 0; j < 6; ++j)
    {
        inA[j] = springIn[10 - 2 * j];
        outA[j] = springOut[10 - 2 * j];
        inB[j] = springIn[11 - 2 * j];
        outB[j] = springOut[11 - 2 * j];
    }
    Floats8 pastA = outA, pastB = outB; // the outputs as they were one step before
    // Twice the stage of each lane; the idle lanes never come live.
    const Ints8 twiceA = { 20, 16, 12, 8, 4, 0, 1 << 29, 1 << 29 }, twiceB = { 22, 18, 14, 10, 6, 2, 1 << 29, 1 << 29 };
    const Floats8 minus = broadcast8 (-0.62f), plus = broadcast8 (0.62f);
    const float nothing = 0.0f; // stage 0's input once the samples are all in
    int t = 0;
    // The first 22 steps (stage s live once t >= 2s) and the last 22 (live while t - 2s < count).
    for (int edge = 0; edge < 2; ++edge)
    {
        const int end = edge == 0 ? 22 : count + 22;
        for (; t < end; ++t)
        {
            const Floats8 xA = springInputs (pastB, t < count ? x + t : &nothing);
            const Floats8 xB = pastA;
            const Floats8 yA = minus * xA + inA + plus * outA;
            const Floats8 yB = minus * xB + inB + plus * outB;
            pastA = outA;
            pastB = outB;
            const int e = edge == 0 ? t : t - count;
            const Ints8 ev = { e, e, e, e, e, e, e, e };
            const Ints8 aboveA = twiceA > ev, aboveB = twiceB > ev; // -1 where true
            const Ints8 liveA = edge == 0 ? ~aboveA : aboveA, liveB = edge == 0 ? ~aboveB : aboveB;
            inA = liveA ? xA : inA;
            inB = liveB ? xB : inB;
            outA = liveA ? yA : outA;
            outB = liveB ? yB : outB;
            if (t >= 22)
                x[t - 22] = outB[0];
        }
        if (edge == 1)
            break;
        // The middle, six steps at a time: A rotates through three places and B through two,
        // so six steps leave every value where it started.
        Floats8 a[3] = { inB, pastA, outA }; // A_{t-3} (the odd stages' last inputs), A_{t-2}, A_{t-1}
        Floats8 b[2] = { pastB, outB }; // B_{t-2}, B_{t-1}
        Floats8 lastA = inA;
        for (; t + 6 <= count; t += 6)
        {
            springMiddleStep<0> (a, b, lastA, x, t, minus, plus);
            springMiddleStep<1> (a, b, lastA, x, t, minus, plus);
            springMiddleStep<2> (a, b, lastA, x, t, minus, plus);
            springMiddleStep<3> (a, b, lastA, x, t, minus, plus);
            springMiddleStep<4> (a, b, lastA, x, t, minus, plus);
            springMiddleStep<5> (a, b, lastA, x, t, minus, plus);
        }
        inA = lastA;
        inB = a[0];
        pastA = a[1];
        outA = a[2];
        pastB = b[0];
        outB = b[1];
        for (; t < count; ++t)
        {
            const Floats8 xA = springInputs (pastB, x + t);
            const Floats8 xB = pastA;
            const Floats8 yA = minus * xA + inA + plus * outA;
            const Floats8 yB = minus * xB + inB + plus * outB;
            pastA = outA;
            pastB = outB;
            inA = xA;
            inB = xB;
            outA = yA;
            outB = yB;
            x[t - 22] = outB[0];
        }
    }
    for (int j = 0; j < 6; ++j)
    {
        springIn[10 - 2 * j] = inA[j];
        springOut[10 - 2 * j] = outA[j];
        springIn[11 - 2 * j] = inB[j];
        springOut[11 - 2 * j] = outB[j];
    }
}

// The whole of process() for one width of registers. Per stretch: (1) block by block, the
// sines, every line's reads and the damping; (2, 3) the gains, the feedback matrix and the two
// wet sums; (4) the input side: SPRING's allpasses, SHIMMER's heads, predelay and diffusers;
// (5) the outputs; (6) the writes into the lines. Every sample gets the operations of the
// one-by-one network in the same order; only independent samples and lines share registers.
template <bool wide>
SPACE_ALWAYS_INLINE void runNetwork (SpaceReverb& r, const float* inL, const float* inR, float* outL, float* outR, int n,
                                     const SpaceReverb::Params& p) noexcept
{
    using V = std::conditional_t<wide, Floats8, Floats4>;
    constexpr int lanesPer = wide ? 8 : 4;

    const int t = std::clamp (p.type, 0, 5);
    if (t != r.lastType)
    {
        r.lastType = t;
        r.reset();
    }
    const ReverbRoom& row = reverbRooms[t];
    const bool spring = t == 3, shimmer = t == 4, cloud = t == 5;
    const bool frozen = p.freeze;

    const double sr = r.sampleRate;
    const float sizeCoeff = (float) (1.0 - std::exp (-2.0 * twoPi / sr));
    const float decayTime = std::max (std::min (p.decay, row.longestDecay), 0.2f);
    const float dampCoeff = frozen ? 1.0f
                                   : 1.0f - 0.85f * std::clamp (std::clamp (p.damp, 0.0f, 1.0f) * row.dampScale, 0.0f, 1.0f);
    const float diffusion = row.diffusion;
    const float c1 = (float) (1.0 - std::exp (-twoPi * 4200.0 / sr));
    const float c2 = (float) (1.0 - std::exp (-twoPi * 180.0 / sr));
    const float c3 = (float) (1.0 - std::exp (-twoPi * 300.0 / sr));
    const int predelayLength = (int) r.predelayBuffer.size();
    const int predelay = std::clamp ((int) (std::clamp (p.predelayMs, 0.0f, 250.0f) * sr / 1000.0), 0, std::max (0, predelayLength - 2));
    const double lfoInc = (cloud ? 0.17 : 0.31) / sr;
    const double span = 0.045 * sr;
    const double headStep = 1.0 / span;
    const int shimmerLength = (int) r.shimmerBuffer.size();
    const float targetSize = std::clamp (p.size, 0.0f, 1.0f);
    const float mix = p.mix;
    // 10^(-3 L / (sr T)) as exp(L x gainScale): a line of L samples falls 60 dB in T seconds.
    const double gainScale = -3.0 * std::log (10.0) / (sr * decayTime);
    constexpr float hadamardScale = 0.35355338f;

    // The network's state in locals.
    float* line[8];
    int lineSize[8], index[8];
    // A modulated line's length is base + (a m) b, m being the first (source 1) or the second
    // (source 2) modulation sine; the products are formed in that order.
    float longest[8], modA[8] {}, modB[8] {};
    int source[8] {};
    alignas (32) float damp[8];
    for (int k = 0; k < 8; ++k)
    {
        line[k] = r.lines[(size_t) k].data();
        lineSize[k] = (int) r.lines[(size_t) k].size();
        index[k] = r.lineIndex[k];
        damp[k] = r.lineDamp[k];
        longest[k] = (float) lineSize[k] - 4.0f;
        if (cloud)
        {
            source[k] = (k & 1) != 0 ? 1 : 2;
            modA[k] = 0.6f + 0.08f * (float) k;
            modB[k] = row.modulation;
        }
    }
    if (! cloud)
    {
        source[0] = 1;
        modA[0] = row.modulation;
        modB[0] = 1.0f;
        source[5] = 2;
        modA[5] = row.modulation;
        modB[5] = 1.0f;
    }
    V longestV[8], modAV[8], modBV[8];
    for (int k = 0; k < 8; ++k)
    {
        longestV[k] = splat<V> (longest[k]);
        modAV[k] = splat<V> (modA[k]);
        modBV[k] = splat<V> (modB[k]);
    }
    const V twoV = splat<V> (2.0f);
    const float* modOf[8];
    // A line's length at size factor f, as the formula forms it.
    auto baseLength = [&] (int k, double f) { return (float) (reverbLineMs[k] * f * sr / 1000.0); };
    auto factorOf = [&] (float smoothedSize) {
        return std::min (row.sizeBase + row.sizeScale * smoothedSize, reverbLargestSizeFactor);
    };

    float* diffuserData[4];
    int diffuserPos[4];
    for (int d = 0; d < 4; ++d)
    {
        diffuserData[d] = r.diffusers[(size_t) d].data();
        diffuserPos[d] = r.diffuserIndex[d];
    }
    float* const predelayData = r.predelayBuffer.data();
    int predelayPos = r.predelayIndex;
    float* const shimmerData = r.shimmerBuffer.data();
    // SHIMMER's buffer takes a stretch's writes before its reads, in pieces short enough that
    // no read reaches a place written later in the same piece (reads are 2 to span + 3 behind).
    const int shimmerPiece = std::max (1, shimmerLength - (int) span - 5);

    // The two modulation sines as rotating phasors, set from the exact phase at the start of
    // every stretch; m2 runs at 1.53 times the phase and so jumps when the phase wraps, which
    // sets both again too.
    Phasor lfo1, lfo2;
    double lfoPhase = r.lfoPhase;
    float size = r.size;
    // The steps' cosines and sines are the same every time: worked out once.
    Phasor steps;
    const double stepAngle1 = twoPi * lfoInc, stepAngle2 = twoPi * 1.53 * lfoInc;
    steps.set (0.0, stepAngle1);
    const double step1c = steps.dc, step1s = steps.ds;
    steps.set (0.0, stepAngle2);
    const double step2c = steps.dc, step2s = steps.ds;
    auto syncLfo = [&] {
        lfo1.setAngle (twoPi * lfoPhase);
        lfo1.dc = step1c;
        lfo1.ds = step1s;
        lfo2.setAngle (twoPi * 1.53 * lfoPhase + 1.1);
        lfo2.dc = step2c;
        lfo2.ds = step2s;
    };

    // Per line, what follows from a held size (kept while the size stays where it is).
    bool shapeKnown = false, heldKnown = false;
    float shapeSize = 0.0f, shortest = 0.0f;
    V heldV[8];
    float stillLength[8], stillW[8], stillGain[8];
    int stillWhole[8];
    bool stillBetween[8];

    constexpr int room = longestStretch + 8;
    constexpr int springChunk = 256;
    // The input after SPRING's allpasses, samples springFrom..springTo of the call.
    alignas (32) float springed[springChunk + longestStretch];
    int springFrom = 0, springTo = 0;
    alignas (32) float input[room];
    alignas (32) float mod1[room], mod2[room];
    alignas (32) double factor[room];
    alignas (32) float wetL[room], wetR[room], shimmerOut[room], feedBefore[room + 1];
    // Per line and sample: the lengths, the taps (which become the line outputs y) and the
    // gains (which become the feedback matrix's sums).
    alignas (32) float lengths[8][longestStretch];
    alignas (32) float taps[8][longestStretch], gains[8][longestStretch];
    for (int k = 0; k < 8; ++k)
        modOf[k] = source[k] == 1 ? mod1 : (source[k] == 2 ? mod2 : nullptr);

    // The network runs a stretch at a time: first every line's reads for the whole stretch,
    // then the writes. That gives the same result as sample by sample as long as no read
    // reaches a sample written in the same stretch, so a stretch is kept two samples shorter
    // than the shortest length any line can take in it (the size glides monotonically from
    // where it is towards its target, and the modulation adds at most its weights).
    for (int start = 0; start < n;)
    {
        // What follows from the size alone is worked out again only when the size moved.
        if (! shapeKnown || size != shapeSize)
        {
            shapeKnown = true;
            shapeSize = size;
            heldKnown = false;
            shortest = 1.0e30f;
            for (int k = 0; k < 8; ++k)
            {
                const float from = baseLength (k, factorOf (size));
                const float to = baseLength (k, factorOf (targetSize));
                const float a1 = source[k] == 1 ? modA[k] : 0.0f, b1 = source[k] == 1 ? modB[k] : 0.0f;
                const float a2 = source[k] == 2 ? modA[k] : 0.0f, b2 = source[k] == 2 ? modB[k] : 0.0f;
                float reach = std::min (from, to) - std::abs (a1 * b1) - std::abs (a2 * b2);
                reach = std::max (std::min (reach, longest[k]), 2.0f);
                shortest = std::min (shortest, reach);
            }
        }
        const int stretch = std::min ({ longestStretch, n - start, std::max (1, (int) shortest - 2) });
        if (spring && ! frozen && start + stretch > springTo)
        {
            // SPRING's allpasses depend on the input alone: they run ahead over up to
            // springChunk samples at a time (fewer pipeline fills); what is left of the last
            // run moves to the front.
            const int kept = springTo - start;
            std::memmove (springed, springed + (start - springFrom), sizeof (float) * (size_t) kept);
            springFrom = start;
            const int first = springTo;
            springTo = std::min (n, springTo + springChunk);
            const int count = springTo - first;
            float* const x = springed + kept;
            for (int i = 0; i < count; ++i)
                x[i] = ((inL != nullptr ? inL[first + i] : 0.0f) + (inR != nullptr ? inR[first + i] : 0.0f)) * 0.5f;
            bool done = false;
            if constexpr (wide)
            {
                // The twelve stages pipelined across the lanes; short runs do not fill the pipe
                // and go one by one.
                if (count >= 22)
                {
                    springWide (x, count, r.springIn, r.springOut);
                    done = true;
                }
            }
            if (! done)
            {
                // Sample by sample, so that the twelve stages of neighbouring samples overlap.
                float springX[12], springY[12];
                std::copy (std::begin (r.springIn), std::end (r.springIn), springX);
                std::copy (std::begin (r.springOut), std::end (r.springOut), springY);
                for (int i = 0; i < count; ++i)
                {
                    float v = x[i];
                    for (int s = 0; s < 12; ++s)
                    {
                        const float yy = -0.62f * v + springX[s] + 0.62f * springY[s];
                        springX[s] = v;
                        springY[s] = yy;
                        v = yy;
                    }
                    x[i] = v;
                }
                std::copy (springX, springX + 12, r.springIn);
                std::copy (springY, springY + 12, r.springOut);
            }
        }
        const int blocks = (stretch + 7) / 8;
        const int padded = blocks * 8;

        // The size holds once a step leaves it where it was; then every step does.
        const bool sizeHeld = size + (targetSize - size) * sizeCoeff == size;
        // Still lines (held size, no modulation) read one length for the whole stretch; the
        // others ("moving") read a length per sample.
        int stillList[8], movingList[8], stillCount = 0, movingCount = 0;
        int stillAt[8], stillPlain[8];
        V lowV[8], highV[8];
        // With the size held, a line's length is a rising (or falling) function of its sine,
        // so its extremes come from the sine's.
        V modLow[2] = { splat<V> (1.0e30f), splat<V> (1.0e30f) }, modHigh[2] = { splat<V> (-1.0e30f), splat<V> (-1.0e30f) };
        if (sizeHeld && ! heldKnown)
        {
            heldKnown = true;
            for (int k = 0; k < 8; ++k)
            {
                const float held = baseLength (k, factorOf (size));
                heldV[k] = splat<V> (held);
                if (source[k] == 0)
                {
                    // One length for the whole stretch: consecutive reads, one gain.
                    const float len = std::max (std::min (held, longest[k]), 2.0f);
                    stillLength[k] = len;
                    stillWhole[k] = (int) len;
                    const float fraction = len - (float) stillWhole[k];
                    stillBetween[k] = fraction > 0.0f;
                    stillW[k] = stillBetween[k] ? 1.0f - fraction : 0.0f;
                    if (frozen)
                    {
                        stillGain[k] = 1.0f;
                    }
                    else
                    {
                        // The same length and decay as last time give the same gain.
                        if (len != r.stillGainLength[k] || gainScale != r.stillGainScale[k])
                        {
                            r.stillGainLength[k] = len;
                            r.stillGainScale[k] = gainScale;
                            r.stillGainValue[k] = (float) std::exp (len * gainScale);
                        }
                        stillGain[k] = r.stillGainValue[k];
                    }
                }
            }
        }
        for (int k = 0; k < 8; ++k)
        {
            const bool still = sizeHeld && source[k] == 0;
            (still ? stillList[stillCount++] : movingList[movingCount++]) = k;
            lowV[k] = splat<V> (1.0e30f);
            highV[k] = splat<V> (-1.0e30f);
            if (still)
            {
                int at = index[k] - stillWhole[k];
                if (stillBetween[k])
                    at -= 1;
                if (at < 0)
                    at += lineSize[k];
                stillAt[k] = at;
                // Up to the end of the buffer without wrapping, then the rest one by one.
                stillPlain[k] = std::max (0, std::min (stretch, lineSize[k] - 1 - at));
            }
        }

        // 1. Block by block: the size and the modulation of each sample, every line's reads
        // and the damping. The two running sums (the sines and the damping) are independent,
        // so the processor overlaps them.
        // The size and the modulation of block b's samples (and the stretch's last values
        // for the samples beyond its end). Each block's are worked out two blocks ahead, so
        // that the stores are done before the lanes load them.
        auto stepBlock = [&] (int b) SPACE_LAMBDA_INLINE {
            const int i0 = 8 * b;
            const int end = std::min (i0 + 8, stretch);
            // Both sines side by side in the two lanes of a register, the same operations
            // lane by lane as Phasor::next(). The setting again at a wrap of the phase (a call
            // to cos and sin) stays out of the loop, so the loop keeps its values in registers.
            Doubles2 c = { lfo1.c, lfo2.c }, sn = { lfo1.s, lfo2.s };
            const Doubles2 dc = { lfo1.dc, lfo2.dc }, ds = { lfo1.ds, lfo2.ds };
            double phaseNow = lfoPhase;
            const double inc = lfoInc;
            for (int i = i0; i < end;)
            {
                bool wrapped = false;
                for (; i < end; ++i)
                {
                    if (! sizeHeld)
                    {
                        size += (targetSize - size) * sizeCoeff;
                        factor[i] = factorOf (size);
                    }
                    const Floats2 m = __builtin_convertvector (sn, Floats2);
                    mod1[i] = m[0];
                    mod2[i] = m[1];
                    phaseNow += inc;
                    if (phaseNow >= 1.0)
                    {
                        phaseNow -= 1.0;
                        wrapped = true;
                        ++i;
                        break;
                    }
                    const Doubles2 nc = c * dc - sn * ds;
                    sn = sn * dc + c * ds;
                    c = nc;
                }
                if (wrapped)
                {
                    lfoPhase = phaseNow;
                    syncLfo();
                    c = Doubles2 { lfo1.c, lfo2.c };
                    sn = Doubles2 { lfo1.s, lfo2.s };
                }
            }
            lfoPhase = phaseNow;
            lfo1.c = c[0];
            lfo1.s = sn[0];
            lfo2.c = c[1];
            lfo2.s = sn[1];
            for (int i = end; i < i0 + 8; ++i)
            {
                if (! sizeHeld)
                    factor[i] = factor[stretch - 1];
                mod1[i] = mod1[stretch - 1];
                mod2[i] = mod2[stretch - 1];
            }
        };
        // The still lines' reads for the whole stretch: neighbours up to the end of the
        // buffer, then the rest one by one.
        for (int m = 0; m < stillCount; ++m)
        {
            const int k = stillList[m];
            const float* const buf = line[k];
            const int bufSize = lineSize[k];
            float* const tap = taps[k];
            const float w = stillW[k];
            const float* const from = buf + stillAt[k];
            const int plain = stillPlain[k];
            int i = 0;
            const V wv = splat<V> (w);
            for (; i + 2 * lanesPer <= plain; i += 2 * lanesPer)
            {
                const V a = loadV<V> (from + i), c = loadV<V> (from + i + 1);
                const V a2 = loadV<V> (from + i + lanesPer), c2 = loadV<V> (from + i + lanesPer + 1);
                storeV (tap + i, a + (c - a) * wv);
                storeV (tap + i + lanesPer, a2 + (c2 - a2) * wv);
            }
            for (; i + lanesPer <= plain; i += lanesPer)
            {
                const V a = loadV<V> (from + i), c = loadV<V> (from + i + 1);
                storeV (tap + i, a + (c - a) * wv);
            }
            for (; i < plain; ++i)
                tap[i] = from[i] + (from[i + 1] - from[i]) * w;
            for (; i < stretch; ++i)
            {
                const float len = stillLength[k];
                const int whole = (int) len;
                const float fraction = len - (float) whole;
                int at = index[k] + i - whole;
                float wi = 0.0f;
                if (fraction > 0.0f)
                {
                    at -= 1;
                    wi = 1.0f - fraction;
                }
                if (at >= bufSize)
                    at -= bufSize;
                if (at < 0)
                    at += bufSize;
                const int next = at + 1 >= bufSize ? 0 : at + 1;
                tap[i] = buf[at] + (buf[next] - buf[at]) * wi;
            }
        }

        syncLfo();
        // A modulated line whose lengths all round up to the same whole number in this stretch
        // reads neighbours throughout, from one place on. The sines move by at most their step
        // angle a sample (less the bend, bounded by |s| x^2 / 2), the length is a rising
        // function of its sine and the rounding up a rising function of the length, so the
        // lengths at the ends of the sine's range settle it (no wrap of the phase inside).
        const float* steadyFrom[8] {};
        if (sizeHeld && lfoPhase + (double) (stretch + 2) * lfoInc < 1.0 - 1.0e-9)
        {
            for (int k = 0; k < 8; ++k)
            {
                if (source[k] == 0)
                    continue;
                const bool first = source[k] == 1;
                const double x = (double) stretch * (first ? stepAngle1 : stepAngle2);
                const double s0 = first ? lfo1.s : lfo2.s, c0 = first ? lfo1.c : lfo2.c;
                const double bend = std::abs (s0) * x * x * 0.5;
                const double lo = s0 - bend + std::min (0.0, c0 * x) - 1.0e-9;
                const double hi = s0 + bend + std::max (0.0, c0 * x) + 1.0e-9;
                auto keyAt = [&] (double m) {
                    float len = heldV[k][0] + modA[k] * (float) m * modB[k];
                    len = longest[k] < len ? longest[k] : len;
                    len = len < 2.0f ? 2.0f : len;
                    const int whole = (int) len;
                    return whole + (len - (float) whole > 0.0f ? 1 : 0);
                };
                const int key = keyAt (lo);
                if (key != keyAt (hi))
                    continue;
                int at = index[k] - key;
                if (at < 0)
                    at += lineSize[k];
                if (at + padded < lineSize[k])
                    steadyFrom[k] = line[k] + at;
            }
        }
        stepBlock (0);
        if (blocks > 1)
            stepBlock (1);
        for (int b = 0; b < blocks; ++b)
        {
            const int i0 = 8 * b;
            const int end = std::min (i0 + 8, stretch);

            if (sizeHeld)
                for (int h = i0; h < i0 + 8; h += lanesPer)
                {
                    const V m1 = loadV<V> (mod1 + h), m2 = loadV<V> (mod2 + h);
                    modLow[0] = m1 < modLow[0] ? m1 : modLow[0];
                    modHigh[0] = modHigh[0] < m1 ? m1 : modHigh[0];
                    modLow[1] = m2 < modLow[1] ? m2 : modLow[1];
                    modHigh[1] = modHigh[1] < m2 ? m2 : modHigh[1];
                }
            if (sizeHeld)
            {
                // Every moving line is modulated: base + (a m) b, held to 2..longest.
                auto moveLine = [&] (int k, const float* modAt) SPACE_LAMBDA_INLINE {
                    for (int h = i0; h < i0 + 8; h += lanesPer)
                    {
                        V len = heldV[k] + modAV[k] * loadV<V> (modAt + h) * modBV[k];
                        len = longestV[k] < len ? longestV[k] : len;
                        len = len < twoV ? twoV : len;
                        storeV (lengths[k] + h, len);
                    }
                    if (steadyFrom[k] != nullptr)
                        readSteady<wide> (steadyFrom[k] + i0, lengths[k] + i0, taps[k] + i0);
                    else
                        readEight<wide> (line[k], lineSize[k], index[k] + i0, lengths[k] + i0, taps[k] + i0);
                };
                if (cloud)
                {
                    // All eight, odd lines on the first sine and even ones on the second.
#pragma GCC unroll 8
                    for (int k = 0; k < 8; ++k)
                        moveLine (k, (k & 1) != 0 ? mod1 : mod2);
                }
                else
                {
                    // Line 0 on the first sine, line 5 on the second.
                    moveLine (0, mod1);
                    moveLine (5, mod2);
                }
            }
            else
            {
                for (int m = 0; m < movingCount; ++m)
                {
                    const int k = movingList[m];
                    const float* const modAt = modOf[k];
                    for (int h = i0; h < i0 + 8; h += lanesPer)
                    {
                        V len;
                        if constexpr (wide)
                        {
                            const double scale = reverbLineMs[k];
                            const Doubles4 f0 = load4d (factor + h), f1 = load4d (factor + h + 4);
                            const Floats4 b0 = __builtin_convertvector (scale * f0 * sr / 1000.0, Floats4);
                            const Floats4 b1 = __builtin_convertvector (scale * f1 * sr / 1000.0, Floats4);
                            len = __builtin_shufflevector (b0, b1, 0, 1, 2, 3, 4, 5, 6, 7);
                        }
                        else
                        {
                            len = V { baseLength (k, factor[h]), baseLength (k, factor[h + 1]), baseLength (k, factor[h + 2]), baseLength (k, factor[h + 3]) };
                        }
                        if (modAt != nullptr)
                            len = len + modAV[k] * loadV<V> (modAt + h) * modBV[k];
                        len = longestV[k] < len ? longestV[k] : len;
                        len = len < twoV ? twoV : len;
                        storeV (lengths[k] + h, len);
                        lowV[k] = len < lowV[k] ? len : lowV[k];
                        highV[k] = highV[k] < len ? len : highV[k];
                    }
                    readEight<wide> (line[k], lineSize[k], index[k] + i0, lengths[k] + i0, taps[k] + i0);
                }
            }

            if (end == i0 + 8)
            {
                // The sines of the block after next ride along with the damping while the size
                // holds and the phase does not wrap in it; otherwise they step on their own. Two
                // blocks ahead, their stores are long done when the lanes load them.
                const int ahead = end + 8;
                const int next = ahead < stretch ? std::min (8, stretch - ahead) : 0;
                // The phase only rises, so it stays below 1 throughout when it ends below 1. A
                // partly filled block steps on its own.
                double phaseAfter = lfoPhase;
                if (next == 8)
                {
#pragma GCC unroll 8
                    for (int j = 0; j < 8; ++j)
                        phaseAfter += lfoInc;
                }
                const bool ride = sizeHeld && next == 8 && phaseAfter < 1.0;
                if (ride)
                {
                    SineLanes sines { Doubles2 { lfo1.c, lfo2.c }, Doubles2 { lfo1.s, lfo2.s },
                                      Doubles2 { lfo1.dc, lfo2.dc }, Doubles2 { lfo1.ds, lfo2.ds } };
                    dampEight<wide, true> (taps, i0, damp, dampCoeff, sines, mod1, mod2, ahead);
                    lfo1.c = sines.c[0];
                    lfo1.s = sines.s[0];
                    lfo2.c = sines.c[1];
                    lfo2.s = sines.s[1];
                    lfoPhase = phaseAfter;
                }
                else
                {
                    SineLanes none {};
                    dampEight<wide, false> (taps, i0, damp, dampCoeff, none, mod1, mod2, 0);
                    if (next > 0)
                        stepBlock (b + 2);
                }
            }
            else
            {
                for (int i = i0; i < end; ++i)
                    for (int k = 0; k < 8; ++k)
                    {
                        damp[k] += (taps[k][i] - damp[k]) * dampCoeff;
                        taps[k][i] = damp[k];
                    }
            }
        }

        // 2. The gains: one for the stretch, or per sample the exact gain at the middle length
        // times a short series for the rest, or (rarely) the exact gain of every sample.
        int gainKind[8];
        float gainOne[8], gainMiddle[8], gainScaleOf[8];
        V gainOneV[8], gainMiddleV[8], gainScaleV[8];
        for (int m = 0; m < stillCount; ++m)
        {
            const int k = stillList[m];
            gainKind[k] = 0;
            gainOne[k] = stillGain[k];
        }
        for (int m = 0; m < movingCount; ++m)
        {
            const int k = movingList[m];
            const float* const len = lengths[k];
            float lowest, highest;
            if (sizeHeld)
            {
                const int which = source[k] - 1;
                float low = modLow[which][0], high = modHigh[which][0];
                for (int j = 1; j < lanesPer; ++j)
                {
                    low = std::min (low, modLow[which][j]);
                    high = std::max (high, modHigh[which][j]);
                }
                auto lengthAt = [&] (float m) {
                    float at = heldV[k][0] + modA[k] * m * modB[k];
                    at = longest[k] < at ? longest[k] : at;
                    return at < 2.0f ? 2.0f : at;
                };
                const float atLow = lengthAt (low), atHigh = lengthAt (high);
                lowest = std::min (atLow, atHigh);
                highest = std::max (atLow, atHigh);
            }
            else
            {
                lowest = lowV[k][0];
                highest = highV[k][0];
                for (int j = 1; j < lanesPer; ++j)
                {
                    lowest = std::min (lowest, lowV[k][j]);
                    highest = std::max (highest, highV[k][j]);
                }
            }
            if (frozen)
            {
                gainKind[k] = 0;
                gainOne[k] = 1.0f;
            }
            else if ((highest - lowest) * std::abs (gainScale) <= 0.25)
            {
                const float middle = lowest + (highest - lowest) * 0.5f;
                gainKind[k] = 1;
                gainOne[k] = (float) std::exp (middle * gainScale);
                gainMiddle[k] = middle;
                gainScaleOf[k] = (float) gainScale;
            }
            else
            {
                gainKind[k] = 2;
                gainOne[k] = 1.0f;
                for (int i = 0; i < stretch; ++i)
                    gains[k][i] = (float) std::exp (len[i] * gainScale);
                for (int i = stretch; i < padded; ++i)
                    gains[k][i] = 1.0f;
            }
        }

        // 4. The input side. It depends on the network's output only through SHIMMER's
        // buffer, which takes the outputs known by now, so it runs for the whole stretch.
        // Elsewhere it does not depend on the network at all and runs before step 3.
        auto inputSide = [&] () SPACE_LAMBDA_INLINE {
            if (spring && ! frozen)
                std::memcpy (input, springed + (start - springFrom), sizeof (float) * (size_t) stretch);
            else
                for (int i = 0; i < stretch; ++i)
                    input[i] = frozen ? 0.0f
                                      : ((inL != nullptr ? inL[start + i] : 0.0f) + (inR != nullptr ? inR[start + i] : 0.0f)) * 0.5f;
            if (shimmer)
            {
                if (frozen)
                {
                    std::fill (shimmerOut, shimmerOut + stretch, 0.0f);
                }
                else
                {
                    // Sample i writes the output of sample i - 1 (the one before the stretch for
                    // i = 0) and reads two heads an octave up, at least two samples behind.
                    float lowCut = r.shimmerLowCut;
                    double phase = r.shimmerPhase;
                    for (int c0 = 0; c0 < stretch; c0 += shimmerPiece)
                    {
                        const int c1end = std::min (stretch, c0 + shimmerPiece);
                        const int first = r.shimmerIndex;
                        int at = first;
                        for (int i = c0; i < c1end;)
                        {
                            const int run = std::min (c1end - i, shimmerLength - at);
                            std::memcpy (shimmerData + at, feedBefore + i, sizeof (float) * (size_t) run);
                            i += run;
                            at += run;
                            if (at >= shimmerLength)
                                at = 0;
                        }
                        int i = c0;
                        if constexpr (wide)
                        {
                            const int four = (c1end - i) & ~3;
                            shimmerHeadsWide (shimmerData, shimmerLength, span, headStep, c3, first, four, phase, lowCut, shimmerOut + i);
                            i += four;
                        }
                        for (; i < c1end; ++i)
                        {
                            int now = first + (i - c0);
                            if (now >= shimmerLength)
                                now -= shimmerLength;
                            float v = 0.0f;
                            for (int head = 0; head < 2; ++head)
                            {
                                double q = phase + head * 0.5;
                                if (q >= 1.0)
                                    q -= 1.0;
                                const double behind = (1.0 - q) * span + 2.0; // below the buffer's length
                                double position = now - behind;
                                if (position < 0.0)
                                    position += shimmerLength;
                                int from = (int) position;
                                const float frac = (float) (position - from);
                                if (from >= shimmerLength)
                                    from -= shimmerLength;
                                const int after = from + 1 >= shimmerLength ? 0 : from + 1;
                                const float read = shimmerData[from] + (shimmerData[after] - shimmerData[from]) * frac;
                                v += (float) (1.0 - std::abs (2.0 * q - 1.0)) * read;
                            }
                            phase += headStep;
                            if (phase >= 1.0)
                            {
                                SPACE_KEEP_BRANCH(); // as in shimmerFour()
                                phase -= 1.0;
                            }
                            lowCut += (v - lowCut) * c3;
                            shimmerOut[i] = v - lowCut;
                        }
                        r.shimmerIndex = at;
                    }
                    r.shimmerLowCut = lowCut;
                    r.shimmerPhase = phase;
                    for (int i = 0; i < stretch; ++i)
                        input[i] += saturate (2.0f * shimmerOut[i]);
                }
            }

            // Predelay and diffusers over the stretch, in place: each stage runs through the
            // whole stretch before the next, which gives what running them sample by sample gives.
            {
                float* const x = input;
                const int count = stretch;
                if (predelay + count <= predelayLength)
                {
                    // Every write, then every read: no read reaches a place written later in the
                    // stretch, so the reads find what they would find sample by sample.
                    int pos = predelayPos;
                    for (int i = 0; i < count;)
                    {
                        const int run = std::min (count - i, predelayLength - pos);
                        std::memcpy (predelayData + pos, x + i, sizeof (float) * (size_t) run);
                        i += run;
                        pos += run;
                        if (pos >= predelayLength)
                            pos = 0;
                    }
                    int readAt = predelayPos - predelay;
                    if (readAt < 0)
                        readAt += predelayLength;
                    for (int i = 0; i < count;)
                    {
                        const int run = std::min (count - i, predelayLength - readAt);
                        std::memcpy (x + i, predelayData + readAt, sizeof (float) * (size_t) run);
                        i += run;
                        readAt += run;
                        if (readAt >= predelayLength)
                            readAt = 0;
                    }
                    predelayPos = pos;
                }
                else
                {
                    for (int i = 0; i < count; ++i)
                    {
                        // P = 0 reads the sample just written.
                        predelayData[predelayPos] = x[i];
                        int readAt = predelayPos - predelay;
                        if (readAt < 0)
                            readAt += predelayLength;
                        x[i] = predelayData[readAt];
                        if (++predelayPos >= predelayLength)
                            predelayPos = 0;
                    }
                }
                for (int d = 0; d < 4; ++d)
                {
                    const int length = r.diffuserLength[d];
                    int pos = diffuserPos[d];
                    for (int i = 0; i < count;)
                    {
                        // Up to the end of the buffer, then round again.
                        const int run = std::min (count - i, length - pos);
                        float* const buf = diffuserData[d] + pos;
                        float* const v = x + i;
                        int j = 0;
                        const V aV = splat<V> (diffusion);
                        for (; j + lanesPer <= run; j += lanesPer)
                        {
                            const V in = loadV<V> (v + j);
                            const V yy = loadV<V> (buf + j) - aV * in;
                            storeV (buf + j, in + aV * yy);
                            storeV (v + j, yy);
                        }
                        for (; j < run; ++j)
                        {
                            const float yy = buf[j] - diffusion * v[j];
                            buf[j] = v[j] + diffusion * yy;
                            v[j] = yy;
                        }
                        i += run;
                        pos += run;
                        if (pos >= length)
                            pos = 0;
                    }
                    diffuserPos[d] = pos;
                }
            }
        };

        // 3. The taps times the gains become the line outputs y; then the Hadamard butterfly in
        // natural order, H[k][j] = (-1)^popcount(k & j), for every sample of the stretch, and
        // the two wet sums. With SHIMMER the sums replace the gains and steps 4-6 follow; in
        // the other rooms the input is known by now, so each register of sums goes straight
        // into its line (where it does not reach the end of the buffer) and the outputs are
        // made at once; steps 5 and 6 do what is left over (a partial register, the wrap).
        feedBefore[0] = r.shimmerFeed;
        for (int k = 0; k < 8; ++k)
        {
            gainOneV[k] = splat<V> (gainOne[k]);
            if (gainKind[k] == 1)
            {
                gainMiddleV[k] = splat<V> (gainMiddle[k]);
                gainScaleV[k] = splat<V> (gainScaleOf[k]);
            }
        }
        const bool fused = ! shimmer;
        if (fused)
            inputSide();
        const int fullEnd = stretch - stretch % lanesPer; // samples in whole registers
        int directEnd[8];
        for (int k = 0; k < 8; ++k)
            directEnd[k] = fused ? std::min (fullEnd, lineSize[k] - index[k]) & -lanesPer : 0; // both positive
        const int directAll = *std::min_element (directEnd, directEnd + 8); // every line goes straight in below this
        // The usual mixes of gain kinds get code of their own: every line still (or frozen),
        // lines 0 and 5 moving, every line moving.
        int pattern = 0;
        {
            bool allStill = true, twoMoving = true, allMoving = true;
            for (int k = 0; k < 8; ++k)
            {
                allStill = allStill && gainKind[k] == 0;
                twoMoving = twoMoving && gainKind[k] == ((k == 0 || k == 5) ? 1 : 0);
                allMoving = allMoving && gainKind[k] == 1;
            }
            pattern = allStill ? 1 : (twoMoving ? 2 : (allMoving ? 3 : 0));
        }
        float* const toL = outL + start;
        float* const toR = outR + start;
        float low1 = r.springLow, band1 = r.springBand; // SPRING's output filter
        V lastLeft {}, lastRight {};
        const V mixV = splat<V> (mix);
        const V hadamardV = splat<V> (hadamardScale);
        // mode 0: sums into `gains` (SHIMMER); 1: straight into the lines and the outputs;
        // 2: the same with SPRING's output filter.
        auto butterfly = [&]<int pattern, int mode>() SPACE_LAMBDA_INLINE {
            for (int i = 0; i < padded; i += lanesPer)
            {
                V v[8];
                #pragma GCC unroll 8
                for (int k = 0; k < 8; ++k)
                {
                    const int kind = pattern == 1 ? 0 : (pattern == 2 ? ((k == 0 || k == 5) ? 1 : 0) : (pattern == 3 ? 1 : gainKind[k]));
                    const V tap = loadV<V> (taps[k] + i);
                    if (kind == 0)
                        v[k] = tap * gainOneV[k];
                    else if (kind == 1)
                        v[k] = tap * (gainOneV[k] * expSeries ((loadV<V> (lengths[k] + i) - gainMiddleV[k]) * gainScaleV[k]));
                    else
                        v[k] = tap * loadV<V> (gains[k] + i);
                }
                const V s0 = v[0] + v[1], s1 = v[0] - v[1], s2 = v[2] + v[3], s3 = v[2] - v[3];
                const V s4 = v[4] + v[5], s5 = v[4] - v[5], s6 = v[6] + v[7], s7 = v[6] - v[7];
                const V t0 = s0 + s2, t1 = s1 + s3, t2 = s0 - s2, t3 = s1 - s3;
                const V t4 = s4 + s6, t5 = s5 + s7, t6 = s4 - s6, t7 = s5 - s7;
                const V h[8] = { t0 + t4, t1 + t5, t2 + t6, t3 + t7, t0 - t4, t1 - t5, t2 - t6, t3 - t7 };
                const V wl = 0.3f * (v[0] + v[2] + v[4] + v[6]);
                const V wr = 0.3f * (v[1] + v[3] + v[5] + v[7]);
                storeV (wetL + i, wl);
                storeV (wetR + i, wr);
                if constexpr (mode == 0)
                {
                    #pragma GCC unroll 8
                    for (int k = 0; k < 8; ++k)
                        storeV (gains[k] + i, h[k]);
                    // SHIMMER's buffer takes the output of the sample before.
                    if (shimmer)
                        storeV (feedBefore + i + 1, (wl + wr) * 0.5f);
                }
                else
                {
                    if (i < fullEnd)
                    {
                        const V z = 0.35f * loadV<V> (input + i);
                        if (i < directAll)
                        {
                            #pragma GCC unroll 8
                            for (int k = 0; k < 8; ++k)
                            {
                                const V scaled = hadamardV * h[k];
                                storeV (line[k] + index[k] + i, (k & 1) == 0 ? scaled + z : scaled - z);
                            }
                        }
                        else
                        {
                            #pragma GCC unroll 8
                            for (int k = 0; k < 8; ++k)
                            {
                                if (i < directEnd[k])
                                {
                                    const V scaled = hadamardV * h[k];
                                    storeV (line[k] + index[k] + i, (k & 1) == 0 ? scaled + z : scaled - z);
                                }
                                else
                                {
                                    storeV (gains[k] + i, h[k]);
                                }
                            }
                        }
                        if constexpr (mode == 1)
                        {
                            storeV (toL + i, loadV<V> (toL + i) + mixV * wl);
                            storeV (toR + i, loadV<V> (toR + i) + mixV * wr);
                        }
                        else
                        {
                            // The filter's two running sums sample by sample, the rest in lanes.
                            alignas (32) float mids[lanesPer], diffs[lanesPer];
                            storeV (mids, (wl + wr) * 0.5f);
                            for (int j = 0; j < lanesPer; ++j)
                            {
                                low1 += (mids[j] - low1) * c1;
                                band1 += (low1 - band1) * c2;
                                diffs[j] = low1 - band1;
                            }
                            const V band = 1.4f * loadV<V> (diffs);
                            const V side = (wl - wr) * 0.5f;
                            lastLeft = band + side * 0.5f;
                            lastRight = band - side * 0.5f;
                            storeV (toL + i, loadV<V> (toL + i) + mixV * lastLeft);
                            storeV (toR + i, loadV<V> (toR + i) + mixV * lastRight);
                        }
                    }
                    else
                    {
                        #pragma GCC unroll 8
                        for (int k = 0; k < 8; ++k)
                            storeV (gains[k] + i, h[k]);
                    }
                }
            }
        };
        auto butterflyIn = [&]<int mode>() SPACE_LAMBDA_INLINE {
            switch (pattern)
            {
                case 1: butterfly.template operator()<1, mode>(); break;
                case 2: butterfly.template operator()<2, mode>(); break;
                case 3: butterfly.template operator()<3, mode>(); break;
                default: butterfly.template operator()<0, mode>(); break;
            }
        };
        if (shimmer)
            butterflyIn.template operator()<0>();
        else if (spring)
            butterflyIn.template operator()<2>();
        else
            butterflyIn.template operator()<1>();
        float (&hsum)[8][longestStretch] = gains;

        if (! fused)
            inputSide();

        // 5. The outputs (those not made in step 3).
        {
            const int from = fused ? fullEnd : 0;
            const int last = stretch - 1;
            if (spring)
            {
                float left = from > 0 ? lastLeft[lanesPer - 1] : 0.0f, right = from > 0 ? lastRight[lanesPer - 1] : 0.0f;
                for (int i = from; i < stretch; ++i)
                {
                    const float wL = wetL[i], wR = wetR[i];
                    const float mid = (wL + wR) * 0.5f;
                    low1 += (mid - low1) * c1;
                    band1 += (low1 - band1) * c2;
                    const float band = 1.4f * (low1 - band1);
                    const float side = (wL - wR) * 0.5f;
                    left = band + side * 0.5f;
                    right = band - side * 0.5f;
                    toL[i] += mix * left;
                    toR[i] += mix * right;
                }
                r.springLow = low1;
                r.springBand = band1;
                r.shimmerFeed = (left + right) * 0.5f;
            }
            else if (shimmer)
            {
                for (int i = from; i < stretch; ++i)
                {
                    toL[i] += mix * (wetL[i] + 0.7f * shimmerOut[i]);
                    toR[i] += mix * (wetR[i] + 0.7f * shimmerOut[i]);
                }
                r.shimmerFeed = (wetL[last] + wetR[last]) * 0.5f;
            }
            else
            {
                for (int i = from; i < stretch; ++i)
                {
                    toL[i] += mix * wetL[i];
                    toR[i] += mix * wetR[i];
                }
                r.shimmerFeed = (wetL[last] + wetR[last]) * 0.5f;
            }
            r.shimmerOut = shimmer ? shimmerOut[last] : 0.0f;
        }

        // 6. The writes (those not made in step 3): each line gets its sum of the matrix and
        // the diffused input, 0.35 z added on even lines and taken away on odd ones (the same
        // as adding -1 times it).
        if (! fused)
        {
            // SHIMMER: the stretch's diffused input is known only now; where no line reaches
            // the end of its buffer, every line takes its register of sums here.
            int together = fullEnd;
            for (int k = 0; k < 8; ++k)
                together = std::min (together, (lineSize[k] - index[k]) & -lanesPer);
            for (int i = 0; i < together; i += lanesPer)
            {
                const V z = 0.35f * loadV<V> (input + i);
#pragma GCC unroll 8
                for (int k = 0; k < 8; ++k)
                {
                    const V scaled = hadamardV * loadV<V> (hsum[k] + i);
                    storeV (line[k] + index[k] + i, (k & 1) == 0 ? scaled + z : scaled - z);
                }
            }
            for (int k = 0; k < 8; ++k)
                directEnd[k] = together;
        }
        const int writeFrom = *std::min_element (directEnd, directEnd + 8);
        alignas (32) float zs[room];
        for (int i = writeFrom; i < stretch; ++i)
            zs[i] = 0.35f * input[i];
        for (int k = 0; k < 8; ++k)
        {
            float* const buf = line[k];
            const int bufSize = lineSize[k];
            const bool even = (k & 1) == 0;
            const float* const h = hsum[k];
            const int from = directEnd[k];
            int at = index[k] + from;
            if (at >= bufSize)
                at -= bufSize;
            for (int i = from; i < stretch;)
            {
                const int run = std::min (stretch - i, bufSize - at);
                float* const to = buf + at;
                const float* const z = zs + i;
                const float* const hi = h + i;
                int j = 0;
                if (even)
                {
                    for (; j + lanesPer <= run; j += lanesPer)
                        storeV (to + j, hadamardV * loadV<V> (hi + j) + loadV<V> (z + j));
                    for (; j < run; ++j)
                        to[j] = hadamardScale * hi[j] + z[j];
                }
                else
                {
                    for (; j + lanesPer <= run; j += lanesPer)
                        storeV (to + j, hadamardV * loadV<V> (hi + j) - loadV<V> (z + j));
                    for (; j < run; ++j)
                        to[j] = hadamardScale * hi[j] - z[j];
                }
                i += run;
                at += run;
                if (at >= bufSize)
                    at = 0;
            }
            index[k] = at;
        }

        start += stretch;
    }

    r.size = size;
    r.lfoPhase = lfoPhase;
    for (int k = 0; k < 8; ++k)
    {
        r.lineIndex[k] = index[k];
        r.lineDamp[k] = damp[k];
    }
    for (int d = 0; d < 4; ++d)
        r.diffuserIndex[d] = diffuserPos[d];
    r.predelayIndex = predelayPos;
}

__attribute__ ((target ("avx2")))
void runWide (SpaceReverb& r, const float* inL, const float* inR, float* outL, float* outR, int n, const SpaceReverb::Params& p) noexcept
{
    runNetwork<true> (r, inL, inR, outL, outR, n, p);
}

} // namespace

SpaceReverb::SpaceReverb() = default;
SpaceReverb::~SpaceReverb() = default;

void SpaceReverb::prepare (double newRate, int)
{
    sampleRate = newRate > 0.0 ? newRate : 44100.0;
    predelayBuffer.assign ((size_t) (0.26 * sampleRate) + 8, 0.0f);
    for (int d = 0; d < 4; ++d)
    {
        diffuserLength[d] = std::max (1, (int) std::lrint (sampleRate * reverbDiffuserMs[d] / 1000.0));
        diffusers[(size_t) d].assign ((size_t) diffuserLength[d], 0.0f);
    }
    for (int k = 0; k < 8; ++k)
        lines[(size_t) k].assign ((size_t) (sampleRate * reverbLineMs[k] * reverbLargestSizeFactor / 1000.0) + 64, 0.0f);
    shimmerBuffer.assign ((size_t) (0.1 * sampleRate) + 8, 0.0f);
    reset();
}

void SpaceReverb::reset()
{
    std::fill (predelayBuffer.begin(), predelayBuffer.end(), 0.0f);
    predelayIndex = 0;
    for (int d = 0; d < 4; ++d)
    {
        std::fill (diffusers[(size_t) d].begin(), diffusers[(size_t) d].end(), 0.0f);
        diffuserIndex[d] = 0;
    }
    for (int k = 0; k < 8; ++k)
    {
        std::fill (lines[(size_t) k].begin(), lines[(size_t) k].end(), 0.0f);
        lineIndex[k] = 0;
        lineDamp[k] = 0.0f;
    }
    lfoPhase = 0.0;
    std::fill (std::begin (springIn), std::end (springIn), 0.0f);
    std::fill (std::begin (springOut), std::end (springOut), 0.0f);
    springLow = springBand = 0.0f;
    std::fill (shimmerBuffer.begin(), shimmerBuffer.end(), 0.0f);
    shimmerIndex = 0;
    shimmerPhase = 0.0;
    shimmerFeed = 0.0f;
    shimmerLowCut = 0.0f;
    shimmerOut = 0.0f;
}

//==================================================================================================
namespace
{
    using namespace reverb;

    // 2. The block constants of the room for one call.
    Settings settingsFor (const SpaceReverb& r, const SpaceReverb::Params& p, int type) noexcept
    {
        const ReverbRoom& room = reverbRooms[type];
        const double sr = r.sampleRate;
        Settings s {};
        s.spring = type == 3;
        s.shimmer = type == 4;
        s.cloud = type == 5;
        s.frozen = p.freeze;
        s.sampleRate = sr;
        s.sizeBase = room.sizeBase;
        s.sizeScale = room.sizeScale;
        s.sizeCoeff = (float) (1.0 - std::exp (-2.0 * twoPi / sr));
        s.targetSize = std::clamp (p.size, 0.0f, 1.0f);
        const float decayTime = std::max (std::min (p.decay, room.longestDecay), 0.2f);
        s.dampCoeff = s.frozen ? 1.0f : 1.0f - 0.85f * std::clamp (std::clamp (p.damp, 0.0f, 1.0f) * room.dampScale, 0.0f, 1.0f);
        s.diffusion = room.diffusion;
        s.springLowCoeff = (float) (1.0 - std::exp (-twoPi * 4200.0 / sr));
        s.springBandCoeff = (float) (1.0 - std::exp (-twoPi * 180.0 / sr));
        s.shimmerCutCoeff = (float) (1.0 - std::exp (-twoPi * 300.0 / sr));
        s.mix = p.mix;
        const int predelayLength = (int) r.predelayBuffer.size();
        s.predelay = std::clamp ((int) (std::clamp (p.predelayMs, 0.0f, 250.0f) * sr / 1000.0), 0, std::max (0, predelayLength - 2));
        s.lfoInc = (s.cloud ? 0.17 : 0.31) / sr;
        const double stepAngle[2] = { twoPi * s.lfoInc, twoPi * 1.53 * s.lfoInc };
        for (int j = 0; j < 2; ++j)
        {
            s.stepCos[j] = std::cos (stepAngle[j]);
            s.stepSin[j] = std::sin (stepAngle[j]);
        }
        s.shimmerSpan = 0.045 * sr;
        s.shimmerStep = 1.0 / s.shimmerSpan;
        // 10^(-3 L / (sr T)) = exp (L x gainScale): a line of L samples falls 60 dB in T seconds.
        s.gainScale = -3.0 * std::log (10.0) / (sr * decayTime);

        for (int k = 0; k < numLines; ++k)
        {
            s.lineMs[k] = reverbLineMs[k];
            s.source[k] = 0;
            s.modA[k] = s.modB[k] = 0.0f;
            if (s.cloud)
            {
                // CLOUD moves every line, the odd ones on the first sine, the even on the second.
                s.source[k] = (k & 1) != 0 ? 1 : 2;
                s.modA[k] = 0.6f + 0.08f * (float) k;
                s.modB[k] = room.modulation;
            }
        }
        if (! s.cloud)
        {
            s.source[0] = 1;
            s.source[5] = 2;
            s.modA[0] = s.modA[5] = room.modulation;
            s.modB[0] = s.modB[5] = 1.0f;
        }
        return s;
    }

    Network networkOf (SpaceReverb& r) noexcept
    {
        Network net {};
        for (int k = 0; k < numLines; ++k)
        {
            net.line[k] = r.lines[(size_t) k].data();
            net.lineSize[k] = (int) r.lines[(size_t) k].size();
            net.index[k] = r.lineIndex[k];
            net.longest[k] = (float) net.lineSize[k] - 4.0f;
            net.damp[k] = r.lineDamp[k];
        }
        net.predelayData = r.predelayBuffer.data();
        net.predelayLength = (int) r.predelayBuffer.size();
        net.predelayIndex = r.predelayIndex;
        for (int d = 0; d < numDiffusers; ++d)
        {
            net.diffuser[d] = r.diffusers[(size_t) d].data();
            net.diffuserLength[d] = r.diffuserLength[d];
            net.diffuserIndex[d] = r.diffuserIndex[d];
        }
        std::copy (std::begin (r.springIn), std::end (r.springIn), net.springIn);
        std::copy (std::begin (r.springOut), std::end (r.springOut), net.springOut);
        net.springLow = r.springLow;
        net.springBand = r.springBand;
        net.shimmerData = r.shimmerBuffer.data();
        net.shimmerLength = (int) r.shimmerBuffer.size();
        net.shimmerIndex = r.shimmerIndex;
        net.shimmerPhase = r.shimmerPhase;
        net.shimmerLowCut = r.shimmerLowCut;
        net.shimmerFeed = r.shimmerFeed;
        net.shimmerOut = r.shimmerOut;
        return net;
    }

    void keep (SpaceReverb& r, const Network& net, const Clock& clock) noexcept
    {
        for (int k = 0; k < numLines; ++k)
        {
            r.lineIndex[k] = net.index[k];
            r.lineDamp[k] = net.damp[k];
        }
        r.predelayIndex = net.predelayIndex;
        for (int d = 0; d < numDiffusers; ++d)
            r.diffuserIndex[d] = net.diffuserIndex[d];
        std::copy (std::begin (net.springIn), std::end (net.springIn), r.springIn);
        std::copy (std::begin (net.springOut), std::end (net.springOut), r.springOut);
        r.springLow = net.springLow;
        r.springBand = net.springBand;
        r.shimmerIndex = net.shimmerIndex;
        r.shimmerPhase = net.shimmerPhase;
        r.shimmerLowCut = net.shimmerLowCut;
        r.shimmerFeed = net.shimmerFeed;
        r.shimmerOut = net.shimmerOut;
        r.lfoPhase = clock.phase;
        r.size = clock.size;
    }

    double sizeFactor (const Settings& s, float size) noexcept
    {
        return std::min (s.sizeBase + s.sizeScale * size, reverbLargestSizeFactor);
    }

    float baseLength (const Settings& s, int k, double factor) noexcept
    {
        return (float) (s.lineMs[k] * factor * s.sampleRate / 1000.0);
    }

    /** The longest stretch whose reads all reach samples written before it: two samples
        shorter than the shortest length any line can take in it. The size glides from where it
        is towards its target, and the sines move a length by at most their weights. */
    int stretchLength (const Settings& s, const Network& net, float size, int left) noexcept
    {
        float shortest = 1.0e30f;
        for (int k = 0; k < numLines; ++k)
        {
            const float from = baseLength (s, k, sizeFactor (s, size));
            const float to = baseLength (s, k, sizeFactor (s, s.targetSize));
            const float swing = s.source[k] != 0 ? std::abs (s.modA[k] * s.modB[k]) : 0.0f;
            float reach = std::min (from, to) - swing;
            reach = std::max (std::min (reach, net.longest[k]), 2.0f);
            shortest = std::min (shortest, reach);
        }
        return std::min ({ reverb::longestStretch, left, std::max (1, (int) shortest - 2) });
    }

    /** How each line's gain is had over the stretch (see LineGain). A still line's gain is
        kept from one stretch to the next while its length and the decay stay. */
    void planGains (const Settings& s, SpaceReverb& r, Stretch& st) noexcept
    {
        for (int k = 0; k < numLines; ++k)
        {
            LineGain& g = st.gain[k];
            g = { LineGain::one, 1.0f, 0.0f, 0.0f };
            if (s.frozen)
                continue;
            if (st.still[k])
            {
                const float length = st.length[k][0];
                if (length != r.stillGainLength[k] || s.gainScale != r.stillGainScale[k])
                {
                    r.stillGainLength[k] = length;
                    r.stillGainScale[k] = s.gainScale;
                    r.stillGainValue[k] = (float) std::exp (length * s.gainScale);
                }
                g.value = r.stillGainValue[k];
            }
            else if ((st.highest[k] - st.lowest[k]) * std::abs (s.gainScale) <= 0.25)
            {
                const float middle = st.lowest[k] + (st.highest[k] - st.lowest[k]) * 0.5f;
                g = { LineGain::series, (float) std::exp (middle * s.gainScale), middle, (float) s.gainScale };
            }
            else
            {
                g.kind = LineGain::each;
                for (int i = 0; i < st.count; ++i)
                    st.exactGain[k][i] = (float) std::exp (st.length[k][i] * s.gainScale);
            }
        }
    }

    void runPlain (SpaceReverb& r, const float* inL, const float* inR, float* outL, float* outR, int n,
                   const Settings& s) noexcept
    {
        Network net = networkOf (r);
        Clock clock {};
        clock.phase = r.lfoPhase;
        clock.size = r.size;
        Stretch st;
        for (int start = 0; start < n; start += st.count)
        {
            st.count = stretchLength (s, net, clock.size, n - start);
            st.sizeHeld = clock.size + (s.targetSize - clock.size) * s.sizeCoeff == clock.size;
            for (int k = 0; k < numLines; ++k)
                st.still[k] = st.sizeHeld && s.source[k] == 0;

            clockPlain (s, clock, st);
            lengthsPlain (s, net, st);
            readPlain (s, net, st);
            planGains (s, r, st);
            sumsPlain (st);
            st.feed[0] = net.shimmerFeed;
            inputPlain (s, net, inL != nullptr ? inL + start : nullptr, inR != nullptr ? inR + start : nullptr, st);
            writePlain (net, st);
            outputPlain (s, net, st, outL + start, outR + start);
        }
        keep (r, net, clock);
    }
} // namespace

void SpaceReverb::process (const float* inL, const float* inR, float* outL, float* outR, int n, const Params& p)
{
    if (lines[0].empty())
        return;
    if (wideLanes)
    {
        runWide (*this, inL, inR, outL, outR, n, p);
        return;
    }

    // 1. A new type starts from silence.
    const int type = std::clamp (p.type, 0, 5);
    if (type != lastType)
    {
        lastType = type;
        reset();
    }
    runPlain (*this, inL, inR, outL, outR, n, settingsFor (*this, p, type));
}
} // namespace vorn
