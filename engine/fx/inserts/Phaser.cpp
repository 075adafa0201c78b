// PHASER (code 5; A speed, B feedback): six swept first-order all-passes with feedback.

#include "engine/fx/InsertLanes.h"

namespace vorn
{
using namespace insertlanes;

namespace
{
// The PHASER's six all-pass stages for one sample (out = k v + s, s = v - k out, each stage
// taking the last one's out), given the chain's input u; returns the sixth out. The feedback
// waits for that one, so it is taken in closed form, k^6 u + (k^5 s1 + k^4 s2 + k^3 s3 + k^2 s4
// + k s5 + s6), from the states the sample before left: two fused steps a sample wait for each
// other instead of seven. The stages' own outs, which only the next sample's states need,
// follow beside it.
template <bool wide, typename Lanes>
[[gnu::always_inline]] inline Lanes phaserStages (Lanes u, Lanes k, Lanes* state) noexcept
{
    const Lanes k2 = k * k, k3 = k2 * k, k6 = k3 * k3;
    Lanes rest = fused<wide> (state[0], k, state[1]);
    for (int stage = 2; stage < 6; ++stage)
        rest = fused<wide> (rest, k, state[stage]);
    const Lanes last = fused<wide> (k6, u, rest);
    Lanes v = u;
    for (int stage = 0; stage < 5; ++stage)
    {
        const Lanes out = fused<wide> (k, v, state[stage]);
        state[stage] = fused<wide> (-k, out, v);
        v = out;
    }
    state[5] = fused<wide> (-k, last, v);
    return last;
}
} // namespace

void InsertFx::phaserSettings (float a, float b) noexcept
{
    const double sr = sampleRate;
    set.feedback = 0.8f * b;
    set.lfoInc = 0.03 * std::pow (100.0, (double) a) / sr;
}

double InsertFx::exactPhaserCoefficient (double sweep) const noexcept
{
    const double f = std::min (200.0 * std::pow (20.0, 0.5 * sweep + 0.5), 0.45 * sampleRate);
    const double t = std::tan (pi * f / sampleRate);
    return (t - 1.0) / (t + 1.0);
}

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
        chebyshev[m] = sum * (m == 0 ? 1.0 : 2.0) / nodes;
    }
    double older[phaserTerms] {}, previous[phaserTerms] {}, current[phaserTerms] {};
    double powers[phaserTerms] {};
    for (int m = 0; m < phaserTerms; ++m)
    {
        // T0 = 1, T1 = s, T(m+1) = 2 s T(m) - T(m-1), as power coefficients.
        std::fill (std::begin (current), std::end (current), 0.0);
        if (m == 0)
            current[0] = 1.0;
        else if (m == 1)
            current[1] = 1.0;
        else
            for (int p = 0; p < phaserTerms; ++p)
                current[p] = (p > 0 ? 2.0 * previous[p - 1] : 0.0) - older[p];
        for (int p = 0; p < phaserTerms; ++p)
            powers[p] += chebyshev[m] * current[p];
        std::copy (std::begin (previous), std::end (previous), std::begin (older));
        std::copy (std::begin (current), std::end (current), std::begin (previous));
    }

    for (int p = 0; p < phaserTerms; ++p)
        phaserPairs[p][0] = phaserPairs[p][1] = powers[p];

    // Use the series only where it is as close as float rounding of the exact value.
    phaserFitted = true;
    phaserRate = sampleRate;
    double worst = 0.0;
    for (int i = 0; i <= 1000; ++i)
    {
        const float s = (float) (-1.0 + i / 500.0);
        float k[2];
        phaserCoefficients (s, s, k);
        worst = std::max (worst, std::abs ((double) k[0] - exactPhaserCoefficient (s)));
    }
    phaserFitted = worst <= 2.0e-7;
}

void InsertFx::phaserCoefficients (float sweepL, float sweepR, float* k) const noexcept
{
    if (phaserFitted && phaserRate == sampleRate)
    {
        // Estrin's scheme for both channels at once (short dependency chains); each
        // coefficient is stored twice, one for each lane.
        using Doubles2 = double __attribute__ ((vector_size (16)));
        static_assert (phaserTerms == 13);
        Doubles2 c[phaserTerms];
        std::memcpy (c, phaserPairs, sizeof (c));
        const Doubles2 s = { (double) sweepL, (double) sweepR };
        const Doubles2 s2 = s * s, s4 = s2 * s2, s8 = s4 * s4;
        const Doubles2 q0 = c[0] + c[1] * s, q1 = c[2] + c[3] * s, q2 = c[4] + c[5] * s;
        const Doubles2 q3 = c[6] + c[7] * s, q4 = c[8] + c[9] * s, q5 = c[10] + c[11] * s;
        const Doubles2 r0 = q0 + q1 * s2, r1 = q2 + q3 * s2, r2 = q4 + q5 * s2;
        const Doubles2 sum = (r0 + r1 * s4) + (r2 + c[12] * s4) * s8;
        k[0] = (float) sum[0];
        k[1] = (float) sum[1];
        return;
    }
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
    const Floats2 x = { l, r };
    const Floats2 k = load2 (coefficient);
    Floats2 state[6];
    for (int stage = 0; stage < 6; ++stage)
        state[stage] = load2 (phaserState + 2 * stage);
    const Floats2 v = phaserStages<false> (fused (load2 (phaserFeedback), Floats2 {} + set.feedback, x), k, state);
    for (int stage = 0; stage < 6; ++stage)
        store2 (phaserState + 2 * stage, state[stage]);
    store2 (phaserFeedback, v);
    if (++writeIndex >= (int) delayL.size())
        writeIndex = 0;
    matchedMix (l, r, x, 0.7f * (x + v), mix, dryPower, wetPower, matchGain, matchCoeff);
}

template void InsertFx::phaserSample<false> (float&, float&, float) noexcept;

template <bool wide>
[[gnu::always_inline]] inline void InsertFx::phaserBlock (float* l, float* r, int n) noexcept
{
    // Left and right in the first two of four lanes: the chain stays in vector registers.
    const float mix = last.takenMix;
    const Floats4 feedback = { set.feedback, set.feedback, 0.0f, 0.0f };
    Floats4 back = { phaserFeedback[0], phaserFeedback[1], 0.0f, 0.0f }, state[6];
    for (int stage = 0; stage < 6; ++stage)
        state[stage] = Floats4 { phaserState[2 * stage], phaserState[2 * stage + 1], 0.0f, 0.0f };
    Match match = matchOf (*this);
    for (int i = 0; i < n;)
    {
        // The sweep worked out ahead, as many samples as it holds, then the chain and the match
        // over them (no calls, so the states stay in registers), then the mix.
        const int m = aheadRun (sweepAhead, lfoPhase, (int) InsertCode::phaser, n - i);
        const float (*coefficient)[2] = sweepAhead.value + sweepAhead.next;
        alignas (16) float wet[2 * aheadMax], gain[aheadMax];
        for (int j = 0; j < m; ++j)
        {
            const Floats4 x = { l[i + j], r[i + j], 0.0f, 0.0f };
            const Floats4 k = loadPair (coefficient[j]);
            back = phaserStages<wide> (fused<wide> (back, feedback, x), k, state);
            const Floats4 y = 0.7f * (x + back);
            storePair (wet + 2 * j, y);
            matchStep (match, x, y, gain + j);
        }
        mixMatched (l + i, r + i, wet, gain, m, mix);
        i += m;
        passAhead (sweepAhead, lfoPhase, m);
    }
    phaserFeedback[0] = back[0];
    phaserFeedback[1] = back[1];
    for (int stage = 0; stage < 6; ++stage)
    {
        phaserState[2 * stage] = state[stage][0];
        phaserState[2 * stage + 1] = state[stage][1];
    }
    keepMatch (*this, match);
    writeIndex = shortIndexAfter (writeIndex, n, (int) delayL.size());
}

void InsertFx::phaserRun (float* l, float* r, int n, bool wide) noexcept
{
    if (wide)
        phaserWideRun (l, r, n);
    else
        phaserBlock<false> (l, r, n);
}

[[gnu::noinline]] __attribute__ ((target ("avx2,fma"))) void InsertFx::phaserWideRun (float* l, float* r, int n) noexcept
{
    phaserBlock<true> (l, r, n);
}
} // namespace vorn
