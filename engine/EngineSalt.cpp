#include "engine/Engine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
 #include <immintrin.h>
#endif

#include "engine/RandomDraws.h"
#include "engine/ValueReading.h"
#include "sound/SaltDirections.h"

// The click bank steps its voices four at a time. GCC and Clang give us portable four-lane
// vectors, and eight-lane ones where the processor has them (the grid uses those too);
// elsewhere the voices are stepped one by one.
#if defined(__GNUC__) || defined(__clang__)
 #define TARNELO_ALWAYS_INLINE __attribute__ ((always_inline)) inline
 #define TARNELO_NEVER_INLINE __attribute__ ((noinline))
 #define TARNELO_CLICK_LANES 1
 #if defined(__x86_64__) || defined(__i386__)
  #define TARNELO_WIDE_LANES 1 // eight lanes, chosen at run time where the processor has them
 #endif
#else
 #define TARNELO_ALWAYS_INLINE inline
 #define TARNELO_NEVER_INLINE
#endif

namespace vorn::tarnelo
{
// Salt grains and their landing clicks. The frame calls these at their places in the block:
// pourSalt when a pour is due (the generators are already reseeded and the pending clicks
// cleared), clickSettings in the block's set-up, clickRun over each stretch of samples up to a tick, and
// saltTick at every control tick (the frame serves the picture right after it).

namespace
{
    constexpr float ln1000 = 6.907755f;

#if TARNELO_CLICK_LANES
    typedef float Lanes __attribute__ ((vector_size (16)));
    typedef int IntLanes __attribute__ ((vector_size (16)));
    typedef float AlignedLanes __attribute__ ((vector_size (16), aligned (16), may_alias));
    typedef int AlignedIntLanes __attribute__ ((vector_size (16), aligned (16), may_alias));

    inline Lanes load (const float* p) noexcept { return *reinterpret_cast<const AlignedLanes*> (p); }
    inline void store (float* p, Lanes v) noexcept { *reinterpret_cast<AlignedLanes*> (p) = v; }
    inline IntLanes loadInts (const int* p) noexcept { return *reinterpret_cast<const AlignedIntLanes*> (p); }
    inline void storeInts (int* p, IntLanes v) noexcept { *reinterpret_cast<AlignedIntLanes*> (p) = v; }
#endif

#if ! TARNELO_CLICK_LANES
    typedef float Lanes; // a stand-in: without vectors the grid is summed cell by cell
#endif

#if TARNELO_WIDE_LANES
    typedef float WideLanes __attribute__ ((vector_size (32)));
    typedef int WideIntLanes __attribute__ ((vector_size (32)));
    typedef float AlignedWideLanes __attribute__ ((vector_size (32), aligned (32), may_alias));
    typedef int AlignedWideIntLanes __attribute__ ((vector_size (32), aligned (32), may_alias));
#endif

    // The motion grid from the modes that take part: per cell the sum of their squared
    // motion, summed in mode order (the roots are taken afterwards).
    // The cells go in stretches that stay in registers while every mode adds to them; each
    // cell's sum still takes the modes one after another.
    template <typename Vector, int stretch>
    TARNELO_ALWAYS_INLINE void motionGridOf (float* grid, const float* partQ, const float* const* partView,
                                              int parts) noexcept
    {
        constexpr int cells = Engine::gridSize * Engine::gridSize;
        static_assert (cells % stretch == 0);

#if TARNELO_CLICK_LANES
        // Vectors of the width the caller's instruction set has.
        constexpr int width = (int) (sizeof (Vector) / sizeof (float));
        constexpr int vectors = stretch / width;
        for (int c0 = 0; c0 < cells; c0 += stretch)
        {
            Vector sums[vectors] {};
            for (int j = 0; j < parts; ++j)
            {
                const float q = partQ[j];
                const float* v = partView[j] + c0;
                for (int u = 0; u < vectors; ++u)
                {
                    Vector t;
                    std::memcpy (&t, v + width * u, sizeof (t));
                    t *= q;
                    sums[u] += t * t;
                }
            }
            std::memcpy (grid + c0, sums, sizeof (sums));
        }
#else
        for (int c0 = 0; c0 < cells; c0 += stretch)
        {
            float sums[stretch] {};
            for (int j = 0; j < parts; ++j)
            {
                const float q = partQ[j];
                const float* v = partView[j] + c0;
                for (int c = 0; c < stretch; ++c)
                {
                    const float t = q * v[c];
                    sums[c] += t * t;
                }
            }
            std::copy (sums, sums + stretch, grid + c0);
        }
#endif
    }

    // Each cell becomes its root; returns the largest cell, at least 1e-6.
    TARNELO_ALWAYS_INLINE float rootsOfGrid (float* grid) noexcept
    {
        float largest = 1e-6f;
        for (int c = 0; c < Engine::gridSize * Engine::gridSize; ++c)
        {
            grid[c] = std::sqrt (grid[c]);
            largest = std::max (largest, grid[c]);
        }
        return largest;
    }

    float motionGridNarrow (float* grid, const float* partQ, const float* const* partView, int parts) noexcept
    {
        motionGridOf<Lanes, 32> (grid, partQ, partView, parts);
        return rootsOfGrid (grid);
    }

#if TARNELO_WIDE_LANES
    // The same work eight cells at a time; every cell is computed alone, so the numbers agree.
    __attribute__ ((target ("avx2")))
    float motionGridWide (float* grid, const float* partQ, const float* const* partView, int parts) noexcept
    {
        motionGridOf<WideLanes, 64> (grid, partQ, partView, parts);
        // The roots eight at a time (each as exact as one by one); a lane's largest keeps its
        // value against a cell that is not a number, as std::max does.
        __m256 largest = _mm256_set1_ps (1e-6f);
        for (int c = 0; c < Engine::gridSize * Engine::gridSize; c += 8)
        {
            const __m256 root = _mm256_sqrt_ps (_mm256_loadu_ps (grid + c));
            _mm256_storeu_ps (grid + c, root);
            largest = _mm256_max_ps (root, largest);
        }
        alignas (32) float lanes[8];
        _mm256_store_ps (lanes, largest);
        float result = lanes[0];
        for (int j = 1; j < 8; ++j)
            result = std::max (result, lanes[j]);
        return result;
    }
#else
    float motionGridWide (float* grid, const float* partQ, const float* const* partView, int parts) noexcept
    {
        return motionGridNarrow (grid, partQ, partView, parts);
    }
#endif

    // The plate's motion under each grain: a bilinear read of the grid at column coordinate
    // 32x - 0.5 and row coordinate 32y - 0.5, both held inside the grid.
    TARNELO_ALWAYS_INLINE void motionUnderGrains (const float* grid, const float* xs, const float* ys, float* motion,
                                                  int count) noexcept
    {
        constexpr int g = Engine::gridSize;
        for (int i = 0; i < count; ++i)
        {
            const float u = std::min (std::max (32.0f * xs[i] - 0.5f, 0.0f), 30.999f);
            const float w = std::min (std::max (32.0f * ys[i] - 0.5f, 0.0f), 30.999f);
            const int col = (int) u, row = (int) w;
            const float fu = u - (float) col, fw = w - (float) row;
            const int at = row * g + col;
            const float top = grid[at] + (grid[at + 1] - grid[at]) * fu;
            const float bottom = grid[at + g] + (grid[at + g + 1] - grid[at + g]) * fu;
            motion[i] = top + (bottom - top) * fw;
        }
    }

    // The live grains that move more than `threshold` grips, listed in `movers` in slot order,
    // found without a branch per grain: which ones they are follows the plate and no
    // predictor guesses it. Returns how many there are.
    TARNELO_ALWAYS_INLINE int listMovers (const float* motion, const bool* alive, float threshold, int* movers,
                                          int from, int count, int listed) noexcept
    {
        for (int i = from; i < count; ++i)
        {
            movers[listed] = i;
            listed += (alive[i] & ! (motion[i] - threshold <= 0.0f)) ? 1 : 0;
        }
        return listed;
    }

    int motionUnderGrainsNarrow (const float* grid, const float* xs, const float* ys, float* motion, int count,
                                 const bool* alive, float threshold, int* movers) noexcept
    {
        motionUnderGrains (grid, xs, ys, motion, count);
        return listMovers (motion, alive, threshold, movers, 0, count, 0);
    }

#if TARNELO_WIDE_LANES
    // For each pattern of eight movers: their lanes in order, one byte each, and how many.
    struct MoverLanes
    {
        std::uint64_t packed[256] {};
        int count[256] {};

        constexpr MoverLanes()
        {
            for (unsigned bits = 0; bits < 256; ++bits)
            {
                int listed = 0;
                for (unsigned lane = 0; lane < 8; ++lane)
                    if ((bits >> lane) & 1u)
                        packed[bits] |= (std::uint64_t) lane << (8 * listed++);
                count[bits] = listed;
            }
        }
    };
    constexpr MoverLanes moverLanes;

    // Eight grains at a time, the four corners fetched by gathers; the same operations in the
    // same order as above, lane by lane, so the numbers agree.
    __attribute__ ((target ("avx2")))
    int motionUnderGrainsWide (const float* grid, const float* xs, const float* ys, float* motion, int count,
                               const bool* alive, float threshold, int* movers) noexcept
    {
        const __m256 limit = _mm256_set1_ps (threshold);
        int listed = 0;
        const __m256 scale = _mm256_set1_ps (32.0f), half = _mm256_set1_ps (0.5f);
        const __m256 lowest = _mm256_setzero_ps(), highest = _mm256_set1_ps (30.999f);
        int i = 0;
        for (; i + 8 <= count; i += 8)
        {
            const __m256 u = _mm256_min_ps (_mm256_max_ps (_mm256_sub_ps (_mm256_mul_ps (scale, _mm256_loadu_ps (xs + i)), half), lowest), highest);
            const __m256 w = _mm256_min_ps (_mm256_max_ps (_mm256_sub_ps (_mm256_mul_ps (scale, _mm256_loadu_ps (ys + i)), half), lowest), highest);
            const __m256i col = _mm256_cvttps_epi32 (u), row = _mm256_cvttps_epi32 (w);
            const __m256 fu = _mm256_sub_ps (u, _mm256_cvtepi32_ps (col));
            const __m256 fw = _mm256_sub_ps (w, _mm256_cvtepi32_ps (row));
            const __m256i at = _mm256_add_epi32 (_mm256_slli_epi32 (row, 5), col);
            const __m256 a00 = _mm256_i32gather_ps (grid, at, 4);
            const __m256 a01 = _mm256_i32gather_ps (grid + 1, at, 4);
            const __m256 a10 = _mm256_i32gather_ps (grid + Engine::gridSize, at, 4);
            const __m256 a11 = _mm256_i32gather_ps (grid + Engine::gridSize + 1, at, 4);
            const __m256 top = _mm256_add_ps (a00, _mm256_mul_ps (_mm256_sub_ps (a01, a00), fu));
            const __m256 bottom = _mm256_add_ps (a10, _mm256_mul_ps (_mm256_sub_ps (a11, a10), fu));
            const __m256 here = _mm256_add_ps (top, _mm256_mul_ps (_mm256_sub_ps (bottom, top), fw));
            _mm256_storeu_ps (motion + i, here);

            // movers: alive and not (motion - threshold <= 0)
            const __m256 moves = _mm256_cmp_ps (_mm256_sub_ps (here, limit), _mm256_setzero_ps(), _CMP_NLE_UQ);
            const __m256i live = _mm256_cvtepu8_epi32 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (alive + i)));
            const __m256i liveMask = _mm256_cmpgt_epi32 (live, _mm256_setzero_si256());
            const unsigned bits = (unsigned) _mm256_movemask_ps (_mm256_and_ps (moves, _mm256_castsi256_ps (liveMask)));
            // All eight places are written and only the movers counted: the list is packed the
            // same way as one by one. The write ends at most at i + 7, inside the list.
            const __m256i picked = _mm256_cvtepu8_epi32 (_mm_cvtsi64_si128 ((long long) moverLanes.packed[bits]));
            _mm256_storeu_si256 (reinterpret_cast<__m256i*> (movers + listed), _mm256_add_epi32 (picked, _mm256_set1_epi32 (i)));
            listed += moverLanes.count[bits];
        }
        motionUnderGrains (grid, xs + i, ys + i, motion + i, count - i);
        return listMovers (motion, alive, threshold, movers, i, count, listed);
    }
#else
    int motionUnderGrainsWide (const float* grid, const float* xs, const float* ys, float* motion, int count,
                               const bool* alive, float threshold, int* movers) noexcept
    {
        return motionUnderGrainsNarrow (grid, xs, ys, motion, count, alive, threshold, movers);
    }
#endif

    inline int lowestBit (std::uint32_t bits) noexcept
    {
#if defined(__GNUC__) || defined(__clang__)
        return __builtin_ctz (bits);
#else
        int i = 0;
        while ((bits & 1u) == 0)
        {
            bits >>= 1;
            ++i;
        }
        return i;
#endif
    }

    // A grain's place as a pour lays it: uniform on the unit square, inside the disc on ROUND.
    void layGrain (RandomDraws& random, bool round, float& x, float& y) noexcept
    {
        x = random.nextFloat();
        y = random.nextFloat();
        while (round && (2.0f * x - 1.0f) * (2.0f * x - 1.0f) + (2.0f * y - 1.0f) * (2.0f * y - 1.0f) > 1.0f)
        {
            x = random.nextFloat();
            y = random.nextFloat();
        }
    }

    int targetGrains (const Values& values) noexcept
    {
        if (! isOn (values, pid::saltOn))
            return 0;
        // The product in single precision, halves to even.
        const float n = std::nearbyint (values[pid::saltAmount] * (float) Engine::maxGrains);
        return n > 0.0f ? (int) std::min (n, (float) Engine::maxGrains) : 0;
    }
} // namespace

//==================================================================================================
bool Engine::wideLanesAvailable() noexcept
{
#if TARNELO_WIDE_LANES
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
#else
    return false;
#endif
}

void Engine::pourSalt (const Values& values)
{
    std::fill (std::begin (grainAlive), std::end (grainAlive), false);
    grainCount = 0;
    liveCount = 0;

    const int n = targetGrains (values);
    const bool round = shape == roundPlate;
    RandomDraws random (saltRandom);
    for (int i = 0; i < n; ++i)
    {
        layGrain (random, round, grainX[i], grainY[i]);
        grainAlive[i] = true;
    }
    random.handBack (saltRandom);
    grainCount = n;
    liveCount = n;
}

void Engine::clickSettings (const Values& values)
{
    // A click falls by 60 dB over GRAIN and is cut after 3.5 x GRAIN.
    const double grainMs = values[pid::saltGrain];
    const double length = 0.001 * grainMs * sampleRate;
    clickDecay = length > 1.0 ? (float) std::exp (-6.907755 / length) : std::exp (-ln1000);
    clickLength = std::max (8, (int) (0.0035 * grainMs * sampleRate));
}

//==================================================================================================
namespace
{
    // The click bank over a stretch in which no click starts: each group of eight voices steps
    // through the stretch on its own, adding its share of every sample to that sample's eight
    // lane sums (sumsL/sumsR, eight floats per sample: lane j < 4 is what a sample's first set
    // of four sums holds, lane j >= 4 its second). The groups add in ascending order, so every
    // sum takes the same additions in the same order as stepping all groups sample by sample.
    // A voice that has run out is masked to zero, so its lane adds nothing while its
    // neighbours still sound.
    constexpr int sumStride = 8;

#if TARNELO_CLICK_LANES
    // One run of voices (eight, or four of a group's halves) with its state held in registers.
    template <typename V, typename IV>
    struct ClickUnit
    {
        V re, im, c, s, gl, gr;
        IV left;
        int sumAt;

        TARNELO_ALWAYS_INLINE void load (const Engine::ClickVoices& v, int k) noexcept
        {
            std::memcpy (&re, v.re + k, sizeof (V));
            std::memcpy (&im, v.im + k, sizeof (V));
            std::memcpy (&c, v.rotCos + k, sizeof (V));
            std::memcpy (&s, v.rotSin + k, sizeof (V));
            std::memcpy (&gl, v.gainL + k, sizeof (V));
            std::memcpy (&gr, v.gainR + k, sizeof (V));
            std::memcpy (&left, v.samplesLeft + k, sizeof (IV));
        }

        TARNELO_ALWAYS_INLINE void store (Engine::ClickVoices& v, int k) const noexcept
        {
            std::memcpy (v.re + k, &re, sizeof (V));
            std::memcpy (v.im + k, &im, sizeof (V));
            std::memcpy (v.samplesLeft + k, &left, sizeof (IV));
        }

        // `first`: the first group of the stretch starts the sums of its samples, as adding to
        // a cleared sum would.
        template <bool first>
        TARNELO_ALWAYS_INLINE void step (float* sumsL, float* sumsR, int j) noexcept
        {
            const IV live = left > 0; // all bits set where the voice sounds
            const V nextRe = (V) ((IV) (re * c - im * s) & live);
            const V nextIm = (V) ((IV) (re * s + im * c) & live);
            re = nextRe;
            im = nextIm;
            left = left + live;

            float* l = sumsL + sumStride * j + sumAt;
            float* r = sumsR + sumStride * j + sumAt;
            V a {}, b {};
            if constexpr (! first)
            {
                std::memcpy (&a, l, sizeof (V));
                std::memcpy (&b, r, sizeof (V));
            }
            a += nextIm * gl;
            b += nextIm * gr;
            std::memcpy (l, &a, sizeof (V));
            std::memcpy (r, &b, sizeof (V));
        }
    };

    // The sounding groups as runs of `width` lanes, each with the samples it steps: up to the
    // end of the stretch or of its group's longest voice, and at least one (as sample by sample,
    // a sounding group always steps once). Returns how many samples have a sounding group.
    template <int width>
    TARNELO_ALWAYS_INLINE int listUnits (const Engine::ClickVoices& voices, int count, int* unitK, int* unitSteps,
                                         int& units) noexcept
    {
        int longest = 0;
        units = 0;
        std::uint32_t groups = voices.sounding;
        while (groups != 0)
        {
            const int g = __builtin_ctz (groups);
            groups &= groups - 1;
            const int steps = std::max (1, std::min (voices.groupLeft[g], count));
            longest = std::max (longest, steps);
            for (int k = 8 * g; k < 8 * g + 8; k += width)
            {
                unitK[units] = k;
                unitSteps[units] = steps;
                ++units;
            }
        }
        return longest;
    }

    // Two runs side by side (their chains of samples are independent and overlap), each
    // sample taking the first run's share before the second's.
    template <typename V, typename IV, bool aFirst, bool bFirst>
    TARNELO_ALWAYS_INLINE void stepPair (Engine::ClickVoices& voices, const int* unitK, const int* unitSteps, int u) noexcept
    {
        float* sumsL = voices.sumsL;
        float* sumsR = voices.sumsR;
        ClickUnit<V, IV> a, b;
        a.load (voices, unitK[u]);
        b.load (voices, unitK[u + 1]);
        a.sumAt = unitK[u] & 7;
        b.sumAt = unitK[u + 1] & 7;
        const int both = std::min (unitSteps[u], unitSteps[u + 1]);
        int j = 0;
        for (; j < both; ++j)
        {
            a.template step<aFirst> (sumsL, sumsR, j);
            b.template step<bFirst> (sumsL, sumsR, j);
        }
        for (int ja = j; ja < unitSteps[u]; ++ja)
            a.template step<aFirst> (sumsL, sumsR, ja);
        for (int jb = j; jb < unitSteps[u + 1]; ++jb)
            b.template step<bFirst> (sumsL, sumsR, jb);
        a.store (voices, unitK[u]);
        b.store (voices, unitK[u + 1]);
    }

    // Steps the runs two at a time, in list order. The runs of the first group write their
    // samples' sums; the rest add to them.
    template <typename V, typename IV, int width>
    TARNELO_ALWAYS_INLINE void stepUnits (Engine::ClickVoices& voices, const int* unitK, const int* unitSteps,
                                          int units) noexcept
    {
        int u = 0;
        if (units >= 2)
        {
            // Four lanes: the first pair is the first group's two halves.
            stepPair<V, IV, true, width == 4> (voices, unitK, unitSteps, 0);
            u = 2;
        }
        for (; u + 2 <= units; u += 2)
            stepPair<V, IV, false, false> (voices, unitK, unitSteps, u);
        if (u < units)
        {
            ClickUnit<V, IV> a;
            a.load (voices, unitK[u]);
            a.sumAt = unitK[u] & 7;
            for (int j = 0; j < unitSteps[u]; ++j)
            {
                if (u == 0)
                    a.template step<true> (voices.sumsL, voices.sumsR, j);
                else
                    a.template step<false> (voices.sumsL, voices.sumsR, j);
            }
            a.store (voices, unitK[u]);
        }
    }

    // The groups' counters after `count` samples: a group whose longest voice is done stops.
    TARNELO_ALWAYS_INLINE void countDownGroups (Engine::ClickVoices& voices, int count) noexcept
    {
        std::uint32_t groups = voices.sounding;
        while (groups != 0)
        {
            const int g = __builtin_ctz (groups);
            groups &= groups - 1;
            voices.groupLeft[g] -= std::max (1, std::min (voices.groupLeft[g], count));
            if (voices.groupLeft[g] <= 0)
            {
                voices.groupLeft[g] = 0;
                voices.sounding &= ~(1u << g);
            }
        }
    }

    template <typename V, typename IV, int width>
    TARNELO_ALWAYS_INLINE int stepClicksOf (Engine::ClickVoices& voices, int count) noexcept
    {
        int unitK[Engine::numClickVoices / 4], unitSteps[Engine::numClickVoices / 4], units = 0;
        const int sounding = listUnits<width> (voices, count, unitK, unitSteps, units);
        // The first group writes the sums of its own samples; those past it start cleared.
        const int written = units > 0 ? unitSteps[0] : 0;
        std::fill (voices.sumsL + sumStride * written, voices.sumsL + sumStride * sounding, 0.0f);
        std::fill (voices.sumsR + sumStride * written, voices.sumsR + sumStride * sounding, 0.0f);
        stepUnits<V, IV, width> (voices, unitK, unitSteps, units);
        countDownGroups (voices, count);
        return sounding;
    }

    // Four lanes at a time: a group's two halves step side by side. Each sample's sums are
    // folded as (l0 + l1) + (l2 + l3) with lj = sum j + sum j + 4.
    TARNELO_NEVER_INLINE void stepClicksNarrow (Engine::ClickVoices& voices, int count, float* clickL, float* clickR) noexcept
    {
        const int sounding = stepClicksOf<Lanes, IntLanes, 4> (voices, count);
        for (int j = 0; j < sounding; ++j)
        {
            const Lanes sumL = load (voices.sumsL + sumStride * j) + load (voices.sumsL + sumStride * j + 4);
            const Lanes sumR = load (voices.sumsR + sumStride * j) + load (voices.sumsR + sumStride * j + 4);
            clickL[j] = 0.0f + ((sumL[0] + sumL[1]) + (sumL[2] + sumL[3]));
            clickR[j] = 0.0f + ((sumR[0] + sumR[1]) + (sumR[2] + sumR[3]));
        }
        std::fill (clickL + sounding, clickL + count, 0.0f);
        std::fill (clickR + sounding, clickR + count, 0.0f);
    }

 #if TARNELO_WIDE_LANES
    // Eight lanes at a time, the same sums; folded with left in lanes 0-3 and right in lanes
    // 4-7 of one register, so both sides fold in the same three additions as above.
    __attribute__ ((target ("avx2")))
    void stepClicksWide (Engine::ClickVoices& voices, int count, float* clickL, float* clickR) noexcept
    {
        const int sounding = stepClicksOf<WideLanes, WideIntLanes, 8> (voices, count);
        for (int j = 0; j < sounding; ++j)
        {
            const WideLanes accL = *reinterpret_cast<const AlignedWideLanes*> (voices.sumsL + sumStride * j);
            const WideLanes accR = *reinterpret_cast<const AlignedWideLanes*> (voices.sumsR + sumStride * j);
            const WideLanes halves = __builtin_shufflevector (accL, accR, 0, 1, 2, 3, 8, 9, 10, 11)
                                     + __builtin_shufflevector (accL, accR, 4, 5, 6, 7, 12, 13, 14, 15);
            const WideLanes pairs = halves + __builtin_shufflevector (halves, halves, 1, 0, 3, 2, 5, 4, 7, 6);
            const WideLanes sums = pairs + __builtin_shufflevector (pairs, pairs, 2, 3, 0, 1, 6, 7, 4, 5);
            clickL[j] = 0.0f + sums[0];
            clickR[j] = 0.0f + sums[4];
        }
        std::fill (clickL + sounding, clickL + count, 0.0f);
        std::fill (clickR + sounding, clickR + count, 0.0f);
    }
 #endif
#else
    // Without vectors: sample by sample, the voices one by one.
    TARNELO_NEVER_INLINE void stepClicksNarrow (Engine::ClickVoices& voices, int count, float* clickL, float* clickR) noexcept
    {
        for (int j = 0; j < count; ++j)
        {
            float sumL = 0.0f, sumR = 0.0f;
            const bool any = voices.sounding != 0;
            std::uint32_t groups = voices.sounding;
            while (groups != 0)
            {
                const int g = lowestBit (groups);
                groups &= groups - 1;
                for (int v = 8 * g; v < 8 * g + 8; ++v)
                {
                    if (voices.samplesLeft[v] <= 0)
                        continue;
                    const float re = voices.re[v], im = voices.im[v];
                    const float c = voices.rotCos[v], s = voices.rotSin[v];
                    const float nextIm = re * s + im * c;
                    voices.re[v] = re * c - im * s;
                    voices.im[v] = nextIm;
                    --voices.samplesLeft[v];
                    sumL += nextIm * voices.gainL[v];
                    sumR += nextIm * voices.gainR[v];
                }
                if (--voices.groupLeft[g] <= 0)
                {
                    voices.groupLeft[g] = 0;
                    voices.sounding &= ~(1u << g);
                }
            }
            clickL[j] = any ? 0.0f + sumL : 0.0f;
            clickR[j] = any ? 0.0f + sumR : 0.0f;
        }
    }
#endif
} // namespace

// Kept apart from clickRun: most stretches start no click.
TARNELO_NEVER_INLINE void Engine::startClicks (int now) noexcept
{
    // The clicks of this tick interval start at their own samples, in order.
    while (clickCursor < clickCount && clicks[clickCursor].offset <= now)
    {
        const Click& c = clicks[clickCursor++];
        const int v = voiceCursor;
        voiceCursor = (voiceCursor + 1) % numClickVoices;

        const double w = juce::MathConstants<double>::twoPi * std::min (0.45 * sampleRate, (double) c.hz) / sampleRate;
        voices.re[v] = 0.0f;
        voices.im[v] = c.level;
        voices.rotCos[v] = (float) (clickDecay * std::cos (w));
        voices.rotSin[v] = (float) (clickDecay * std::sin (w));
        voices.gainL[v] = std::sqrt (1.0f - c.pan);
        voices.gainR[v] = std::sqrt (c.pan);
        voices.samplesLeft[v] = clickLength;

        const int g = v / 8;
        voices.groupLeft[g] = std::max (voices.groupLeft[g], clickLength);
        voices.sounding |= 1u << g;
    }
}

void Engine::clickRun (int count, float* clickL, float* clickR) noexcept
{
    // The stretch ends before the next control tick, so the tick counter runs on by one a sample.
    // The bank steps between the samples where clicks start.
    for (int j = 0; j < count;)
    {
        const int now = tickCounter + j;
        if (clickCursor < clickCount && clicks[clickCursor].offset <= now)
            startClicks (now);
        const int end = clickCursor < clickCount ? std::min (count, clicks[clickCursor].offset - tickCounter) : count;

        if (voices.sounding == 0)
        {
            std::fill (clickL + j, clickL + end, 0.0f);
            std::fill (clickR + j, clickR + end, 0.0f);
        }
        else
        {
#if TARNELO_WIDE_LANES
            if (wideLanes)
                stepClicksWide (voices, end - j, clickL + j, clickR + j);
            else
#endif
                stepClicksNarrow (voices, end - j, clickL + j, clickR + j);
        }
        j = end;
    }
}

//==================================================================================================
void Engine::saltTick (const Values& values)
{
    const ShapeTable& table = *shapeTables[juce::jlimit (0, 2, shape)];
    const float aspect = table.aspect;
    const bool round = shape == roundPlate;

    RandomDraws saltDraws (saltRandom);
    RandomDraws clickDraws (clickRandom);

    // 1. The grain count follows AMOUNT and SAL; new slots continue the layout's sequence.
    const int target = targetGrains (values);
    if (target != grainCount)
    {
        if (target > grainCount)
        {
            for (int i = grainCount; i < target; ++i)
            {
                layGrain (saltDraws, round, grainX[i], grainY[i]);
                grainAlive[i] = true;
            }
        }
        else
        {
            std::fill (grainAlive + target, grainAlive + grainCount, false);
        }
        grainCount = target;
        liveCount = (int) std::count (grainAlive, grainAlive + target, true);
    }

    // 2. Motion grid: per cell the root of the summed squares of the loud modes' motion.
    // 3. Click pitch candidates: the four loudest of those modes (the lower index first on a tie).
    float* grid = &motionGrid[0][0];
    float partQ[maxModes];
    const float* partView[maxModes];
    int parts = 0;
    float placeAmp[4] {}, placeHz[4] {};
    for (int k = 0; k < modeCount; ++k)
    {
        const float q = 3.0f * std::sqrt (modeRe[k] * modeRe[k] + modeIm[k] * modeIm[k]) * modeWeight[k];
        if (! (q > 0.0002f))
            continue;
        partQ[parts] = q;
        partView[parts] = &table.modes[(size_t) k].view[0][0];
        ++parts;

        for (int p = 0; p < 4; ++p)
        {
            if (q > placeAmp[p])
            {
                for (int r = 3; r > p; --r)
                {
                    placeAmp[r] = placeAmp[r - 1];
                    placeHz[r] = placeHz[r - 1];
                }
                placeAmp[p] = q;
                placeHz[p] = modeFreq[k];
                break;
            }
        }
    }

    const float largest = wideLanes ? motionGridWide (grid, partQ, partView, parts)
                                    : motionGridNarrow (grid, partQ, partView, parts);

    int places = 0;
    for (int p = 0; p < 4; ++p)
        if (placeAmp[p] > 0.0f && placeHz[p] >= 20.0f)
            places = p + 1;

    // A tuned click raises a mode by whole octaves to near PITCH, one octave either way at
    // random but never below the mode: the three pitches of each place are worked out once
    // here instead of at every landing.
    const float pitch = values[pid::saltPitch];
    const float tune = values[pid::saltTune];
    const juce::uint64 tunedBelow = RandomDraws::firstAtLeast (tune); // TUNE > the draw's float
    float tunedHz[4][3] {};
    for (int p = 0; p < places; ++p)
    {
        const int octaves = (int) std::round (std::log2 ((double) pitch / (double) placeHz[p]));
        for (int j = 0; j < 3; ++j)
            tunedHz[p][j] = std::ldexp (placeHz[p], std::max (octaves + j - 1, 0));
    }

    // 4. The pending clicks are the ones of the coming interval only.
    clickCount = 0;
    clickCursor = 0;
    int landings = 0, clicking = 0;
    const float jumpScale = 0.004f + 0.04f * values[pid::saltJump];
    const float clickThreshold = 0.35f * jumpScale;
    const int interval = std::max (1, tickInterval);

    // A click's draws, in order: 1 its offset, 2 its level, then with candidates 3 the TUNE
    // draw and either 4 the place and 5 the octave or 4 the free pitch; without candidates
    // 3 the free pitch. A full reservoir then draws whether to keep it and where.
    auto landing = [&] (float a, float pan, float gain)
    {
        ++landings;
        if (a < clickThreshold)
            return;
        ++clicking;

        bool tuned = false;
        int used = 3;
        if (places > 0)
        {
            tuned = RandomDraws::bitsOf (clickDraws.ahead (3)) < tunedBelow;
            used = tuned ? 5 : 4;
        }

        // Reservoir: each of the tick's clicks has the same chance to be among the 12 kept.
        int slot, end = used;
        if (clickCount < numPendingClicks)
        {
            slot = clickCount++;
        }
        else
        {
            const auto keep = clickDraws.ahead (used + 1);
            if (RandomDraws::intOf (keep, clicking) >= numPendingClicks)
            {
                clickDraws.moveTo (keep);
                return;
            }
            slot = RandomDraws::intOf (clickDraws.ahead (used + 2), numPendingClicks);
            end = used + 2;
        }

        const int offset = RandomDraws::intOf (clickDraws.ahead (1), interval);
        const float r2 = RandomDraws::floatOf (clickDraws.ahead (2));
        const float hz = tuned ? tunedHz[RandomDraws::intOf (clickDraws.ahead (4), places)][RandomDraws::intOf (clickDraws.ahead (5), 3)]
                               : pitch * (0.6f + 0.8f * RandomDraws::floatOf (clickDraws.ahead (used)));
        clickDraws.moveTo (clickDraws.ahead (end));
        clicks[slot] = { offset, (0.5f + 0.5f * r2) * std::min (a / 0.02f, 1.0f) * gain, pan, hz };
    };

    const auto& dirs = directions();
    const bool rim = isOn (values, pid::saltRim);

    // 5. Grains jump where the plate moves more than they grip.
    if (liveCount > 0)
    {
        const float grip = values[pid::saltGrip];
        const float g0 = 0.02f + 0.5f * grip * grip;
        const float threshold = std::max (0.1f * largest, g0);
        const float ratio = threshold / g0;
        const float drift = 0.6f * tilt;

        // The motion under every slot first (dead ones too: reading costs less than asking).
        // Only those that move more than they grip can jump; they are listed on the way.
        const int movers = wideLanes ? motionUnderGrainsWide (grid, grainX, grainY, grainMotion, grainCount,
                                                              grainAlive, threshold, moverIndex)
                                     : motionUnderGrainsNarrow (grid, grainX, grainY, grainMotion, grainCount,
                                                                grainAlive, threshold, moverIndex);

        for (int m = 0; m < movers; ++m)
        {
            const int i = moverIndex[m];
            float x = grainX[i], y = grainY[i];
            const float e = grainMotion[i] - threshold;
            // Draws: 1 whether it jumps, 2 how far, 3 which way.
            const auto chance = saltDraws.ahead (1);
            if (RandomDraws::floatOf (chance) > 6.0f * e / ratio)
            {
                saltDraws.moveTo (chance);
                continue;
            }
            const float d = (0.4f + 0.6f * RandomDraws::floatOf (saltDraws.ahead (2))) * std::min (std::sqrt (8.0f * e / ratio), 2.0f) * jumpScale;
            const auto dir = dirs[(size_t) RandomDraws::intOf (saltDraws.ahead (3), 64)];
            saltDraws.moveTo (saltDraws.ahead (3));
            x += dir.x * d / aspect;
            y += dir.y * d + drift * d;

            if (round)
            {
                const float r = std::sqrt ((2.0f * x - 1.0f) * (2.0f * x - 1.0f) + (2.0f * y - 1.0f) * (2.0f * y - 1.0f));
                if (r > 1.0f)
                {
                    if (! rim)
                    {
                        grainAlive[i] = false;
                        --liveCount;
                        continue;
                    }
                    // Mirrored in the rim and pulled in a little.
                    x = 0.5f + (x - 0.5f) * std::max (2.0f - r, 0.0f) / r * 0.999f;
                    y = 0.5f + (y - 0.5f) * std::max (2.0f - r, 0.0f) / r * 0.999f;
                }
            }
            else if (! (x >= 0.0f && x <= 1.0f && y >= 0.0f && y <= 1.0f))
            {
                if (! rim)
                {
                    grainAlive[i] = false;
                    --liveCount;
                    continue;
                }
                if (x < 0.0f) x = -x;
                if (x > 1.0f) x = 2.0f - x;
                if (y < 0.0f) y = -y;
                if (y > 1.0f) y = 2.0f - y;
                x = juce::jlimit (0.0f, 1.0f, x);
                y = juce::jlimit (0.0f, 1.0f, y);
            }

            grainX[i] = x;
            grainY[i] = y;
            landing (d, x, 1.0f);
        }
    }

    // 6. KICK: a strike throws the grains round its point outwards.
    const float K = kick;
    if (liveCount > 0 && K > 0.001f)
    {
        const float radius = 0.12f + 0.3f * K;
        const float farSquared = radius * radius * 1.001f;
        const float cx = lastHit.x, cy = lastHit.y;

        for (int i = 0; i < grainCount; ++i)
        {
            if (! grainAlive[i])
                continue;
            float x = grainX[i], y = grainY[i];
            const float ax = (x - cx) * aspect, ay = y - cy;
            const float distSquared = ax * ax + ay * ay;
            if (distSquared > farSquared) // clearly out of reach: no root needed
                continue;
            const float dist = std::sqrt (distSquared);
            if (dist > radius)
                continue;
            const auto chance = saltDraws.ahead (1);
            if (RandomDraws::floatOf (chance) > 0.6f * K)
            {
                saltDraws.moveTo (chance);
                continue;
            }
            const float m = (RandomDraws::floatOf (saltDraws.ahead (2)) + 0.5f) * (1.0f - dist / radius) * (0.01f + 0.06f * K);
            const auto dir = dirs[(size_t) RandomDraws::intOf (saltDraws.ahead (3), 64)];
            saltDraws.moveTo (saltDraws.ahead (3));
            const float inv = dist > 0.0001f ? 1.0f / dist : 0.0f;
            x = juce::jlimit (0.0f, 1.0f, x + m * (0.5f * dir.x + 0.5f * ax * inv) / aspect);
            y = juce::jlimit (0.0f, 1.0f, y + m * (0.5f * dir.y + 0.5f * ay * inv));

            if (round)
            {
                const float r = std::sqrt ((2.0f * x - 1.0f) * (2.0f * x - 1.0f) + (2.0f * y - 1.0f) * (2.0f * y - 1.0f));
                if (r > 1.0f)
                {
                    // Thrown grains stay on: put on the circle at 0.99 of the radius.
                    x = 0.5f + (2.0f * x - 1.0f) * 0.5f * 0.99f / r;
                    y = 0.5f + (2.0f * y - 1.0f) * 0.5f * 0.99f / r;
                }
            }

            grainX[i] = x;
            grainY[i] = y;
            landing (m, x, 0.5f);
        }
    }

    saltDraws.handBack (saltRandom);
    clickDraws.handBack (clickRandom);

    // 7, 8. The kick is spent; the landing rate follows this tick's landings.
    kick = 0.0f;
    landingTotal += landings;
    landingRate += 0.15f * ((float) (sampleRate * landings / interval) - landingRate);

    // 9. The click step starts entries from the front: order them by offset. Insertion sort is
    // stable, so equal offsets keep their order and the voices they take are always the same.
    for (int i = 1; i < clickCount; ++i)
    {
        const Click c = clicks[i];
        int j = i;
        while (j > 0 && clicks[j - 1].offset > c.offset)
        {
            clicks[j] = clicks[j - 1];
            --j;
        }
        clicks[j] = c;
    }
}
} // namespace vorn::tarnelo
