#pragma once

// What the insert types share: the lane types and helpers of their one-sample steps and runs,
// the loudness match, the sweeps worked out ahead. Included by the insert's own files only (the
// kernels' own helpers are in InsertLanesWide.h).

#include "engine/fx/InsertFx.h"
#include "engine/fx/Phasor.h"
#include "engine/fx/Saturate.h"
#include "engine/fx/WideLanes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

// The vector helpers below are always inlined: a four-lane double vector never crosses a call,
// so the compiler's note on passing one by value in the plain build does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace vorn
{
/** The insert types by their code; 12, 13 and 16..25 belong to other members of the suite. */
enum class InsertCode : int
{
    drive = 1,
    fold = 2,
    lofi = 3,
    chorus = 4,
    phaser = 5,
    flanger = 6,
    ring = 7,
    stutter = 8,
    resonator = 9,
    tapeStop = 10,
    freqShift = 11,
    filter = 14,
    djFilter = 15,
    bypass = 25
};

namespace insertlanes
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

// FREQ SHIFT's Hilbert pair: two chains of four second-order allpasses, out = c (in + out[-2]) - in[-2].
// Per section, in the lanes of hilbertState: left in phase, left quadrature, right in phase,
// right quadrature.
alignas (16) inline constexpr float hilbertCoeff[4][4] = {
    { 0.4794009f, 0.1617585f, 0.4794009f, 0.1617585f },
    { 0.8762185f, 0.7330289f, 0.8762185f, 0.7330289f },
    { 0.9765975f, 0.9453496f, 0.9765975f, 0.9453496f },
    { 0.9974992f, 0.9905992f, 0.9974992f, 0.9905992f },
};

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
// follow beside it. `fused` is a b + c with one rounding, for the lanes at hand.
template <typename Lanes, typename Fused>
[[gnu::always_inline]] inline Lanes phaserStages (Lanes u, Lanes k, Lanes* state, Fused fused) noexcept
{
    const Lanes k2 = k * k, k3 = k2 * k, k6 = k3 * k3;
    Lanes rest = fused (state[0], k, state[1]);
    for (int stage = 2; stage < 6; ++stage)
        rest = fused (rest, k, state[stage]);
    const Lanes last = fused (k6, u, rest);
    Lanes v = u;
    for (int stage = 0; stage < 5; ++stage)
    {
        const Lanes out = fused (k, v, state[stage]);
        state[stage] = fused (-k, out, v);
        v = out;
    }
    state[5] = fused (-k, last, v);
    return last;
}

// The values the sweeps' codes take from the sweep, worked out ahead: the two sines, then what
// the code makes of them (InsertSweeps.cpp; the kernel for four samples at a time in
// InsertSweepsWide.cpp). `series` holds the PHASER's power coefficients.
namespace sweeps
{
    using namespace insertlanes;

    enum class SweepUse
    {
        phaserSeries,
        flangerDelay,
        chorusSines
    };

    constexpr int seriesTerms = 13;

    /** n a multiple of four; the inputs are readable that far. */
    void valuesWide (SweepUse use, int n, const double* phase, const double* turnC, const double* turnS, float (*value)[2],
                     const double* series, float sr) noexcept;
} // namespace sweeps

inline bool passesThrough (int code) noexcept
{
    return code == 12 || code == 13 || (code >= 16 && code <= (int) InsertCode::bypass);
}

inline bool loudnessMatched (int code) noexcept
{
    switch ((InsertCode) code)
    {
        case InsertCode::drive:
        case InsertCode::fold:
        case InsertCode::phaser:
        case InsertCode::flanger:
        case InsertCode::resonator:
        case InsertCode::freqShift:
            return true;
        default:
            return false;
    }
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

// Helpers of the RESONATOR and TAPE STOP runs, lane by lane the steps of their one-sample code.
namespace runLanes
{
using Ints4 = int __attribute__ ((vector_size (16)));

// The lanes of x held to lo..hi as std::clamp (x, lo, hi) holds one value
// (x < lo ? lo : (hi < x ? hi : x)), a lane that is not a number included.
[[gnu::always_inline]] inline Floats4 clampLanes (Floats4 x, Floats4 lo, Floats4 hi) noexcept
{
    // minps (a, b) is a < b ? a : b, maxps (a, b) is a > b ? a : b.
    return __builtin_ia32_maxps (lo, __builtin_ia32_minps (hi, x));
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
    return __builtin_ia32_sqrtps (x); // rounded as std::sqrt of each lane
}

// True when every lane of a comparison holds.
[[gnu::always_inline]] inline bool allLanes (Ints4 m) noexcept
{
    return __builtin_ia32_movmskps ((Floats4) m) == 15;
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
} // namespace insertlanes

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

inline float InsertFx::readShort (const std::vector<float>& line, float position) const noexcept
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

inline const Phasor& InsertFx::follow (Carrier& carrier, double phase, double step) noexcept
{
    if (phase != carrier.phase || step != carrier.step || carrier.age >= 256)
    {
        carrier.turn.set (insertlanes::twoPi * phase, insertlanes::twoPi * step);
        carrier.phase = phase;
        carrier.step = step;
        carrier.age = 0;
    }
    return carrier.turn;
}

inline void InsertFx::stepped (Carrier& carrier, double newPhase) noexcept
{
    carrier.turn.next();
    carrier.phase = newPhase;
    ++carrier.age;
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
template <typename Step>
[[gnu::always_inline]] inline void InsertFx::stepByStep (float* l, float* r, int n, Step step) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float x[2] = { l[i], r[i] };
        float y[2] = { l[i], r[i] };
        step (x, y);
        if (++writeIndex >= (int) delayL.size())
            writeIndex = 0;
        finish (l[i], r[i], x, y, last.takenMix, false);
    }
}
} // namespace vorn
