// FLANGER's run: flangerSample's steps over a run of samples, the sweep's delays taken as many
// at a time as are worked out ahead, then the loudness match sample by sample and the mix.
// Built for AVX2.

#include "engine/fx/InsertLanesWide.h"

namespace vorn
{
void InsertFx::flangerWideRun (float* l, float* r, int n) noexcept
{
    const float mix = last.takenMix, feedback = set.feedback;
    const int size = (int) delayL.size();
    float* const line[2] = { delayL.data(), delayR.data() };
    int w = writeIndex;
    float back[2] = { flangeFeedback[0], flangeFeedback[1] };
    Match match = Match::of (*this);
    for (int i = 0; i < n;)
    {
        const int m = aheadRun (sweepAhead, lfoPhase, (int) InsertCode::flanger, n - i);
        const float (*delays)[2] = sweepAhead.value + sweepAhead.next;
        alignas (16) float dry[2 * aheadMax + 2], wet[2 * aheadMax + 2], gain[aheadMax];
        for (int j = 0; j < m; ++j)
        {
            const float x[2] = { l[i + j], r[i + j] };
            float y[2];
            for (int c = 0; c < 2; ++c)
            {
                line[c][w] = x[c] + back[c] * feedback;
                back[c] = readLine (line[c], size, (float) w - delays[j][c]);
                y[c] = 0.7f * (back[c] + x[c]);
            }
            w = w + 1 >= size ? 0 : w + 1;
            dry[2 * j] = x[0];
            dry[2 * j + 1] = x[1];
            wet[2 * j] = y[0];
            wet[2 * j + 1] = y[1];
        }
        // (Four lanes read: the last two are the next pair's, or spare.)
        for (int j = 0; j < m; ++j)
            match.step (Quad::load_unaligned (dry + 2 * j), Quad::load_unaligned (wet + 2 * j), gain + j);
        mixMatched (l + i, r + i, wet, gain, m, mix);
        i += m;
        passAhead (sweepAhead, lfoPhase, m);
    }
    writeIndex = w;
    flangeFeedback[0] = back[0];
    flangeFeedback[1] = back[1];
    match.keep (*this);
}
} // namespace vorn
