// PHASER (code 5; A speed, B feedback): six swept first-order all-passes with feedback.

#include "engine/fx/InsertLanes.h"

namespace vorn
{
using namespace insertlanes;

// The sweep rate goes from 0.03 Hz through 0.3 Hz at a = 0.5 to 3 Hz, in cycles per sample.
void InsertFx::phaserSettings (float a, float b) noexcept
{
    const double sr = sampleRate;
    set.feedback = 0.8f * b;
    set.lfoInc = 0.03 * std::pow (100.0, (double) a) / sr;
}

// Maps a sweep of -1..1 to 200..4000 Hz, with 0 at about 894 Hz, and gives the first-order
// all-pass coefficient for that corner. This is the reference that fitPhaser fits and checks
// against.
double InsertFx::exactPhaserCoefficient (double sweep) const noexcept
{
    const double f = std::min (200.0 * std::pow (20.0, 0.5 * sweep + 0.5), 0.45 * sampleRate);
    const double t = std::tan (pi * f / sampleRate);
    return (t - 1.0) / (t + 1.0);
}

// Replaces the pow and tan of each coefficient by a polynomial in the sweep. The result holds for
// the current sampleRate alone; after a change of rate phaserCoefficients takes its direct path
// until this has run again.
void InsertFx::fitPhaser()
{
    // Chebyshev coefficients from the values at the nodes of a higher order, then turned into
    // powers of the sweep (evaluated in double, where that basis loses nothing that matters).
    constexpr int nodes = 32;
    double values[nodes];
    for (int j = 0; j < nodes; ++j)
        values[j] = exactPhaserCoefficient (std::cos (pi * (j + 0.5) / nodes));
    double chebyshev[phaserTerms];
    for (int m = 0; m < phaserTerms; ++m)
    {
        double sum = 0.0;
        for (int j = 0; j < nodes; ++j)
            sum += values[j] * std::cos (pi * m * (j + 0.5) / nodes);
        // The constant term averages the 32 values; the other terms need twice that, as a squared
        // cosine sums to 16 over the nodes, not 32.
        chebyshev[m] = sum * (m == 0 ? 1.0 : 2.0) / nodes;
    }
    double older[phaserTerms] {}, previous[phaserTerms] {}, current[phaserTerms] {};
    double powers[phaserTerms] {};
    for (int m = 0; m < phaserTerms; ++m)
    {
        // T0 = 1, T1 = s, T(m+1) = 2 s T(m) - T(m-1), as power coefficients.
        std::fill (std::begin (current), std::end (current), 0.0);
        // For m = 2, previous holds s and older holds 1, so the loop gives -1, 0, 2: the
        // polynomial 2 s^2 - 1.
        if (m == 0)
            current[0] = 1.0;
        else if (m == 1)
            current[1] = 1.0;
        else
            for (int p = 0; p < phaserTerms; ++p)
                current[p] = (p > 0 ? 2.0 * previous[p - 1] : 0.0) - older[p];
        for (int p = 0; p < phaserTerms; ++p)
            powers[p] += chebyshev[m] * current[p];
        // older must take previous before previous is overwritten.
        std::copy (std::begin (previous), std::end (previous), std::begin (older));
        std::copy (std::begin (current), std::end (current), std::begin (previous));
    }

    for (int p = 0; p < phaserTerms; ++p)
        phaserPairs[p][0] = phaserPairs[p][1] = powers[p];

    // Use the series only where it is as close as float rounding of the exact value.
    phaserFitted = true;
    // The flag and the rate are set ahead of the check, or phaserCoefficients would take its
    // direct path and the series would go untested.
    phaserRate = sampleRate;
    double worst = 0.0;
    for (int i = 0; i <= 1000; ++i)
    {
        // 1001 points from -1 to 1 in steps of 0.002. The exact value is taken at the same rounded
        // s, so rounding of the sweep does not count as error.
        const float s = (float) (-1.0 + i / 500.0);
        float k[2];
        phaserCoefficients (s, s, k);
        worst = std::max (worst, std::abs ((double) k[0] - exactPhaserCoefficient (s)));
    }
    // One point further off than this turns the series off for the whole range.
    phaserFitted = worst <= 2.0e-7;
}

void InsertFx::phaserCoefficients (float sweepL, float sweepR, float* k) const noexcept
{
    if (phaserFitted && phaserRate == sampleRate)
    {
        // Estrin's scheme (short dependency chains).
        static_assert (phaserTerms == 13);
        double c[phaserTerms];
        for (int p = 0; p < phaserTerms; ++p)
            c[p] = phaserPairs[p][0];
        const float sweep[2] = { sweepL, sweepR };
        for (int channel = 0; channel < 2; ++channel)
        {
            const double s = sweep[channel];
            const double s2 = s * s, s4 = s2 * s2, s8 = s4 * s4;
            const double q0 = c[0] + c[1] * s, q1 = c[2] + c[3] * s, q2 = c[4] + c[5] * s;
            const double q3 = c[6] + c[7] * s, q4 = c[8] + c[9] * s, q5 = c[10] + c[11] * s;
            const double r0 = q0 + q1 * s2, r1 = q2 + q3 * s2, r2 = q4 + q5 * s2;
            // r0 holds powers 0 to 3, r1 4 to 7 and r2 8 to 11; c[12] gets its twelfth power from
            // s4 times s8.
            k[channel] = (float) ((r0 + r1 * s4) + (r2 + c[12] * s4) * s8);
        }
        return;
    }
    // The formula of exactPhaserCoefficient in single precision, for when no fit matches the
    // current rate.
    const float sr = (float) sampleRate;
    const float sweep[2] = { sweepL, sweepR };
    for (int c = 0; c < 2; ++c)
    {
        const float f = std::min (200.0f * std::pow (20.0f, 0.5f * sweep[c] + 0.5f), 0.45f * sr);
        const float t = std::tan ((float) pi * f / sr);
        k[c] = (t - 1.0f) / (t + 1.0f);
    }
}

template <bool filled>
void InsertFx::phaserSample (float& l, float& r, float mix) noexcept
{
    if (! filled && ! ready (sweepAhead, lfoPhase)) [[unlikely]]
        return refilled<&InsertFx::phaserSample<true>> ((int) InsertCode::phaser, l, r, mix);
    const float* coefficient = take (sweepAhead, lfoPhase);
    const float x[2] = { l, r };
    float y[2];
    for (int c = 0; c < 2; ++c)
    {
        float state[6];
        // The stored states alternate left and right, so stage 3 of the right channel is at index
        // 7; phaserStages gets one channel's six in a row.
        for (int stage = 0; stage < 6; ++stage)
            state[stage] = phaserState[2 * stage + c];
        const float u = fused (phaserFeedback[c], set.feedback, x[c]);
        phaserFeedback[c] = phaserStages (u, coefficient[c], state, [] (float a, float b, float d) { return fused (a, b, d); });
        for (int stage = 0; stage < 6; ++stage)
            phaserState[2 * stage + c] = state[stage];
        y[c] = 0.7f * (x[c] + phaserFeedback[c]);
    }
    // No sample is stored in the line here, but the index still moves on, as it does in
    // phaserWideRun.
    if (++writeIndex >= (int) delayL.size())
        writeIndex = 0;
    finish (l, r, x, y, mix, true);
}

template void InsertFx::phaserSample<false> (float&, float&, float) noexcept;
} // namespace vorn
