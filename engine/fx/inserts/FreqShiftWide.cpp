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
    // The output and the in-phase chain of the sample before, left and right in lanes 1 and 3:
    // where the quadrature chains come out, so that no move of lanes waits at the loop's end.
    Quad back { 0.0f, shiftOut[0], 0.0f, shiftOut[1] }, inPhase { 0.0f, inPhasePrev[0], 0.0f, inPhasePrev[1] };
    Match match = Match::of (*this);
    int slot = hilbertSlot;
    for (int i = 0; i < n;)
    {
        // The histories stay where they are: each is read again only two samples on.
        const int m = aheadRun (shiftAhead, shiftPhase, (int) InsertCode::freqShift, n - i);
        const float (*carrier)[2] = shiftAhead.value + shiftAhead.next;
        alignas (16) float wet[2 * aheadMax], gain[aheadMax];
        for (int j = 0; j < m; ++j)
        {
            const Quad u = fused (back, feedback, Quad { 0.0f, l[i + j], 0.0f, r[i + j] });
            Quad v = xsimd::swizzle (u, Pick<1, 1, 3, 3>());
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
            // -(sin q) as (-sin) q, the same number, with the sign off the chain.
            back = fused (Quad (carrier[j][0]), inPhase, Quad (-carrier[j][1]) * v);
            inPhase = xsimd::swizzle (v, Pick<0, 0, 2, 2>());
            const Quad y = xsimd::swizzle (back, Pick<1, 3, 1, 3>());
            storePair (wet + 2 * j, y);
            match.step (Quad { l[i + j], r[i + j], 0.0f, 0.0f }, y, gain + j);
        }
        mixMatched (l + i, r + i, wet, gain, m, mix);
        i += m;
        passAhead (shiftAhead, shiftPhase, m);
    }
    hilbertSlot = slot;
    shiftOut[0] = lane<1> (back);
    shiftOut[1] = lane<3> (back);
    inPhasePrev[0] = lane<1> (inPhase);
    inPhasePrev[1] = lane<3> (inPhase);
    match.keep (*this);
    writeIndex = shortIndexAfter (writeIndex, n, (int) delayL.size());
}
} // namespace vorn
