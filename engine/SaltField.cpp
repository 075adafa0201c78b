#include "engine/SaltField.h"

#include "engine/GrainMotion.h"
#include "engine/GrainJumps.h"
#include "engine/JumpOdds.h"
#include "engine/KickReach.h"
#include "engine/LandingClicks.h"
#include "engine/MotionGrid.h"
#include "engine/PlateModes.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/RandomDraws.h"
#include "engine/ValueReading.h"
#include "sound/SaltDirections.h"

// The grid, the movers, the kick's reach and the jumpers have kernels for eight-lane registers
// beside their plain forms (MotionGrid, GrainMotion, KickReach, GrainJumps); the tick takes them
// when it is told to (`wide`).
#define TARNELO_ALWAYS_INLINE __attribute__ ((always_inline)) inline
#define TARNELO_NEVER_INLINE __attribute__ ((noinline))

namespace vorn::tarnelo
{
// The salt's grains. The frame calls pour when a pour is due (the generators are already
// reseeded and the pending clicks cleared) and tick at every control tick (it serves the
// picture right after it).

namespace
{
    // The motion grid from the modes that take part: per cell the root of the sum of their
    // squared motion, summed in mode order. Returns the largest cell, at least 1e-6. (The
    // kernel: MotionGridWide.cpp.)
    float motionGridPlain (float* grid, const float* partQ, const float* const* partView, int parts) noexcept
    {
        float largest = 1e-6f;
        for (int c = 0; c < SaltField::gridSize * SaltField::gridSize; ++c)
        {
            float sum = 0.0f;
            for (int j = 0; j < parts; ++j)
            {
                const float t = partView[j][c] * partQ[j];
                sum += t * t;
            }
            grid[c] = std::sqrt (sum);
            largest = std::max (largest, grid[c]);
        }
        return largest;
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
        const float n = std::nearbyint (values[pid::saltAmount] * (float) SaltField::maxGrains);
        return n > 0.0f ? (int) std::min (n, (float) SaltField::maxGrains) : 0;
    }
} // namespace

//==================================================================================================
void SaltField::pour (const Values& values, int shape)
{
    std::fill (std::begin (grainAlive), std::end (grainAlive), false);
    grainCount = 0;
    liveCount = 0;

    const int n = targetGrains (values);
    const bool round = shape == roundPlate;
    RandomDraws draws (random);
    for (int i = 0; i < n; ++i)
    {
        layGrain (draws, round, grainX[i], grainY[i]);
        grainAlive[i] = true;
    }
    draws.handBack (random);
    grainCount = n;
    liveCount = n;
}


//==================================================================================================
// The grains' jumps in passes. What a mover's jump hangs on besides the salt generator comes
// first, for all movers at once; then a tight walk of the generator over the movers finds the
// jumpers (a mover's chance draw decides whether it takes one draw or three); then the jumpers
// move, in order, from the states they were given; then the landings that click draw their
// clicks, in order. Draws, formulas and the order of the landings are the ones of a grain by
// grain loop; the passes only keep the generator's walk free of float work and of branches
// that the draws decide. A kick goes the same way.
namespace
{
    // Per mover: the bound on the raised salt state for the chance 6e / ratio, and the length
    // factor min (sqrt (8e / ratio), 2), e being its motion above the threshold. Returns whether
    // any bound is RandomDraws::oddBound. (The kernel: JumpOddsWide.cpp.)
    bool jumpOddsPlain (const float* excess, int count, float ratio, juce::uint64* bounds, float* reach) noexcept
    {
        bool odd = false;
        for (int m = 0; m < count; ++m)
        {
            const float e = excess[m];
            bounds[m] = RandomDraws::chanceBound (6.0f * e / ratio);
            reach[m] = std::min (std::sqrt (8.0f * e / ratio), 2.0f);
            odd = odd || bounds[m] == RandomDraws::oddBound;
        }
        return odd;
    }

    // x < bound ? below : otherwise, as a conditional move: the compiler would rather branch,
    // and the outcome is a coin toss that no predictor guesses.
    TARNELO_ALWAYS_INLINE juce::uint64 pickBelow (juce::uint64 x, juce::uint64 bound, juce::uint64 below,
                                                  juce::uint64 otherwise) noexcept
    {
        asm ("cmpq %[bound], %[x]\n\tcmovbq %[below], %[out]"
             : [out] "+r" (otherwise) : [x] "r" (x), [bound] "r" (bound), [below] "r" (below) : "cc");
        return otherwise;
    }

    // Walks the salt generator (raised) over a list of grains that may jump: the one at place m
    // jumps when its chance draw lies below boundOf (m) (see RandomDraws::chanceBound) and then
    // takes three draws, else one. Lists the jumpers' places with the raised state after their
    // three draws (the third is that state's draw, the second one step behind) and returns how
    // many. No branch per grain: whether one jumps is the generator's to say. `checkOdd`: some
    // bound may be RandomDraws::oddBound, where the float is compared instead.
    template <bool checkOdd, typename BoundOf>
    TARNELO_ALWAYS_INLINE int pickJumpers (juce::uint64& raised, int count, BoundOf boundOf, int* jumpers,
                                           juce::uint64* after) noexcept
    {
        juce::uint64 r = raised;
        std::uint64_t listed = 0;
#pragma GCC unroll 2
        for (int m = 0; m < count; ++m)
        {
            const juce::uint64 bound = boundOf (m);
            const juce::uint64 r3 = RandomDraws::aheadRaised<3> (r);
            r = RandomDraws::aheadRaised<1> (r); // the chance draw's state
            jumpers[listed] = m;
            after[listed] = r3;
            if constexpr (checkOdd)
            {
                if (bound == RandomDraws::oddBound)
                {
                    const bool jumps = ! (RandomDraws::floatOf (RandomDraws::lower (r)) > RandomDraws::oddChance);
                    listed += jumps ? 1 : 0;
                    r = jumps ? r3 : r;
                    continue;
                }
            }
            // below the bound: take r3 and count the jumper (the carry of the comparison)
            asm ("cmpq %[bound], %[r]\n\tcmovbq %[r3], %[r]\n\tadcq $0, %[listed]"
                 : [r] "+r" (r), [listed] "+r" (listed) : [bound] "rm" (bound), [r3] "r" (r3) : "cc");
        }
        raised = r;
        return (int) listed;
    }

    TARNELO_NEVER_INLINE int pickMovingJumpers (juce::uint64& raised, int count, const juce::uint64* bounds, bool odd,
                                                int* jumpers, juce::uint64* after) noexcept
    {
        const auto boundOf = [bounds] (int m) { return bounds[m]; };
        if (odd)
            return pickJumpers<true> (raised, count, boundOf, jumpers, after);
        // The same walk with the registers spelled out: the compiler's version of it copies
        // the count and the bound about.
        juce::uint64 r = raised;
        std::uint64_t listed = 0;
        const juce::uint64 a1 = RandomDraws::leaps[1].a, a3 = RandomDraws::leaps[3].a;
        const juce::uint64 c1 = RandomDraws::leaps[1].c << 16, c3 = RandomDraws::leaps[3].c << 16;
        // One mover: r3 and r1 from r; list it at `listed`; below its bound r takes r3 and the
        // carry counts it.
#define TARNELO_PICK_ONE(placeOperand, offset)                                  \
            "movq %[r], %[r3]\n\t"                                              \
            "imulq %[a3], %[r3]\n\t"                                            \
            "imulq %[a1], %[r]\n\t"                                             \
            "addq %[c3], %[r3]\n\t"                                             \
            "addq %[c1], %[r]\n\t"                                              \
            "movl " placeOperand ", (%[jumpers],%[listed],4)\n\t"               \
            "movq %[r3], (%[after],%[listed],8)\n\t"                            \
            "cmpq " offset "(%[bounds],%[m],8), %[r]\n\t"                       \
            "cmovbq %[r3], %[r]\n\t"                                            \
            "adcq $0, %[listed]\n\t"
        std::uint64_t m = 0;
        for (; m + 2 <= (std::uint64_t) count; m += 2)
        {
            juce::uint64 r3, next;
            asm (TARNELO_PICK_ONE ("%k[m]", "")
                 "leal 1(%[m]), %k[next]\n\t"
                 TARNELO_PICK_ONE ("%k[next]", "8")
                 : [r] "+r" (r), [r3] "=&r" (r3), [next] "=&r" (next), [listed] "+r" (listed)
                 : [a1] "r" (a1), [a3] "r" (a3), [c1] "r" (c1), [c3] "r" (c3), [m] "r" (m),
                   [jumpers] "r" (jumpers), [after] "r" (after), [bounds] "r" (bounds)
                 : "cc", "memory");
        }
        if (m < (std::uint64_t) count)
        {
            juce::uint64 r3;
            asm (TARNELO_PICK_ONE ("%k[m]", "")
                 : [r] "+r" (r), [r3] "=&r" (r3), [listed] "+r" (listed)
                 : [a1] "r" (a1), [a3] "r" (a3), [c1] "r" (c1), [c3] "r" (c3), [m] "r" (m),
                   [jumpers] "r" (jumpers), [after] "r" (after), [bounds] "r" (bounds)
                 : "cc", "memory");
        }
 #undef TARNELO_PICK_ONE
        raised = r;
        return (int) listed;
    }

    TARNELO_NEVER_INLINE int pickKickedJumpers (juce::uint64& raised, int count, juce::uint64 bound, int* jumpers,
                                                juce::uint64* after) noexcept
    {
        const auto boundOf = [bound] (int) { return bound; };
        return bound == RandomDraws::oddBound ? pickJumpers<true> (raised, count, boundOf, jumpers, after)
                                              : pickJumpers<false> (raised, count, boundOf, jumpers, after);
    }

    // The n-th click of a tick (n <= 2 x maxGrains: a grain jumps and is kicked at most once
    // each) is kept when intOf (draw, n) < 12, i.e. when draw x n < 12 x 2^32, i.e. when the
    // raised state is below keptBelow[n] = ceil (12 x 2^32 / n) x 2^32.
    struct KeptBelow
    {
        juce::uint64 raised[2 * SaltField::maxGrains + 1] {};

        constexpr KeptBelow()
        {
            constexpr juce::uint64 limit = (juce::uint64) LandingClicks::numPending << 32;
            raised[0] = ~juce::uint64 (0);
            for (juce::uint64 n = 1; n <= 2 * SaltField::maxGrains; ++n)
                raised[n] = RandomDraws::raisedBound ((limit + n - 1) / n);
        }
    };
    constexpr KeptBelow keptBelow;

    // The reservoir's common case: a full reservoir drops the click, and its draws need not be
    // turned into numbers. Walks the click generator (raised) over clickers [from, to) while
    // they are dropped (draws: 3 the TUNE draw with candidates, then the keep draw after the
    // click's own) and returns the first that is kept, or `to`.
    template <bool withPlaces>
    TARNELO_NEVER_INLINE int dropClicks (juce::uint64& raised, int& clicking, int from, int to, juce::uint64 tunedBelow) noexcept
    {
        juce::uint64 r = raised, n = (juce::uint64) clicking + 1;
        int c = from;
#pragma GCC unroll 2
        for (; c < to; ++c, ++n)
        {
            juce::uint64 keep;
            if constexpr (withPlaces)
            {
                // tuned: the click's own draws are five, else four
                const juce::uint64 r5 = RandomDraws::aheadRaised<5> (r), r6 = RandomDraws::aheadRaised<6> (r);
                keep = pickBelow (RandomDraws::aheadRaised<3> (r), tunedBelow, r6, r5);
            }
            else
            {
                keep = RandomDraws::aheadRaised<4> (r);
            }
            if (keep < keptBelow.raised[n])
                break;
            r = keep;
        }
        raised = r;
        clicking = (int) n - 1;
        return c;
    }
} // namespace

//==================================================================================================
void SaltField::tick (const Values& values, const TickInputs& in, LandingClicks& clicks, bool wide)
{
    const PlateModes& plate = in.plate;
    const ShapeTable& table = plate.table();
    const float aspect = table.aspect;
    const bool round = plate.shape == roundPlate;

    RandomDraws saltDraws (random);
    RandomDraws clickDraws (clicks.random);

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
    float partQ[PlateModes::maxModes];
    const float* partView[PlateModes::maxModes];
    int parts = 0;
    float placeAmp[4] {}, placeHz[4] {};
    for (int k = 0; k < plate.modeCount; ++k)
    {
        const float q = 3.0f * std::sqrt (plate.modeRe[k] * plate.modeRe[k] + plate.modeIm[k] * plate.modeIm[k]) * plate.modeWeight[k];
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
                placeHz[p] = plate.modeFreq[k];
                break;
            }
        }
    }

    static_assert (gridSize * gridSize == motionGridCells);
    const float largest = wide ? motionGridWide (grid, partQ, partView, parts)
                                    : motionGridPlain (grid, partQ, partView, parts);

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
    const juce::uint64 tunedRaised = RandomDraws::raisedBound (tunedBelow);
    float tunedHz[4][3] {};
    for (int p = 0; p < places; ++p)
    {
        const int octaves = (int) std::round (std::log2 ((double) pitch / (double) placeHz[p]));
        for (int j = 0; j < 3; ++j)
            tunedHz[p][j] = std::ldexp (placeHz[p], std::max (octaves + j - 1, 0));
    }

    // 4. The pending clicks are the ones of the coming interval only.
    clicks.clearPending();
    int landings = 0, clicking = 0, clickers = 0;
    const float jumpScale = 0.004f + 0.04f * values[pid::saltJump];
    const float clickThreshold = 0.35f * jumpScale;
    const int interval = std::max (1, in.tickInterval);

    // A click's draws, in order: 1 its offset, 2 its level, then with candidates 3 the TUNE
    // draw and either 4 the place and 5 the octave or 4 the free pitch; without candidates
    // 3 the free pitch. A full reservoir then draws whether to keep it and where.
    // Every landing counts in `landings`; it clicks unless its `a` lies below the click
    // threshold, and those are listed (clickerA, clickerPan, clickerGain) to draw their clicks
    // after all landings, in the same order.
    auto click = [&] (float a, float pan, float gain)
    {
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
        if (clicks.count < LandingClicks::numPending)
        {
            slot = clicks.count++;
        }
        else
        {
            const auto keep = clickDraws.ahead (used + 1);
            if (RandomDraws::intOf (keep, clicking) >= LandingClicks::numPending)
            {
                clickDraws.moveTo (keep);
                return;
            }
            slot = RandomDraws::intOf (clickDraws.ahead (used + 2), LandingClicks::numPending);
            end = used + 2;
        }

        const int offset = RandomDraws::intOf (clickDraws.ahead (1), interval);
        const float r2 = RandomDraws::floatOf (clickDraws.ahead (2));
        const float hz = tuned ? tunedHz[RandomDraws::intOf (clickDraws.ahead (4), places)][RandomDraws::intOf (clickDraws.ahead (5), 3)]
                               : pitch * (0.6f + 0.8f * RandomDraws::floatOf (clickDraws.ahead (used)));
        clickDraws.moveTo (clickDraws.ahead (end));
        clicks.pending[slot] = { offset, (0.5f + 0.5f * r2) * std::min (a / 0.02f, 1.0f) * gain, pan, hz };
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
        const float drift = 0.6f * in.tilt;

        // The motion under every slot first (dead ones too: reading costs less than asking).
        // Only those that move more than they grip can jump; they are listed on the way.
        const int movers = wide ? grainMotionWide (grid, grainX, grainY, grainMotion, grainAlive, threshold,
                                                   moverIndex, moverExcess, grainCount)
                                : grainMotionPlain (grid, grainX, grainY, grainMotion, grainAlive, threshold,
                                                    moverIndex, moverExcess, 0, grainCount, 0);

        // Draws: 1 whether it jumps, then for a jumper 2 how far, 3 which way.
        static_assert (maxGrains % 8 == 0); // the kernel fills the odds up to eight movers at a time
        const bool odd = wide ? jumpOddsWide (moverExcess, movers, ratio, jumpBound, jumpReach)
                                   : jumpOddsPlain (moverExcess, movers, ratio, jumpBound, jumpReach);
        juce::uint64 raised = RandomDraws::raise (saltDraws.state);
        const int jumpers = pickMovingJumpers (raised, movers, jumpBound, odd, jumperMover, jumperState);
        saltDraws.moveTo (RandomDraws::lower (raised));

        static_assert (sizeof (juce::Point<float>) == 2 * sizeof (float)); // the directions as x, y pairs
        const JumpSettings settings { jumpScale, aspect, drift, clickThreshold, aspect == 1.0f, round, rim, &dirs[0].x };
        const JumpArrays arrays { grainX, grainY, grainAlive, moverIndex, jumpReach, jumperMover, jumperState,
                                  clickerA, clickerPan, clickerGain };
        JumpTally tally;
        if (wide)
            grainJumpsWide (arrays, jumpers, settings, tally);
        else
            grainJumpsPlain (arrays, 0, jumpers, settings, tally);
        landings += tally.landings;
        liveCount -= tally.fallen;
        clickers = tally.clickers;
    }

    // 6. KICK: a strike throws the grains round its point outwards.
    const float K = in.kick;
    if (liveCount > 0 && K > 0.001f)
    {
        const float radius = 0.12f + 0.3f * K;
        const float farSquared = radius * radius * 1.001f;
        const float cx = in.lastHit.x, cy = in.lastHit.y;

        // The grains within reach first; then the generator decides which of them are thrown
        // (draws: 1 whether it is thrown, then for a thrown one 2 how far, 3 which way).
        const KickReach reach { cx, cy, aspect, farSquared, radius };
        const int near = wide ? kickReachWide (grainX, grainY, grainAlive, reach, kickDistance, moverIndex, grainCount)
                              : kickReachPlain (grainX, grainY, grainAlive, reach, kickDistance, moverIndex, 0,
                                                grainCount, 0);
        juce::uint64 raised = RandomDraws::raise (saltDraws.state);
        const int thrown = pickKickedJumpers (raised, near, RandomDraws::chanceBound (0.6f * K), jumperMover, jumperState);
        saltDraws.moveTo (RandomDraws::lower (raised));

        for (int n = 0; n < thrown; ++n)
        {
            const int i = moverIndex[jumperMover[n]];
            const juce::uint64 after = jumperState[n];
            float x = grainX[i], y = grainY[i];
            const float ax = (x - cx) * aspect, ay = y - cy;
            const float dist = kickDistance[i];
            const float m = (RandomDraws::floatOf (RandomDraws::lower (RandomDraws::behindRaised (after))) + 0.5f) * (1.0f - dist / radius) * (0.01f + 0.06f * K);
            const auto dir = dirs[(size_t) RandomDraws::intOf (RandomDraws::lower (after), 64)];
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
            ++landings;
            if (! (m < clickThreshold))
            {
                clickerA[clickers] = m;
                clickerPan[clickers] = x;
                clickerGain[clickers] = 0.5f;
                ++clickers;
            }
        }
    }

    // The clicks of the landings, in landing order.
    for (int c = 0; c < clickers; ++c)
    {
        if (clicks.count == LandingClicks::numPending)
        {
            juce::uint64 raised = RandomDraws::raise (clickDraws.state);
            c = places > 0 ? dropClicks<true> (raised, clicking, c, clickers, tunedRaised)
                           : dropClicks<false> (raised, clicking, c, clickers, tunedRaised);
            clickDraws.moveTo (RandomDraws::lower (raised));
            if (c == clickers)
                break;
        }
        click (clickerA[c], clickerPan[c], clickerGain[c]);
    }

    saltDraws.handBack (random);
    clickDraws.handBack (clicks.random);

    // 8. The landing rate follows this tick's landings (the frame spends the kick).
    landingTotal += landings;
    landingRate += 0.15f * ((float) (in.sampleRate * landings / interval) - landingRate);

    // 9. The click step starts entries from the front: order them by offset. Insertion sort is
    // stable, so equal offsets keep their order and the voices they take are always the same.
    for (int i = 1; i < clicks.count; ++i)
    {
        const LandingClicks::Click c = clicks.pending[i];
        int j = i;
        while (j > 0 && clicks.pending[j - 1].offset > c.offset)
        {
            clicks.pending[j] = clicks.pending[j - 1];
            --j;
        }
        clicks.pending[j] = c;
    }
}
} // namespace vorn::tarnelo
