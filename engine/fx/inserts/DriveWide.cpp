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
    float tone[2] = { toneState[0], toneState[1] };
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
            for (int c = 0; c < 2; ++c)
            {
                const float clipped = s.t[2 * i + c];
                tone[c] += coeff * (clipped - tone[c]);
                s.y[2 * i + c] = tone[c] * 2.0f * (1.0f - b) + (clipped - tone[c]) * 2.0f * b;
            }
            match.step (s.x + 2 * i, s.y + 2 * i, s.g + i);
        }
        matchedOut (s, m, mix, l + start, r + start);
    }
    toneState[0] = tone[0];
    toneState[1] = tone[1];
    match.keep (*this);
    writeIndex = shortIndexAfter (writeIndex, n, (int) delayL.size());
}
} // namespace vorn
