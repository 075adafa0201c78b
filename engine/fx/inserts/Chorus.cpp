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
    // No audio is written before this check, so the filled form can do the whole sample from the
    // untouched l and r.
    if (! filled && ! ready (sweepAhead, lfoPhase)) [[unlikely]]
        return refilled<&InsertFx::chorusSample<true>> ((int) InsertCode::chorus, l, r, mix);
    const float x[2] = { l, r };
    const int n = (int) delayL.size(), w = writeIndex;
    float* const line[2] = { delayL.data(), delayR.data() };
    line[0][w] = x[0];
    line[1][w] = x[1];
    const float* sine = take (sweepAhead, lfoPhase);
    float out[2];
    for (int c = 0; c < 2; ++c)
    {
        const float ms = 14.0f + set.depthMs * sine[c];
        // At 44100 Hz 14 ms is 617.4 samples, so the position is fractional, and negative while w
        // is smaller than the delay.
        const float y = readLine (line[c], n, (float) w - (float) sampleRate * ms / 1000.0f);
        out[c] = x[c] + (y - x[c]) * mix;
    }
    writeIndex = w + 1 >= n ? 0 : w + 1;
    matchGain = 1.0f;
    l = out[0];
    r = out[1];
}

template void InsertFx::chorusSample<false> (float&, float&, float) noexcept;
} // namespace vorn
