// FREQ SHIFT's run: freqShiftSample's steps over a run of samples, the carrier taken as many
// samples at a time as are worked out ahead. The four chains (each channel's in-phase and
// quadrature chain) sit in the four lanes of one register; the loudness match goes sample by
// sample and the mix after it. Built for AVX2.

#include "engine/fx/InsertLanesWide.h"

namespace vorn
{
void InsertFx::freqShiftWideRun (float* l, float* r, int n) noexcept
{
    const float mix = last.takenMix;
    const Quad feedback (set.feedback);
    // The output and the in-phase chain of the sample before, left and right in lanes 0 and 1.
    Quad back { shiftOut[0], shiftOut[1], 0.0f, 0.0f }, inPhase { inPhasePrev[0], inPhasePrev[1], 0.0f, 0.0f };
    Match match = Match::of (*this);
    int slot = hilbertSlot;
    for (int i = 0; i < n;)
    {
        // The histories stay where they are: each is read again only two samples on.
        const int m = aheadRun (shiftAhead, shiftPhase, (int) InsertCode::freqShift, n - i);
        const float (*carrier)[2] = shiftAhead.value + shiftAhead.next;
        alignas (16) float wet[2 * aheadMax + 2], gain[aheadMax];
        for (int j = 0; j < m; ++j)
        {
            const Quad x { l[i + j], r[i + j], 0.0f, 0.0f };
            const Quad u = fused (back, feedback, x);
            Quad v = xsimd::swizzle (u, Pick<0, 0, 1, 1>());
            for (int section = 0; section < 4; ++section)
            {
                float* older = hilbertState[section][slot][0];
                const Quad c = Quad::load_aligned (insertlanes::hilbertCoeff[section]);
                const Quad out = fused (c, v, fused (c, Quad::load_aligned (older + 4), -Quad::load_aligned (older)));
                v.store_aligned (older);
                out.store_aligned (older + 4);
                v = out;
            }
            slot ^= 1;
            const Quad quadrature = xsimd::swizzle (v, Pick<1, 3, 1, 3>());
            back = fused (Quad (carrier[j][0]), inPhase, -(Quad (carrier[j][1]) * quadrature));
            inPhase = xsimd::swizzle (v, Pick<0, 2, 0, 2>());
            back.store_unaligned (wet + 2 * j); // (lanes 2 and 3 go where the next pair will)
            match.step (x, back, gain + j);
        }
        mixMatched (l + i, r + i, wet, gain, m, mix);
        i += m;
        passAhead (shiftAhead, shiftPhase, m);
    }
    hilbertSlot = slot;
    alignas (16) float last[4];
    back.store_aligned (last);
    shiftOut[0] = last[0];
    shiftOut[1] = last[1];
    inPhase.store_aligned (last);
    inPhasePrev[0] = last[0];
    inPhasePrev[1] = last[1];
    match.keep (*this);
    writeIndex = shortIndexAfter (writeIndex, n, (int) delayL.size());
}
} // namespace vorn
