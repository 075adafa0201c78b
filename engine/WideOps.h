#pragma once

// The eight-lane registers the kernels (*Wide.cpp) work on, from the SIMD library, and the few
// operations that xsimd 8 does not offer on AVX2: moves of lanes across the two halves of a
// register (an 8 x 8 transpose, lanes picked by index, a sum in a fixed order), four doubles to
// four floats, eight bytes widened to eight ints, half a mask widened to 64-bit lanes, 32 x 32-bit
// products in 64-bit lanes, gathers (xsimd 8's own fall back to one lane at a time), the lanes
// of a comparison as bits, a fused multiply-add on four floats or four doubles (xsimd 8's rounds
// twice on these), the even and odd lanes of two four-lane registers, two lanes loaded and stored
// alone, one lane read without a trip through memory, and a clamp of one float. Only the kernel
// files include this, and they are all built for AVX2, so the functions below never reach code
// built for the plain instruction set.

#include <cstdint>

#include <xsimd/xsimd.hpp>

namespace vorn::wide
{
namespace
{
    using Floats = xsimd::batch<float, xsimd::avx2>;
    using Ints = xsimd::batch<int, xsimd::avx2>;
    using Doubles = xsimd::batch<double, xsimd::avx2>;
    using FloatMask = xsimd::batch_bool<float, xsimd::avx2>;
    using IntMask = xsimd::batch_bool<int, xsimd::avx2>;
    using DoubleMask = xsimd::batch_bool<double, xsimd::avx2>;
    using Longs = xsimd::batch<std::uint64_t, xsimd::avx2>;

    // Four lanes (half a register).
    using Floats4 = xsimd::batch<float, xsimd::sse4_2>;
    using Ints4 = xsimd::batch<int, xsimd::sse4_2>;
    using Doubles2 = xsimd::batch<double, xsimd::sse4_2>;

    constexpr int lanes = (int) Floats::size;
    static_assert (lanes == 8);

    /** The rows of an 8 x 8 block become its columns (pairs, then quads within each half, then
        the halves). */
    inline void transpose (Floats (&r)[8]) noexcept
    {
        __m256 t[8], u[8];
        for (int j = 0; j < 8; j += 2)
        {
            t[j] = _mm256_unpacklo_ps (r[j], r[j + 1]);
            t[j + 1] = _mm256_unpackhi_ps (r[j], r[j + 1]);
        }
        for (int j = 0; j < 8; j += 4)
        {
            u[j] = _mm256_shuffle_ps (t[j], t[j + 2], 0x44);
            u[j + 1] = _mm256_shuffle_ps (t[j], t[j + 2], 0xee);
            u[j + 2] = _mm256_shuffle_ps (t[j + 1], t[j + 3], 0x44);
            u[j + 3] = _mm256_shuffle_ps (t[j + 1], t[j + 3], 0xee);
        }
        for (int j = 0; j < 4; ++j)
        {
            r[j] = _mm256_permute2f128_ps (u[j], u[j + 4], 0x20);
            r[j + 4] = _mm256_permute2f128_ps (u[j], u[j + 4], 0x31);
        }
    }

    /** Four doubles rounded to four floats; four truncated to ints; four ints or floats to doubles. */
    inline Floats4 narrowed (const Doubles& v) noexcept { return _mm256_cvtpd_ps (v); }
    inline Ints4 truncated (const Doubles& v) noexcept { return _mm256_cvttpd_epi32 (v); }
    inline Doubles widened (const Ints4& v) noexcept { return _mm256_cvtepi32_pd (v); }
    inline Doubles widened (const Floats4& v) noexcept { return _mm256_cvtps_pd (v); }

    /** Two halves as one register, `low` in lanes 0-3; and the halves of one. */
    inline Floats joined (const Floats4& low, const Floats4& high) noexcept
    {
        return _mm256_insertf128_ps (_mm256_castps128_ps256 (low), high, 1);
    }

    inline Ints joined (const Ints4& low, const Ints4& high) noexcept
    {
        return _mm256_inserti128_si256 (_mm256_castsi128_si256 (low), high, 1);
    }

    inline Floats4 lowHalf (const Floats& v) noexcept { return _mm256_castps256_ps128 (v); }
    inline Floats4 highHalf (const Floats& v) noexcept { return _mm256_extractf128_ps (v, 1); }

    /** a0 b0 a1 b1 a2 b2 a3 b3 and a4 b4 ... a7 b7. */
    inline void interleave (const Floats& a, const Floats& b, Floats& first, Floats& second) noexcept
    {
        const __m256 low = _mm256_unpacklo_ps (a, b), high = _mm256_unpackhi_ps (a, b);
        first = _mm256_permute2f128_ps (low, high, 0x20);
        second = _mm256_permute2f128_ps (low, high, 0x31);
    }

    /** The other way round: the even lanes of the pair (a, b) in order, and the odd ones. */
    inline void deinterleave (const Floats& a, const Floats& b, Floats& evens, Floats& odds) noexcept
    {
        // within each half first, then the halves' quarters in order
        const __m256 e = _mm256_shuffle_ps (a, b, 0x88), o = _mm256_shuffle_ps (a, b, 0xdd);
        evens = _mm256_castpd_ps (_mm256_permute4x64_pd (_mm256_castps_pd (e), 0xd8));
        odds = _mm256_castpd_ps (_mm256_permute4x64_pd (_mm256_castps_pd (o), 0xd8));
    }

    /** Eight doubles, as two registers of four, rounded to eight floats in order. */
    inline Floats toFloats (const Doubles& low, const Doubles& high) noexcept
    {
        return joined (narrowed (low), narrowed (high));
    }

    /** a b + c with one rounding, lane by lane. (xsimd 8 switches its SSE-with-FMA registers off
        where AVX is on, and its generic form rounds twice; the output would change.) */
    inline Floats4 fused (const Floats4& a, const Floats4& b, const Floats4& c) noexcept
    {
        return _mm_fmadd_ps (a, b, c);
    }

    inline Doubles fused (const Doubles& a, const Doubles& b, const Doubles& c) noexcept
    {
        return _mm256_fmadd_pd (a, b, c);
    }

    /** Lanes 0, 2 of a then of b; and lanes 1, 3 of a then of b. */
    inline Floats4 evenLanes (const Floats4& a, const Floats4& b) noexcept { return _mm_shuffle_ps (a, b, 0x88); }
    inline Floats4 oddLanes (const Floats4& a, const Floats4& b) noexcept { return _mm_shuffle_ps (a, b, 0xdd); }

    /** Two floats from p in lanes 0 and 1 (lanes 2 and 3 zero); lanes 0 and 1 of v to p. */
    inline Floats4 pairAt (const float* p) noexcept
    {
        return _mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (p));
    }

    inline void storePair (float* p, const Floats4& v) noexcept { _mm_storel_pi (reinterpret_cast<__m64*> (p), v); }

    /** Lane `at` of v. */
    template <int at>
    inline float lane (const Floats4& v) noexcept
    {
        if constexpr (at == 0)
            return _mm_cvtss_f32 (v);
        else
            return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, at));
    }

    /** std::clamp (v, lo, hi) in two instructions: v < lo ? lo : v, then hi < w ? hi : w (the
        compiler builds std::clamp from compares and blends). */
    inline float clamped (float v, float lo, float hi) noexcept
    {
        const __m128 w = _mm_max_ss (_mm_set_ss (lo), _mm_set_ss (v));
        return _mm_cvtss_f32 (_mm_min_ss (_mm_set_ss (hi), w));
    }

    /** Lane j of the result is lane at[j] of v. */
    inline Floats permuted (const Floats& v, const Ints& at) noexcept
    {
        return _mm256_permutevar8x32_ps (v, at);
    }

    /** p[at[j]] in lane j. */
    inline Floats gathered (const float* p, const Ints& at) noexcept
    {
        return _mm256_i32gather_ps (p, at, 4);
    }

    inline Ints gathered (const int* p, const Ints& at) noexcept
    {
        return _mm256_i32gather_epi32 (p, at, 4);
    }

    /** The eight bytes of `bytes` (the lowest first) as eight ints. */
    inline Ints widenedBytes (std::uint64_t bytes) noexcept
    {
        return _mm256_cvtepu8_epi32 (_mm_cvtsi64_si128 ((long long) bytes));
    }

    /** Per lane the product of the low 32 bits of a and of b, all 64 bits of it. */
    inline Longs lowProducts (const Longs& a, const Longs& b) noexcept
    {
        return _mm256_mul_epu32 (a, b);
    }

    /** The sum of the eight lanes: lanes j and j + 4 first, then the four in pairs. */
    inline float folded (const Floats& v) noexcept
    {
        const __m128 h = _mm_add_ps (_mm256_castps256_ps128 (v), _mm256_extractf128_ps (v, 1));
        const __m128 t = _mm_add_ps (h, _mm_shuffle_ps (h, h, _MM_SHUFFLE (2, 3, 0, 1)));
        return _mm_cvtss_f32 (t) + _mm_cvtss_f32 (_mm_movehl_ps (t, t));
    }

    /** Lanes 0-3 (half 0) or 4-7 (half 1) of a mask, as a mask of four doubles. */
    template <int half>
    inline DoubleMask halfMask (const FloatMask& m) noexcept
    {
        const __m256i bits = _mm256_castps_si256 (m);
        const __m128i part = half == 0 ? _mm256_castsi256_si128 (bits) : _mm256_extracti128_si256 (bits, 1);
        return _mm256_castsi256_pd (_mm256_cvtepi32_epi64 (part));
    }

    /** Lane 0. */
    inline float first (const Floats& v) noexcept { return _mm256_cvtss_f32 (v); }
    inline int first (const Ints& v) noexcept { return _mm256_cvtsi256_si32 (v); }

    /** Bit j set where lane j of the comparison holds. */
    inline unsigned bitsOf (const FloatMask& m) noexcept
    {
        return (unsigned) _mm256_movemask_ps (m);
    }

    inline unsigned bitsOf (const IntMask& m) noexcept
    {
        return (unsigned) _mm256_movemask_ps (_mm256_castsi256_ps (m));
    }

    inline unsigned bitsOf (const DoubleMask& m) noexcept
    {
        return (unsigned) _mm256_movemask_pd (m);
    }
} // namespace
} // namespace vorn::wide
