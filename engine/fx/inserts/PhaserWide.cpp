// PHASER's run: phaserSample's steps over a run of samples, the sweep's coefficients taken as
// many at a time as are worked out ahead; left and right in lanes 0 and 1 of one register, so
// that the chain stays in registers; the loudness match sample by sample and the mix after it.
// Built for AVX2.

#include "engine/fx/InsertLanesWide.h"

namespace vorn
{
void InsertFx::phaserWideRun (float* l, float* r, int n) noexcept
{
    const float mix = last.takenMix;
    const Quad feedback (set.feedback);
    Quad back { phaserFeedback[0], phaserFeedback[1], 0.0f, 0.0f }, state[6];
    for (int stage = 0; stage < 6; ++stage)
        state[stage] = Quad { phaserState[2 * stage], phaserState[2 * stage + 1], 0.0f, 0.0f };
    const auto fusedLanes = [] (const Quad& a, const Quad& b, const Quad& c) noexcept { return fused (a, b, c); };
    Match match = Match::of (*this);
    for (int i = 0; i < n;)
    {
        const int m = aheadRun (sweepAhead, lfoPhase, (int) InsertCode::phaser, n - i);
        const float (*coefficient)[2] = sweepAhead.value + sweepAhead.next;
        alignas (16) float wet[2 * aheadMax + 2], gain[aheadMax];
        for (int j = 0; j < m; ++j)
        {
            const Quad dry { l[i + j], r[i + j], 0.0f, 0.0f };
            const Quad k { coefficient[j][0], coefficient[j][1], 0.0f, 0.0f };
            back = insertlanes::phaserStages (fused (back, feedback, dry), k, state, fusedLanes);
            const Quad y = 0.7f * (dry + back);
            y.store_unaligned (wet + 2 * j); // (lanes 2 and 3 go where the next pair will)
            match.step (dry, y, gain + j);
        }
        mixMatched (l + i, r + i, wet, gain, m, mix);
        i += m;
        passAhead (sweepAhead, lfoPhase, m);
    }
    alignas (16) float lanes[4];
    back.store_aligned (lanes);
    phaserFeedback[0] = lanes[0];
    phaserFeedback[1] = lanes[1];
    for (int stage = 0; stage < 6; ++stage)
    {
        state[stage].store_aligned (lanes);
        phaserState[2 * stage] = lanes[0];
        phaserState[2 * stage + 1] = lanes[1];
    }
    match.keep (*this);
    writeIndex = shortIndexAfter (writeIndex, n, (int) delayL.size());
}
} // namespace vorn
