// DRIVE (code 1; A drive, B tone): a soft clipper, then a tilt around 1200 Hz.

#include "engine/fx/InsertLanes.h"

namespace vorn
{
using namespace insertlanes;

void InsertFx::driveSettings (float a, float b) noexcept
{
    const double sr = sampleRate;
    set.driveGain = 1.0f + 40.0f * a * a;
    set.driveOut = 1.4f / std::sqrt (set.driveGain);
    set.toneCoeff = (float) (1.0 - std::exp (-twoPi * 1200.0 / sr));
}

void InsertFx::driveStep (const float* x, float* y, float b) noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        const float s = saturate (set.driveGain * x[c]) * set.driveOut;
        toneState[c] += set.toneCoeff * (s - toneState[c]);
        y[c] = toneState[c] * 2.0f * (1.0f - b) + (s - toneState[c]) * 2.0f * b;
    }
}

namespace
{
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

[[gnu::noinline]] __attribute__ ((target ("avx2"))) void driveRunWide (InsertFx& fx, float* l, float* r, int n, const DriveSettings& d) noexcept
{
    Stretch s;
    driveStretches (fx, l, r, n, d, s);
}
} // namespace

template <bool wide>
[[gnu::always_inline]] inline void InsertFx::driveBlock (float* l, float* r, int n) noexcept
{
    const DriveSettings d { set.driveGain, set.driveOut, set.toneCoeff, last.takenB, last.takenMix };
    if constexpr (wide)
        driveRunWide (*this, l, r, n, d);
    else
        driveRunPlain (*this, l, r, n, d);
    writeIndex = shortIndexAfter (writeIndex, n, (int) delayL.size());
}

void InsertFx::driveRun (float* l, float* r, int n, bool wide) noexcept
{
    if (wide)
        driveWideRun (l, r, n);
    else
        driveBlock<false> (l, r, n);
}

[[gnu::noinline]] __attribute__ ((target ("avx2,fma"))) void InsertFx::driveWideRun (float* l, float* r, int n) noexcept
{
    driveBlock<true> (l, r, n);
}
} // namespace vorn
