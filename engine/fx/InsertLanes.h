#pragma once

// What the insert types share: the helpers of their one-sample steps, the loudness match, the
// sweeps worked out ahead. Included by the insert's own files only (the kernels' own helpers
// are in InsertLanesWide.h).

#include "engine/fx/InsertFx.h"
#include "engine/fx/Phasor.h"
#include "engine/fx/Saturate.h"
#include "engine/fx/WideLanes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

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

// a b + c with one rounding. The PHASER's and FREQ SHIFT's feedback loops run through these:
// fused, each step of the loop waits for one operation instead of two.
[[gnu::always_inline]] inline float fused (float a, float b, float c) noexcept { return __builtin_fmaf (a, b, c); }
[[gnu::always_inline]] inline double fused (double a, double b, double c) noexcept { return __builtin_fma (a, b, c); }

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
