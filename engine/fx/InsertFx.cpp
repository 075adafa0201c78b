#include "engine/fx/InsertFx.h"
#include "engine/fx/Saturate.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

// The sweep's values four samples at a time in four-lane double registers where the processor has them.
#include "engine/fx/WideLanes.h"

// The vector helpers below are always inlined: a four-lane double vector never crosses a call,
// so the compiler's note on passing one by value in the plain build does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace vorn
{
namespace
{
constexpr double pi = 3.141592653589793238462643383279502884;
constexpr double twoPi = 2.0 * pi;
constexpr float twoPiF = 6.2831853071795864769f;

// A sweep's phase offset in single precision with the cosine and sine of exactly that value.
struct Offset
{
    float angle;
    double cos, sin;
};
constexpr Offset noOffset { 0.0f, 1.0, 0.0 };
constexpr Offset quarterCycle { 1.5707963705062866f, -4.371139000186241e-08, 0.999999999999999 }; // (float) (pi / 2)
constexpr Offset offset07 { 0.699999988079071f, 0.7648421949641616, 0.6442176781200616 };        // 0.7f
constexpr Offset offset05 { 0.5f, 0.8775825618903728, 0.479425538604203 };

// sin (2 pi phase + offset) with the angle formed in single precision, as the sweeps define
// it, from the cosine and sine of 2 pi phase: the exact sine of the exact angle,
// moved to first order by the angle's rounding (a few 1e-7 rad, so the second-order rest is
// far below float rounding).
inline float sineOfFloatAngle (double turnC, double turnS, double phase, const Offset& offset) noexcept
{
    const float theta = twoPiF * (float) phase + offset.angle;
    const double s = turnS * offset.cos + turnC * offset.sin;
    const double c = turnC * offset.cos - turnS * offset.sin;
    const double rounding = (double) theta - (twoPi * phase + (double) offset.angle);
    return (float) (s + c * rounding);
}

// Left and right side by side; each lane does the same operations as the channel alone.
using Floats2 = float __attribute__ ((vector_size (8)));
using Floats4 = float __attribute__ ((vector_size (16)));

inline Floats2 load2 (const float* p) noexcept
{
    Floats2 v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

inline void store2 (float* p, Floats2 v) noexcept { std::memcpy (p, &v, sizeof (v)); }

inline Floats4 load4 (const float* p) noexcept
{
    Floats4 v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

inline void store4 (float* p, Floats4 v) noexcept { std::memcpy (p, &v, sizeof (v)); }

using Doubles4 = double __attribute__ ((vector_size (32)));

// a b + c with one rounding, lane by lane. The PHASER's and FREQ SHIFT's feedback loops run
// through these: fused, each step of the loop waits for one operation instead of two. The wide
// build (only run where the processor has it) names the instruction itself, as the compiler
// would not always find it; elsewhere the library's fma gives the same numbers.
[[gnu::always_inline]] inline float fused (float a, float b, float c) noexcept { return __builtin_fmaf (a, b, c); }
[[gnu::always_inline]] inline double fused (double a, double b, double c) noexcept { return __builtin_fma (a, b, c); }

template <bool wide = false, typename Lanes>
[[gnu::always_inline]] inline Lanes fused (Lanes a, Lanes b, Lanes c) noexcept
{
    constexpr bool doubles = sizeof (a[0]) == sizeof (double);
#if VORN_WIDE_LANES
    if constexpr (wide && doubles)
    {
        asm ("vfmadd213pd %2, %1, %0" : "+x"(a) : "x"(b), "x"(c));
        return a;
    }
    else if constexpr (wide)
    {
        asm ("vfmadd213ps %2, %1, %0" : "+x"(a) : "x"(b), "x"(c));
        return a;
    }
#endif
    Lanes out;
    for (int lane = 0; lane < (int) (sizeof (Lanes) / sizeof (a[0])); ++lane)
        out[lane] = fused (a[lane], b[lane], c[lane]);
    return out;
}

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

#if VORN_WIDE_LANES
template <SweepUse use>
__attribute__ ((target ("avx2"))) void sweepValuesWide (int n, const double* phase, const double* turnC, const double* turnS,
                                                        float (*value)[2], const Doubles4* series, float sr) noexcept
{
    sweepValuesOf<use, true> (n, phase, turnC, turnS, value, series, sr);
}
#endif

template <SweepUse use>
void sweepValues (bool wide, int n, const double* phase, const double* turnC, const double* turnS, float (*value)[2],
                  const Doubles4* series, float sr) noexcept
{
#if VORN_WIDE_LANES
    if (wide)
    {
        sweepValuesWide<use> (n, phase, turnC, turnS, value, series, sr);
        return;
    }
#endif
    (void) wide;
    sweepValuesNarrow<use> (n, phase, turnC, turnS, value, series, sr);
}

enum Code
{
    drive = 1,
    fold = 2,
    lofi = 3,
    chorus = 4,
    phaser = 5,
    flanger = 6,
    ring = 7,
    stutterCode = 8,
    resonator = 9,
    tapeStopCode = 10,
    freqShiftCode = 11,
    filterCode = 14,
    djFilter = 15,
    bypass = 25
};

inline bool passesThrough (int code) noexcept
{
    return code == 12 || code == 13 || (code >= 16 && code <= bypass);
}

inline bool loudnessMatched (int code) noexcept
{
    return code == drive || code == fold || code == phaser || code == flanger || code == resonator || code == freqShiftCode;
}

inline float roundAway (float v) noexcept { return std::round (v); }
inline double roundAway (double v) noexcept { return std::round (v); }

// frac (phase + increment), without a floor call for the usual increments below one cycle.
inline double advance (double phase, double increment) noexcept
{
    phase += increment;
    if (increment > -1.0 && increment < 1.0)
        return phase >= 1.0 ? phase - 1.0 : (phase < 0.0 ? phase + 1.0 : phase);
    return phase - std::floor (phase);
}

// Hilbert pair: two chains of four second-order allpasses, out = c (in + out[-2]) - in[-2].
// Per section, in the lanes of hilbertState: left in phase, left quadrature, right in phase,
// right quadrature.
alignas (16) constexpr float hilbertCoeff[4][4] = {
    { 0.4794009f, 0.1617585f, 0.4794009f, 0.1617585f },
    { 0.8762185f, 0.7330289f, 0.8762185f, 0.7330289f },
    { 0.9765975f, 0.9453496f, 0.9765975f, 0.9453496f },
    { 0.9974992f, 0.9905992f, 0.9974992f, 0.9905992f },
};
} // namespace

InsertFx::InsertFx() = default;
InsertFx::~InsertFx() = default;

void InsertFx::prepare (double newRate)
{
    // A rate that is not positive would size the buffers from nonsense; take the suite's default.
    sampleRate = newRate > 0.0 ? newRate : 44100.0;
    matchCoeff = (float) (1.0 - std::exp (-1.0 / (0.3 * sampleRate)));
    envelopeDecay = (float) std::exp (-1.0 / (0.1 * sampleRate));
    const auto shortLength = (size_t) std::ceil (0.05 * sampleRate) + 8;
    const auto longLength = (size_t) std::ceil (0.75 * sampleRate) + 8;
    delayL.assign (shortLength, 0.0f);
    delayR.assign (shortLength, 0.0f);
    loopL.assign (longLength, 0.0f);
    loopR.assign (longLength, 0.0f);
    set = Settings {};
    last = Arguments {};
    fitPhaser();
    reset();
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

const Phasor& InsertFx::follow (Carrier& carrier, double phase, double step) noexcept
{
    if (phase != carrier.phase || step != carrier.step || carrier.age >= 256)
    {
        carrier.turn.set (twoPi * phase, twoPi * step);
        carrier.phase = phase;
        carrier.step = step;
        carrier.age = 0;
    }
    return carrier.turn;
}

void InsertFx::stepped (Carrier& carrier, double newPhase) noexcept
{
    carrier.turn.next();
    carrier.phase = newPhase;
    ++carrier.age;
}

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
    const bool shifting = code == freqShiftCode;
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
    if (code == phaser && ! (phaserFitted && phaserRate == sampleRate))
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
    if (code == phaser)
    {
        static_assert (phaserTerms == 13);
        Doubles4 series[phaserTerms];
        for (int p = 0; p < phaserTerms; ++p)
            series[p] = Doubles4 {} + phaserPairs[p][0];
        sweepValues<SweepUse::phaserSeries> (wideLanes, whole, phases, turnC, turnS, value, series, sr);
    }
    else if (code == flanger)
    {
        sweepValues<SweepUse::flangerDelay> (wideLanes, whole, phases, turnC, turnS, value, nullptr, sr);
    }
    else
    {
        sweepValues<SweepUse::chorusSines> (wideLanes, whole, phases, turnC, turnS, value, nullptr, sr);
    }
}

inline bool InsertFx::ready (const Ahead& ahead, double phase) noexcept
{
    return ahead.next < ahead.count && ahead.phase[ahead.next] == phase;
}

inline const float* InsertFx::take (Ahead& ahead, double& phase) noexcept
{
    const int j = ahead.next++;
    phase = ahead.phase[j + 1];
    return ahead.value[j];
}

inline int InsertFx::aheadRun (Ahead& ahead, double phase, int code, int wanted) noexcept
{
    if (! ready (ahead, phase))
        fillAhead (code); // then at least one is there to take, as a single call takes it
    return std::min (wanted, ahead.count - ahead.next);
}

inline void InsertFx::passAhead (Ahead& ahead, double& phase, int m) noexcept
{
    ahead.next += m;
    phase = ahead.phase[ahead.next];
}

// Out of the way of the sample functions, which then need no frame of their own.
template <void (InsertFx::*sample) (float&, float&, float) noexcept>
[[gnu::noinline]] void InsertFx::refilled (int code, float& l, float& r, float mix) noexcept
{
    fillAhead (code);
    (this->*sample) (l, r, mix); // no second look: a phase that is not a number never matches
}

void InsertFx::reset()
{
    dryPower = wetPower = 0.0f;
    matchGain = 1.0f;
    lfoPhase = 0.0;
    ringPhase = 0.0;
    std::fill (std::begin (toneState), std::end (toneState), 0.0f);
    std::fill (std::begin (foldIn), std::end (foldIn), 0.0f);
    std::fill (std::begin (foldOut), std::end (foldOut), 0.0f);
    std::fill (std::begin (heldSample), std::end (heldSample), 0.0f);
    std::fill (std::begin (envelope), std::end (envelope), 0.0f);
    holdLeft = 0;
    std::fill (delayL.begin(), delayL.end(), 0.0f);
    std::fill (delayR.begin(), delayR.end(), 0.0f);
    writeIndex = 0;
    std::fill (std::begin (flangeFeedback), std::end (flangeFeedback), 0.0f);
    std::fill (std::begin (phaserState), std::end (phaserState), 0.0f);
    std::fill (std::begin (phaserFeedback), std::end (phaserFeedback), 0.0f);
    std::fill (loopL.begin(), loopL.end(), 0.0f);
    std::fill (loopR.begin(), loopR.end(), 0.0f);
    stutterPos = stutterLength = stutterTotal = 0;
    stopWrite = 0;
    stopRead = 0.0;
    stopSpeed = 1.0;
    std::fill (std::begin (svfState), std::end (svfState), 0.0f);
    logCutoff = -1.0f;
    svfForLog = 0.0f;
    std::fill (std::begin (resonatorState), std::end (resonatorState), 0.0f);
    std::fill (&hilbertState[0][0][0][0], &hilbertState[0][0][0][0] + 4 * 2 * 2 * 4, 0.0f);
    hilbertSlot = 0;
    std::fill (std::begin (inPhasePrev), std::end (inPhasePrev), 0.0f);
    std::fill (std::begin (shiftOut), std::end (shiftOut), 0.0f);
    shiftPhase = 0.0;
    lfoCarrier = ringCarrier = shiftCarrier = Carrier {};
    sweepAhead.count = sweepAhead.next = 0;
    shiftAhead.count = shiftAhead.next = 0;
}

void InsertFx::update (int code, float a, float b, double samplesPerBeat)
{
    set.code = code;
    set.a = a;
    set.b = b;
    set.samplesPerBeat = samplesPerBeat;
    set.rate = sampleRate;
    const double sr = sampleRate;

    switch (code)
    {
        case drive:
            set.driveGain = 1.0f + 40.0f * a * a;
            set.driveOut = 1.4f / std::sqrt (set.driveGain);
            set.toneCoeff = (float) (1.0 - std::exp (-twoPi * 1200.0 / sr));
            break;
        case fold:
            set.foldGain = 1.0f + 7.0f * a;
            set.foldBias = 0.8f * (b - 0.5f);
            break;
        case lofi:
        {
            set.hold = (int) (((float) sr / 44100.0f) * 63.0f * std::pow (b, 1.5f));
            const float oneMinusA = 1.0f - a;
            const float bits = 2.0f + 14.0f * oneMinusA * oneMinusA;
            set.quant = std::exp2 (bits - 1.0f);
            set.midRiser = bits < 6.0f;
            break;
        }
        case chorus:
            set.depthMs = 0.3f + 7.0f * b;
            set.lfoInc = 0.05 * std::pow (100.0, (double) a) / sr;
            break;
        case phaser:
            set.feedback = 0.8f * b;
            set.lfoInc = 0.03 * std::pow (100.0, (double) a) / sr;
            break;
        case flanger:
            set.feedback = 0.88f * b;
            set.lfoInc = 0.02 * std::pow (50.0, (double) a) / sr;
            break;
        case ring:
            set.ringInc = 20.0 * std::pow (100.0, (double) a) / sr;
            break;
        case resonator:
        {
            const float note = 24.0f + 72.0f * a;
            const float limit = (float) delayL.size() - 4.0f;
            auto period = [&] (float cents) {
                const float f = 440.0f * std::exp2 ((note + cents - 69.0f) / 12.0f);
                const float p = (float) sr / f;
                return p < 2.0f ? 2.0f : std::min (p, limit);
            };
            set.periodL = period (0.0f);
            set.periodR = period (0.12f);
            set.resonance = 0.5f + 0.49f * b;
            break;
        }
        case tapeStopCode:
            set.stopTarget = 1.0 - (double) b;
            set.stopStep = 1.0 / ((0.05 + 1.95 * (double) a) * sr);
            break;
        case freqShiftCode:
            set.feedback = 0.75f * b;
            set.shiftInc = 2000.0 * ((double) a - 0.5) / sr;
            break;
        case filterCode:
        case djFilter:
        {
            double cutoff = 0.0;
            set.filterRuns = true;
            set.highPass = false;
            if (code == filterCode)
            {
                cutoff = 40.0 * std::pow (450.0, (double) a);
                set.kTarget = 2.0f - 1.97f * b;
                set.drive = 1.0f + 2.5f * b;
            }
            else
            {
                if (a < 0.47f)
                    cutoff = 60.0 * std::pow (300.0, (double) a / 0.47);
                else if (a > 0.53f)
                {
                    cutoff = 20.0 * std::pow (400.0, ((double) a - 0.53) / 0.47);
                    set.highPass = true;
                }
                else
                    set.filterRuns = false;
                set.kTarget = 2.0f - 1.6f * b;
                set.drive = 1.0f;
            }
            const double fc = std::clamp (cutoff, 20.0, 0.45 * sr);
            set.logTarget = (float) std::log (fc);
            set.glide = (float) (1.0 - std::exp (-1.0 / (0.008 * sr)));
            break;
        }
        default:
            break;
    }

    // A sweep worked out for other settings is of no use any more.
    if (sweepAhead.count > 0 && (code != sweepAhead.code || set.lfoInc != sweepAhead.increment || sr != sweepAhead.rate))
        settle (sweepAhead, lfoCarrier);
    if (shiftAhead.count > 0 && (code != shiftAhead.code || set.shiftInc != shiftAhead.increment || sr != shiftAhead.rate))
        settle (shiftAhead, shiftCarrier);
}

float InsertFx::readShort (const std::vector<float>& line, float position) const noexcept
{
    return readLine (line.data(), (int) line.size(), position);
}

inline float InsertFx::readLine (const float* line, int n, float position) noexcept
{
    while (position < 0.0f)
        position += (float) n;
    const int whole = (int) position; // the floor, as position >= 0
    const float t = position - (float) whole;
    int i = whole; // below 2n: the read positions lie within one length behind
    while (i >= n)
        i -= n;
    const int j = i + 1 >= n ? 0 : i + 1;
    return line[(size_t) i] + (line[(size_t) j] - line[(size_t) i]) * t;
}

void InsertFx::process (float& l, float& r, int code, float a, float b, float mix, double samplesPerBeat)
{
    if (code != last.code || std::bit_cast<std::uint32_t> (a) != last.a || std::bit_cast<std::uint32_t> (b) != last.b
        || std::bit_cast<std::uint32_t> (mix) != last.mix || std::bit_cast<std::uint64_t> (samplesPerBeat) != last.samplesPerBeat
        || sampleRate != set.rate) [[unlikely]]
    {
        processChanged (l, r, code, a, b, mix, samplesPerBeat);
        return;
    }
    run (l, r, code);
}

void InsertFx::process (float* l, float* r, int n, int code, float a, float b, float mix, double samplesPerBeat)
{
    if (n <= 0)
        return;
    // The first sample takes the arguments as a single call would; the others then find them
    // unchanged and go straight to the code, as single calls would.
    process (l[0], r[0], code, a, b, mix, samplesPerBeat);
    if (n > 1 && last.code == code && ! passesThrough (code))
        runBlock (l + 1, r + 1, n - 1, code);
}

template <bool wide>
[[gnu::always_inline]] inline void InsertFx::runBlockOf (float* l, float* r, int n, int code) noexcept
{
    switch (code)
    {
        case drive:
            driveBlock<wide> (l, r, n);
            return;
        case fold:
            foldBlock<wide> (l, r, n);
            return;
        case chorus:
            chorusBlock<wide> (l, r, n);
            return;
        case phaser:
            phaserBlock<wide> (l, r, n);
            return;
        case flanger:
            flangerBlock<wide> (l, r, n);
            return;
        case resonator:
            resonatorBlock<wide> (l, r, n);
            return;
        case tapeStopCode:
            tapeStopBlock<wide> (l, r, n);
            return;
        case freqShiftCode:
            freqShiftBlock<wide> (l, r, n);
            return;
        case filterCode:
        case djFilter:
            filterBlock<wide> (l, r, n, code == filterCode);
            return;
        default:
            oneByOne (l, r, n, code);
            return;
    }
}

void InsertFx::oneByOne (float* l, float* r, int n, int code) noexcept
{
    for (int i = 0; i < n; ++i)
        run (l[i], r[i], code);
}

[[gnu::noinline]] void InsertFx::processChanged (float& l, float& r, int code, float a, float b, float mix, double samplesPerBeat) noexcept
{
    if (takeArguments (code, a, b, mix, samplesPerBeat))
        run (l, r, code);
}

inline void InsertFx::run (float& l, float& r, int code) noexcept
{
    // Each code in a function of its own, so that the way in stays short.
    switch (code)
    {
        case chorus:
            chorusSample<false> (l, r, last.takenMix);
            return;
        case phaser:
            phaserSample<false> (l, r, last.takenMix);
            return;
        case flanger:
            flangerSample<false> (l, r, last.takenMix);
            return;
        case freqShiftCode:
            freqShiftSample<false> (l, r, last.takenMix);
            return;
        default:
            otherSample (l, r, code, last.takenA, last.takenB, last.takenMix, last.takenSamplesPerBeat);
            return;
    }
}

bool InsertFx::takeArguments (int code, float a, float b, float mix, double samplesPerBeat) noexcept
{
    last = Arguments {};
    if (delayL.empty() || passesThrough (code))
        return false;

    const float takenA = std::clamp (a, 0.0f, 1.0f);
    const float takenB = std::clamp (b, 0.0f, 1.0f);
    const double takenSamplesPerBeat = std::max (samplesPerBeat, 1.0);
    if (code != set.code || takenA != set.a || takenB != set.b || takenSamplesPerBeat != set.samplesPerBeat || sampleRate != set.rate)
        update (code, takenA, takenB, takenSamplesPerBeat);

    last.code = code;
    last.a = std::bit_cast<std::uint32_t> (a);
    last.b = std::bit_cast<std::uint32_t> (b);
    last.mix = std::bit_cast<std::uint32_t> (mix);
    last.samplesPerBeat = std::bit_cast<std::uint64_t> (samplesPerBeat);
    last.takenA = takenA;
    last.takenB = takenB;
    last.takenMix = std::clamp (mix, 0.0f, 1.0f);
    last.takenSamplesPerBeat = takenSamplesPerBeat;
    return true;
}

[[gnu::noinline]] void InsertFx::otherSample (float& l, float& r, int code, float a, float b, float mix, double samplesPerBeat) noexcept
{
    if (passesThrough (code)) // the mark of no arguments taken yet
        return;
    const float x[2] = { l, r };
    float y[2] = { l, r };
    const int shortLength = (int) delayL.size();
    float* line[2] = { delayL.data(), delayR.data() };

    switch (code)
    {
        case drive:
            for (int c = 0; c < 2; ++c)
            {
                const float s = saturate (set.driveGain * x[c]) * set.driveOut;
                toneState[c] += set.toneCoeff * (s - toneState[c]);
                y[c] = toneState[c] * 2.0f * (1.0f - b) + (s - toneState[c]) * 2.0f * b;
            }
            break;

        case fold:
            for (int c = 0; c < 2; ++c)
            {
                const float s = std::sin ((x[c] * set.foldGain + set.foldBias) * (float) (pi / 2.0));
                const float v = s - foldIn[c] + 0.995f * foldOut[c];
                foldIn[c] = s;
                foldOut[c] = v;
                y[c] = 0.8f * v;
            }
            break;

        case lofi:
        {
            for (int c = 0; c < 2; ++c)
            {
                envelope[c] = std::max (envelope[c] * envelopeDecay, std::abs (x[c]));
                if (envelope[c] < 1e-7f)
                    envelope[c] = 0.0f;
            }
            if (holdLeft > 0)
            {
                y[0] = heldSample[0];
                y[1] = heldSample[1];
                --holdLeft;
            }
            else
            {
                const float q = set.quant;
                for (int c = 0; c < 2; ++c)
                {
                    if (set.midRiser)
                    {
                        // A mid-riser never outputs 0, so it is faded out with the input.
                        const float e = envelope[c];
                        const float gate = e < 0.001f ? (e / 0.001f) * (e / 0.001f) : 1.0f;
                        y[c] = std::clamp ((std::floor (x[c] * q) + 0.5f) / q, -1.0f, 1.0f) * gate;
                    }
                    else
                    {
                        y[c] = roundAway (x[c] * q) / q;
                    }
                    heldSample[c] = y[c];
                }
                holdLeft = set.hold;
            }
            break;
        }

        case ring:
        {
            // The gain jumps where the sine changes sign, and a carrier whose period is a whole
            // number of samples lands on a crossing every cycle: the branch is taken from the
            // phase itself. sin (2 pi phase) in double is not negative exactly up to half a cycle
            // (sin of pi in double is a hair above 0) and negative after it.
            const Phasor& carrier = follow (ringCarrier, ringPhase, set.ringInc);
            const float s = (float) carrier.s;
            const float gain = ringPhase <= 0.5 ? (1.0f - b) * s + b : (1.0f - b) * s - b;
            y[0] = x[0] * gain;
            y[1] = x[1] * gain;
            ringPhase = advance (ringPhase, set.ringInc);
            stepped (ringCarrier, ringPhase);
            break;
        }

        case stutterCode:
        {
            // STUTTER's slice lengths in beats, picked by A.
            static constexpr double divisions[5] = { 1.0 / 16.0, 1.0 / 8.0, 1.0 / 4.0, 1.0 / 2.0, 1.0 };
            stutter (x, y, divisions, samplesPerBeat, a, b);
            break;
        }

        case resonator:
        {
            const float period[2] = { set.periodL, set.periodR };
            for (int c = 0; c < 2; ++c)
            {
                const float tap = readShort (c == 0 ? delayL : delayR, (float) writeIndex - period[c]);
                resonatorState[c] += 0.55f * (tap - resonatorState[c]);
                const float v = resonatorState[c] * set.resonance + x[c];
                line[c][writeIndex] = saturate (v);
                y[c] = 0.6f * v;
            }
            break;
        }

        case tapeStopCode:
            tapeStop (x, y);
            break;

        case filterCode:
        case djFilter:
            if (set.filterRuns)
                filter (x, y, code == filterCode);
            break;

        default:
            break;
    }

    if (++writeIndex >= shortLength)
        writeIndex = 0;

    finish (l, r, x, y, mix, loudnessMatched (code));
}

inline void InsertFx::finish (float& l, float& r, const float* x, const float* y, float mix, bool matched) noexcept
{
    float y0 = y[0], y1 = y[1];
    if (matched)
    {
        dryPower += matchCoeff * ((x[0] * x[0] + x[1] * x[1]) * 0.5f - dryPower);
        wetPower += matchCoeff * ((y0 * y0 + y1 * y1) * 0.5f - wetPower);
        if (dryPower > 1e-7f && wetPower > 1e-9f)
            matchGain += matchCoeff * (std::clamp (std::sqrt (dryPower / wetPower), 0.125f, 4.0f) - matchGain);
        y0 *= matchGain;
        y1 *= matchGain;
    }
    else
    {
        matchGain = 1.0f;
    }

    l = x[0] + (y0 - x[0]) * mix;
    r = x[1] + (y1 - x[1]) * mix;
}

// finish() for the codes that match loudness, with dry and wet side by side.
[[gnu::always_inline]] static inline void matchedMix (float& l, float& r, Floats2 x, Floats2 y, float mix, float& dryPower, float& wetPower,
                               float& matchGain, float matchCoeff) noexcept
{
    const Floats2 first = { x[0], y[0] }, second = { x[1], y[1] };
    Floats2 power = { dryPower, wetPower };
    power += matchCoeff * ((first * first + second * second) * 0.5f - power);
    dryPower = power[0];
    wetPower = power[1];
    if (power[0] > 1e-7f && power[1] > 1e-9f)
        matchGain += matchCoeff * (std::clamp (std::sqrt (power[0] / power[1]), 0.125f, 4.0f) - matchGain);
    const Floats2 out = x + (y * matchGain - x) * mix;
    l = out[0];
    r = out[1];
}

template <bool filled>
void InsertFx::chorusSample (float& l, float& r, float mix) noexcept
{
    if (! filled && ! ready (sweepAhead, lfoPhase)) [[unlikely]]
        return refilled<&InsertFx::chorusSample<true>> (chorus, l, r, mix);
    const Floats2 x = { l, r };
    const int n = (int) delayL.size(), w = writeIndex;
    float* lineL = delayL.data();
    float* lineR = delayR.data();
    lineL[w] = x[0];
    lineR[w] = x[1];
    const Floats2 ms = 14.0f + set.depthMs * load2 (take (sweepAhead, lfoPhase));
    const Floats2 position = (float) w - (float) sampleRate * ms / 1000.0f;
    const Floats2 y = { readLine (lineL, n, position[0]), readLine (lineR, n, position[1]) };
    writeIndex = w + 1 >= n ? 0 : w + 1;
    matchGain = 1.0f;
    const Floats2 out = x + (y - x) * mix;
    l = out[0];
    r = out[1];
}

template <bool filled>
void InsertFx::phaserSample (float& l, float& r, float mix) noexcept
{
    if (! filled && ! ready (sweepAhead, lfoPhase)) [[unlikely]]
        return refilled<&InsertFx::phaserSample<true>> (phaser, l, r, mix);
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

template <bool filled>
void InsertFx::flangerSample (float& l, float& r, float mix) noexcept
{
    if (! filled && ! ready (sweepAhead, lfoPhase)) [[unlikely]]
        return refilled<&InsertFx::flangerSample<true>> (flanger, l, r, mix);
    const Floats2 position = (float) writeIndex - load2 (take (sweepAhead, lfoPhase));
    const Floats2 x = { l, r };
    const Floats2 in = x + load2 (flangeFeedback) * set.feedback;
    const int n = (int) delayL.size(), w = writeIndex;
    float* lineL = delayL.data();
    float* lineR = delayR.data();
    lineL[w] = in[0];
    lineR[w] = in[1];
    const Floats2 d = { readLine (lineL, n, position[0]), readLine (lineR, n, position[1]) };
    store2 (flangeFeedback, d);
    writeIndex = w + 1 >= n ? 0 : w + 1;
    matchedMix (l, r, x, 0.7f * (d + x), mix, dryPower, wetPower, matchGain, matchCoeff);
}

void InsertFx::stutter (const float* x, float* y, const double* divisions, double samplesPerBeat, float a, float b) noexcept
{
    const int length = (int) loopL.size();
    if (stutterTotal <= 0 || stutterPos >= stutterTotal)
    {
        // The tempo and the slice length are read only when a cycle begins.
        const int division = std::clamp ((int) roundAway (4.0f * a), 0, 4);
        const double raw = roundAway (divisions[division] * samplesPerBeat);
        stutterLength = raw < 32.0 ? 32 : (int) std::min (raw, (double) (length - 4));
        stutterTotal = stutterLength * ((int) roundAway (7.0f * b) + 2);
        stutterPos = 0;
    }

    const int slice = stutterLength;
    if (stutterPos < slice)
    {
        loopL[(size_t) stutterPos] = x[0];
        loopR[(size_t) stutterPos] = x[1];
        y[0] = x[0];
        y[1] = x[1];
    }
    else
    {
        const int k = (stutterPos - slice) % slice;
        const int fade = std::min (slice / 4, 64);
        float gain = 1.0f;
        if (k > slice - fade)
            gain = (float) (slice - k) / (float) fade;
        if (k < fade)
            gain = (float) k / (float) fade;
        y[0] = loopL[(size_t) k] * gain;
        y[1] = loopR[(size_t) k] * gain;
    }
    ++stutterPos;
}

void InsertFx::tapeStop (const float* x, float* y) noexcept
{
    const int n = (int) loopL.size();
    const double target = set.stopTarget;
    const double step = set.stopStep;
    if (stopSpeed < target)
        stopSpeed = std::min (stopSpeed + step, target);
    else if (stopSpeed > target)
        stopSpeed = std::max (stopSpeed - step, target);

    loopL[(size_t) stopWrite] = x[0];
    loopR[(size_t) stopWrite] = x[1];

    double lag = stopWrite - stopRead;
    if (lag < 0.0)
        lag += n;

    double rate = stopSpeed;
    const bool released = target >= 0.999;
    if (released && stopSpeed >= 0.999)
    {
        // Back at speed: run faster until the tape is in step with the input again.
        const double c = lag / (0.15 * sampleRate);
        rate = c < 0.5 ? 1.0 + c : 1.5;
    }

    if (released && lag < 2.0)
    {
        stopRead = stopWrite;
        y[0] = x[0];
        y[1] = x[1];
    }
    else if (lag > n - 8)
    {
        y[0] = y[1] = 0.0f;
    }
    else
    {
        const float level = (float) std::min (4.0 * std::abs (rate), 1.0);
        double p = stopWrite - std::max (lag, 1.0);
        while (p < 0.0)
            p += n;
        while (p >= n)
            p -= n;
        const int i = (int) p;
        const float t = (float) (p - i);
        // 0 <= i < n here.
        const int i0 = i == 0 ? n - 1 : i - 1, i1 = i, i2 = i + 1 >= n ? i + 1 - n : i + 1, i3 = i + 2 >= n ? i + 2 - n : i + 2;
        const float* buffers[2] = { loopL.data(), loopR.data() };
        for (int c = 0; c < 2; ++c)
        {
            const float* b = buffers[c];
            const float p0 = b[i0], p1 = b[i1], p2 = b[i2], p3 = b[i3];
            y[c] = level * (p1 + t * (0.5f * (p2 - p0) + t * ((p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3) + t * (0.5f * (p3 - p0) + 1.5f * (p1 - p2)))));
        }
        stopRead += rate;
        if (stopRead >= n)
            stopRead -= n;
    }

    if (++stopWrite >= n)
        stopWrite = 0;
}

template <bool filled>
void InsertFx::freqShiftSample (float& l, float& r, float mix) noexcept
{
    if (! filled && ! ready (shiftAhead, shiftPhase)) [[unlikely]]
        return refilled<&InsertFx::freqShiftSample<true>> (freqShiftCode, l, r, mix);
    const float* carrier = take (shiftAhead, shiftPhase);
    const float carrierCos = carrier[0];
    const float carrierSin = carrier[1];
    const Floats2 x = { l, r };
    const Floats2 u = fused (load2 (shiftOut), Floats2 {} + set.feedback, x);
    // Both chains of both channels at once.
    Floats4 v = { u[0], u[0], u[1], u[1] };
    const int slot = hilbertSlot;
    for (int section = 0; section < 4; ++section)
    {
        float* older = hilbertState[section][slot][0]; // in[-2], then out[-2]
        // c (in + out[-2]) - in[-2] as c in + (c out[-2] - in[-2]): the part that waits for this
        // sample's input is one fused step.
        const Floats4 c = load4 (hilbertCoeff[section]);
        const Floats4 out = fused (c, v, fused (c, load4 (older + 4), -load4 (older)));
        store4 (older, v);
        store4 (older + 4, out);
        v = out;
    }
    hilbertSlot = slot ^ 1;
    // The in-phase chain taken one sample late stands at 90 degrees to the quadrature chain.
    const Floats2 quadrature = { v[1], v[3] };
    const Floats2 wet = fused (Floats2 {} + carrierCos, load2 (inPhasePrev), -(carrierSin * quadrature));
    const Floats2 inPhase = { v[0], v[2] };
    store2 (inPhasePrev, inPhase);
    store2 (shiftOut, wet);
    if (++writeIndex >= (int) delayL.size())
        writeIndex = 0;
    matchedMix (l, r, x, wet, mix, dryPower, wetPower, matchGain, matchCoeff);
}

void InsertFx::filter (const float* x, float* y, bool saturating) noexcept
{
    if (logCutoff < 0.0f)
        logCutoff = set.logTarget;
    else
        logCutoff += set.glide * (set.logTarget - logCutoff);
    damping += 0.002f * (set.kTarget - damping);

    if (logCutoff != svfForLog)
    {
        svfForLog = logCutoff;
        svfG = (float) std::tan (pi * std::exp ((double) logCutoff) / sampleRate);
    }
    const float g = svfG;
    const float k = std::max (damping, 0.02f);
    const float a1 = 1.0f / (1.0f + g * (g + k));
    const float a2 = g * a1;
    const float a3 = g * a2;

    for (int c = 0; c < 2; ++c)
    {
        const float u = set.drive > 1.0f ? saturate (set.drive * x[c]) / set.drive * 1.15f : x[c];
        float& ic1 = svfState[c];
        float& ic2 = svfState[2 + c];
        const float t3 = u - ic2;
        const float t1 = a1 * ic1 + a2 * t3;
        const float t2 = ic2 + a2 * ic1 + a3 * t3;
        ic1 = 2.0f * t1 - ic1;
        ic2 = 2.0f * t2 - ic2;
        float out = set.highPass ? u - k * t1 - t2 : t2;
        if (saturating)
            out = saturate (0.8f * out) * 1.25f;
        y[c] = out;
    }
}

// ---------------------------------------------------------------------------------------------
// Each code's run of samples, the arithmetic of its one-sample function in the same order with
// the running states held in locals.

// DRIVE, FOLD and the filters go through a run in stretches of up to stretchMax samples, left
// and right side by side: what has no running state is worked out for a whole stretch at once
// (lane by lane across samples), the running states go on sample by sample in one loop, so
// that their chains overlap, with the same steps as one call each.
// The stretches run in functions of their own, one per instruction set: their buffers would
// make the frame of the code switch too large to be inlined where it is called, and the wide
// one is then built for the wide registers whatever becomes of the switch.
namespace
{
constexpr int stretchMax = 64;

// The buffers of one stretch, pairs of left and right, in the frame of the function that runs
// the stretches.
struct Stretch
{
    float x[2 * stretchMax]; // dry
    float y[2 * stretchMax]; // wet
    float g[2 * stretchMax]; // DRIVE, FOLD: the match's gain after each sample; filters: the mix
    float t[2 * stretchMax + 2]; // DRIVE: clipped; FOLD: the sines (see there); FILTER: driven
    float a1[stretchMax], a2[stretchMax], a3[stretchMax], k[stretchMax]; // filter coefficients
};

// writeIndex after n samples that each step it on, and wrap it at `length`, one at a time.
[[gnu::always_inline]] inline int shortIndexAfter (int w, int n, int length) noexcept
{
    if (w >= 0 && w < length)
        return (int) (((long long) w + n) % length);
    for (int i = 0; i < n; ++i)
        if (++w >= length)
            w = 0;
    return w;
}

[[gnu::always_inline]] inline void pairsIn (const float* l, const float* r, float* pairs, int m) noexcept
{
    for (int i = 0; i < m; ++i)
    {
        pairs[2 * i] = l[i];
        pairs[2 * i + 1] = r[i];
    }
}

[[gnu::always_inline]] inline void pairsOut (const float* pairs, float* l, float* r, int m) noexcept
{
    for (int i = 0; i < m; ++i)
    {
        l[i] = pairs[2 * i];
        r[i] = pairs[2 * i + 1];
    }
}

// std::clamp (v, 0.125f, 4.0f) in two steps: v < 0.125 ? 0.125 : v is what maxss gives with
// 0.125 first (v where v is not a number), then 4 < w ? 4 : w is minss with 4 first.
[[gnu::always_inline]] inline float gainClamp (float v) noexcept
{
#if VORN_WIDE_LANES
    Floats4 w;
    w[0] = v;
    w = __builtin_ia32_maxss (Floats4 { 0.125f, 0.0f, 0.0f, 0.0f }, w);
    return __builtin_ia32_minss (Floats4 { 4.0f, 0.0f, 0.0f, 0.0f }, w)[0];
#else
    return std::clamp (v, 0.125f, 4.0f);
#endif
}

// Left and right in the first two lanes of a four-lane register (the others are not used):
// constants then go straight from memory into the operations.
using Pair = Floats4;

[[gnu::always_inline]] inline Pair loadPair (const float* p) noexcept
{
    const Floats2 v = load2 (p);
    return __builtin_shufflevector (v, v, 0, 1, -1, -1);
}

[[gnu::always_inline]] inline void storePair (float* p, Pair v) noexcept { std::memcpy (p, &v, 2 * sizeof (float)); }

// The loudness match of finish(), one sample: the mean squares of dry and wet side by side as
// matchedMix() has them, then the gain.
struct Match
{
    Pair power; // dry, wet
    float gain, coeff;
};

[[gnu::always_inline]] inline void matchStep (Match& match, Pair x, Pair y, float* gain) noexcept
{
    const Pair u = __builtin_shufflevector (x, y, 0, 4, 1, 5); // {x0, y0}, {x1, y1}
    const Pair squares = u * u;
    const Pair second = __builtin_shufflevector (squares, squares, 2, 3, 2, 3);
    match.power += match.coeff * ((squares + second) * 0.5f - match.power);
    if (match.power[0] > 1e-7f && match.power[1] > 1e-9f)
        match.gain += match.coeff * (gainClamp (std::sqrt (match.power[0] / match.power[1])) - match.gain);
    *gain = match.gain;
}

[[gnu::always_inline]] inline Match matchOf (const InsertFx& fx) noexcept
{
    return { Pair { fx.dryPower, fx.wetPower, 0.0f, 0.0f }, fx.matchGain, fx.matchCoeff };
}

[[gnu::always_inline]] inline void keepMatch (InsertFx& fx, const Match& match) noexcept
{
    fx.dryPower = match.power[0];
    fx.wetPower = match.power[1];
    fx.matchGain = match.gain;
}

// The rest of finish() after a run of matchStep(): x + (y gain - x) mix into l and r, with the
// wet pairs and the gains the run kept.
[[gnu::always_inline]] inline void mixMatched (float* l, float* r, const float* wet, const float* gain, int m, float mix) noexcept
{
    for (int j = 0; j < m; ++j)
    {
        l[j] = l[j] + (wet[2 * j] * gain[j] - l[j]) * mix;
        r[j] = r[j] + (wet[2 * j + 1] * gain[j] - r[j]) * mix;
    }
}

// The rest of finish(), x + (y gain - x) mix, into l and r.
[[gnu::always_inline]] inline void matchedOut (Stretch& s, int m, float mix, float* l, float* r) noexcept
{
    for (int i = 0; i < m; ++i)
    {
        s.y[2 * i] = s.x[2 * i] + (s.y[2 * i] * s.g[i] - s.x[2 * i]) * mix;
        s.y[2 * i + 1] = s.x[2 * i + 1] + (s.y[2 * i + 1] * s.g[i] - s.x[2 * i + 1]) * mix;
    }
    pairsOut (s.y, l, r, m);
}

// finish() without the match (matchGain stays 1): x + (y - x) mix into l and r.
[[gnu::always_inline]] inline void plainOut (Stretch& s, const float* y, int m, float mix, float* l, float* r) noexcept
{
    for (int j = 0; j < 2 * m; ++j)
        s.g[j] = s.x[j] + (y[j] - s.x[j]) * mix;
    pairsOut (s.g, l, r, m);
}

// DRIVE: what the settings and the arguments make of the knobs.
struct DriveSettings
{
    float gain, out, toneCoeff, b, mix;
};

[[gnu::always_inline]] inline void driveStretches (InsertFx& fx, float* l, float* r, int n, const DriveSettings& d, Stretch& s) noexcept
{
    const float gain = d.gain, out = d.out, c = d.toneCoeff, b = d.b;
    Pair tone = loadPair (fx.toneState);
    Match match = matchOf (fx);
    for (int start = 0; start < n; start += stretchMax)
    {
        const int m = std::min (n - start, stretchMax);
        pairsIn (l + start, r + start, s.x, m);
        for (int j = 0; j < 2 * m; ++j)
            s.t[j] = saturate (gain * s.x[j]) * out;
        for (int i = 0; i < m; ++i)
        {
            const Pair sat = loadPair (s.t + 2 * i);
            tone += c * (sat - tone);
            const Pair y = tone * 2.0f * (1.0f - b) + (sat - tone) * 2.0f * b;
            storePair (s.y + 2 * i, y);
            matchStep (match, loadPair (s.x + 2 * i), y, s.g + i);
        }
        matchedOut (s, m, d.mix, l + start, r + start);
    }
    storePair (fx.toneState, tone);
    keepMatch (fx, match);
}

[[gnu::noinline]] void driveRunPlain (InsertFx& fx, float* l, float* r, int n, const DriveSettings& d) noexcept
{
    Stretch s;
    driveStretches (fx, l, r, n, d, s);
}

#if VORN_WIDE_LANES
[[gnu::noinline]] __attribute__ ((target ("avx2"))) void driveRunWide (InsertFx& fx, float* l, float* r, int n, const DriveSettings& d) noexcept
{
    Stretch s;
    driveStretches (fx, l, r, n, d, s);
}
#endif

// FOLD
struct FoldSettings
{
    float gain, bias, mix;
};

[[gnu::always_inline]] inline void foldStretches (InsertFx& fx, float* l, float* r, int n, const FoldSettings& f, Stretch& s) noexcept
{
    const float gain = f.gain, bias = f.bias;
    Pair v = loadPair (fx.foldOut);
    Match match = matchOf (fx);
    s.t[0] = fx.foldIn[0];
    s.t[stretchMax + 1] = fx.foldIn[1];
    for (int start = 0; start < n; start += stretchMax)
    {
        const int m = std::min (n - start, stretchMax);
        pairsIn (l + start, r + start, s.x, m);
        for (int j = 0; j < 2 * m; ++j)
            s.y[j] = (s.x[j] * gain + bias) * (float) (pi / 2.0);
        // The sines of left and right apart, each after the last one of the stretch before.
        float* const sineL = s.t;
        float* const sineR = s.t + stretchMax + 1;
        for (int i = 0; i < m; ++i)
        {
            sineL[i + 1] = std::sin (s.y[2 * i]);
            sineR[i + 1] = std::sin (s.y[2 * i + 1]);
        }
        for (int i = 0; i < m; ++i)
        {
            s.y[2 * i] = sineL[i + 1] - sineL[i];
            s.y[2 * i + 1] = sineR[i + 1] - sineR[i];
        }
        sineL[0] = sineL[m];
        sineR[0] = sineR[m];
        for (int i = 0; i < m; ++i)
        {
            v = loadPair (s.y + 2 * i) + 0.995f * v;
            const Pair y = 0.8f * v;
            storePair (s.y + 2 * i, y);
            matchStep (match, loadPair (s.x + 2 * i), y, s.g + i);
        }
        matchedOut (s, m, f.mix, l + start, r + start);
    }
    fx.foldIn[0] = s.t[0];
    fx.foldIn[1] = s.t[stretchMax + 1];
    storePair (fx.foldOut, v);
    keepMatch (fx, match);
}

[[gnu::noinline]] void foldRunPlain (InsertFx& fx, float* l, float* r, int n, const FoldSettings& f) noexcept
{
    Stretch s;
    foldStretches (fx, l, r, n, f, s);
}

#if VORN_WIDE_LANES
[[gnu::noinline]] __attribute__ ((target ("avx2"))) void foldRunWide (InsertFx& fx, float* l, float* r, int n, const FoldSettings& f) noexcept
{
    Stretch s;
    foldStretches (fx, l, r, n, f, s);
}
#endif
} // namespace

template <bool wide>
[[gnu::always_inline]] inline void InsertFx::driveBlock (float* l, float* r, int n) noexcept
{
    const DriveSettings d { set.driveGain, set.driveOut, set.toneCoeff, last.takenB, last.takenMix };
#if VORN_WIDE_LANES
    if constexpr (wide)
        driveRunWide (*this, l, r, n, d);
    else
#endif
        driveRunPlain (*this, l, r, n, d);
    writeIndex = shortIndexAfter (writeIndex, n, (int) delayL.size());
}

template <bool wide>
[[gnu::always_inline]] inline void InsertFx::foldBlock (float* l, float* r, int n) noexcept
{
    const FoldSettings f { set.foldGain, set.foldBias, last.takenMix };
#if VORN_WIDE_LANES
    if constexpr (wide)
        foldRunWide (*this, l, r, n, f);
    else
#endif
        foldRunPlain (*this, l, r, n, f);
    writeIndex = shortIndexAfter (writeIndex, n, (int) delayL.size());
}

template <bool wide>
[[gnu::always_inline]] inline void InsertFx::chorusBlock (float* l, float* r, int n) noexcept
{
    const float mix = last.takenMix, depth = set.depthMs, rate = (float) sampleRate;
    const int size = (int) delayL.size();
    float* lineL = delayL.data();
    float* lineR = delayR.data();
    int w = writeIndex;
    for (int i = 0; i < n;)
    {
        const int m = aheadRun (sweepAhead, lfoPhase, chorus, n - i);
        const float (*sines)[2] = sweepAhead.value + sweepAhead.next;
        for (int j = 0; j < m; ++j, ++i)
        {
            const Floats2 x = { l[i], r[i] };
            lineL[w] = x[0];
            lineR[w] = x[1];
            const Floats2 ms = 14.0f + depth * load2 (sines[j]);
            const Floats2 position = (float) w - rate * ms / 1000.0f;
            const Floats2 y = { readLine (lineL, size, position[0]), readLine (lineR, size, position[1]) };
            w = w + 1 >= size ? 0 : w + 1;
            const Floats2 out = x + (y - x) * mix;
            l[i] = out[0];
            r[i] = out[1];
        }
        passAhead (sweepAhead, lfoPhase, m);
    }
    writeIndex = w;
    matchGain = 1.0f;
}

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
        const int m = aheadRun (sweepAhead, lfoPhase, phaser, n - i);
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

template <bool wide>
[[gnu::always_inline]] inline void InsertFx::flangerBlock (float* l, float* r, int n) noexcept
{
    const float mix = last.takenMix;
    const Floats2 feedback = Floats2 {} + set.feedback;
    const int size = (int) delayL.size();
    float* lineL = delayL.data();
    float* lineR = delayR.data();
    int w = writeIndex;
    Floats2 back = load2 (flangeFeedback);
    Match match = matchOf (*this);
    for (int i = 0; i < n;)
    {
        const int m = aheadRun (sweepAhead, lfoPhase, flanger, n - i);
        const float (*delays)[2] = sweepAhead.value + sweepAhead.next;
        alignas (16) float wet[2 * aheadMax], gain[aheadMax];
        for (int j = 0; j < m; ++j)
        {
            const Floats2 position = (float) w - load2 (delays[j]);
            const Floats2 x = { l[i + j], r[i + j] };
            const Floats2 in = x + back * feedback;
            lineL[w] = in[0];
            lineR[w] = in[1];
            back = Floats2 { readLine (lineL, size, position[0]), readLine (lineR, size, position[1]) };
            w = w + 1 >= size ? 0 : w + 1;
            const Floats2 y = 0.7f * (back + x);
            store2 (wet + 2 * j, y);
            matchStep (match, Pair { x[0], x[1], 0.0f, 0.0f }, Pair { y[0], y[1], 0.0f, 0.0f }, gain + j);
        }
        mixMatched (l + i, r + i, wet, gain, m, mix);
        i += m;
        passAhead (sweepAhead, lfoPhase, m);
    }
    writeIndex = w;
    store2 (flangeFeedback, back);
    keepMatch (*this, match);
}

// Helpers of the RESONATOR and TAPE STOP runs, lane by lane the steps of their one-sample code.
namespace
{
namespace runLanes
{
using Ints4 = int __attribute__ ((vector_size (16)));

// The lanes of x held to lo..hi as std::clamp (x, lo, hi) holds one value
// (x < lo ? lo : (hi < x ? hi : x)), a lane that is not a number included.
[[gnu::always_inline]] inline Floats4 clampLanes (Floats4 x, Floats4 lo, Floats4 hi) noexcept
{
#if defined(__x86_64__) || defined(__SSE__)
    // minps (a, b) is a < b ? a : b, maxps (a, b) is a > b ? a : b.
    return __builtin_ia32_maxps (lo, __builtin_ia32_minps (hi, x));
#else
    return x < lo ? lo : (hi < x ? hi : x);
#endif
}

constexpr Floats4 lanes4 (float v) noexcept { return Floats4 { v, v, v, v }; }

// saturate() lane by lane, the same steps as for one value.
[[gnu::always_inline]] inline Floats4 saturateLanes (Floats4 x) noexcept
{
    static constexpr Floats4 lo = lanes4 (-3.0f), hi = lanes4 (3.0f);
    x = clampLanes (x, lo, hi); // x < -3 ? -3 : (x > 3 ? 3 : x)
    const Floats4 x2 = x * x;
    return x * (x2 + 27.0f) / (9.0f * x2 + 27.0f);
}

[[gnu::always_inline]] inline Floats2 saturateLanes (Floats2 x) noexcept
{
    x = x < -3.0f ? -3.0f : (x > 3.0f ? 3.0f : x);
    const Floats2 x2 = x * x;
    return x * (x2 + 27.0f) / (9.0f * x2 + 27.0f);
}

[[gnu::always_inline]] inline Floats4 sqrtLanes (Floats4 x) noexcept
{
#if defined(__x86_64__) || defined(__SSE__)
    return __builtin_ia32_sqrtps (x); // rounded as std::sqrt of each lane
#else
    return Floats4 { std::sqrt (x[0]), std::sqrt (x[1]), std::sqrt (x[2]), std::sqrt (x[3]) };
#endif
}

// True when every lane of a comparison holds.
[[gnu::always_inline]] inline bool allLanes (Ints4 m) noexcept
{
#if defined(__x86_64__) || defined(__SSE__)
    return __builtin_ia32_movmskps ((Floats4) m) == 15;
#else
    return (m[0] & m[1] & m[2] & m[3]) != 0;
#endif
}

[[gnu::always_inline]] inline Floats2 lowHalf (Floats4 v) noexcept { return __builtin_shufflevector (v, v, 0, 1); }
[[gnu::always_inline]] inline Floats2 highHalf (Floats4 v) noexcept { return __builtin_shufflevector (v, v, 2, 3); }
[[gnu::always_inline]] inline Floats4 joined (Floats2 a, Floats2 b) noexcept { return __builtin_shufflevector (a, b, 0, 1, 2, 3); }

// readLine() for four samples in a row (write positions `at` to at + 3) at a period back; one
// wrap is enough as the period lies within 2..length - 4. The four pairs of neighbours are
// read with two loads where they lie in a row within the line.
[[gnu::always_inline]] inline Floats4 taps4 (const float* line, int length, float lengthF, Floats4 at, float period) noexcept
{
    Floats4 position = at - period;
    // Never -0 (the difference of two numbers is +0 when they are equal), so adding 0 elsewhere changes nothing.
    position += (Floats4) ((Ints4) (position < 0.0f) & (Ints4) (Floats4 {} + lengthF));
    const Ints4 whole = __builtin_convertvector (position, Ints4);
    const Floats4 t = position - __builtin_convertvector (whole, Floats4);
    const int first = whole[0];
    Floats4 older, newer;
    if (first + 4 < length && allLanes (whole == first + Ints4 { 0, 1, 2, 3 })) [[likely]]
    {
        older = load4 (line + first);
        newer = load4 (line + first + 1);
    }
    else
    {
        const Ints4 i = whole >= length ? whole - length : whole;
        const Ints4 j = i + 1 >= length ? 0 : i + 1;
        older = Floats4 { line[i[0]], line[i[1]], line[i[2]], line[i[3]] };
        newer = Floats4 { line[j[0]], line[j[1]], line[j[2]], line[j[3]] };
    }
    return older + (newer - older) * t;
}
} // namespace runLanes
} // namespace

template <bool wide>
[[gnu::always_inline]] inline void InsertFx::resonatorBlock (float* l, float* r, int n) noexcept
{
    using namespace runLanes;
    const int length = (int) delayL.size();
    const float lengthF = (float) length;
    float* const lineL = delayL.data();
    float* const lineR = delayR.data();
    const Floats2 period = { set.periodL, set.periodR };
    const float resonance = set.resonance;
    const float mix = last.takenMix;
    const float coeff = matchCoeff;
    Floats2 state = load2 (resonatorState);
    Floats2 power = { dryPower, wetPower };
    float gain = matchGain;
    int w = writeIndex;
    // Four samples at a time where none of the four reads what an earlier one of them writes
    // (a period of six samples or more) and their writes lie in a row: the reads and the
    // writes of the four at once, only the running states sample by sample.
    const bool inFours = std::min (period[0], period[1]) >= 6.0f;

    // The three running states (the resonator's low-pass, the mean squares, the gain) are
    // each a chain of dependent steps; a chunk of four takes them in turn (stage A, B, C), and
    // each pass of the loop below works on three chunks at once, one per stage, so that the
    // processor can follow the three chains side by side.
    struct Chunk
    {
        Floats4 xL, xR, yL, yR, ratio;
        Ints4 moves;
    };
    for (int k = 0; k < n;)
    {
        // As many fours as fit before the run's end and the line's end.
        const int fours = inFours ? std::min (n - k, length - w) / 4 : 0;
        Chunk a {}, b {};
        for (int pass = 0; pass < fours + 2; ++pass)
        {
            // Stage C, the chunk two passes back: the gain sample by sample, then the mix.
            if (pass >= 2)
            {
                float g[4];
                if (allLanes (b.moves)) [[likely]]
                {
                    const float r0 = b.ratio[0], r1 = b.ratio[1], r2 = b.ratio[2], r3 = b.ratio[3];
                    g[0] = gain += coeff * (r0 - gain);
                    g[1] = gain += coeff * (r1 - gain);
                    g[2] = gain += coeff * (r2 - gain);
                    g[3] = gain += coeff * (r3 - gain);
                }
                else
                {
                    for (int j = 0; j < 4; ++j)
                    {
                        if (b.moves[j] != 0)
                            gain += coeff * (b.ratio[j] - gain);
                        g[j] = gain;
                    }
                }
                const Floats4 gains = { g[0], g[1], g[2], g[3] };
                const int at = k + 4 * (pass - 2);
                store4 (l + at, b.xL + (b.yL * gains - b.xL) * mix);
                store4 (r + at, b.xR + (b.yR * gains - b.xR) * mix);
            }

            // Stage B, the chunk one pass back: the mean squares sample by sample, then the
            // ratio the gain moves towards.
            if (pass >= 1 && pass <= fours)
            {
                const Floats4 dryIn = (a.xL * a.xL + a.xR * a.xR) * 0.5f, wetIn = (a.yL * a.yL + a.yR * a.yR) * 0.5f;
                const Floats4 in01 = __builtin_shufflevector (dryIn, wetIn, 0, 4, 1, 5);
                const Floats4 in23 = __builtin_shufflevector (dryIn, wetIn, 2, 6, 3, 7);
                power += coeff * (lowHalf (in01) - power);
                const Floats2 p0 = power;
                power += coeff * (highHalf (in01) - power);
                const Floats2 p1 = power;
                power += coeff * (lowHalf (in23) - power);
                const Floats2 p2 = power;
                power += coeff * (highHalf (in23) - power);
                const Floats4 p01 = joined (p0, p1), p23 = joined (p2, power);
                const Floats4 dry = __builtin_shufflevector (p01, p23, 0, 2, 4, 6);
                const Floats4 wet = __builtin_shufflevector (p01, p23, 1, 3, 5, 7);
                static constexpr Floats4 dryFloor = lanes4 (1e-7f), wetFloor = lanes4 (1e-9f);
                static constexpr Floats4 least = lanes4 (0.125f), most = lanes4 (4.0f);
                b.xL = a.xL;
                b.xR = a.xR;
                b.yL = a.yL;
                b.yR = a.yR;
                b.moves = (dry > dryFloor) & (wet > wetFloor);
                b.ratio = clampLanes (sqrtLanes (dry / wet), least, most);
            }

            // Stage A, this pass's chunk: the taps, the low-pass sample by sample, the writes.
            if (pass < fours)
            {
                const int at = k + 4 * pass;
                const Floats4 position = (float) w + Floats4 { 0.0f, 1.0f, 2.0f, 3.0f };
                const Floats4 tapL = taps4 (lineL, length, lengthF, position, period[0]);
                const Floats4 tapR = taps4 (lineR, length, lengthF, position, period[1]);
                const Floats4 xL = load4 (l + at), xR = load4 (r + at);

                // The two channels side by side, sample by sample.
                const Floats4 tap01 = __builtin_shufflevector (tapL, tapR, 0, 4, 1, 5);
                const Floats4 tap23 = __builtin_shufflevector (tapL, tapR, 2, 6, 3, 7);
                const Floats4 x01 = __builtin_shufflevector (xL, xR, 0, 4, 1, 5);
                const Floats4 x23 = __builtin_shufflevector (xL, xR, 2, 6, 3, 7);
                state += 0.55f * (lowHalf (tap01) - state);
                const Floats2 v0 = state * resonance + lowHalf (x01);
                state += 0.55f * (highHalf (tap01) - state);
                const Floats2 v1 = state * resonance + highHalf (x01);
                state += 0.55f * (lowHalf (tap23) - state);
                const Floats2 v2 = state * resonance + lowHalf (x23);
                state += 0.55f * (highHalf (tap23) - state);
                const Floats2 v3 = state * resonance + highHalf (x23);
                const Floats4 v01 = joined (v0, v1), v23 = joined (v2, v3);
                const Floats4 vL = __builtin_shufflevector (v01, v23, 0, 2, 4, 6);
                const Floats4 vR = __builtin_shufflevector (v01, v23, 1, 3, 5, 7);

                store4 (lineL + w, saturateLanes (vL));
                store4 (lineR + w, saturateLanes (vR));
                w += 4;
                a.xL = xL;
                a.xR = xR;
                a.yL = 0.6f * vL;
                a.yR = 0.6f * vR;
            }
        }
        k += 4 * fours;
        if (w == length)
            w = 0;
        if (k >= n)
            break;

        const Floats2 x = { l[k], r[k] };
        // readLine() for both channels. The period lies within 2..length - 4, so one wrap
        // brings the position into 0..length (length itself only by rounding, then index 0).
        Floats2 position = (float) w - period;
        position = position < 0.0f ? position + lengthF : position;
        const int wholeL = (int) position[0], wholeR = (int) position[1];
        const Floats2 t = position - Floats2 { (float) wholeL, (float) wholeR };
        const int iL = wholeL >= length ? wholeL - length : wholeL;
        const int iR = wholeR >= length ? wholeR - length : wholeR;
        const int jL = iL + 1 >= length ? 0 : iL + 1;
        const int jR = iR + 1 >= length ? 0 : iR + 1;
        const Floats2 older = { lineL[iL], lineR[iR] }, newer = { lineL[jL], lineR[jR] };
        const Floats2 tap = older + (newer - older) * t;
        state += 0.55f * (tap - state);
        const Floats2 v = state * resonance + x;
        const Floats2 fed = saturateLanes (v);
        lineL[w] = fed[0];
        lineR[w] = fed[1];
        const Floats2 y = 0.6f * v;
        w = w + 1 >= length ? 0 : w + 1;

        // finish(): loudness match, then the mix.
        const Floats2 first = { x[0], y[0] }, second = { x[1], y[1] };
        power += coeff * ((first * first + second * second) * 0.5f - power);
        if (power[0] > 1e-7f && power[1] > 1e-9f)
            gain += coeff * (std::clamp (std::sqrt (power[0] / power[1]), 0.125f, 4.0f) - gain);
        const Floats2 out = x + (y * gain - x) * mix;
        l[k] = out[0];
        r[k] = out[1];
        ++k;
    }
    store2 (resonatorState, state);
    dryPower = power[0];
    wetPower = power[1];
    matchGain = gain;
    writeIndex = w;
}

namespace
{
namespace runLanes
{
// tapeStop()'s Catmull-Rom interpolation, lane by lane the same steps.
template <typename Floats, typename Scalar>
[[gnu::always_inline]] inline Floats catmullRom (Floats p0, Floats p1, Floats p2, Floats p3, Scalar t, Scalar level) noexcept
{
    return level * (p1 + t * (0.5f * (p2 - p0) + t * ((p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3) + t * (0.5f * (p3 - p0) + 1.5f * (p1 - p2)))));
}

// The four neighbours of four read positions (rows of four samples of one channel, starting
// one before each index), as four vectors: the first neighbour of each, the second, ...
[[gnu::always_inline]] inline void columns4 (const float* buffer, const int* index, Floats4& p0, Floats4& p1, Floats4& p2, Floats4& p3) noexcept
{
    const Floats4 a = load4 (buffer + index[0] - 1), b = load4 (buffer + index[1] - 1);
    const Floats4 c = load4 (buffer + index[2] - 1), d = load4 (buffer + index[3] - 1);
    const Floats4 ab01 = __builtin_shufflevector (a, b, 0, 4, 1, 5), cd01 = __builtin_shufflevector (c, d, 0, 4, 1, 5);
    const Floats4 ab23 = __builtin_shufflevector (a, b, 2, 6, 3, 7), cd23 = __builtin_shufflevector (c, d, 2, 6, 3, 7);
    p0 = __builtin_shufflevector (ab01, cd01, 0, 1, 4, 5);
    p1 = __builtin_shufflevector (ab01, cd01, 2, 3, 6, 7);
    p2 = __builtin_shufflevector (ab23, cd23, 0, 1, 4, 5);
    p3 = __builtin_shufflevector (ab23, cd23, 2, 3, 6, 7);
}

using Doubles2 = double __attribute__ ((vector_size (16)));
using Longs2 = long long __attribute__ ((vector_size (16)));

// a > b ? a : b and a < b ? a : b, lane by lane.
[[gnu::always_inline]] inline Doubles2 greaterLanes (Doubles2 a, Doubles2 b) noexcept
{
#if defined(__x86_64__) || defined(__SSE2__)
    return __builtin_ia32_maxpd (a, b);
#else
    return a > b ? a : b;
#endif
}

[[gnu::always_inline]] inline Doubles2 lesserLanes (Doubles2 a, Doubles2 b) noexcept
{
#if defined(__x86_64__) || defined(__SSE2__)
    return __builtin_ia32_minpd (a, b);
#else
    return a < b ? a : b;
#endif
}

// v + add in the lanes where `where` holds, v itself elsewhere (v + 0, the same unless v is -0).
[[gnu::always_inline]] inline Doubles2 addWhere (Doubles2 v, Longs2 where, Doubles2 add) noexcept
{
    return v + (Doubles2) (where & (Longs2) add);
}
} // namespace runLanes
} // namespace

template <bool wide>
[[gnu::always_inline]] inline void InsertFx::tapeStopBlock (float* l, float* r, int n) noexcept
{
    using namespace runLanes;
    const int length = (int) loopL.size();
    const double lengthD = length, silentLag = length - 8;
    float* const bufL = loopL.data();
    float* const bufR = loopR.data();
    const double target = set.stopTarget, step = set.stopStep;
    const bool released = target >= 0.999;
    const double catchTime = 0.15 * sampleRate;
    const double catchHalf = 0.5 * catchTime; // at or past it lag / catchTime is at least 0.5
    const float mix = last.takenMix;
    double speed = stopSpeed, read = stopRead;
    int w = stopWrite;
    double wD = w;

    // What tapeStop() does with one sample apart from the sample itself: moves the speed and
    // the read position, and says whether the sample passes, is silent or is read at the
    // `index` (-1 for the first two) and `t` with `level`.
    enum Way
    {
        interpolated,
        passed,
        silent
    };
    struct Steps
    {
        alignas (16) int way[4];
        alignas (16) int index[4];
        alignas (16) float t[4];
        alignas (16) float level[4];
    };
    // Templated on whether the speed still moves and whether the tape is let go (catching up).
    auto control = [&]<bool moving, bool letGo> (Steps& steps, int j, float steadyLevel) noexcept __attribute__ ((always_inline)) {
        if constexpr (moving)
        {
            if (speed < target)
                speed = std::min (speed + step, target);
            else if (speed > target)
                speed = std::max (speed - step, target);
        }
        double lag = wD - read;
        if (lag < 0.0)
            lag += lengthD;
        steps.index[j] = -1;
        steps.t[j] = steps.level[j] = 0.0f;
        if (letGo && lag < 2.0)
        {
            read = wD;
            steps.way[j] = passed;
            return;
        }
        if (lag > silentLag)
        {
            steps.way[j] = silent;
            return;
        }
        double rate = speed;
        if constexpr (letGo)
        {
            if (speed >= 0.999)
            {
                if (lag >= catchHalf)
                {
                    rate = 1.5;
                }
                else
                {
                    const double c = lag / catchTime;
                    rate = c < 0.5 ? 1.0 + c : 1.5;
                }
            }
        }
        if constexpr (moving || letGo)
            steps.level[j] = (float) std::min (4.0 * std::abs (rate), 1.0);
        else
            steps.level[j] = steadyLevel;
        double p = wD - std::max (lag, 1.0);
        while (p < 0.0)
            p += lengthD;
        while (p >= lengthD)
            p -= lengthD;
        const int i = (int) p;
        steps.index[j] = i;
        steps.t[j] = (float) (p - i);
        steps.way[j] = interpolated;
        read += rate;
        if (read >= lengthD)
            read -= lengthD;
    };
    // The sample itself, written to the tape first and read after, as tapeStop() does.
    auto one = [&] (int way, int i, float t, float level, float& left, float& right) noexcept __attribute__ ((always_inline)) {
        const Floats2 x = { left, right };
        bufL[w] = x[0];
        bufR[w] = x[1];
        Floats2 y = x;
        if (way == silent)
        {
            y = Floats2 {};
        }
        else if (way == interpolated)
        {
            const int i0 = i == 0 ? length - 1 : i - 1;
            const int i2 = i + 1 >= length ? i + 1 - length : i + 1;
            const int i3 = i + 2 >= length ? i + 2 - length : i + 2;
            y = catmullRom (Floats2 { bufL[i0], bufR[i0] }, Floats2 { bufL[i], bufR[i] }, Floats2 { bufL[i2], bufR[i2] },
                            Floats2 { bufL[i3], bufR[i3] }, t, level);
        }
        const Floats2 out = x + (y - x) * mix;
        left = out[0];
        right = out[1];
    };
    // The same for four samples while the tape is not let go, with the read positions in
    // turn and the rest two samples at a time. False, with nothing changed, where a sample
    // falls silent or a read position is outside the tape (then control() takes them).
    auto fourAtOnce = [&]<bool moving> (Steps& steps, float steadyLevel) noexcept __attribute__ ((always_inline)) -> bool {
        double newSpeed = speed, newRead = read;
        double rates[4], reads[4];
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j)
        {
            if constexpr (moving)
            {
                if (newSpeed < target)
                    newSpeed = std::min (newSpeed + step, target);
                else if (newSpeed > target)
                    newSpeed = std::max (newSpeed - step, target);
            }
            reads[j] = newRead;
            rates[j] = newSpeed;
            newRead += newSpeed;
            if (newRead >= lengthD)
                newRead -= lengthD;
        }
        const Doubles2 lengthV = { lengthD, lengthD }, oneV = { 1.0, 1.0 }, zero = {};
        Longs2 refused = {};
        Doubles2 p[2];
        for (int h = 0; h < 2; ++h)
        {
            Doubles2 at;
            const Doubles2 from = { reads[2 * h], reads[2 * h + 1] }; // built in registers, not through memory
            at = Doubles2 { wD, wD } + Doubles2 { (double) (2 * h), (double) (2 * h + 1) };
            // Within the tape (not a number included in the refusal): one wrap each way is
            // then enough below.
            refused |= ~((Longs2) (from >= zero) & (Longs2) (from < lengthV));
            Doubles2 lag = at - from; // never -0
            lag = addWhere (lag, (Longs2) (lag < zero), lengthV);
            refused |= (Longs2) (lag > Doubles2 { silentLag, silentLag });
            // std::max (lag, 1.0) is lag < 1 ? 1 : lag.
            Doubles2 q = at - greaterLanes (oneV, lag);
            q = addWhere (q, (Longs2) (q < zero), lengthV);
            q = addWhere (q, (Longs2) (q >= lengthV), -lengthV);
            p[h] = q;
        }
        if ((refused[0] | refused[1]) != 0)
            return false;
        // (int) p and (float) (p - (int) p) of the four at once, kept as whole vectors.
        const Doubles4 at = __builtin_shufflevector (p[0], p[1], 0, 1, 2, 3);
        const Ints4 index = __builtin_convertvector (at, Ints4);
        std::memcpy (steps.index, &index, sizeof (index));
        store4 (steps.t, __builtin_convertvector (at - __builtin_convertvector (index, Doubles4), Floats4));
        if constexpr (moving)
        {
            // std::min (4 |rate|, 1.0) is 1 < 4 |rate| ? 1 : 4 |rate|.
            Doubles2 r0 = { rates[0], rates[1] }, r1 = { rates[2], rates[3] };
            const Longs2 magnitude = { 0x7fffffffffffffffll, 0x7fffffffffffffffll };
            r0 = lesserLanes (oneV, 4.0 * (Doubles2) ((Longs2) r0 & magnitude));
            r1 = lesserLanes (oneV, 4.0 * (Doubles2) ((Longs2) r1 & magnitude));
            store4 (steps.level, __builtin_shufflevector (__builtin_convertvector (r0, Floats2), __builtin_convertvector (r1, Floats2), 0, 1, 2, 3));
        }
        else
        {
            store4 (steps.level, lanes4 (steadyLevel));
        }
        for (int j = 0; j < 4; ++j)
            steps.way[j] = interpolated;
        speed = newSpeed;
        read = newRead;
        wD += 4.0;
        return true;
    };
    auto four = [&]<bool moving, bool letGo> (Steps& steps) noexcept __attribute__ ((always_inline)) {
        const float steadyLevel = moving || letGo ? 0.0f : (float) std::min (4.0 * std::abs (speed), 1.0);
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j)
        {
            control.template operator()<moving, letGo> (steps, j, steadyLevel);
            wD += 1.0;
        }
    };

    for (int k = 0; k < n;)
    {
        // Four samples at a time while their writes lie in a row: first what happens to each,
        // then, where all four are read in rows well behind the writes, the reads and the
        // writes of the four at once.
        const int fours = std::min (n - k, length - w) / 4;
        for (int f = 0; f < fours; ++f, k += 4)
        {
            if (released && speed == target)
            {
                double lag = wD - read;
                if (lag < 0.0)
                    lag += lengthD;
                if (lag < 2.0)
                {
                    // In step: each of the four passes and leaves the read position at its
                    // write position, so the next one finds a lag of 1.
                    read = wD + 3.0;
                    wD += 4.0;
                    const Floats4 xL = load4 (l + k), xR = load4 (r + k);
                    store4 (bufL + w, xL);
                    store4 (bufR + w, xR);
                    store4 (l + k, xL + (xL - xL) * mix);
                    store4 (r + k, xR + (xR - xR) * mix);
                    w += 4;
                    continue;
                }
            }
            Steps steps;
            if (speed == target)
            {
                if (released)
                    four.template operator()<false, true> (steps);
                else if (! fourAtOnce.template operator()<false> (steps, (float) std::min (4.0 * std::abs (speed), 1.0)))
                    four.template operator()<false, false> (steps);
            }
            else
            {
                if (released)
                    four.template operator()<true, true> (steps);
                else if (! fourAtOnce.template operator()<true> (steps, 0.0f))
                    four.template operator()<true, false> (steps);
            }
            Ints4 index;
            std::memcpy (&index, steps.index, sizeof (index));
            const Floats4 t = load4 (steps.t);
            // Read at all four, each from a row within the tape that none of the four writes.
            if (allLanes ((index > 0) & (index < length - 2) & ((index + 2 < w) | (index > w + 4))))
            {
                const Floats4 level = load4 (steps.level);
                const int rows[4] = { index[0], index[1], index[2], index[3] };
                Floats4 p0, p1, p2, p3;
                columns4 (bufL, rows, p0, p1, p2, p3);
                const Floats4 yL = catmullRom (p0, p1, p2, p3, t, level);
                columns4 (bufR, rows, p0, p1, p2, p3);
                const Floats4 yR = catmullRom (p0, p1, p2, p3, t, level);
                const Floats4 xL = load4 (l + k), xR = load4 (r + k);
                store4 (bufL + w, xL);
                store4 (bufR + w, xR);
                store4 (l + k, xL + (yL - xL) * mix);
                store4 (r + k, xR + (yR - xR) * mix);
                w += 4;
            }
            else
            {
                // All four passed (in step) or all four silent: nothing is read.
                Ints4 way;
                std::memcpy (&way, steps.way, sizeof (way));
                const bool allPassed = allLanes (way == (int) passed), allSilent = allLanes (way == (int) silent);
                if (allPassed || allSilent)
                {
                    const Floats4 xL = load4 (l + k), xR = load4 (r + k);
                    store4 (bufL + w, xL);
                    store4 (bufR + w, xR);
                    const Floats4 yL = allPassed ? xL : Floats4 {}, yR = allPassed ? xR : Floats4 {};
                    store4 (l + k, xL + (yL - xL) * mix);
                    store4 (r + k, xR + (yR - xR) * mix);
                    w += 4;
                }
                else
                {
                    for (int j = 0; j < 4; ++j, ++w)
                        one (steps.way[j], index[j], t[j], steps.level[j], l[k + j], r[k + j]);
                }
            }
        }
        if (w >= length)
        {
            w = 0;
            wD = 0.0;
        }
        if (k >= n)
            break;
        Steps single {};
        if (released)
            control.template operator()<true, true> (single, 0, 0.0f);
        else
            control.template operator()<true, false> (single, 0, 0.0f);
        one (single.way[0], single.index[0], single.t[0], single.level[0], l[k], r[k]);
        w = w + 1 >= length ? 0 : w + 1;
        wD = w;
        ++k;
    }
    stopSpeed = speed;
    stopRead = read;
    stopWrite = w;
    const int shortLength = (int) delayL.size();
    writeIndex = (int) (((long long) writeIndex + n) % shortLength);
    matchGain = 1.0f;
}

template <bool wide>
[[gnu::always_inline]] inline void InsertFx::freqShiftBlock (float* l, float* r, int n) noexcept
{
    // Left and right in the first two of four lanes: the chain stays in vector registers.
    const float mix = last.takenMix;
    const Floats4 feedback = { set.feedback, set.feedback, 0.0f, 0.0f };
    Floats4 back = { shiftOut[0], shiftOut[1], 0.0f, 0.0f }, inPhase = { inPhasePrev[0], inPhasePrev[1], 0.0f, 0.0f };
    Match match = matchOf (*this);
    int slot = hilbertSlot;
    for (int i = 0; i < n;)
    {
        // The carrier worked out ahead, as many samples as it holds, then the chains over them.
        // The histories stay where they are: each is read again only two samples on.
        const int m = aheadRun (shiftAhead, shiftPhase, freqShiftCode, n - i);
        const float (*carrier)[2] = shiftAhead.value + shiftAhead.next;
        alignas (16) float wet[2 * aheadMax], gain[aheadMax];
        for (int j = 0; j < m; ++j)
        {
            const Floats4 x = { l[i + j], r[i + j], 0.0f, 0.0f };
            const Floats4 u = fused<wide> (back, feedback, x);
            Floats4 v = { u[0], u[0], u[1], u[1] };
            for (int section = 0; section < 4; ++section)
            {
                float* older = hilbertState[section][slot][0];
                const Floats4 c = load4 (hilbertCoeff[section]);
                const Floats4 out = fused<wide> (c, v, fused<wide> (c, load4 (older + 4), -load4 (older)));
                store4 (older, v);
                store4 (older + 4, out);
                v = out;
            }
            slot ^= 1;
            const Floats4 quadrature = { v[1], v[3], 0.0f, 0.0f };
            const Floats4 carrierCos = { carrier[j][0], carrier[j][0], 0.0f, 0.0f };
            back = fused<wide> (carrierCos, inPhase, -(carrier[j][1] * quadrature));
            inPhase = Floats4 { v[0], v[2], 0.0f, 0.0f };
            storePair (wet + 2 * j, back);
            matchStep (match, x, back, gain + j);
        }
        mixMatched (l + i, r + i, wet, gain, m, mix);
        i += m;
        passAhead (shiftAhead, shiftPhase, m);
    }
    hilbertSlot = slot;
    shiftOut[0] = back[0];
    shiftOut[1] = back[1];
    inPhasePrev[0] = inPhase[0];
    inPhasePrev[1] = inPhase[1];
    keepMatch (*this, match);
    writeIndex = shortIndexAfter (writeIndex, n, (int) delayL.size());
}

namespace
{
// FILTER and DJ FILTER. The cutoff and the damping glide by the same steps as one call each;
// once a step moves neither of them (bit for bit) they stand still for good, and a stretch
// that starts so takes one set of coefficients for all its samples.
struct FilterSettings
{
    float drive, logTarget, glide, kTarget, mix;
    bool runs, highPass, saturating;
};

// The integrators over a stretch, both channels side by side: u in, the output before the
// filter's own clipper into s.y. The coefficients per sample, or (steady) the first for all.
template <bool highPass, bool steady>
[[gnu::always_inline]] inline void svfStretch (Stretch& s, const float* u, int m, float* state) noexcept
{
    Pair ic1 = loadPair (state), ic2 = loadPair (state + 2);
    for (int i = 0; i < m; ++i)
    {
        const int j = steady ? 0 : i;
        const float a1 = s.a1[j], a2 = s.a2[j], a3 = s.a3[j];
        const Pair in = loadPair (u + 2 * i);
        const Pair t3 = in - ic2;
        const Pair t1 = a1 * ic1 + a2 * t3;
        const Pair t2 = ic2 + a2 * ic1 + a3 * t3;
        ic1 = 2.0f * t1 - ic1;
        ic2 = 2.0f * t2 - ic2;
        if constexpr (highPass)
            storePair (s.y + 2 * i, in - s.k[j] * t1 - t2);
        else
            storePair (s.y + 2 * i, t2);
    }
    storePair (state, ic1);
    storePair (state + 2, ic2);
}

[[gnu::always_inline]] inline void filterStretches (InsertFx& fx, float* l, float* r, int n, const FilterSettings& f,
                                                    float& svfForLog, float& svfG, Stretch& s) noexcept
{
    if (! f.runs)
    {
        // DJ FILTER at its centre: the wet signal is the dry one.
        for (int start = 0; start < n; start += stretchMax)
        {
            const int m = std::min (n - start, stretchMax);
            pairsIn (l + start, r + start, s.x, m);
            plainOut (s, s.x, m, f.mix, l + start, r + start);
        }
        return;
    }

    const float drive = f.drive, logTarget = f.logTarget, glide = f.glide, kTarget = f.kTarget;
    for (int start = 0; start < n; start += stretchMax)
    {
        const int m = std::min (n - start, stretchMax);
        pairsIn (l + start, r + start, s.x, m);
        const float* u = s.x;
        if (drive > 1.0f)
        {
            for (int j = 0; j < 2 * m; ++j)
                s.t[j] = saturate (drive * s.x[j]) / drive * 1.15f;
            u = s.t;
        }

        const float logCutoff = fx.logCutoff, damping = fx.damping;
        const bool steady = ! (logCutoff < 0.0f)
                         && std::bit_cast<std::uint32_t> (logCutoff + glide * (logTarget - logCutoff)) == std::bit_cast<std::uint32_t> (logCutoff)
                         && std::bit_cast<std::uint32_t> (damping + 0.002f * (kTarget - damping)) == std::bit_cast<std::uint32_t> (damping)
                         && logCutoff == svfForLog;
        const int steps = steady ? 1 : m;
        for (int i = 0; i < steps; ++i)
        {
            if (! steady)
            {
                if (fx.logCutoff < 0.0f)
                    fx.logCutoff = logTarget;
                else
                    fx.logCutoff += glide * (logTarget - fx.logCutoff);
                fx.damping += 0.002f * (kTarget - fx.damping);
                if (fx.logCutoff != svfForLog)
                {
                    svfForLog = fx.logCutoff;
                    svfG = (float) std::tan (pi * std::exp ((double) fx.logCutoff) / fx.sampleRate);
                }
            }
            const float g = svfG;
            const float k = std::max (fx.damping, 0.02f);
            const float a1 = 1.0f / (1.0f + g * (g + k));
            const float a2 = g * a1;
            s.a1[i] = a1;
            s.a2[i] = a2;
            s.a3[i] = g * a2;
            s.k[i] = k;
        }

        if (steady)
        {
            if (f.highPass)
                svfStretch<true, true> (s, u, m, fx.svfState);
            else
                svfStretch<false, true> (s, u, m, fx.svfState);
        }
        else
        {
            if (f.highPass)
                svfStretch<true, false> (s, u, m, fx.svfState);
            else
                svfStretch<false, false> (s, u, m, fx.svfState);
        }

        if (f.saturating)
            for (int j = 0; j < 2 * m; ++j)
                s.y[j] = saturate (0.8f * s.y[j]) * 1.25f;
        plainOut (s, s.y, m, f.mix, l + start, r + start);
    }
}

[[gnu::noinline]] void filterRunPlain (InsertFx& fx, float* l, float* r, int n, const FilterSettings& f, float& svfForLog,
                                       float& svfG) noexcept
{
    Stretch s;
    filterStretches (fx, l, r, n, f, svfForLog, svfG, s);
}

#if VORN_WIDE_LANES
[[gnu::noinline]] __attribute__ ((target ("avx2"))) void filterRunWide (InsertFx& fx, float* l, float* r, int n, const FilterSettings& f,
                                                                       float& svfForLog, float& svfG) noexcept
{
    Stretch s;
    filterStretches (fx, l, r, n, f, svfForLog, svfG, s);
}
#endif
} // namespace

template <bool wide>
[[gnu::always_inline]] inline void InsertFx::filterBlock (float* l, float* r, int n, bool saturating) noexcept
{
    const FilterSettings f { set.drive, set.logTarget, set.glide, set.kTarget, last.takenMix, set.filterRuns, set.highPass, saturating };
#if VORN_WIDE_LANES
    if constexpr (wide)
        filterRunWide (*this, l, r, n, f, svfForLog, svfG);
    else
#endif
        filterRunPlain (*this, l, r, n, f, svfForLog, svfG);
    writeIndex = shortIndexAfter (writeIndex, n, (int) delayL.size());
    matchGain = 1.0f;
}

// After every kernel, so that each is inlined into the two builds of the switch.
void InsertFx::runBlock (float* l, float* r, int n, int code) noexcept
{
#if VORN_WIDE_LANES
    if (wideLanes)
    {
        runBlockWide (l, r, n, code);
        return;
    }
#endif
    runBlockPlain (l, r, n, code);
}

#if VORN_WIDE_LANES
__attribute__ ((target ("avx2,fma"))) void InsertFx::runBlockWide (float* l, float* r, int n, int code) noexcept
{
    runBlockOf<true> (l, r, n, code);
}
#else
void InsertFx::runBlockWide (float* l, float* r, int n, int code) noexcept
{
    runBlockOf<false> (l, r, n, code);
}
#endif

void InsertFx::runBlockPlain (float* l, float* r, int n, int code) noexcept
{
    runBlockOf<false> (l, r, n, code);
}
} // namespace vorn
