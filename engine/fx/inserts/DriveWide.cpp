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
    Quad tone { toneState[0], toneState[1], 0.0f, 0.0f };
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
            // (Four lanes read and written: the last two are the next pair's, or spare.)
            const Quad clipped = Quad::load_unaligned (s.t + 2 * i);
            tone += coeff * (clipped - tone);
            const Quad y = tone * 2.0f * (1.0f - b) + (clipped - tone) * 2.0f * b;
            y.store_unaligned (s.y + 2 * i);
            match.step (Quad::load_unaligned (s.x + 2 * i), y, s.g + i);
        }
        matchedOut (s, m, mix, l + start, r + start);
    }
    alignas (16) float lanes[4];
    tone.store_aligned (lanes);
    toneState[0] = lanes[0];
    toneState[1] = lanes[1];
    match.keep (*this);
    writeIndex = shortIndexAfter (writeIndex, n, (int) delayL.size());
}
} // namespace vorn
