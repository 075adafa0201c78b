#include "engine/LandingClicks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include <immintrin.h>

#include "engine/RandomDraws.h"
#include "engine/ValueReading.h"
#include "sound/SaltDirections.h"

// The click bank steps its voices four at a time, on four-lane vectors, or eight where the
// processor has eight-lane ones (the grid uses those too).
#define TARNELO_ALWAYS_INLINE __attribute__ ((always_inline)) inline
#define TARNELO_NEVER_INLINE __attribute__ ((noinline))

namespace vorn::tarnelo
{
// Salt grains and their landing clicks. The frame calls these at their places in the block:
// pourSalt when a pour is due (the generators are already reseeded and the pending clicks
// cleared), clickSettings in the block's set-up, clickRun over each stretch of samples up to a tick, and
// saltTick at every control tick (the frame serves the picture right after it).

namespace
{
    constexpr float ln1000 = 6.907755f;

    typedef float Lanes __attribute__ ((vector_size (16)));
    typedef int IntLanes __attribute__ ((vector_size (16)));
    typedef float AlignedLanes __attribute__ ((vector_size (16), aligned (16), may_alias));
    typedef int AlignedIntLanes __attribute__ ((vector_size (16), aligned (16), may_alias));

    inline Lanes load (const float* p) noexcept { return *reinterpret_cast<const AlignedLanes*> (p); }
    inline void store (float* p, Lanes v) noexcept { *reinterpret_cast<AlignedLanes*> (p) = v; }
    inline IntLanes loadInts (const int* p) noexcept { return *reinterpret_cast<const AlignedIntLanes*> (p); }
    inline void storeInts (int* p, IntLanes v) noexcept { *reinterpret_cast<AlignedIntLanes*> (p) = v; }

    typedef float WideLanes __attribute__ ((vector_size (32)));
    typedef int WideIntLanes __attribute__ ((vector_size (32)));
    typedef float AlignedWideLanes __attribute__ ((vector_size (32), aligned (32), may_alias));
    typedef int AlignedWideIntLanes __attribute__ ((vector_size (32), aligned (32), may_alias));
} // namespace

void LandingClicks::reset() noexcept
{
    clearPending();
    voices = Voices {};
}

void LandingClicks::settings (const Values& values, double sampleRate)
{
    // A click falls by 60 dB over GRAIN and is cut after 3.5 x GRAIN.
    const double grainMs = values[pid::saltGrain];
    const double samples = 0.001 * grainMs * sampleRate;
    decay = samples > 1.0 ? (float) std::exp (-6.907755 / samples) : std::exp (-ln1000);
    length = std::max (8, (int) (0.0035 * grainMs * sampleRate));
}

//==================================================================================================
namespace
{
    // The click bank over a stretch: each group of eight voices steps through the stretch on
    // its own, starting its clicks' voices at their samples and adding its share of every
    // sample to that sample's eight lane sums (sumsL/sumsR, eight floats per sample: lane j < 4
    // is what a sample's first set of four sums holds, lane j >= 4 its second). The groups add
    // in ascending order, so every sum takes the same additions in the same order as stepping
    // all groups sample by sample. A voice that has run out is set to zero, so its lane adds
    // nothing while its neighbours still sound.
    constexpr int sumStride = 8;

    // A click that starts within a stretch: at which sample, the voice it takes and that
    // voice's state at its start.
    struct ClickStart
    {
        int at, voice, left;
        float level, rotCos, rotSin, gainL, gainR;
    };

    // One run of voices (eight, or four of a group's halves) with its state held in registers.
    template <typename V, typename IV>
    struct ClickUnit
    {
        V re, im, c, s, gl, gr;
        IV left;
        int sumAt;

        TARNELO_ALWAYS_INLINE void load (const LandingClicks::Voices& v, int k) noexcept
        {
            std::memcpy (&re, v.re + k, sizeof (V));
            std::memcpy (&im, v.im + k, sizeof (V));
            std::memcpy (&c, v.rotCos + k, sizeof (V));
            std::memcpy (&s, v.rotSin + k, sizeof (V));
            std::memcpy (&gl, v.gainL + k, sizeof (V));
            std::memcpy (&gr, v.gainR + k, sizeof (V));
            std::memcpy (&left, v.samplesLeft + k, sizeof (IV));
        }

        TARNELO_ALWAYS_INLINE void store (LandingClicks::Voices& v, int k) const noexcept
        {
            std::memcpy (v.re + k, &re, sizeof (V));
            std::memcpy (v.im + k, &im, sizeof (V));
            std::memcpy (v.samplesLeft + k, &left, sizeof (IV));
        }

        // Ready for unmasked steps: a voice that has run out holds zero, and zero stays zero
        // (possibly as -0, which adds nothing to any sum and is made +0 when the sums are
        // folded: 0 + -0 is +0).
        TARNELO_ALWAYS_INLINE void quieten() noexcept
        {
            const IV live = left > 0;
            re = (V) ((IV) re & live);
            im = (V) ((IV) im & live);
        }

        TARNELO_ALWAYS_INLINE void countDown (int steps) noexcept { left = left - ((left > 0) & steps); }

        // How many samples every sounding voice of this run (and of `other`, if given) goes on
        // sounding; the largest int when none sounds.
        TARNELO_ALWAYS_INLINE int lasting (const ClickUnit* other = nullptr) const noexcept
        {
            constexpr int never = std::numeric_limits<int>::max();
            IV t = left > 0 ? left : never;
            if (other != nullptr)
            {
                const IV u = other->left > 0 ? other->left : never;
                t = t < u ? t : u;
            }
            if constexpr (sizeof (IV) == 32)
            {
                IV u = __builtin_shufflevector (t, t, 4, 5, 6, 7, 0, 1, 2, 3);
                t = t < u ? t : u;
                u = __builtin_shufflevector (t, t, 2, 3, 0, 1, 6, 7, 4, 5);
                t = t < u ? t : u;
                u = __builtin_shufflevector (t, t, 1, 0, 3, 2, 5, 4, 7, 6);
                t = t < u ? t : u;
            }
            else
            {
                IV u = __builtin_shufflevector (t, t, 2, 3, 0, 1);
                t = t < u ? t : u;
                u = __builtin_shufflevector (t, t, 1, 0, 3, 2);
                t = t < u ? t : u;
            }
            return t[0];
        }

        // Adds the voices' next sample to the sums of sample j. No voice runs out on the way
        // (see lasting), and one that has run out holds zero (see quieten).
        TARNELO_ALWAYS_INLINE void step (float* sumsL, float* sumsR, int j) noexcept
        {
            const V nextRe = re * c - im * s;
            const V nextIm = re * s + im * c;
            re = nextRe;
            im = nextIm;

            // Eight lanes: a run is a whole group, at the sums' start (known here, so that two
            // runs stepped side by side add to the same sums in registers).
            const int at = sizeof (V) == sumStride * sizeof (float) ? 0 : sumAt;
            float* l = sumsL + sumStride * j + at;
            float* r = sumsR + sumStride * j + at;
            V a, b;
            std::memcpy (&a, l, sizeof (V));
            std::memcpy (&b, r, sizeof (V));
            a += nextIm * gl;
            b += nextIm * gr;
            std::memcpy (l, &a, sizeof (V));
            std::memcpy (r, &b, sizeof (V));
        }
    };

    // A run of `width` voices to step through the stretch: its first voice, the samples it
    // steps (from the start, or from its first click where its group is silent till then, up
    // to the end of the stretch or of its group's longest voice, and at least one: as sample by
    // sample, a sounding group always steps once) and the clicks that start in it on the way
    // (places in the stretch's list, in order).
    struct UnitPlan
    {
        int k = 0, from = 0, steps = 0, events = 0;
        int event[LandingClicks::numPending];
    };

    // A click's voice from its start onwards.
    TARNELO_ALWAYS_INLINE void startVoice (LandingClicks::Voices& voices, const ClickStart& s) noexcept
    {
        const int v = s.voice;
        voices.re[v] = 0.0f;
        voices.im[v] = s.level;
        voices.rotCos[v] = s.rotCos;
        voices.rotSin[v] = s.rotSin;
        voices.gainL[v] = s.gainL;
        voices.gainR[v] = s.gainR;
        voices.samplesLeft[v] = s.left;
    }

    // The groups that sound or start a click in the stretch, as runs of `width` lanes. Returns
    // how many samples have a sounding group.
    template <int width>
    TARNELO_ALWAYS_INLINE int listUnits (const LandingClicks::Voices& voices, int count, const ClickStart* starts,
                                         int startCount, UnitPlan* plan, int& units) noexcept
    {
        constexpr int numGroups = LandingClicks::Voices::numGroups;
        int fromOf[numGroups], stepsOf[numGroups];
        std::uint32_t groups = voices.sounding;
        for (int g = 0; g < numGroups; ++g)
        {
            fromOf[g] = 0;
            stepsOf[g] = ((groups >> g) & 1u) != 0 ? std::max (1, std::min (voices.groupLeft[g], count)) : 0;
        }
        for (int n = 0; n < startCount; ++n)
        {
            const int g = starts[n].voice / 8;
            if (((groups >> g) & 1u) == 0)
                fromOf[g] = starts[n].at; // the first of its clicks
            groups |= 1u << g;
            stepsOf[g] = std::max (stepsOf[g], std::min (count, starts[n].at + std::max (1, starts[n].left)));
        }

        int longest = 0;
        int unitOf[LandingClicks::numVoices / width];
        units = 0;
        while (groups != 0)
        {
            const int g = __builtin_ctz (groups);
            groups &= groups - 1;
            longest = std::max (longest, stepsOf[g]);
            for (int k = 8 * g; k < 8 * g + 8; k += width)
            {
                plan[units].k = k;
                plan[units].from = fromOf[g];
                plan[units].steps = stepsOf[g];
                plan[units].events = 0;
                unitOf[k / width] = units;
                ++units;
            }
        }
        for (int n = 0; n < startCount; ++n)
        {
            UnitPlan& p = plan[unitOf[starts[n].voice / width]];
            p.event[p.events++] = n;
        }
        return longest;
    }

    // One run through its samples, its clicks starting on the way. It steps without masks, in
    // stretches that end where one of its clicks starts or one of its voices runs out.
    template <typename V, typename IV>
    struct ClickRun
    {
        ClickUnit<V, IV> unit;
        const UnitPlan* plan;
        int e = 0; // the next of its clicks

        TARNELO_ALWAYS_INLINE void open (const LandingClicks::Voices& voices, const UnitPlan& p) noexcept
        {
            plan = &p;
            unit.load (voices, p.k);
            unit.sumAt = p.k & 7;
        }

        TARNELO_ALWAYS_INLINE int nextStart (const ClickStart* starts) const noexcept
        {
            return e < plan->events ? starts[plan->event[e]].at : std::numeric_limits<int>::max();
        }

        // The clicks due at sample j take their voices (in memory, so the run reloads).
        TARNELO_ALWAYS_INLINE void begin (LandingClicks::Voices& voices, const ClickStart* starts, int j) noexcept
        {
            if (e < plan->events && starts[plan->event[e]].at == j)
            {
                unit.store (voices, plan->k);
                do
                    startVoice (voices, starts[plan->event[e++]]);
                while (e < plan->events && starts[plan->event[e]].at == j);
                unit.load (voices, plan->k);
            }
        }

        TARNELO_ALWAYS_INLINE void stepThrough (float* sumsL, float* sumsR, int j, int end) noexcept
        {
            for (; j < end; ++j)
                unit.step (sumsL, sumsR, j);
        }

        // Samples [j, to) on its own.
        TARNELO_ALWAYS_INLINE void alone (LandingClicks::Voices& voices, const ClickStart* starts, int j, int to) noexcept
        {
            while (j < to)
            {
                begin (voices, starts, j);
                const int quiet = unit.lasting();
                const int end = std::min (std::min (to, j + std::min (quiet, to - j)), nextStart (starts));
                unit.quieten();
                stepThrough (voices.sumsL, voices.sumsR, j, end);
                unit.countDown (end - j);
                j = end;
            }
        }
    };

    // Two runs side by side (their chains of samples are independent and overlap), each
    // sample taking the first run's share before the second's; where only one of them steps
    // (before the later start, past the earlier end) it goes alone.
    template <typename V, typename IV>
    TARNELO_ALWAYS_INLINE void stepPair (LandingClicks::Voices& voices, const UnitPlan& pa, const UnitPlan& pb,
                                         const ClickStart* starts) noexcept
    {
        float* sumsL = voices.sumsL;
        float* sumsR = voices.sumsR;
        ClickRun<V, IV> a, b;
        a.open (voices, pa);
        b.open (voices, pb);
        const int from = std::max (pa.from, pb.from), both = std::min (pa.steps, pb.steps);
        if (from >= both)
        {
            // one after the other: no sample has both
            a.alone (voices, starts, pa.from, pa.steps);
            b.alone (voices, starts, pb.from, pb.steps);
            a.unit.store (voices, pa.k);
            b.unit.store (voices, pb.k);
            return;
        }
        a.alone (voices, starts, pa.from, from);
        b.alone (voices, starts, pb.from, from);
        int j = from;
        for (;;)
        {
            a.begin (voices, starts, j);
            b.begin (voices, starts, j);
            if (j >= both)
                break;
            // Without masks up to where the next voice runs out: there its lane is set to zero
            // and stays zero, adding nothing to any sum (or -0, which the fold makes +0).
            const int quiet = a.unit.lasting (&b.unit);
            const int end = std::min (std::min (both, j + std::min (quiet, both - j)), std::min (a.nextStart (starts), b.nextStart (starts)));
            a.unit.quieten();
            b.unit.quieten();
            for (int i = j; i < end; ++i)
            {
                a.unit.step (sumsL, sumsR, i);
                b.unit.step (sumsL, sumsR, i);
            }
            a.unit.countDown (end - j);
            b.unit.countDown (end - j);
            j = end;
        }
        a.alone (voices, starts, j, pa.steps);
        b.alone (voices, starts, j, pb.steps);
        a.unit.store (voices, pa.k);
        b.unit.store (voices, pb.k);
    }

    // Steps the runs two at a time, in list order (four lanes: a group's two halves side by
    // side). Every run adds to the sums, which are all zero before the first (the fold clears
    // them again): the first share of a sample is added to zero, as sample by sample.
    template <typename V, typename IV>
    TARNELO_ALWAYS_INLINE void stepUnits (LandingClicks::Voices& voices, const UnitPlan* plan, int units,
                                          const ClickStart* starts) noexcept
    {
        int u = 0;
        for (; u + 2 <= units; u += 2)
            stepPair<V, IV> (voices, plan[u], plan[u + 1], starts);
        if (u < units)
        {
            ClickRun<V, IV> a;
            a.open (voices, plan[u]);
            a.alone (voices, starts, plan[u].from, plan[u].steps);
            a.unit.store (voices, plan[u].k);
        }
    }

    // The groups' counters after the stretch: a group whose longest voice is done stops.
    TARNELO_ALWAYS_INLINE void countDownGroups (LandingClicks::Voices& voices, int count, const ClickStart* starts,
                                                int startCount) noexcept
    {
        constexpr int numGroups = LandingClicks::Voices::numGroups;
        int left[numGroups];
        for (int g = 0; g < numGroups; ++g)
            left[g] = ((voices.sounding >> g) & 1u) != 0 ? voices.groupLeft[g] - count : 0;
        for (int n = 0; n < startCount; ++n)
        {
            const int g = starts[n].voice / 8;
            left[g] = std::max (left[g], starts[n].at + starts[n].left - count);
        }
        std::uint32_t sounding = 0;
        for (int g = 0; g < numGroups; ++g)
        {
            voices.groupLeft[g] = std::max (0, left[g]);
            sounding |= left[g] > 0 ? 1u << g : 0u;
        }
        voices.sounding = sounding;
    }

    template <typename V, typename IV, int width>
    TARNELO_ALWAYS_INLINE int stepClicksOf (LandingClicks::Voices& voices, int count, const ClickStart* starts,
                                            int startCount) noexcept
    {
        UnitPlan plan[LandingClicks::numVoices / 4];
        int units = 0;
        const int sounding = listUnits<width> (voices, count, starts, startCount, plan, units);
        stepUnits<V, IV> (voices, plan, units, starts);
        countDownGroups (voices, count, starts, startCount);
        return sounding;
    }

    // Four lanes at a time: a group's two halves step side by side. Each sample's sums are
    // folded as (l0 + l1) + (l2 + l3) with lj = sum j + sum j + 4.
    TARNELO_NEVER_INLINE void stepClicksNarrow (LandingClicks::Voices& voices, int count, const ClickStart* starts,
                                                int startCount, float* clickL, float* clickR) noexcept
    {
        const int sounding = stepClicksOf<Lanes, IntLanes, 4> (voices, count, starts, startCount);
        for (int j = 0; j < sounding; ++j)
        {
            const Lanes sumL = load (voices.sumsL + sumStride * j) + load (voices.sumsL + sumStride * j + 4);
            const Lanes sumR = load (voices.sumsR + sumStride * j) + load (voices.sumsR + sumStride * j + 4);
            store (voices.sumsL + sumStride * j, Lanes {});
            store (voices.sumsL + sumStride * j + 4, Lanes {});
            store (voices.sumsR + sumStride * j, Lanes {});
            store (voices.sumsR + sumStride * j + 4, Lanes {});
            clickL[j] = 0.0f + ((sumL[0] + sumL[1]) + (sumL[2] + sumL[3]));
            clickR[j] = 0.0f + ((sumR[0] + sumR[1]) + (sumR[2] + sumR[3]));
        }
        std::fill (clickL + sounding, clickL + count, 0.0f);
        std::fill (clickR + sounding, clickR + count, 0.0f);
    }

    // Eight lanes at a time, the same sums; folded with left in lanes 0-3 and right in lanes
    // 4-7 of one register, so both sides fold in the same three additions as above.
    __attribute__ ((target ("avx2")))
    void stepClicksWide (LandingClicks::Voices& voices, int count, const ClickStart* starts, int startCount,
                         float* clickL, float* clickR) noexcept
    {
        const int sounding = stepClicksOf<WideLanes, WideIntLanes, 8> (voices, count, starts, startCount);
        int j = 0;
        // Four samples at a time: their halves side by side, the pairs and the sums by
        // horizontal additions (each the same two numbers added, in either order).
        for (; j + 4 <= sounding; j += 4)
        {
            __m256 halves[4];
            for (int q = 0; q < 4; ++q)
            {
                float* l = voices.sumsL + sumStride * (j + q);
                float* r = voices.sumsR + sumStride * (j + q);
                const __m256 accL = _mm256_load_ps (l), accR = _mm256_load_ps (r);
                _mm256_store_ps (l, _mm256_setzero_ps());
                _mm256_store_ps (r, _mm256_setzero_ps());
                halves[q] = _mm256_add_ps (_mm256_permute2f128_ps (accL, accR, 0x20), _mm256_permute2f128_ps (accL, accR, 0x31));
            }
            const __m256 pairs01 = _mm256_hadd_ps (halves[0], halves[1]);
            const __m256 pairs23 = _mm256_hadd_ps (halves[2], halves[3]);
            const __m256 sums = _mm256_add_ps (_mm256_setzero_ps(), _mm256_hadd_ps (pairs01, pairs23));
            _mm_storeu_ps (clickL + j, _mm256_castps256_ps128 (sums));
            _mm_storeu_ps (clickR + j, _mm256_extractf128_ps (sums, 1));
        }
        for (; j < sounding; ++j)
        {
            const WideLanes accL = *reinterpret_cast<const AlignedWideLanes*> (voices.sumsL + sumStride * j);
            const WideLanes accR = *reinterpret_cast<const AlignedWideLanes*> (voices.sumsR + sumStride * j);
            *reinterpret_cast<AlignedWideLanes*> (voices.sumsL + sumStride * j) = WideLanes {};
            *reinterpret_cast<AlignedWideLanes*> (voices.sumsR + sumStride * j) = WideLanes {};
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
} // namespace

void LandingClicks::run (int samples, int now, double sampleRate, float* clickL, float* clickR, bool wide) noexcept
{
    // The run ends before the next control tick, so the tick counter runs on by one a sample.
    // The clicks that start in it take their voices in turn; the bank steps through the whole
    // run at once, each group starting its clicks' voices at their samples.
    ClickStart starts[numPending];
    int startCount = 0;
    while (cursor < count && pending[cursor].offset <= now + samples - 1)
    {
        const Click& c = pending[cursor++];
        const int v = voiceCursor;
        voiceCursor = (voiceCursor + 1) % numVoices;

        const double w = juce::MathConstants<double>::twoPi * std::min (0.45 * sampleRate, (double) c.hz) / sampleRate;
        ClickStart& s = starts[startCount++];
        s.at = std::max (0, c.offset - now);
        s.voice = v;
        s.left = length;
        s.level = c.level;
        s.rotCos = (float) (decay * std::cos (w));
        s.rotSin = (float) (decay * std::sin (w));
        s.gainL = std::sqrt (1.0f - c.pan);
        s.gainR = std::sqrt (c.pan);
    }

    if (voices.sounding == 0 && startCount == 0)
    {
        std::fill (clickL, clickL + samples, 0.0f);
        std::fill (clickR, clickR + samples, 0.0f);
        return;
    }
    if (wide)
        stepClicksWide (voices, samples, starts, startCount, clickL, clickR);
    else
        stepClicksNarrow (voices, samples, starts, startCount, clickL, clickR);
}
} // namespace vorn::tarnelo
