#include "engine/TonesWithPlate.h"

#include "engine/PlateModes.h"
#include "engine/ToneVoices.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "engine/ModeBank.h"
#include "engine/RandomDraws.h"
#include "engine/ValueReading.h"

// The eight-lane helpers below are always inlined, so no vector crosses a call and the
// calling convention's note about eight-lane arguments does not apply. (No lambdas in the
// lane code for the same reason: one left out of line is built for the plain instruction
// set and takes its vectors by another convention than its eight-lane caller.)
#pragma GCC diagnostic ignored "-Wpsabi"
#define TARNELO_ALWAYS_INLINE __attribute__ ((always_inline)) inline

namespace vorn::tarnelo
{
namespace
{
    // The resonator bank stepped beside the voices (voicesWithPlate), eight modes per register;
    // every lane does the operations of the plain form (ModeBank.cpp) in the same order.
    typedef float Lanes8 __attribute__ ((vector_size (32)));
    typedef float AlignedLanes8 __attribute__ ((vector_size (32), aligned (32), may_alias));

    TARNELO_ALWAYS_INLINE Lanes8 load8 (const float* p) noexcept { return *reinterpret_cast<const AlignedLanes8*> (p); }
    TARNELO_ALWAYS_INLINE void store8 (float* p, const Lanes8& v) noexcept { *reinterpret_cast<AlignedLanes8*> (p) = v; }

    // Lanes j and j + 4 are added first, then the four in pairs.
    TARNELO_ALWAYS_INLINE float fold (const Lanes8& v) noexcept
    {
        typedef float Lanes4 __attribute__ ((vector_size (16)));
        const Lanes4 h = __builtin_shufflevector (v, v, 0, 1, 2, 3) + __builtin_shufflevector (v, v, 4, 5, 6, 7);
        const Lanes4 t = h + __builtin_shufflevector (h, h, 1, 0, 3, 2);
        return t[0] + t[2];
    }

    // The bank's step for one sample at a time, its running values held in between.
    template <bool exciterMoves, bool pickupsMove>
    struct ModeSteps
    {
        ModeBank& bank;
        float exciterSum = bank.exciterSum;
        const float gongScale = bank.gong * -0.0015f;

        // One group of eight modes: steps them and adds their parts to the sums.
        TARNELO_ALWAYS_INLINE void group (int k, float x, float gf, Lanes8& accL, Lanes8& accR, Lanes8& accE) noexcept
        {
            // Distinct arrays: telling the compiler so keeps every value in a register once loaded.
            float* __restrict reP = bank.re;
            float* __restrict imP = bank.im;
            float* __restrict ewP = bank.exciterWeight;
            float* __restrict lwP = bank.pickupLWeight;
            float* __restrict rwP = bank.pickupRWeight;
            const float* __restrict cosP = bank.cos;
            const float* __restrict sinP = bank.sin;
            const float* __restrict driveP = bank.drive;

            Lanes8 ew = load8 (ewP + k), lw = load8 (lwP + k), rw = load8 (rwP + k);
            const Lanes8 re = load8 (reP + k), im = load8 (imP + k);
            const Lanes8 c = load8 (cosP + k), s = load8 (sinP + k), d = load8 (driveP + k);
            if constexpr (exciterMoves)
            {
                ew += load8 (bank.exciterStep + k);
                store8 (ewP + k, ew);
            }
            if constexpr (pickupsMove)
            {
                lw += load8 (bank.pickupLStep + k);
                rw += load8 (bank.pickupRStep + k);
                store8 (lwP + k, lw);
                store8 (rwP + k, rw);
            }

            const Lanes8 in = (d * x + gf) * ew;
            const Lanes8 nextRe = re * c - im * s + in;
            const Lanes8 nextIm = re * s + im * c;
            store8 (reP + k, nextRe);
            store8 (imP + k, nextIm);

            accL += nextRe * lw;
            accR += nextRe * rw;
            accE += nextRe * ew;
        }

        TARNELO_ALWAYS_INLINE void operator() (float x, float& plateL, float& plateR) noexcept
        {
            // GONG: the displacement at the exciter feeds back, cubed, into every mode.
            const float gf = juce::jlimit (-0.02f, 0.02f, (exciterSum * exciterSum) * (exciterSum * gongScale));

            // The GONG feedback makes every sample wait for the previous one's sums, so they
            // are kept short: two sums, of the even and the odd groups, added at the end.
            const int end = bank.end;
            Lanes8 evenL {}, evenR {}, evenE {}, oddL {}, oddR {}, oddE {};
            int k = 0;
            for (; k + 16 <= end; k += 16)
            {
                group (k, x, gf, evenL, evenR, evenE);
                group (k + 8, x, gf, oddL, oddR, oddE);
            }
            if (k < end)
                group (k, x, gf, evenL, evenR, evenE);

            plateL = fold (evenL + oddL);
            plateR = fold (evenR + oddR);
            exciterSum = fold (evenE + oddE);
        }

        void finish() noexcept { bank.exciterSum = exciterSum; }
    };

    // The tonal voices side by side, voice i in lane i: each lane runs the voice's own
    // envelope and oscillator step for step, and the voices' parts are summed afterwards in
    // voice order, so the numbers are those of running the voices one after another.
    struct ToneLanes
    {
        float level[8], gain[8];
        int alive[8], attackDone[8], attacking[8], sustaining[8];
        double phase[8], phase2[8], inc[8], inc2[8];
        double c[8], s[8], c2[8], s2[8], rotC[8], rotS[8], rot2C[8], rot2S[8];
        float top;
        float kA, kR, kD, sustain;
    };

    typedef int IntLanes8 __attribute__ ((vector_size (32)));
    typedef int IntLanes4 __attribute__ ((vector_size (16)));
    typedef float Lanes4 __attribute__ ((vector_size (16)));
    typedef double DoubleLanes4 __attribute__ ((vector_size (32)));
    typedef long long LongLanes4 __attribute__ ((vector_size (32)));

    template <typename V, typename T>
    TARNELO_ALWAYS_INLINE V lanesOf (const T* p) noexcept { V v; std::memcpy (&v, p, sizeof (v)); return v; }
    template <typename V, typename T>
    TARNELO_ALWAYS_INLINE void putLanes (T* p, const V& v) noexcept { std::memcpy (p, &v, sizeof (v)); }

    // Eight doubles as two halves of four, voices 0-3 and 4-7.
    struct Doubles8
    {
        DoubleLanes4 h[2];
    };

    TARNELO_ALWAYS_INLINE Doubles8 doublesOf (const double* p) noexcept
    {
        return { { lanesOf<DoubleLanes4> (p), lanesOf<DoubleLanes4> (p + 4) } };
    }
    TARNELO_ALWAYS_INLINE void putDoubles (double* p, const Doubles8& v) noexcept
    {
        putLanes (p, v.h[0]);
        putLanes (p + 4, v.h[1]);
    }
    // The mask of each half, widened to 64 bits a lane.
    TARNELO_ALWAYS_INLINE LongLanes4 halfMask (const IntLanes8& m, int half) noexcept
    {
        const IntLanes4 part = half == 0 ? __builtin_shufflevector (m, m, 0, 1, 2, 3)
                                         : __builtin_shufflevector (m, m, 4, 5, 6, 7);
        return __builtin_convertvector (part, LongLanes4);
    }
    TARNELO_ALWAYS_INLINE DoubleLanes4 pick (const LongLanes4& m, const DoubleLanes4& a, const DoubleLanes4& b) noexcept
    {
        return (DoubleLanes4) (((LongLanes4) a & m) | ((LongLanes4) b & ~m));
    }
    TARNELO_ALWAYS_INLINE Lanes8 floatsOf (const Doubles8& v) noexcept
    {
        const Lanes4 lo = __builtin_convertvector (v.h[0], Lanes4), hi = __builtin_convertvector (v.h[1], Lanes4);
        return __builtin_shufflevector (lo, hi, 0, 1, 2, 3, 4, 5, 6, 7);
    }

    /** Runs the voices through `count` samples, handing sink (j, parts, drives) each sample's
        shares: lane i is voice i's share of the heard signal and of the drive (-0 where it has
        none: adding -0 changes no sum). */
    template <int wave, bool steady, typename Sink>
    TARNELO_ALWAYS_INLINE void toneLanesRun (ToneLanes& t, int count, Sink sink) noexcept
    {
        Lanes8 level = lanesOf<Lanes8> (t.level);
        const Lanes8 gain = lanesOf<Lanes8> (t.gain);
        IntLanes8 alive = lanesOf<IntLanes8> (t.alive);
        IntLanes8 attackDone = lanesOf<IntLanes8> (t.attackDone);
        const IntLanes8 attacking = lanesOf<IntLanes8> (t.attacking);
        const IntLanes8 sustaining = lanesOf<IntLanes8> (t.sustaining);
        Doubles8 phase = doublesOf (t.phase), phase2 = doublesOf (t.phase2);
        Doubles8 c = doublesOf (t.c), s = doublesOf (t.s), c2 = doublesOf (t.c2), s2 = doublesOf (t.s2);
        const Doubles8 inc = doublesOf (t.inc), inc2 = doublesOf (t.inc2);
        const Doubles8 rotC = doublesOf (t.rotC), rotS = doublesOf (t.rotS);
        const Doubles8 rot2C = doublesOf (t.rot2C), rot2S = doublesOf (t.rot2S);
        const float kA = t.kA, kR = t.kR, kD = t.kD, sustain = t.sustain;
        const Lanes8 zero {};
        Lanes8 top = t.top - zero; // in every lane
        const Lanes8 none = -0.0f - zero;
        const Lanes8 one = 1.0f - zero;

        for (int j = 0; j < count; ++j)
        {
            if constexpr (steady)
            {
                // Every voice sounds, has done its attack and is held: each only falls
                // towards SUSTAIN, and none falls silent within the stretch.
                level = sustain + (level - sustain) * kD;
                top = (top < level) ? level : top;
            }
            else
            {
            // The envelope, both ways worked out and the voice's own taken.
            const IntLanes8 attackingNow = alive & ~attackDone;
            Lanes8 rising = level + (1.05f - level) * kA;
            const IntLanes8 full = rising >= 1.0f;
            rising = full ? one : rising;
            const Lanes8 holding = sustain + (level - sustain) * kD;
            const IntLanes8 releasing = attackingNow ? ~attacking : ~sustaining;
            Lanes8 next = attackingNow ? (attacking ? rising : level) : (sustaining ? holding : level);
            attackDone |= attackingNow & attacking & full;
            const Lanes8 fading = next * kR;
            next = releasing ? fading : next;
            const IntLanes8 fallsSilent = releasing & (fading < 0.00001f);
            level = alive ? next : level;
            alive &= ~fallsSilent;
            top = (alive & (top < level)) ? level : top;
            }

            Lanes8 out, dv;
            if constexpr (wave == 0)
            {
                out = dv = floatsOf (s);
            }
            else if constexpr (wave == 1)
            {
                out = dv = (floatsOf (s) + floatsOf (s2)) * 0.5f;
            }
            else
            {
                const IntLanes4 lo = __builtin_convertvector (phase.h[0] < 0.04, IntLanes4);
                const IntLanes4 hi = __builtin_convertvector (phase.h[1] < 0.04, IntLanes4);
                const IntLanes8 early = __builtin_shufflevector (lo, hi, 0, 1, 2, 3, 4, 5, 6, 7);
                const Lanes8 q = early ? 0.96f - zero : -0.04f - zero;
                out = 3.0f * q;
                dv = q / 0.08f;
            }

            for (int half = 0; half < 2; ++half)
            {
                const LongLanes4 moves = halfMask (alive, half);
                if constexpr (wave == 1)
                {
                    DoubleLanes4 p2 = phase2.h[half] + inc2.h[half];
                    const LongLanes4 wraps = p2 >= 1.0;
                    if ((wraps[0] | wraps[1]) | (wraps[2] | wraps[3]))
                        for (int i = 0; i < 4; ++i)
                            if (p2[i] >= 1.0)
                                p2[i] -= std::floor (p2[i]);
                    const DoubleLanes4 oc = c2.h[half], os = s2.h[half];
                    if constexpr (steady)
                    {
                        phase2.h[half] = p2;
                        c2.h[half] = oc * rot2C.h[half] - os * rot2S.h[half];
                        s2.h[half] = os * rot2C.h[half] + oc * rot2S.h[half];
                    }
                    else
                    {
                        phase2.h[half] = pick (moves, p2, phase2.h[half]);
                        c2.h[half] = pick (moves, oc * rot2C.h[half] - os * rot2S.h[half], oc);
                        s2.h[half] = pick (moves, os * rot2C.h[half] + oc * rot2S.h[half], os);
                    }
                }

                DoubleLanes4 p = phase.h[half] + inc.h[half];
                p = pick (p >= 1.0, p - 1.0, p);
                phase.h[half] = steady ? p : pick (moves, p, phase.h[half]);
                if constexpr (wave <= 1)
                {
                    const DoubleLanes4 oc = c.h[half], os = s.h[half];
                    if constexpr (steady)
                    {
                        c.h[half] = oc * rotC.h[half] - os * rotS.h[half];
                        s.h[half] = os * rotC.h[half] + oc * rotS.h[half];
                    }
                    else
                    {
                        c.h[half] = pick (moves, oc * rotC.h[half] - os * rotS.h[half], oc);
                        s.h[half] = pick (moves, os * rotC.h[half] + oc * rotS.h[half], os);
                    }
                }
            }

            const Lanes8 a = level * gain;
            if constexpr (steady)
                sink (j, a * out, wave == 2 ? a * dv : none);
            else if constexpr (wave == 2)
                sink (j, alive ? a * out : none, alive ? a * dv : none);
            else
                sink (j, alive ? a * out : none, none);
        }

        putLanes (t.level, level);
        putLanes (t.alive, alive);
        putLanes (t.attackDone, attackDone);
        putDoubles (t.phase, phase);
        putDoubles (t.phase2, phase2);
        putDoubles (t.c, c);
        putDoubles (t.s, s);
        putDoubles (t.c2, c2);
        putDoubles (t.s2, s2);
        for (int i = 0; i < 8; ++i)
            t.top = std::max (t.top, top[i]);
    }

    template <int wave, typename Sink>
    TARNELO_ALWAYS_INLINE void toneLanesOf (ToneLanes& t, int count, Sink sink) noexcept
    {
        bool steady = true;
        for (int i = 0; i < 8; ++i)
            steady = steady && t.alive[i] != 0 && t.attackDone[i] != 0 && t.sustaining[i] != 0;
        if (steady)
            toneLanesRun<wave, true> (t, count, sink);
        else
            toneLanesRun<wave, false> (t, count, sink);
    }

    // The voices in order, from the first lane: the same additions as one voice after another.
    TARNELO_ALWAYS_INLINE float voiceSum (const Lanes8& p) noexcept
    {
        return ((((((((0.0f + p[0]) + p[1]) + p[2]) + p[3]) + p[4]) + p[5]) + p[6]) + p[7]);
    }

    // Each sample's voice shares: what is heard, the drive, and the plate's step with it.
    template <int wave, bool exciterMoves, bool pickupsMove>
    struct VoicesIntoPlate
    {
        ModeSteps<exciterMoves, pickupsMove>& steps;
        float *heard, *drive, *plateL, *plateR;

        TARNELO_ALWAYS_INLINE void operator() (int j, const Lanes8& parts, const Lanes8& drives) noexcept
        {
            const float h = voiceSum (parts);
            const float x = wave == 2 ? voiceSum (drives) : h; // the sine waves drive with what is heard
            heard[j] = h;
            drive[j] = x;
            steps (x, plateL[j], plateR[j]);
        }
    };

    /** The voices and the plate in one pass: the plate's step waits for the previous sample's
        GONG feedback, and the voices' work fills that wait. */
    template <int wave, bool exciterMoves, bool pickupsMove>
    TARNELO_ALWAYS_INLINE void voicesAndPlateOf (ToneLanes& t, ModeBank& bank, int count, float* heard, float* drive,
                                                 float* plateL, float* plateR) noexcept
    {
        ModeSteps<exciterMoves, pickupsMove> steps { bank };
        toneLanesOf<wave> (t, count, VoicesIntoPlate<wave, exciterMoves, pickupsMove> { steps, heard, drive, plateL, plateR });
        steps.finish();
    }

    using VoicesAndPlate = void (*) (ToneLanes&, ModeBank&, int, float*, float*, float*, float*) noexcept;

    // Only with eight-lane registers: on four the voices one after another are as quick.
    template <int wave, bool exciterMoves, bool pickupsMove>
    __attribute__ ((target ("avx2")))
    void voicesAndPlateWide (ToneLanes& t, ModeBank& bank, int count, float* heard, float* drive,
                             float* plateL, float* plateR) noexcept
    {
        voicesAndPlateOf<wave, exciterMoves, pickupsMove> (t, bank, count, heard, drive, plateL, plateR);
    }

    template <int wave>
    VoicesAndPlate voicesAndPlateFor (bool exciterMoves, bool pickupsMove) noexcept
    {
        return exciterMoves ? (pickupsMove ? voicesAndPlateWide<wave, true, true> : voicesAndPlateWide<wave, true, false>)
                            : (pickupsMove ? voicesAndPlateWide<wave, false, true> : voicesAndPlateWide<wave, false, false>);
    }

} // namespace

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

    ModeBank bank { plate.modeRe, plate.modeIm, plate.modeCos, plate.modeSin, plate.modeDrive, plate.exciterWeight,
                    plate.pickupLWeight, plate.pickupRWeight, plate.exciterStep, plate.pickupLStep, plate.pickupRStep,
                    (plate.modeCount + 7) & ~7, plate.gong, plate.exciterSum };
    const bool exciterMoves = plate.exciterMoves, pickupsMove = plate.pickupsMove;
    const auto kernel = voices.wave == 0 ? voicesAndPlateFor<0> (exciterMoves, pickupsMove)
                      : voices.wave == 1 ? voicesAndPlateFor<1> (exciterMoves, pickupsMove)
                                         : voicesAndPlateFor<2> (exciterMoves, pickupsMove);
    kernel (lanes, bank, count, heard, drive, plateL, plateR);
    plate.exciterSum = bank.exciterSum;

    for (int i = 0; i < numTones; ++i)
    {
        ToneVoices::Tone& v = voices.tones[i];
        ToneVoices::Osc& o = voices.osc[i];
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
    voices.blockToneLevel = lanes.top;
}
} // namespace vorn::tarnelo
