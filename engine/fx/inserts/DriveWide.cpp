// DRIVE's run, in stretches: the clipper over the whole stretch at once, then the tilt and the
// loudness match sample by sample, then the mix. The same steps as driveStep and finish() for
// each sample. Built for AVX2.

#include "engine/fx/InsertLanesWide.h"
#include "engine/fx/Saturate.h"

namespace vorn
{
void InsertFx::driveWideRun (float* l, float* r, int n) noexcept
{
    const float gain = set.driveGain, out = set.driveOut, coeff = set.toneCoeff, b = last.takenB, mix = last.takenMix;
    Quad tone = pairAt (toneState);
    Match match = Match::of (*this);
    Stretch s;
    for (int start = 0; start < n; start += stretchMax)
    {
        const int m = std::min (n - start, stretchMax);
        pairsIn (l + start, r + start, s.x, m);
        for (int j = 0; j < 2 * m; ++j)
            s.t[j] = saturate (gain * s.x[j]) * out;
        for (int i = 0; i < m; ++i)
        {
            const Quad clipped = pairAt (s.t + 2 * i);
            tone += coeff * (clipped - tone);
            const Quad y = tone * 2.0f * (1.0f - b) + (clipped - tone) * 2.0f * b;
            storePair (s.y + 2 * i, y);
            match.step (pairAt (s.x + 2 * i), y, s.g + i);
        }
        matchedOut (s, m, mix, l + start, r + start);
    }
    storePair (toneState, tone);
    match.keep (*this);
    writeIndex = shortIndexAfter (writeIndex, n, (int) delayL.size());
}
} // namespace vorn
