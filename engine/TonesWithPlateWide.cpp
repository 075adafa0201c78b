// The tone voices and the plate's modes in one pass on eight-lane registers: the plate's step
// waits for the previous sample's GONG feedback, and the voices' work fills that wait. Every lane
// does the operations of the plain forms (ToneVoices::run, ModeBank.cpp) in the same order. Built
// for AVX2; includes nothing but the SIMD layer and plain data.

#include "engine/ToneLanes.h"
#include "engine/WideOps.h"

// The helpers below are always inlined, so no register crosses a call and the calling
// convention's note about eight-lane arguments does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"
#define TARNELO_ALWAYS_INLINE __attribute__ ((always_inline)) inline

namespace vorn::tarnelo
{
namespace
{
    using namespace vorn::wide;

    // The resonator bank stepped beside the voices, eight modes per register.
    template <bool exciterMoves, bool pickupsMove>
    struct ModeSteps
    {
        ModeBank& bank;
        float exciterSum = bank.exciterSum;
        const float gongScale = bank.gong * -0.0015f;

        // One group of eight modes: steps them and adds their parts to the sums.
        TARNELO_ALWAYS_INLINE void group (int k, float x, float gf, Floats& accL, Floats& accR, Floats& accE) noexcept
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
            const float* __restrict gateP = bank.gongGate;

            Floats ew = Floats::load_aligned (ewP + k), lw = Floats::load_aligned (lwP + k), rw = Floats::load_aligned (rwP + k);
            const Floats re = Floats::load_aligned (reP + k), im = Floats::load_aligned (imP + k);
            const Floats c = Floats::load_aligned (cosP + k), s = Floats::load_aligned (sinP + k);
            const Floats d = Floats::load_aligned (driveP + k);
            if constexpr (exciterMoves)
            {
                ew = ew + Floats::load_aligned (bank.exciterStep + k);
                ew.store_aligned (ewP + k);
            }
            if constexpr (pickupsMove)
            {
                lw = lw + Floats::load_aligned (bank.pickupLStep + k);
                rw = rw + Floats::load_aligned (bank.pickupRStep + k);
                lw.store_aligned (lwP + k);
                rw.store_aligned (rwP + k);
            }

            const Floats in = (d * x + gf * Floats::load_aligned (gateP + k)) * ew;
            const Floats nextRe = re * c - im * s + in;
            const Floats nextIm = re * s + im * c;
            nextRe.store_aligned (reP + k);
            nextIm.store_aligned (imP + k);

            accL = accL + nextRe * lw;
            accR = accR + nextRe * rw;
            accE = accE + nextRe * ew;
        }

        TARNELO_ALWAYS_INLINE void operator() (float x, float& plateL, float& plateR) noexcept
        {
            // GONG: the displacement at the exciter feeds back, cubed, into every mode; held
            // within +-0.02 as juce::jlimit holds it.
            float gf = (exciterSum * exciterSum) * (exciterSum * gongScale);
            gf = gf < -0.02f ? -0.02f : (0.02f < gf ? 0.02f : gf);

            // The GONG feedback makes every sample wait for the previous one's sums, so they
            // are kept short: two sums, of the even and the odd groups, added at the end.
            const int end = bank.end;
            Floats evenL (0.0f), evenR (0.0f), evenE (0.0f), oddL (0.0f), oddR (0.0f), oddE (0.0f);
            int k = 0;
            for (; k + 16 <= end; k += 16)
            {
                group (k, x, gf, evenL, evenR, evenE);
                group (k + 8, x, gf, oddL, oddR, oddE);
            }
            if (k < end)
                group (k, x, gf, evenL, evenR, evenE);

            plateL = folded (evenL + oddL);
            plateR = folded (evenR + oddR);
            exciterSum = folded (evenE + oddE);
        }

        void finish() noexcept { bank.exciterSum = exciterSum; }
    };

    // Eight doubles as two halves of four, voices 0-3 and 4-7.
    struct Doubles8
    {
        Doubles h[2];
    };

    TARNELO_ALWAYS_INLINE Doubles8 doublesOf (const double* p) noexcept
    {
        return { { Doubles::load_unaligned (p), Doubles::load_unaligned (p + 4) } };
    }
    TARNELO_ALWAYS_INLINE void putDoubles (double* p, const Doubles8& v) noexcept
    {
        v.h[0].store_unaligned (p);
        v.h[1].store_unaligned (p + 4);
    }
    TARNELO_ALWAYS_INLINE FloatMask flagsOf (const int* p) noexcept
    {
        return xsimd::bool_cast (Ints::load_unaligned (p) != Ints (0));
    }
    TARNELO_ALWAYS_INLINE void putFlags (int* p, const FloatMask& m) noexcept
    {
        xsimd::select (xsimd::bool_cast (m), Ints (-1), Ints (0)).store_unaligned (p);
    }

    // The voices in order, from the first lane: the same additions as one voice after another.
    TARNELO_ALWAYS_INLINE float voiceSum (const Floats& p) noexcept
    {
        alignas (32) float v[lanes];
        p.store_aligned (v);
        return ((((((((0.0f + v[0]) + v[1]) + v[2]) + v[3]) + v[4]) + v[5]) + v[6]) + v[7]);
    }

    /** Runs the voices through `count` samples, handing sink (j, parts, drives) each sample's
        shares: lane i is voice i's share of the heard signal and of the drive (-0 where it has
        none: adding -0 changes no sum). */
    template <int wave, bool steady, typename Sink>
    TARNELO_ALWAYS_INLINE void toneLanesRun (ToneLanes& t, int count, Sink& sink) noexcept
    {
        Floats level = Floats::load_unaligned (t.level);
        const Floats gain = Floats::load_unaligned (t.gain);
        FloatMask alive = flagsOf (t.alive), attackDone = flagsOf (t.attackDone);
        const FloatMask attacking = flagsOf (t.attacking), sustaining = flagsOf (t.sustaining);
        Doubles8 phase = doublesOf (t.phase), phase2 = doublesOf (t.phase2);
        Doubles8 c = doublesOf (t.c), s = doublesOf (t.s), c2 = doublesOf (t.c2), s2 = doublesOf (t.s2);
        const Doubles8 inc = doublesOf (t.inc), inc2 = doublesOf (t.inc2);
        const Doubles8 rotC = doublesOf (t.rotC), rotS = doublesOf (t.rotS);
        const Doubles8 rot2C = doublesOf (t.rot2C), rot2S = doublesOf (t.rot2S);
        const float kA = t.kA, kR = t.kR, kD = t.kD, sustain = t.sustain;
        Floats top (t.top);
        const Floats none (-0.0f), one (1.0f);

        for (int j = 0; j < count; ++j)
        {
            if constexpr (steady)
            {
                // Every voice sounds, has done its attack and is held: each only falls
                // towards SUSTAIN, and none falls silent within the stretch.
                level = sustain + (level - sustain) * kD;
                top = xsimd::select (top < level, level, top);
            }
            else
            {
                // The envelope, both ways worked out and the voice's own taken.
                const FloatMask attackingNow = alive & ! attackDone;
                Floats rising = level + (1.05f - level) * kA;
                // where the step rounds away to nothing, the smallest step up (ToneVoices.cpp)
                const Floats nextUp = xsimd::bitwise_cast<Floats> (xsimd::bitwise_cast<Ints> (level) + Ints (1));
                rising = xsimd::select (rising > level, rising, nextUp);
                const FloatMask full = rising >= Floats (1.0f);
                rising = xsimd::select (full, one, rising);
                const Floats holding = sustain + (level - sustain) * kD;
                const FloatMask releasing = (attackingNow & ! attacking) | (! attackingNow & ! sustaining);
                Floats next = xsimd::select (attackingNow, xsimd::select (attacking, rising, level),
                                             xsimd::select (sustaining, holding, level));
                attackDone = attackDone | (attackingNow & attacking & full);
                const Floats fading = next * kR;
                next = xsimd::select (releasing, fading, next);
                const FloatMask fallsSilent = releasing & (fading < Floats (0.00001f));
                level = xsimd::select (alive, next, level);
                alive = alive & ! fallsSilent;
                top = xsimd::select (alive & (top < level), level, top);
            }

            Floats out, dv;
            if constexpr (wave == 0)
            {
                out = dv = toFloats (s.h[0], s.h[1]);
            }
            else if constexpr (wave == 1)
            {
                out = dv = (toFloats (s.h[0], s.h[1]) + toFloats (s2.h[0], s2.h[1])) * 0.5f;
            }
            else
            {
                // 0.96 or -0.04 by the phase, both exact as doubles
                const Doubles early ((double) 0.96f), late ((double) -0.04f);
                const Floats q = toFloats (xsimd::select (phase.h[0] < Doubles (0.04), early, late),
                                           xsimd::select (phase.h[1] < Doubles (0.04), early, late));
                out = 3.0f * q;
                dv = q / 0.08f;
            }

            const DoubleMask movesOf[2] = { halfMask<0> (alive), halfMask<1> (alive) };
            for (int half = 0; half < 2; ++half)
            {
                const DoubleMask moves = movesOf[half];
                if constexpr (wave == 1)
                {
                    Doubles p2 = phase2.h[half] + inc2.h[half];
                    p2 = xsimd::select (p2 >= Doubles (1.0), p2 - xsimd::floor (p2), p2);
                    const Doubles oc = c2.h[half], os = s2.h[half];
                    if constexpr (steady)
                    {
                        phase2.h[half] = p2;
                        c2.h[half] = oc * rot2C.h[half] - os * rot2S.h[half];
                        s2.h[half] = os * rot2C.h[half] + oc * rot2S.h[half];
                    }
                    else
                    {
                        phase2.h[half] = xsimd::select (moves, p2, phase2.h[half]);
                        c2.h[half] = xsimd::select (moves, oc * rot2C.h[half] - os * rot2S.h[half], oc);
                        s2.h[half] = xsimd::select (moves, os * rot2C.h[half] + oc * rot2S.h[half], os);
                    }
                }

                Doubles p = phase.h[half] + inc.h[half];
                p = xsimd::select (p >= Doubles (1.0), p - 1.0, p);
                phase.h[half] = steady ? p : xsimd::select (moves, p, phase.h[half]);
                if constexpr (wave <= 1)
                {
                    const Doubles oc = c.h[half], os = s.h[half];
                    if constexpr (steady)
                    {
                        c.h[half] = oc * rotC.h[half] - os * rotS.h[half];
                        s.h[half] = os * rotC.h[half] + oc * rotS.h[half];
                    }
                    else
                    {
                        c.h[half] = xsimd::select (moves, oc * rotC.h[half] - os * rotS.h[half], oc);
                        s.h[half] = xsimd::select (moves, os * rotC.h[half] + oc * rotS.h[half], os);
                    }
                }
            }

            const Floats a = level * gain;
            if constexpr (steady)
                sink (j, a * out, wave == 2 ? a * dv : none);
            else if constexpr (wave == 2)
                sink (j, xsimd::select (alive, a * out, none), xsimd::select (alive, a * dv, none));
            else
                sink (j, xsimd::select (alive, a * out, none), none);
        }

        level.store_unaligned (t.level);
        putFlags (t.alive, alive);
        putFlags (t.attackDone, attackDone);
        putDoubles (t.phase, phase);
        putDoubles (t.phase2, phase2);
        putDoubles (t.c, c);
        putDoubles (t.s, s);
        putDoubles (t.c2, c2);
        putDoubles (t.s2, s2);
        alignas (32) float tops[lanes];
        top.store_aligned (tops);
        for (int i = 0; i < lanes; ++i)
            t.top = t.top < tops[i] ? tops[i] : t.top;
    }

    // Each sample's voice shares: what is heard, the drive, and the plate's step with it.
    template <int wave, bool exciterMoves, bool pickupsMove>
    struct VoicesIntoPlate
    {
        ModeSteps<exciterMoves, pickupsMove>& steps;
        float *heard, *drive, *plateL, *plateR;

        TARNELO_ALWAYS_INLINE void operator() (int j, const Floats& parts, const Floats& drives) noexcept
        {
            const float h = voiceSum (parts);
            const float x = wave == 2 ? voiceSum (drives) : h; // the sine waves drive with what is heard
            heard[j] = h;
            drive[j] = x;
            steps (x, plateL[j], plateR[j]);
        }
    };

    template <int wave, bool exciterMoves, bool pickupsMove>
    void voicesAndPlate (ToneLanes& t, ModeBank& bank, int count, float* heard, float* drive, float* plateL,
                         float* plateR) noexcept
    {
        ModeSteps<exciterMoves, pickupsMove> steps { bank };
        VoicesIntoPlate<wave, exciterMoves, pickupsMove> sink { steps, heard, drive, plateL, plateR };
        bool steady = true;
        for (int i = 0; i < lanes; ++i)
            steady = steady && t.alive[i] != 0 && t.attackDone[i] != 0 && t.sustaining[i] != 0;
        if (steady)
            toneLanesRun<wave, true> (t, count, sink);
        else
            toneLanesRun<wave, false> (t, count, sink);
        steps.finish();
    }

    using VoicesAndPlate = void (*) (ToneLanes&, ModeBank&, int, float*, float*, float*, float*) noexcept;

    template <int wave>
    VoicesAndPlate voicesAndPlateFor (bool exciterMoves, bool pickupsMove) noexcept
    {
        return exciterMoves ? (pickupsMove ? voicesAndPlate<wave, true, true> : voicesAndPlate<wave, true, false>)
                            : (pickupsMove ? voicesAndPlate<wave, false, true> : voicesAndPlate<wave, false, false>);
    }
} // namespace

void tonesWithPlateWide (ToneLanes& t, ModeBank& bank, int wave, bool exciterMoves, bool pickupsMove, int count,
                         float* heard, float* drive, float* plateL, float* plateR) noexcept
{
    const auto run = wave == 0 ? voicesAndPlateFor<0> (exciterMoves, pickupsMove)
                   : wave == 1 ? voicesAndPlateFor<1> (exciterMoves, pickupsMove)
                               : voicesAndPlateFor<2> (exciterMoves, pickupsMove);
    run (t, bank, count, heard, drive, plateL, plateR);
}
} // namespace vorn::tarnelo
