#include "engine/Engine.h"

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

    // tanh as a rational function of x (odd degree 13 over even degree 6), within 5e-7 of the
    // true value everywhere; inline, so the output stage makes no library calls per sample.
    inline float softClip (float x) noexcept
    {
        constexpr float limit = 7.90531110763549805f;
        if (std::abs (x) < 0.0004f)
            return x;
        const float c = x < -limit ? -limit : (x > limit ? limit : x);
        const float x2 = c * c;
        float p = -2.76076847742355e-16f;
        p = x2 * p + 2.00018790482477e-13f;
        p = x2 * p - 8.60467152213735e-11f;
        p = x2 * p + 5.12229709037114e-08f;
        p = x2 * p + 1.48572235717979e-05f;
        p = x2 * p + 6.37261928875436e-04f;
        p = x2 * p + 4.89352455891786e-03f;
        float q = 1.19825839466702e-06f;
        q = x2 * q + 1.18534705686654e-04f;
        q = x2 * q + 2.26843463243900e-03f;
        q = x2 * q + 4.89352518554385e-03f;
        return c * p / q;
    }

    // The output stage's clipper and stereo width over a stretch, eight samples at a time. The
    // filtered samples come in pairs, L then R of each sample; the gain and the width are either
    // one value for the stretch (their ramps have settled) or one per sample.
    struct OutputLanes
    {
        const float *y, *gain, *width;
        float steadyGain, steadyWidth;
        bool steady;
        float driveGain, makeUp;
        float *outL, *outR, *mono;
    };

    // The clipper, widener and limits for one sample; false when it is not a number.
    TARNELO_ALWAYS_INLINE bool finishSample (const OutputLanes& o, int i, float& largest) noexcept
    {
        const float g = o.steady ? o.steadyGain : o.gain[i];
        const float w = o.steady ? o.steadyWidth : o.width[i];
        const float l = softClip (o.driveGain * o.y[2 * i]) * o.makeUp;
        const float r = softClip (o.driveGain * o.y[2 * i + 1]) * o.makeUp;
        const float mid = 0.5f * (l + r);
        const float side = 0.5f * (l - r) * w;
        const float outLeft = juce::jlimit (-2.0f, 2.0f, (mid + side) * g);
        const float outRight = juce::jlimit (-2.0f, 2.0f, (mid - side) * g);
        if (std::isnan (outLeft) || std::isnan (outRight))
            return false;
        if (o.mono != nullptr)
        {
            o.mono[i] = 0.5f * (outLeft + outRight);
        }
        else
        {
            o.outL[i] = outLeft;
            o.outR[i] = outRight;
        }
        largest = std::max (largest, std::max (std::abs (outLeft), std::abs (outRight)));
        return true;
    }

    // The mix of a sub-block, each side: direct x tones + plate x pickup + salt x clicks. The
    // three gains are one value each for the sub-block (their ramps have settled) or one per sample.
    struct MixLanes
    {
        const float *tones, *plateL, *plateR, *clickL, *clickR;
        const float *direct, *plate, *salt;
        float directGain, plateGain, saltGain;
        float *dryL, *dryR;
    };

    template <bool steady>
    TARNELO_ALWAYS_INLINE void mixSample (const MixLanes& m, int i) noexcept
    {
        const float d = steady ? m.directGain : m.direct[i];
        const float p = steady ? m.plateGain : m.plate[i];
        const float s = steady ? m.saltGain : m.salt[i];
        m.dryL[i] = d * m.tones[i] + p * m.plateL[i] + s * m.clickL[i];
        m.dryR[i] = d * m.tones[i] + p * m.plateR[i] + s * m.clickR[i];
    }

    typedef int IntLanes8 __attribute__ ((vector_size (32)));

    template <typename V>
    TARNELO_ALWAYS_INLINE V loadAny (const float* p) noexcept { V v; std::memcpy (&v, p, sizeof (v)); return v; }
    template <typename V>
    TARNELO_ALWAYS_INLINE void storeAny (float* p, const V& v) noexcept { std::memcpy (p, &v, sizeof (v)); }

    /** The output stage's input, L + effects and R + effects, as pairs (L then R of each
        sample), and per sample the value the follower takes it by: it takes the larger of
        |L| and |R| one after the other, and std::max keeps its first value against a NaN, so
        a NaN on the left leaves the right, and one on the right leaves the left. */
    template <typename V, typename IV>
    TARNELO_ALWAYS_INLINE void inputPairsOf (const float* dryL, const float* fxL, const float* dryR, const float* fxR,
                                             int length, float* pairs, float* follow) noexcept
    {
        constexpr int width = (int) (sizeof (V) / sizeof (float));
        int i = 0;
        for (; i + width <= length; i += width)
        {
            const V a = loadAny<V> (dryL + i) + loadAny<V> (fxL + i);
            const V b = loadAny<V> (dryR + i) + loadAny<V> (fxR + i);
            if constexpr (width == 8)
            {
                storeAny (pairs + 2 * i, (V) __builtin_shufflevector (a, b, 0, 8, 1, 9, 2, 10, 3, 11));
                storeAny (pairs + 2 * i + 8, (V) __builtin_shufflevector (a, b, 4, 12, 5, 13, 6, 14, 7, 15));
            }
            else
            {
                storeAny (pairs + 2 * i, (V) __builtin_shufflevector (a, b, 0, 4, 1, 5));
                storeAny (pairs + 2 * i + 4, (V) __builtin_shufflevector (a, b, 2, 6, 3, 7));
            }
            const V p = (V) ((IV) a & 0x7fffffff);
            const V q = (V) ((IV) b & 0x7fffffff);
            storeAny (follow + i, p >= q ? p : q);
        }
        for (; i < length; ++i)
        {
            const float a = dryL[i] + fxL[i], b = dryR[i] + fxR[i];
            pairs[2 * i] = a;
            pairs[2 * i + 1] = b;
            const float p = std::abs (a), q = std::abs (b);
            follow[i] = p >= q ? p : q;
        }
        pairs[2 * length] = pairs[2 * length + 1] = 0.0f; // read beside the last pair
    }

    void inputPairsNarrow (const float* dryL, const float* fxL, const float* dryR, const float* fxR,
                           int length, float* pairs, float* follow) noexcept
    {
        inputPairsOf<Lanes4, IntLanes4> (dryL, fxL, dryR, fxR, length, pairs, follow);
    }

    __attribute__ ((target ("avx2")))
    void inputPairsWide (const float* dryL, const float* fxL, const float* dryR, const float* fxR,
                         int length, float* pairs, float* follow) noexcept
    {
        inputPairsOf<Lanes8, IntLanes8> (dryL, fxL, dryR, fxR, length, pairs, follow);
    }

    // The output stage's running values through a stretch, both sides at once: lanes 0 and 1
    // are L and R; lanes 2 and 3 carry the next sample along and are never read.
    struct FilterRun
    {
        Lanes4 in, mid, out, held, low;
        float follow, hold;
        juce::uint64 noise;     ///< the hiss generator's raised state
        Lanes4 dcR, lossCoeff;
        float decay, holdLength, quant, loss;
    };

    /** The follower, LOSS (when on) and the two DC high-passes over `length` samples: `pairs`
        holds the input, L then R of each sample, with one pair more to read beside the last;
        `followIn` what the follower takes of each sample; the filtered pairs go to y. */
    template <bool lossOn>
    TARNELO_ALWAYS_INLINE void filterRunOf (FilterRun& f, const float* pairs, const float* followIn, int length, float* y) noexcept
    {
        const Lanes4 zero {};
        const Lanes4 dcR = f.dcR;
        const float decay = f.decay;
        Lanes4 in = f.in, mid = f.mid, out = f.out;
        float follow = f.follow;

        if constexpr (lossOn)
        {
            // LOSS: sample and hold, coarse steps, a closing low-pass and a hiss that follows
            // the signal. The hiss takes two draws a sample, L then R: drawn ahead, in pairs.
            alignas (32) float hiss[2 * Engine::subBlockSize + 4];
            juce::uint64 raised = f.noise;
            for (int k = 0; k < 2 * length; k += 2)
            {
                const juce::uint64 first = RandomDraws::aheadRaised<1> (raised);
                raised = RandomDraws::aheadRaised<2> (raised);
                hiss[k] = (float) (juce::uint32) (first >> 32);
                hiss[k + 1] = (float) (juce::uint32) (raised >> 32);
            }
            f.noise = raised;
            hiss[2 * length] = hiss[2 * length + 1] = hiss[2 * length + 2] = hiss[2 * length + 3] = 0.0f;
            const Lanes4 scale = 4294967296.0f - zero, top = 1.0f - zero;
            const Lanes4 below = 1.0f - std::numeric_limits<float>::epsilon() - zero, loss = f.loss - zero;
            for (int k = 0; k < 2 * length; k += 4)
            {
                Lanes4 u = loadAny<Lanes4> (hiss + k) / scale; // nextFloat()
                u = u == top ? below : u;
                storeAny (hiss + k, (2.0f * u - 1.0f) * loss * 0.0025f);
            }

            const float holdLength = f.holdLength, quant = f.quant;
            const Lanes4 lossCoeff = f.lossCoeff;
            float hold = f.hold;
            Lanes4 held = f.held, low = f.low;
            for (int i = 0; i < length; ++i)
            {
                follow = std::max (follow * decay, followIn[i]);
                Lanes4 s = loadAny<Lanes4> (pairs + 2 * i);

                const float t = hold + 1.0f;
                if (t >= holdLength)
                {
                    hold = t - holdLength;
                    Lanes4 steps = s * quant;
                    steps[0] = std::round (steps[0]);
                    steps[1] = std::round (steps[1]);
                    held = steps / quant;
                }
                else
                {
                    hold = t;
                }
                const float gate = std::min (40.0f * follow, 1.0f);
                low += lossCoeff * (held - low);
                s = low + loadAny<Lanes4> (hiss + 2 * i) * gate;

                // Two first-order high-passes near 18 Hz take out any DC
                const Lanes4 first = dcR * (mid + s - in);
                out = dcR * (out + first - mid);
                in = s;
                mid = first;
                storeAny (y + 2 * i, out);
            }
            f.hold = hold;
            f.held = held;
            f.low = low;
        }
        else
        {
            // Two samples a step, so that the values pass from one sample to the next without copies.
            int i = 0;
            for (; i + 2 <= length; i += 2)
            {
                follow = std::max (follow * decay, followIn[i]);
                const Lanes4 s = loadAny<Lanes4> (pairs + 2 * i);
                const Lanes4 first = dcR * (mid + s - in);
                out = dcR * (out + first - mid);
                storeAny (y + 2 * i, out);

                follow = std::max (follow * decay, followIn[i + 1]);
                in = loadAny<Lanes4> (pairs + 2 * i + 2);
                mid = dcR * (first + in - s);
                out = dcR * (out + mid - first);
                storeAny (y + 2 * i + 2, out);
            }
            for (; i < length; ++i)
            {
                follow = std::max (follow * decay, followIn[i]);
                const Lanes4 s = loadAny<Lanes4> (pairs + 2 * i);
                const Lanes4 first = dcR * (mid + s - in);
                out = dcR * (out + first - mid);
                in = s;
                mid = first;
                storeAny (y + 2 * i, out);
            }
        }

        f.in = in;
        f.mid = mid;
        f.out = out;
        f.follow = follow;
    }

    template <bool lossOn>
    void filterRunNarrow (FilterRun& f, const float* pairs, const float* followIn, int length, float* y) noexcept
    {
        filterRunOf<lossOn> (f, pairs, followIn, length, y);
    }

    // The same four-lane operations in the three-operand encoding, which saves the copies.
    template <bool lossOn>
    __attribute__ ((target ("avx2")))
    void filterRunWide (FilterRun& f, const float* pairs, const float* followIn, int length, float* y) noexcept
    {
        filterRunOf<lossOn> (f, pairs, followIn, length, y);
    }

    // softClip lane by lane: the same operations, so the same numbers.
    template <typename V, typename IV>
    TARNELO_ALWAYS_INLINE V softClipLanes (const V& x) noexcept
    {
        constexpr float limit = 7.90531110763549805f;
        const V zero {};
        const V magnitude = (V) ((IV) x & 0x7fffffff);
        const V c = x < -limit ? -limit - zero : (x > limit ? limit - zero : x);
        const V x2 = c * c;
        V p = -2.76076847742355e-16f - zero;
        p = x2 * p + 2.00018790482477e-13f;
        p = x2 * p - 8.60467152213735e-11f;
        p = x2 * p + 5.12229709037114e-08f;
        p = x2 * p + 1.48572235717979e-05f;
        p = x2 * p + 6.37261928875436e-04f;
        p = x2 * p + 4.89352455891786e-03f;
        V q = 1.19825839466702e-06f - zero;
        q = x2 * q + 1.18534705686654e-04f;
        q = x2 * q + 2.26843463243900e-03f;
        q = x2 * q + 4.89352518554385e-03f;
        const V clipped = c * p / q;
        return magnitude < 0.0004f ? x : clipped;
    }

    // Four or eight lanes, as the instruction set has them.
    template <typename V, typename IV, bool steady>
    TARNELO_ALWAYS_INLINE bool clipAndWidenOf (const OutputLanes& o, int length, float& largest) noexcept
    {
        constexpr int width = (int) (sizeof (V) / sizeof (float));
        const V zero {};
        V top = zero;
        IV bad {};
        // Held apart from `o`, which the stores below could otherwise overwrite as far as the
        // compiler knows.
        const float* const y = o.y;
        const float* const gains = o.gain;
        const float* const widths = o.width;
        float* const outL = o.outL;
        float* const outR = o.outR;
        float* const mono = o.mono;
        const float driveGain = o.driveGain, makeUp = o.makeUp;
        const V steadyGain = o.steadyGain - zero, steadyWidth = o.steadyWidth - zero;
        int i = 0;
        for (; i + width <= length; i += width)
        {
            // The pairs apart: L from the even places, R from the odd ones.
            const V a = loadAny<V> (y + 2 * i), b = loadAny<V> (y + 2 * i + width);
            V y0, y1;
            if constexpr (width == 8)
            {
                // within each half first, then the halves' quarters in order
                typedef double Quarters __attribute__ ((vector_size (32)));
                const V even = __builtin_shufflevector (a, b, 0, 2, 8, 10, 4, 6, 12, 14);
                const V odd = __builtin_shufflevector (a, b, 1, 3, 9, 11, 5, 7, 13, 15);
                y0 = (V) __builtin_shufflevector ((Quarters) even, (Quarters) even, 0, 2, 1, 3);
                y1 = (V) __builtin_shufflevector ((Quarters) odd, (Quarters) odd, 0, 2, 1, 3);
            }
            else
            {
                y0 = __builtin_shufflevector (a, b, 0, 2, 4, 6);
                y1 = __builtin_shufflevector (a, b, 1, 3, 5, 7);
            }
            const V l = softClipLanes<V, IV> (driveGain * y0) * makeUp;
            const V r = softClipLanes<V, IV> (driveGain * y1) * makeUp;
            const V mid = 0.5f * (l + r);
            const V side = 0.5f * (l - r) * (steady ? steadyWidth : loadAny<V> (widths + i));
            const V gain = steady ? steadyGain : loadAny<V> (gains + i);
            V outLeft = (mid + side) * gain, outRight = (mid - side) * gain;
            outLeft = outLeft < -2.0f ? -2.0f - zero : (2.0f < outLeft ? 2.0f - zero : outLeft);
            outRight = outRight < -2.0f ? -2.0f - zero : (2.0f < outRight ? 2.0f - zero : outRight);
            bad |= (outLeft != outLeft) | (outRight != outRight);
            if (mono != nullptr)
            {
                storeAny (mono + i, 0.5f * (outLeft + outRight));
            }
            else
            {
                storeAny (outL + i, outLeft);
                storeAny (outR + i, outRight);
            }
            const V absL = (V) ((IV) outLeft & 0x7fffffff);
            const V absR = (V) ((IV) outRight & 0x7fffffff);
            const V louder = absL < absR ? absR : absL;
            top = top < louder ? louder : top;
        }

        float most = 0.0f;
        for (int j = 0; j < width; ++j)
            most = std::max (most, top[j]);
        for (; i < length; ++i)
            if (! finishSample (o, i, most))
                return false;
        for (int j = 0; j < width; ++j)
            if (bad[j] != 0)
                return false;
        largest = most;
        return true;
    }

    bool clipAndWidenNarrow (const OutputLanes& o, int length, float& largest) noexcept
    {
        return o.steady ? clipAndWidenOf<Lanes4, IntLanes4, true> (o, length, largest)
                        : clipAndWidenOf<Lanes4, IntLanes4, false> (o, length, largest);
    }

    __attribute__ ((target ("avx2")))
    bool clipAndWidenWide (const OutputLanes& o, int length, float& largest) noexcept
    {
        return o.steady ? clipAndWidenOf<Lanes8, IntLanes8, true> (o, length, largest)
                        : clipAndWidenOf<Lanes8, IntLanes8, false> (o, length, largest);
    }
} // namespace

//==================================================================================================
void Engine::toneRun (int count, float* heard, float* drive) noexcept
{
    std::fill (heard, heard + count, 0.0f);
    std::fill (drive, drive + count, 0.0f);

    const float kA = block.kA, kR = block.kR, kD = block.kD, sustain = block.sustain;
    const float toneLevel = block.toneLevel;
    const bool handOn = hand;
    float highest = blockToneLevel;

    // One envelope step; false when the voice has just fallen silent.
    auto envelope = [&] (Tone& v) noexcept {
        bool releasing;
        if (! v.attackDone)
        {
            releasing = ! ((v.held || v.struck) && ! handOn);
            if (! releasing)
            {
                v.level += (1.05f - v.level) * kA;
                if (v.level >= 1.0f)
                {
                    v.level = 1.0f;
                    v.attackDone = true;
                }
            }
        }
        else
        {
            releasing = ! (v.held && ! handOn);
            if (! releasing)
                v.level = sustain + (v.level - sustain) * kD;
        }
        if (releasing)
        {
            v.level *= kR;
            if (v.level < 0.00001f)
            {
                v.active = false;
                v.sustained = false;
                return false;
            }
        }
        highest = std::max (highest, v.level);
        return true;
    };

    auto advance = [] (Tone& v, const Osc& o) noexcept {
        v.phase += o.inc;
        if (v.phase >= 1.0)
            v.phase -= 1.0;
    };

    if (block.wave == 3)
    {
        // NOISE: the voices draw from one generator in turn, sample by sample.
        for (int j = 0; j < count; ++j)
        {
            float t = 0.0f, x = 0.0f;
            for (int i = 0; i < numTones; ++i)
            {
                Tone& v = tones[i];
                if (! v.active || ! envelope (v))
                    continue;
                Osc& o = osc[i];
                const float w = 2.0f * noiseRandom.nextFloat() - 1.0f;
                const float g = o.bandG;
                const float a1 = 1.0f / (1.0f + g * (g + 0.05f));
                const float a2 = g * a1;
                const float a3 = g * a2;
                const float s1 = v.noiseState[0], s2 = v.noiseState[1];
                const float e = w - s2;
                const float band = a1 * s1 + a2 * e;
                const float low = s2 + a2 * s1 + a3 * e;
                v.noiseState[0] = 2.0f * band - s1;
                v.noiseState[1] = 2.0f * low - s2;
                advance (v, o);
                const float out = 3.0f * band;
                const float a = v.level * v.velocity * toneLevel;
                t += a * out;
                x += a * out;
            }
            heard[j] = t;
            drive[j] = x;
        }
        blockToneLevel = highest;
        return;
    }

    // The other waves draw nothing: each voice runs through the whole stretch in turn.
    toneVoices (count, heard, drive);
}

void Engine::voicesAndPlate (int count, float* heard, float* drive, float* plateL, float* plateR) noexcept
{
    // With more than two voices that draw nothing, the voices run side by side through the
    // whole stretch (within it nothing changes whether a voice is held), the plate with them.
    int sounding = 0;
    for (const auto& v : tones)
        sounding += v.active ? 1 : 0;
    if (wideLanes && block.wave != 3 && sounding > 2)
    {
        voicesWithPlate (count, heard, drive, plateL, plateR);
        return;
    }
    toneRun (count, heard, drive);
    modeRun (count, drive, plateL, plateR);
}

void Engine::voicesWithPlate (int count, float* heard, float* drive, float* plateL, float* plateR) noexcept
{
    const float kA = block.kA, kR = block.kR, kD = block.kD, sustain = block.sustain;
    const float toneLevel = block.toneLevel;
    const bool handOn = hand;
    const float highest = blockToneLevel;

    ToneLanes lanes;
    static_assert (numTones == 8);
    for (int i = 0; i < numTones; ++i)
    {
        const Tone& v = tones[i];
        const Osc& o = osc[i];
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

    ModeBank bank { modeRe, modeIm, modeCos, modeSin, modeDrive, exciterWeight, pickupLWeight, pickupRWeight,
                    exciterStep, pickupLStep, pickupRStep, (modeCount + 7) & ~7, block.gong, exciterSum };
    const auto kernel = block.wave == 0 ? voicesAndPlateFor<0> (block.exciterMoves, block.pickupsMove)
                      : block.wave == 1 ? voicesAndPlateFor<1> (block.exciterMoves, block.pickupsMove)
                                        : voicesAndPlateFor<2> (block.exciterMoves, block.pickupsMove);
    kernel (lanes, bank, count, heard, drive, plateL, plateR);
    exciterSum = bank.exciterSum;

    for (int i = 0; i < numTones; ++i)
    {
        Tone& v = tones[i];
        Osc& o = osc[i];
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
    blockToneLevel = lanes.top;
}

void Engine::toneVoices (int count, float* heard, float* drive) noexcept
{
    const float kA = block.kA, kR = block.kR, kD = block.kD, sustain = block.sustain;
    const float toneLevel = block.toneLevel;
    const bool handOn = hand;
    float highest = blockToneLevel;

    // Each voice runs through the whole stretch in turn; the
    // sums still take the voices in index order at every sample. Within the stretch nothing
    // changes whether a voice is held, so its state lives in locals.
    auto runVoice = [&]<int wave> (Tone& v, Osc& o) noexcept {
        const bool attacking = (v.held || v.struck) && ! handOn;
        const bool sustaining = v.held && ! handOn;
        const float gain = v.velocity * toneLevel;
        float level = v.level;
        bool attackDone = v.attackDone;
        bool alive = true;
        double phase = v.phase, phase2 = v.phase2;
        double c = o.c, s = o.s, c2 = o.c2, s2 = o.s2;
        const double inc = o.inc, inc2 = o.inc2;
        const double rotC = o.rotC, rotS = o.rotS, rot2C = o.rot2C, rot2S = o.rot2S;
        float top = highest;

        for (int j = 0; j < count; ++j)
        {
            bool releasing;
            if (! attackDone)
            {
                releasing = ! attacking;
                if (attacking)
                {
                    level += (1.05f - level) * kA;
                    if (level >= 1.0f)
                    {
                        level = 1.0f;
                        attackDone = true;
                    }
                }
            }
            else
            {
                releasing = ! sustaining;
                if (sustaining)
                    level = sustain + (level - sustain) * kD;
            }
            if (releasing)
            {
                level *= kR;
                if (level < 0.00001f)
                {
                    alive = false;
                    break;
                }
            }
            top = std::max (top, level);

            float out, dv;
            if constexpr (wave == 0)
            {
                out = dv = (float) s;
            }
            else if constexpr (wave == 1)
            {
                out = dv = ((float) s + (float) s2) * 0.5f;
                phase2 += inc2;
                if (phase2 >= 1.0)
                    phase2 -= std::floor (phase2);
                const double nc2 = c2 * rot2C - s2 * rot2S;
                s2 = s2 * rot2C + c2 * rot2S;
                c2 = nc2;
            }
            else
            {
                const float q = phase < 0.04 ? 0.96f : -0.04f;
                out = 3.0f * q;
                dv = q / 0.08f;
            }

            phase += inc;
            if (phase >= 1.0)
                phase -= 1.0;
            if constexpr (wave <= 1)
            {
                const double nc = c * rotC - s * rotS;
                s = s * rotC + c * rotS;
                c = nc;
            }

            const float a = level * gain;
            heard[j] += a * out;
            drive[j] += a * dv;
        }

        v.level = level;
        v.attackDone = attackDone;
        v.phase = phase;
        v.phase2 = phase2;
        o.c = c;
        o.s = s;
        o.c2 = c2;
        o.s2 = s2;
        highest = top;
        if (! alive)
        {
            v.active = false;
            v.sustained = false;
        }
    };

    for (int i = 0; i < numTones; ++i)
    {
        if (! tones[i].active)
            continue;
        if (block.wave == 0)
            runVoice.operator()<0> (tones[i], osc[i]);
        else if (block.wave == 1)
            runVoice.operator()<1> (tones[i], osc[i]);
        else
            runVoice.operator()<2> (tones[i], osc[i]);
    }
    blockToneLevel = highest;
}

void Engine::modeRun (int count, const float* drive, float* plateL, float* plateR) noexcept
{
    ModeBank bank { modeRe, modeIm, modeCos, modeSin, modeDrive, exciterWeight, pickupLWeight, pickupRWeight,
                    exciterStep, pickupLStep, pickupRStep, (modeCount + 7) & ~7, block.gong, exciterSum };
    // Ramps that stand still this block (points at rest) are skipped: adding a zero step
    // changes nothing.
    runModes (bank, count, drive, plateL, plateR, block.exciterMoves, block.pickupsMove, wideLanes);
    exciterSum = bank.exciterSum;
}

//==================================================================================================
void Engine::renderSubBlock (const Values& values, int start, int length,
                             juce::MidiBufferIterator& midiNext, juce::MidiBufferIterator midiEnd)
{
    int nextEvent = midiNext != midiEnd ? (*midiNext).samplePosition : INT_MAX;

    alignas (32) float toneSums[subBlockSize], drives[subBlockSize], plates[2][subBlockSize], clickOut[2][subBlockSize];

    for (int i = 0; i < length;)
    {
        // 1. MIDI at its own sample
        while (nextEvent <= start + i)
        {
            const auto event = *midiNext;
            handleMidi (event.data, event.numBytes, values);
            ++midiNext;
            nextEvent = midiNext != midiEnd ? (*midiNext).samplePosition : INT_MAX;
        }

        // 2. Hail
        if (block.hailActive && start + i >= hailCheckAt)
            hailCheckAt = start + i + std::max (1, hailSample (start + i, values));

        // The tones run ahead to the next event, the next tick (the picture reads them) or the
        // next hail check; the rest follows sample by sample.
        int runEnd = std::min (length, std::max (i + 1, nextEvent - start));
        runEnd = std::min (runEnd, i + std::max (1, std::min (tickInterval - tickCounter, tickCountdown)));
        if (block.hailActive)
            runEnd = std::min (runEnd, std::max (i + 1, hailCheckAt - start));

        // 3. Tones
        // 4. The plate over the same stretch: nothing in it touches the modes before the tick
        // at its end.
        voicesAndPlate (runEnd - i, toneSums + i, drives + i, plates[0] + i, plates[1] + i);

        // 5. Clicks over the same stretch: the tick that sets the next ones comes at its end.
        clickRun (runEnd - i, clickOut[0] + i, clickOut[1] + i);

        // 6. Control tick. The stretch ends at the latest on the sample where the counters
        // reach a tick, so none falls before its last sample: the counters run on over the
        // others at once. The tick touches nothing the mix or CAMBIO read, so both follow
        // over the whole sub-block.
        const int before = runEnd - i - 1;
        tickCounter += before;
        tickCountdown -= before;
        ++tickCounter;
        bool tick = tickCounter >= tickInterval;
        if (! tick)
            tick = tickCountdown-- <= 1;
        if (tick)
        {
            tickCounter = 0;
            tickCountdown = tickInterval;
            saltTick (values);
            servePicture();
        }
        i = runEnd;
    }

    // 7. Mix into the dry buffers. A gain whose next step leaves it as it is stays there.
    float* dryL = work[0];
    float* dryR = work[1];
    const float smoothing = block.gainSmoothing;
    const float plateTarget = block.plateTarget, saltTarget = block.saltTarget, directTarget = block.directTarget;
    const auto settled = [smoothing] (float gain, float target)
    {
        return std::bit_cast<std::uint32_t> (gain + (target - gain) * smoothing) == std::bit_cast<std::uint32_t> (gain);
    };
    const bool steady = settled (plateGain, plateTarget) && settled (saltGain, saltTarget) && settled (directGain, directTarget);

    alignas (32) float plateGains[subBlockSize], saltGains[subBlockSize], directGains[subBlockSize];
    if (! steady)
    {
        float p = plateGain, s = saltGain, d = directGain;
        for (int i = 0; i < length; ++i)
        {
            p += (plateTarget - p) * smoothing;
            s += (saltTarget - s) * smoothing;
            d += (directTarget - d) * smoothing;
            plateGains[i] = p;
            saltGains[i] = s;
            directGains[i] = d;
        }
        plateGain = p;
        saltGain = s;
        directGain = d;
    }

    // Samples do not depend on each other here; the compiler takes them several at a time.
    const MixLanes mix { toneSums, plates[0], plates[1], clickOut[0], clickOut[1],
                         directGains, plateGains, saltGains, directGain, plateGain, saltGain, dryL, dryR };
    for (int i = 0; i < length; ++i)
        steady ? mixSample<true> (mix, i) : mixSample<false> (mix, i);

    // 8. CAMBIO rests after two seconds of silence: the count looks at the mix before the insert.
    const auto quiet = [] (float l, float r) { return std::abs (l) < 1e-6f && std::abs (r) < 1e-6f; };
    const int limit = block.silenceLimit;
    const bool inserting = block.fxMixRaw > 0.0f;
    if (block.fxOn && ! (inserting && silentSamples < limit - length))
    {
        // The count may reach the limit in this sub-block: sample by sample.
        const int code = block.fxCode;
        const float a = block.fxA, b = block.fxB, fxMix = block.fxMix;
        const double samplesPerBeat = block.samplesPerBeat;
        for (int i = 0; i < length; ++i)
        {
            if (quiet (dryL[i], dryR[i]))
            {
                if (silentSamples < INT_MAX)
                    ++silentSamples;
            }
            else
            {
                silentSamples = 0;
            }

            if (silentSamples < limit && inserting)
                insert.process (dryL[i], dryR[i], code, a, b, fxMix, samplesPerBeat);
            else if (silentSamples == limit)
                insert.reset();
        }
        return;
    }

    // The count stays below the limit (or CAMBIO is off): it ends as the quiet samples at the
    // sub-block's end say.
    int loud = length;
    while (loud > 0 && quiet (dryL[loud - 1], dryR[loud - 1]))
        --loud;
    if (loud > 0)
        silentSamples = length - loud;
    else
        silentSamples = silentSamples > INT_MAX - length ? INT_MAX : silentSamples + length;

    // 9. The insert on the dry buffers: every sample with the same arguments, in one run.
    if (block.fxOn)
        insert.process (dryL, dryR, length, block.fxCode, block.fxA, block.fxB, block.fxMix, block.samplesPerBeat);
}

void Engine::runEffects (int length)
{
    float* effectsL = work[2];
    float* effectsR = work[3];
    std::fill (effectsL, effectsL + length, 0.0f);
    std::fill (effectsR, effectsR + length, 0.0f);

    if (block.ecoOn)
        echo.process (work[0], work[1], effectsL, effectsR, length, block.echo);

    if (block.spaceOn)
    {
        // The reverb hears the dry signal and the echo.
        for (int i = 0; i < length; ++i)
        {
            work[4][i] = work[0][i] + effectsL[i];
            work[5][i] = work[1][i] + effectsR[i];
        }
        reverb.process (work[4], work[5], effectsL, effectsR, length, block.space);
    }
}

// LOSS: sample and hold, coarse steps, a closing low-pass and a hiss that follows the signal.
inline void Engine::lossSample (float (&s)[2], float follow) noexcept
{
    const Block& b = block;
    const float t = holdPhase + 1.0f;
    if (t >= b.holdLength)
    {
        holdPhase = t - b.holdLength;
        for (int c = 0; c < 2; ++c)
            heldOut[c] = std::round (s[c] * b.quant) / b.quant;
    }
    else
    {
        holdPhase = t;
    }

    const float gate = std::min (40.0f * follow, 1.0f);
    for (int c = 0; c < 2; ++c)
    {
        lossLow[c] += b.lossCoeff * (heldOut[c] - lossLow[c]);
        const float hiss = (2.0f * noiseRandom.nextFloat() - 1.0f) * b.loss * 0.0025f * gate;
        s[c] = lossLow[c] + hiss;
    }
}

float Engine::outputStage (int length, float* outL, float* outR, float* mono)
{
    // The filters and the gain ramps run sample by sample, both sides at once; the clipper and
    // the stereo width, which look at one sample at a time, then run over the whole stretch in
    // lanes. A sample that comes out as not a number restarts the filters from that sample on:
    // then the stretch is done again one sample at a time from the state it started with.
    const Block& b = block;

    // The input as pairs, L then R, and what the follower takes of each sample.
    alignas (32) float pairs[2 * subBlockSize + 2], followIn[subBlockSize], y[2 * subBlockSize + 2];
    if (wideLanes)
        inputPairsWide (work[0], work[2], work[1], work[3], length, pairs, followIn);
    else
        inputPairsNarrow (work[0], work[2], work[1], work[3], length, pairs, followIn);

    const Lanes4 zero {};
    FilterRun f;
    f.in = Lanes4 { dcIn[0], dcIn[1], 0.0f, 0.0f };
    f.mid = Lanes4 { dcMid[0], dcMid[1], 0.0f, 0.0f };
    f.out = Lanes4 { dcOut[0], dcOut[1], 0.0f, 0.0f };
    f.held = Lanes4 { heldOut[0], heldOut[1], 0.0f, 0.0f };
    f.low = Lanes4 { lossLow[0], lossLow[1], 0.0f, 0.0f };
    f.follow = follower;
    f.hold = holdPhase;
    f.noise = RandomDraws::raise ((juce::uint64) noiseRandom.getSeed());
    f.dcR = b.dcR - zero;
    f.lossCoeff = b.lossCoeff - zero;
    f.decay = b.followerDecay;
    f.holdLength = b.holdLength;
    f.quant = b.quant;
    f.loss = b.loss;
    if (wideLanes)
        b.lossOn ? filterRunWide<true> (f, pairs, followIn, length, y) : filterRunWide<false> (f, pairs, followIn, length, y);
    else
        b.lossOn ? filterRunNarrow<true> (f, pairs, followIn, length, y) : filterRunNarrow<false> (f, pairs, followIn, length, y);

    // The output gain and the width: a ramp whose next step leaves it as it is stays there.
    const float gainTarget = b.outTarget, widthTarget = b.widthTarget;
    float gain = outGain, wide = width;
    const bool steady = std::bit_cast<std::uint32_t> (gain + 0.002f * (gainTarget - gain)) == std::bit_cast<std::uint32_t> (gain)
                        && std::bit_cast<std::uint32_t> (wide + 0.002f * (widthTarget - wide)) == std::bit_cast<std::uint32_t> (wide);
    alignas (32) float gains[subBlockSize], widths[subBlockSize];
    if (! steady)
    {
        for (int i = 0; i < length; ++i)
        {
            gain += 0.002f * (gainTarget - gain);
            wide += 0.002f * (widthTarget - wide);
            gains[i] = gain;
            widths[i] = wide;
        }
    }

    const OutputLanes lanes { y, gains, widths, gain, wide, steady, b.driveGain, b.makeUp, outL, outR, mono };
    float largest;
    bool broken;
    if (wideLanes)
        broken = ! clipAndWidenWide (lanes, length, largest);
    else
        broken = ! clipAndWidenNarrow (lanes, length, largest);

    if (! broken)
    {
        dcIn[0] = f.in[0];
        dcIn[1] = f.in[1];
        dcMid[0] = f.mid[0];
        dcMid[1] = f.mid[1];
        dcOut[0] = f.out[0];
        dcOut[1] = f.out[1];
        follower = f.follow;
        if (b.lossOn)
        {
            holdPhase = f.hold;
            heldOut[0] = f.held[0];
            heldOut[1] = f.held[1];
            lossLow[0] = f.low[0];
            lossLow[1] = f.low[1];
            noiseRandom.setSeed ((juce::int64) RandomDraws::lower (f.noise));
        }
        outGain = gain;
        width = wide;
        return largest;
    }
    // Nothing of the state was kept.
    return outputStageOneByOne (length, outL, outR, mono);
}

float Engine::outputStageOneByOne (int length, float* outL, float* outR, float* mono)
{
    const Block& b = block;
    float largest = 0.0f;

    for (int i = 0; i < length; ++i)
    {
        float s[2] = { work[0][i] + work[2][i], work[1][i] + work[3][i] };
        follower = std::max (std::max (follower * b.followerDecay, std::abs (s[0])), std::abs (s[1]));

        if (b.lossOn)
            lossSample (s, follower);

        // Two first-order high-passes near 18 Hz take out any DC
        float y[2];
        for (int c = 0; c < 2; ++c)
        {
            const float first = b.dcR * (dcMid[c] + s[c] - dcIn[c]);
            const float second = b.dcR * (dcOut[c] + first - dcMid[c]);
            dcIn[c] = s[c];
            dcMid[c] = first;
            dcOut[c] = second;
            y[c] = second;
        }

        outGain += 0.002f * (b.outTarget - outGain);
        width += 0.002f * (b.widthTarget - width);

        const float l = softClip (b.driveGain * y[0]) * b.makeUp;
        const float r = softClip (b.driveGain * y[1]) * b.makeUp;
        const float mid = 0.5f * (l + r);
        const float side = 0.5f * (l - r) * width;
        float outLeft = juce::jlimit (-2.0f, 2.0f, (mid + side) * outGain);
        float outRight = juce::jlimit (-2.0f, 2.0f, (mid - side) * outGain);

        if (std::isnan (outLeft) || std::isnan (outRight))
        {
            // One bad sample must not latch the instrument into silence: the filters start
            // again from rest.
            outLeft = outRight = 0.0f;
            for (int c = 0; c < 2; ++c)
                heldOut[c] = lossLow[c] = dcIn[c] = dcMid[c] = dcOut[c] = 0.0f;
            follower = 0.0f;
        }

        if (mono != nullptr)
        {
            mono[i] = 0.5f * (outLeft + outRight);
        }
        else
        {
            outL[i] = outLeft;
            outR[i] = outRight;
        }
        largest = std::max (largest, std::max (std::abs (outLeft), std::abs (outRight)));
    }

    return largest;
}
} // namespace vorn::tarnelo
