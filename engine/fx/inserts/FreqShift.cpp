// FREQ SHIFT (code 11; A shift, B feedback): a pair of all-pass chains 90 degrees apart
// and a carrier move every partial by the same number of hertz.

#include "engine/fx/InsertLanes.h"

namespace vorn
{
using namespace insertlanes;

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
    const float x[2] = { l, r };
    const float u[2] = { fused (shiftOut[0], set.feedback, x[0]), fused (shiftOut[1], set.feedback, x[1]) };
    // Both chains of both channels, in the order of hilbertState's lanes.
    float v[4] = { u[0], u[0], u[1], u[1] };
    const int slot = hilbertSlot;
    for (int section = 0; section < 4; ++section)
    {
        float* older = hilbertState[section][slot][0]; // in[-2], then out[-2]
        for (int lane = 0; lane < 4; ++lane)
        {
            // c (in + out[-2]) - in[-2] as c in + (c out[-2] - in[-2]): the part that waits for
            // this sample's input is one fused step.
            const float c = hilbertCoeff[section][lane];
            const float out = fused (c, v[lane], fused (c, older[4 + lane], -older[lane]));
            older[lane] = v[lane];
            older[4 + lane] = out;
            v[lane] = out;
        }
    }
    hilbertSlot = slot ^ 1;
    // The in-phase chain taken one sample late stands at 90 degrees to the quadrature chain.
    float wet[2];
    for (int c = 0; c < 2; ++c)
    {
        wet[c] = fused (carrierCos, inPhasePrev[c], -(carrierSin * v[2 * c + 1]));
        inPhasePrev[c] = v[2 * c];
        shiftOut[c] = wet[c];
    }
    if (++writeIndex >= (int) delayL.size())
        writeIndex = 0;
    finish (l, r, x, wet, mix, true);
}

template void InsertFx::freqShiftSample<false> (float&, float&, float) noexcept;
} // namespace vorn
