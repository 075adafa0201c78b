// The sweeps and carriers of CHORUS, PHASER, FLANGER, RING and FREQ SHIFT: a rotating phasor
// in place of sine calls, set again from the exact phase when it is due, and the values a code
// takes from it worked out some samples ahead.

#include "engine/fx/InsertLanes.h"

namespace vorn
{
using namespace insertlanes;

namespace
{
// sineOfFloatAngle() for four samples, lane by lane the same steps. (The helpers on four-lane
// vectors are always inlined and take them by reference: no such vector crosses a call between
// code built for different instruction sets.)
[[gnu::always_inline]] inline Floats4 sinesOfFloatAngles (const Doubles4& turnC, const Doubles4& turnS, const Doubles4& phase, const Offset& offset) noexcept
{
    const Floats4 theta = twoPiF * __builtin_convertvector (phase, Floats4) + offset.angle;
    const Doubles4 s = turnS * offset.cos + turnC * offset.sin;
    const Doubles4 c = turnC * offset.cos - turnS * offset.sin;
    const Doubles4 rounding = __builtin_convertvector (theta, Doubles4) - (twoPi * phase + (double) offset.angle);
    return __builtin_convertvector (s + c * rounding, Floats4);
}

// phaserCoefficients()'s series for four samples, each multiply-add fused (the result stays
// well within float rounding of the exact coefficient; every build gives the same numbers).
// (No lambda: one left out of line would be built for the plain instruction set.)
template <bool wide>
[[gnu::always_inline]] inline Floats4 phaserSeriesOf (const Doubles4* c, const Floats4& sweep) noexcept
{
    const Doubles4 s = __builtin_convertvector (sweep, Doubles4);
    const Doubles4 s2 = s * s, s4 = s2 * s2, s8 = s4 * s4;
    const Doubles4 q0 = fused<wide> (c[1], s, c[0]), q1 = fused<wide> (c[3], s, c[2]), q2 = fused<wide> (c[5], s, c[4]);
    const Doubles4 q3 = fused<wide> (c[7], s, c[6]), q4 = fused<wide> (c[9], s, c[8]), q5 = fused<wide> (c[11], s, c[10]);
    const Doubles4 r0 = fused<wide> (q1, s2, q0), r1 = fused<wide> (q3, s2, q2), r2 = fused<wide> (q5, s2, q4);
    const Doubles4 sum = fused<wide> (fused<wide> (c[12], s4, r2), s8, fused<wide> (r1, s4, r0));
    return __builtin_convertvector (sum, Floats4);
}

// The sweep's values of one code for n samples (a multiple of four; the inputs are readable
// that far): the two sines, then what the code makes of them. `series` holds the PHASER's
// power coefficients, each in all four lanes.
enum class SweepUse
{
    phaserSeries,
    flangerDelay,
    chorusSines
};

template <SweepUse use, bool wide>
[[gnu::always_inline]] inline void sweepValuesOf (int n, const double* phase, const double* turnC, const double* turnS,
                                                  float (*value)[2], const Doubles4* series, float sr) noexcept
{
    for (int j = 0; j < n; j += 4)
    {
        Doubles4 ph, tc, ts;
        std::memcpy (&ph, phase + j, sizeof (ph));
        std::memcpy (&tc, turnC + j, sizeof (tc));
        std::memcpy (&ts, turnS + j, sizeof (ts));
        Floats4 left, right;
        if constexpr (use == SweepUse::phaserSeries)
        {
            left = phaserSeriesOf<wide> (series, sinesOfFloatAngles (tc, ts, ph, offset07));
            right = phaserSeriesOf<wide> (series, sinesOfFloatAngles (tc, ts, ph, noOffset));
        }
        else if constexpr (use == SweepUse::flangerDelay)
        {
            const Floats4 msL = 0.6f + 3.5f * (1.0f + sinesOfFloatAngles (tc, ts, ph, noOffset));
            const Floats4 msR = 0.6f + 3.5f * (1.0f + sinesOfFloatAngles (tc, ts, ph, offset05));
            left = sr * msL / 1000.0f;
            right = sr * msR / 1000.0f;
        }
        else
        {
            left = sinesOfFloatAngles (tc, ts, ph, noOffset);
            right = sinesOfFloatAngles (tc, ts, ph, quarterCycle);
        }
        store4 (value[j], __builtin_shufflevector (left, right, 0, 4, 1, 5));
        store4 (value[j + 2], __builtin_shufflevector (left, right, 2, 6, 3, 7));
    }
}

template <SweepUse use>
void sweepValuesNarrow (int n, const double* phase, const double* turnC, const double* turnS, float (*value)[2],
                        const Doubles4* series, float sr) noexcept
{
    sweepValuesOf<use, false> (n, phase, turnC, turnS, value, series, sr);
}

template <SweepUse use>
__attribute__ ((target ("avx2"))) void sweepValuesWide (int n, const double* phase, const double* turnC, const double* turnS,
                                                        float (*value)[2], const Doubles4* series, float sr) noexcept
{
    sweepValuesOf<use, true> (n, phase, turnC, turnS, value, series, sr);
}

template <SweepUse use>
void sweepValues (bool wide, int n, const double* phase, const double* turnC, const double* turnS, float (*value)[2],
                  const Doubles4* series, float sr) noexcept
{
    if (wide)
    {
        sweepValuesWide<use> (n, phase, turnC, turnS, value, series, sr);
        return;
    }
    (void) wide;
    sweepValuesNarrow<use> (n, phase, turnC, turnS, value, series, sr);
}
} // namespace

// Brings the carrier to where the samples taken have left it and drops the rest.
void InsertFx::settle (Ahead& ahead, Carrier& carrier) noexcept
{
    if (ahead.next > 0 && ahead.next == ahead.count)
    {
        carrier = ahead.last;
    }
    else
    {
        for (int j = 0; j < ahead.next; ++j)
        {
            follow (carrier, ahead.phase[j], ahead.increment);
            stepped (carrier, ahead.phase[j + 1]);
        }
    }
    ahead.count = ahead.next = 0;
}

void InsertFx::fillAhead (int code) noexcept
{
    const bool shifting = code == (int) InsertCode::freqShift;
    Ahead& ahead = shifting ? shiftAhead : sweepAhead;
    Carrier& start = shifting ? shiftCarrier : lfoCarrier;
    // Grow the run only when the last one was taken to its end and the phase went on as foreseen.
    const bool usedUp = ahead.count > 0 && ahead.next >= ahead.count && ahead.phase[ahead.next] == (shifting ? shiftPhase : lfoPhase);
    settle (ahead, start);
    const int n = ahead.size = usedUp ? std::min (2 * ahead.size, aheadMax) : 1;

    // The samples one by one as they would run, on a copy of the carrier.
    const double increment = shifting ? set.shiftInc : set.lfoInc;
    Carrier carrier = start;
    double phase = shifting ? shiftPhase : lfoPhase;
    double turnC[aheadMax + 4], turnS[aheadMax + 4];
    const bool moving = shifting || increment > 0.0; // the sweep stands still at no increment
    for (int j = 0; j < n;)
    {
        // follow() sets the carrier afresh when it is due; after that it would not again for
        // the rest of its 256 steps, as long as the phase and the increment are numbers.
        follow (carrier, phase, increment);
        const int stretch = phase == phase && increment == increment ? std::min (n - j, 256 - carrier.age) : 1;
        Phasor turn = carrier.turn;
        for (const int end = j + stretch; j < end; ++j)
        {
            ahead.phase[j] = phase;
            turnC[j] = turn.c;
            turnS[j] = turn.s;
            if (moving)
                phase = advance (phase, increment);
            turn.next();
        }
        carrier.turn = turn;
        carrier.phase = phase;
        carrier.age += stretch;
    }
    ahead.last = carrier;
    ahead.phase[n] = phase;
    ahead.code = code;
    ahead.count = n;
    ahead.next = 0;
    ahead.increment = increment;
    ahead.rate = sampleRate;

    float (*value)[2] = ahead.value;
    if (shifting)
    {
        for (int j = 0; j < n; ++j)
        {
            value[j][0] = (float) turnC[j];
            value[j][1] = (float) turnS[j];
        }
        return;
    }

    const double* phases = ahead.phase;
    if (code == (int) InsertCode::phaser && ! (phaserFitted && phaserRate == sampleRate))
    {
        for (int j = 0; j < n; ++j)
            phaserCoefficients (sineOfFloatAngle (turnC[j], turnS[j], phases[j], offset07),
                                sineOfFloatAngle (turnC[j], turnS[j], phases[j], noOffset), value[j]);
        return;
    }

    // Whole groups of four; the lanes past n work on harmless numbers and are not taken.
    const int whole = (n + 3) & ~3;
    for (int j = n; j < whole; ++j)
        turnC[j] = turnS[j] = 0.0;
    const float sr = (float) sampleRate;
    if (code == (int) InsertCode::phaser)
    {
        static_assert (phaserTerms == 13);
        Doubles4 series[phaserTerms];
        for (int p = 0; p < phaserTerms; ++p)
            series[p] = Doubles4 {} + phaserPairs[p][0];
        sweepValues<SweepUse::phaserSeries> (wideLanes, whole, phases, turnC, turnS, value, series, sr);
    }
    else if (code == (int) InsertCode::flanger)
    {
        sweepValues<SweepUse::flangerDelay> (wideLanes, whole, phases, turnC, turnS, value, nullptr, sr);
    }
    else
    {
        sweepValues<SweepUse::chorusSines> (wideLanes, whole, phases, turnC, turnS, value, nullptr, sr);
    }
}
} // namespace vorn
