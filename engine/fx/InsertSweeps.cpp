// The sweeps and carriers of CHORUS, PHASER, FLANGER, RING and FREQ SHIFT: a rotating phasor
// in place of sine calls, set again from the exact phase when it is due, and the values a code
// takes from it worked out some samples ahead.

#include "engine/fx/InsertLanes.h"

namespace vorn
{
using namespace insertlanes;

namespace
{
using namespace insertlanes::sweeps;

// The PHASER's power series at a sweep value, each multiply-add fused (the result stays well
// within float rounding of the exact coefficient; the kernel gives the same numbers).
inline float phaserSeriesOf (const double* c, float sweep) noexcept
{
    const double s = sweep;
    const double s2 = s * s, s4 = s2 * s2, s8 = s4 * s4;
    const double q0 = fused (c[1], s, c[0]), q1 = fused (c[3], s, c[2]), q2 = fused (c[5], s, c[4]);
    const double q3 = fused (c[7], s, c[6]), q4 = fused (c[9], s, c[8]), q5 = fused (c[11], s, c[10]);
    const double r0 = fused (q1, s2, q0), r1 = fused (q3, s2, q2), r2 = fused (q5, s2, q4);
    return (float) fused (fused (c[12], s4, r2), s8, fused (r1, s4, r0));
}

// The sweep's values of one code for n samples, one at a time (the kernel takes four at once).
template <SweepUse use>
void valuesNarrow (int n, const double* phase, const double* turnC, const double* turnS, float (*value)[2], const double* series,
                   float sr) noexcept
{
    for (int j = 0; j < n; ++j)
    {
        const double ph = phase[j], tc = turnC[j], ts = turnS[j];
        if constexpr (use == SweepUse::phaserSeries)
        {
            value[j][0] = phaserSeriesOf (series, sineOfFloatAngle (tc, ts, ph, offset07));
            value[j][1] = phaserSeriesOf (series, sineOfFloatAngle (tc, ts, ph, noOffset));
        }
        else if constexpr (use == SweepUse::flangerDelay)
        {
            const float msL = 0.6f + 3.5f * (1.0f + sineOfFloatAngle (tc, ts, ph, noOffset));
            const float msR = 0.6f + 3.5f * (1.0f + sineOfFloatAngle (tc, ts, ph, offset05));
            value[j][0] = sr * msL / 1000.0f;
            value[j][1] = sr * msR / 1000.0f;
        }
        else
        {
            value[j][0] = sineOfFloatAngle (tc, ts, ph, noOffset);
            value[j][1] = sineOfFloatAngle (tc, ts, ph, quarterCycle);
        }
    }
}

template <SweepUse use>
void sweepValues (bool wide, int n, const double* phase, const double* turnC, const double* turnS, float (*value)[2],
                  const double* series, float sr) noexcept
{
    if (wide)
        valuesWide (use, n, phase, turnC, turnS, value, series, sr);
    else
        valuesNarrow<use> (n, phase, turnC, turnS, value, series, sr);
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
        static_assert (phaserTerms == seriesTerms);
        double series[phaserTerms];
        for (int p = 0; p < phaserTerms; ++p)
            series[p] = phaserPairs[p][0];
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
