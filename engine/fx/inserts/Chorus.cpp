// CHORUS (code 4; A speed, B depth): each side read from a short line at a swept delay.

#include "engine/fx/InsertLanes.h"

namespace vorn
{
using namespace insertlanes;

void InsertFx::chorusSettings (float a, float b) noexcept
{
    const double sr = sampleRate;
    set.depthMs = 0.3f + 7.0f * b;
    set.lfoInc = 0.05 * std::pow (100.0, (double) a) / sr;
}

template <bool filled>
void InsertFx::chorusSample (float& l, float& r, float mix) noexcept
{
    if (! filled && ! ready (sweepAhead, lfoPhase)) [[unlikely]]
        return refilled<&InsertFx::chorusSample<true>> ((int) InsertCode::chorus, l, r, mix);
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

template void InsertFx::chorusSample<false> (float&, float&, float) noexcept;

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
        const int m = aheadRun (sweepAhead, lfoPhase, (int) InsertCode::chorus, n - i);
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

void InsertFx::chorusRun (float* l, float* r, int n, bool wide) noexcept
{
    if (wide)
        chorusWideRun (l, r, n);
    else
        chorusBlock<false> (l, r, n);
}

[[gnu::noinline]] __attribute__ ((target ("avx2,fma"))) void InsertFx::chorusWideRun (float* l, float* r, int n) noexcept
{
    chorusBlock<true> (l, r, n);
}
} // namespace vorn
