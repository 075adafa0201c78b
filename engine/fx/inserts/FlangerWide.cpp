// FLANGER's run: flangerSample's steps over a run of samples, the sweep's delays taken as many
// at a time as are worked out ahead, the loudness match sample by sample in the same loop, then the mix.
// Built for AVX2.

#include "engine/fx/InsertLanesWide.h"

namespace vorn
{
void InsertFx::flangerWideRun (float* l, float* r, int n) noexcept
{
    const float mix = last.takenMix, feedback = set.feedback;
    const int size = (int) delayL.size();
    float* const lineL = delayL.data();
    float* const lineR = delayR.data();
    int w = writeIndex;
    Quad back = pairAt (flangeFeedback);
    Match match = Match::of (*this);
    for (int i = 0; i < n;)
    {
        const int m = aheadRun (sweepAhead, lfoPhase, (int) InsertCode::flanger, n - i);
        const float (*delays)[2] = sweepAhead.value + sweepAhead.next;
        alignas (16) float wet[2 * aheadMax], gain[aheadMax];
        // The loudness match in the same loop: its chain and the lines' chain overlap.
        for (int j = 0; j < m; ++j)
        {
            const Quad position = (float) w - pairAt (delays[j]);
            const Quad x { l[i + j], r[i + j], 0.0f, 0.0f };
            const Quad in = x + back * feedback;
            lineL[w] = lane<0> (in);
            lineR[w] = lane<1> (in);
            back = Quad { readLine (lineL, size, lane<0> (position)), readLine (lineR, size, lane<1> (position)), 0.0f, 0.0f };
            w = w + 1 >= size ? 0 : w + 1;
            const Quad y = 0.7f * (back + x);
            storePair (wet + 2 * j, y);
            match.step (x, y, gain + j);
        }
        mixMatched (l + i, r + i, wet, gain, m, mix);
        i += m;
        passAhead (sweepAhead, lfoPhase, m);
    }
    writeIndex = w;
    storePair (flangeFeedback, back);
    match.keep (*this);
}
} // namespace vorn
