// The sweeps' values worked out ahead (see InsertSweeps.cpp), four samples at a time: the
// sweep's phase, cosine and sine of four samples in the lanes of one register. Built for AVX2.

#include "engine/fx/InsertLanesWide.h"

namespace vorn
{
namespace
{
    using namespace insertlanes::sweeps;
    using Fours = wide::Doubles;

    /** sineOfFloatAngle() for four samples, lane by lane the same steps. */
    inline Quad sinesOfFloatAngles (const Fours& turnC, const Fours& turnS, const Fours& phase, const Offset& offset) noexcept
    {
        // The phase is narrowed before the multiply, so theta carries the rounding of an angle
        // worked out in float.
        const Quad theta = twoPiF * wide::narrowed (phase) + offset.angle;
        // Sine and cosine of the turned angle by the addition formulas, so an offset costs no
        // further sine call.
        const Fours s = turnS * offset.cos + turnC * offset.sin;
        const Fours c = turnC * offset.cos - turnS * offset.sin;
        // How far the float angle lies from the exact one; the sine is then corrected to first
        // order, sin(a + e) being about sin a + e cos a.
        const Fours rounding = wide::widened (theta) - (twoPi * phase + (double) offset.angle);
        return wide::narrowed (s + c * rounding);
    }

    /** The PHASER's power series for four samples, each multiply-add fused as in the plain code. */
    inline Quad phaserSeriesOf (const Fours* c, const Quad& sweep) noexcept
    {
        const Fours s = wide::widened (sweep);
        const Fours s2 = s * s, s4 = s2 * s2, s8 = s4 * s4;
        // Neighbouring terms are paired, then joined by s2, s4 and s8, which shortens the
        // dependency chain. Another grouping would round differently from the plain code.
        const Fours q0 = fused (c[1], s, c[0]), q1 = fused (c[3], s, c[2]), q2 = fused (c[5], s, c[4]);
        const Fours q3 = fused (c[7], s, c[6]), q4 = fused (c[9], s, c[8]), q5 = fused (c[11], s, c[10]);
        const Fours r0 = fused (q1, s2, q0), r1 = fused (q3, s2, q2), r2 = fused (q5, s2, q4);
        const Fours sum = fused (fused (c[12], s4, r2), s8, fused (r1, s4, r0));
        return wide::narrowed (sum);
    }

    template <SweepUse use>
    inline void sweepValuesOf (int n, const double* phase, const double* turnC, const double* turnS, float (*value)[2],
                               const double* series, float sr) noexcept
    {
        // Filled for the PHASER only; the other uses get a null series and must not read it.
        Fours c[seriesTerms];
        if constexpr (use == SweepUse::phaserSeries)
            for (int p = 0; p < seriesTerms; ++p)
                c[p] = Fours (series[p]);
        // Takes whole groups of four, so n must be a multiple of four: the caller rounds 5 up to 8
        // and fills the spare turns.
        for (int j = 0; j < n; j += 4)
        {
            const Fours ph = Fours::load_unaligned (phase + j);
            const Fours tc = Fours::load_unaligned (turnC + j);
            const Fours ts = Fours::load_unaligned (turnS + j);
            Quad left, right;
            if constexpr (use == SweepUse::phaserSeries)
            {
                left = phaserSeriesOf (c, sinesOfFloatAngles (tc, ts, ph, offset07));
                right = phaserSeriesOf (c, sinesOfFloatAngles (tc, ts, ph, noOffset));
            }
            else if constexpr (use == SweepUse::flangerDelay)
            {
                // A sine from -1 to 1 gives 0.6 to 7.6 ms; at 48000 Hz, 7.6 ms becomes 364.8
                // samples.
                const Quad msL = 0.6f + 3.5f * (1.0f + sinesOfFloatAngles (tc, ts, ph, noOffset));
                const Quad msR = 0.6f + 3.5f * (1.0f + sinesOfFloatAngles (tc, ts, ph, offset05));
                left = sr * msL / 1000.0f;
                right = sr * msR / 1000.0f;
            }
            else
            {
                left = sinesOfFloatAngles (tc, ts, ph, noOffset);
                right = sinesOfFloatAngles (tc, ts, ph, quarterCycle);
            }
            // Interleaves to L0 R0 L1 R1, then L2 R2 L3 R3; each store fills two rows of value.
            xsimd::zip_lo (left, right).store_unaligned (value[j]);
            xsimd::zip_hi (left, right).store_unaligned (value[j + 2]);
        }
    }
} // namespace

void insertlanes::sweeps::valuesWide (SweepUse use, int n, const double* phase, const double* turnC, const double* turnS,
                                      float (*value)[2], const double* series, float sr) noexcept
{
    // Turns the run-time use into a template argument, so the loop itself has no branch on it.
    switch (use)
    {
        case SweepUse::phaserSeries: sweepValuesOf<SweepUse::phaserSeries> (n, phase, turnC, turnS, value, series, sr); return;
        case SweepUse::flangerDelay: sweepValuesOf<SweepUse::flangerDelay> (n, phase, turnC, turnS, value, series, sr); return;
        case SweepUse::chorusSines: sweepValuesOf<SweepUse::chorusSines> (n, phase, turnC, turnS, value, series, sr); return;
    }
}
} // namespace vorn
