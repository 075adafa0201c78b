// FOLD's run, in stretches: the sines of the whole stretch at once, then the DC blocker and the
// loudness match sample by sample, then the mix. The same steps as foldStep and finish() for
// each sample. Built for AVX2.

#include "engine/fx/InsertLanesWide.h"

namespace vorn
{
void InsertFx::foldWideRun (float* l, float* r, int n) noexcept
{
    const float gain = set.foldGain, bias = set.foldBias, mix = last.takenMix;
    Quad v = pairAt (foldOut);
    Match match = Match::of (*this);
    Stretch s;
    // The sines of left and right apart, each after the last one of the stretch before.
    float* const sines[2] = { s.t, s.t + stretchMax + 1 };
    sines[0][0] = foldIn[0];
    sines[1][0] = foldIn[1];
    for (int start = 0; start < n; start += stretchMax)
    {
        const int m = std::min (n - start, stretchMax);
        pairsIn (l + start, r + start, s.x, m);
        for (int j = 0; j < 2 * m; ++j)
            s.y[j] = (s.x[j] * gain + bias) * (float) (insertlanes::pi / 2.0);
        for (int i = 0; i < m; ++i)
            for (int c = 0; c < 2; ++c)
                sines[c][i + 1] = std::sin (s.y[2 * i + c]);
        for (int i = 0; i < m; ++i)
            for (int c = 0; c < 2; ++c)
                s.y[2 * i + c] = sines[c][i + 1] - sines[c][i];
        sines[0][0] = sines[0][m];
        sines[1][0] = sines[1][m];
        for (int i = 0; i < m; ++i)
        {
            v = pairAt (s.y + 2 * i) + 0.995f * v;
            const Quad y = 0.8f * v;
            storePair (s.y + 2 * i, y);
            match.step (pairAt (s.x + 2 * i), y, s.g + i);
        }
        matchedOut (s, m, mix, l + start, r + start);
    }
    foldIn[0] = sines[0][0];
    foldIn[1] = sines[1][0];
    storePair (foldOut, v);
    match.keep (*this);
    writeIndex = shortIndexAfter (writeIndex, n, (int) delayL.size());
}
} // namespace vorn
