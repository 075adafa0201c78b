/*
 * Steps the tone voices and the plate's modes together by packing both for the eight-lane kernel.
 * Voice state is copied in, run through `count` samples and copied back, while the plate's mode
 * arrays go over by pointer and change in place. Oscillator increments, rotators and the block's
 * settings are only read, so they must be ready before the call.
 */
#include "engine/TonesWithPlate.h"

#include "engine/PlateModes.h"
#include "engine/ToneVoices.h"

#include "engine/ToneLanes.h"

namespace vorn::tarnelo
{
// The voices' and the plate's states into the kernel's lanes (TonesWithPlateWide.cpp) and back.
void runTonesWithPlate (ToneVoices& voices, PlateModes& plate, int count, float* heard, float* drive, float* plateL,
                        float* plateR) noexcept
{
    constexpr int numTones = ToneVoices::numTones;
    const float kA = voices.kA, kR = voices.kR, kD = voices.kD, sustain = voices.sustain;
    const float toneLevel = voices.toneLevel;
    const bool handOn = voices.handOn;
    const float highest = voices.blockToneLevel;

    ToneLanes lanes;
    static_assert (numTones == 8);
    for (int i = 0; i < numTones; ++i)
    {
        const ToneVoices::Tone& v = voices.tones[i];
        const ToneVoices::Osc& o = voices.osc[i];
        lanes.level[i] = v.level;
        lanes.gain[i] = v.velocity * toneLevel;
        lanes.alive[i] = v.active ? -1 : 0;
        lanes.attackDone[i] = v.attackDone ? -1 : 0;
        // A struck voice that is not held still climbs to full level, then releases because its
        // sustaining flag is 0; with handOn both flags are 0, so it releases at once.
        lanes.attacking[i] = (v.held || v.struck) && ! handOn ? -1 : 0;
        lanes.sustaining[i] = v.held && ! handOn ? -1 : 0;
        lanes.phase[i] = v.phase;
        lanes.phase2[i] = v.phase2;
        lanes.inc[i] = o.inc;
        lanes.inc2[i] = o.inc2;
        lanes.c[i] = o.c;
        lanes.s[i] = o.s;
        lanes.c2[i] = o.c2;
        lanes.s2[i] = o.s2;
        lanes.rotC[i] = o.rotC;
        lanes.rotS[i] = o.rotS;
        lanes.rot2C[i] = o.rot2C;
        lanes.rot2S[i] = o.rot2S;
    }
    lanes.top = highest;
    lanes.kA = kA;
    lanes.kR = kR;
    lanes.kD = kD;
    lanes.sustain = sustain;

    // The mode count rounds up to whole groups of eight, 13 giving 16, so the kernel also steps
    // the entries past modeCount up to there.
    ModeBank bank { plate.modeRe, plate.modeIm, plate.modeCos, plate.modeSin, plate.modeDrive, plate.gongGate,
                    plate.exciterWeight, plate.pickupLWeight, plate.pickupRWeight, plate.exciterStep, plate.pickupLStep,
                    plate.pickupRStep, (plate.modeCount + 7) & ~7, plate.gong, plate.exciterSum };
    const bool exciterMoves = plate.exciterMoves, pickupsMove = plate.pickupsMove;
    tonesWithPlateWide (lanes, bank, voices.wave, exciterMoves, pickupsMove, count, heard, drive, plateL, plateR);
    plate.exciterSum = bank.exciterSum;

    for (int i = 0; i < numTones; ++i)
    {
        ToneVoices::Tone& v = voices.tones[i];
        ToneVoices::Osc& o = voices.osc[i];
        // v.active still has its value from entry, so a voice that fell silent during the run gets
        // its final state before being switched off.
        if (! v.active)
            continue;
        v.level = lanes.level[i];
        v.attackDone = lanes.attackDone[i] != 0;
        v.phase = lanes.phase[i];
        v.phase2 = lanes.phase2[i];
        o.c = lanes.c[i];
        o.s = lanes.s[i];
        o.c2 = lanes.c2[i];
        o.s2 = lanes.s2[i];
        if (lanes.alive[i] == 0)
        {
            v.active = false;
            v.sustained = false;
        }
    }
    // The kernel's peak started from the previous blockToneLevel, so this value never drops here.
    voices.blockToneLevel = lanes.top;
}
} // namespace vorn::tarnelo
