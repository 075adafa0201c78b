// CHORUS's run: chorusSample's steps over a run of samples, the sweep's values taken as many at
// a time as are worked out ahead. Built for AVX2.

#include "engine/fx/InsertLanesWide.h"

namespace vorn
{
void InsertFx::chorusWideRun (float* l, float* r, int n) noexcept
{
    const float mix = last.takenMix, depth = set.depthMs, rate = (float) sampleRate;
    const int size = (int) delayL.size();
    float* const line[2] = { delayL.data(), delayR.data() };
    int w = writeIndex;
    for (int i = 0; i < n;)
    {
        const int m = aheadRun (sweepAhead, lfoPhase, (int) InsertCode::chorus, n - i);
        const float (*sines)[2] = sweepAhead.value + sweepAhead.next;
        for (int j = 0; j < m; ++j, ++i)
        {
            const float x[2] = { l[i], r[i] };
            line[0][w] = x[0];
            line[1][w] = x[1];
            // Both read positions at once (four lanes read: the last two are the next sample's, or spare).
            const Quad ms = 14.0f + depth * Quad::load_unaligned (sines[j]);
            alignas (16) float position[4];
            ((float) w - rate * ms / 1000.0f).store_aligned (position);
            const float y[2] = { readLine (line[0], size, position[0]), readLine (line[1], size, position[1]) };
            l[i] = x[0] + (y[0] - x[0]) * mix;
            r[i] = x[1] + (y[1] - x[1]) * mix;
            w = w + 1 >= size ? 0 : w + 1;
        }
        passAhead (sweepAhead, lfoPhase, m);
    }
    writeIndex = w;
    matchGain = 1.0f;
}
} // namespace vorn
