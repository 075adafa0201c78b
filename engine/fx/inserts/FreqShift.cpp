// FREQ SHIFT (code 11; A shift, B feedback): a pair of all-pass chains 90 degrees apart
// and a carrier move every partial by the same number of hertz.

#include "engine/fx/InsertLanes.h"

namespace vorn
{
using namespace insertlanes;

namespace
{
// Hilbert pair: two chains of four second-order allpasses, out = c (in + out[-2]) - in[-2].
// Per section, in the lanes of hilbertState: left in phase, left quadrature, right in phase,
// right quadrature.
alignas (16) constexpr float hilbertCoeff[4][4] = {
    { 0.4794009f, 0.1617585f, 0.4794009f, 0.1617585f },
    { 0.8762185f, 0.7330289f, 0.8762185f, 0.7330289f },
    { 0.9765975f, 0.9453496f, 0.9765975f, 0.9453496f },
    { 0.9974992f, 0.9905992f, 0.9974992f, 0.9905992f },
};
} // namespace

void InsertFx::freqShiftSettings (float a, float b) noexcept
{
    const double sr = sampleRate;
    set.feedback = 0.75f * b;
    set.shiftInc = 2000.0 * ((double) a - 0.5) / sr;
}

template <bool filled>
void InsertFx::freqShiftSample (float& l, float& r, float mix) noexcept
{
    if (! filled && ! ready (shiftAhead, shiftPhase)) [[unlikely]]
        return refilled<&InsertFx::freqShiftSample<true>> ((int) InsertCode::freqShift, l, r, mix);
    const float* carrier = take (shiftAhead, shiftPhase);
    const float carrierCos = carrier[0];
    const float carrierSin = carrier[1];
    const Floats2 x = { l, r };
    const Floats2 u = fused (load2 (shiftOut), Floats2 {} + set.feedback, x);
    // Both chains of both channels at once.
    Floats4 v = { u[0], u[0], u[1], u[1] };
    const int slot = hilbertSlot;
    for (int section = 0; section < 4; ++section)
    {
        float* older = hilbertState[section][slot][0]; // in[-2], then out[-2]
        // c (in + out[-2]) - in[-2] as c in + (c out[-2] - in[-2]): the part that waits for this
        // sample's input is one fused step.
        const Floats4 c = load4 (hilbertCoeff[section]);
        const Floats4 out = fused (c, v, fused (c, load4 (older + 4), -load4 (older)));
        store4 (older, v);
        store4 (older + 4, out);
        v = out;
    }
    hilbertSlot = slot ^ 1;
    // The in-phase chain taken one sample late stands at 90 degrees to the quadrature chain.
    const Floats2 quadrature = { v[1], v[3] };
    const Floats2 wet = fused (Floats2 {} + carrierCos, load2 (inPhasePrev), -(carrierSin * quadrature));
    const Floats2 inPhase = { v[0], v[2] };
    store2 (inPhasePrev, inPhase);
    store2 (shiftOut, wet);
    if (++writeIndex >= (int) delayL.size())
        writeIndex = 0;
    matchedMix (l, r, x, wet, mix, dryPower, wetPower, matchGain, matchCoeff);
}

template void InsertFx::freqShiftSample<false> (float&, float&, float) noexcept;

template <bool wide>
[[gnu::always_inline]] inline void InsertFx::freqShiftBlock (float* l, float* r, int n) noexcept
{
    // Left and right in the first two of four lanes: the chain stays in vector registers.
    const float mix = last.takenMix;
    const Floats4 feedback = { set.feedback, set.feedback, 0.0f, 0.0f };
    Floats4 back = { shiftOut[0], shiftOut[1], 0.0f, 0.0f }, inPhase = { inPhasePrev[0], inPhasePrev[1], 0.0f, 0.0f };
    Match match = matchOf (*this);
    int slot = hilbertSlot;
    for (int i = 0; i < n;)
    {
        // The carrier worked out ahead, as many samples as it holds, then the chains over them.
        // The histories stay where they are: each is read again only two samples on.
        const int m = aheadRun (shiftAhead, shiftPhase, (int) InsertCode::freqShift, n - i);
        const float (*carrier)[2] = shiftAhead.value + shiftAhead.next;
        alignas (16) float wet[2 * aheadMax], gain[aheadMax];
        for (int j = 0; j < m; ++j)
        {
            const Floats4 x = { l[i + j], r[i + j], 0.0f, 0.0f };
            const Floats4 u = fused<wide> (back, feedback, x);
            Floats4 v = { u[0], u[0], u[1], u[1] };
            for (int section = 0; section < 4; ++section)
            {
                float* older = hilbertState[section][slot][0];
                const Floats4 c = load4 (hilbertCoeff[section]);
                const Floats4 out = fused<wide> (c, v, fused<wide> (c, load4 (older + 4), -load4 (older)));
                store4 (older, v);
                store4 (older + 4, out);
                v = out;
            }
            slot ^= 1;
            const Floats4 quadrature = { v[1], v[3], 0.0f, 0.0f };
            const Floats4 carrierCos = { carrier[j][0], carrier[j][0], 0.0f, 0.0f };
            back = fused<wide> (carrierCos, inPhase, -(carrier[j][1] * quadrature));
            inPhase = Floats4 { v[0], v[2], 0.0f, 0.0f };
            storePair (wet + 2 * j, back);
            matchStep (match, x, back, gain + j);
        }
        mixMatched (l + i, r + i, wet, gain, m, mix);
        i += m;
        passAhead (shiftAhead, shiftPhase, m);
    }
    hilbertSlot = slot;
    shiftOut[0] = back[0];
    shiftOut[1] = back[1];
    inPhasePrev[0] = inPhase[0];
    inPhasePrev[1] = inPhase[1];
    keepMatch (*this, match);
    writeIndex = shortIndexAfter (writeIndex, n, (int) delayL.size());
}

void InsertFx::freqShiftRun (float* l, float* r, int n, bool wide) noexcept
{
    if (wide)
        freqShiftWideRun (l, r, n);
    else
        freqShiftBlock<false> (l, r, n);
}

[[gnu::noinline]] __attribute__ ((target ("avx2,fma"))) void InsertFx::freqShiftWideRun (float* l, float* r, int n) noexcept
{
    freqShiftBlock<true> (l, r, n);
}
} // namespace vorn
