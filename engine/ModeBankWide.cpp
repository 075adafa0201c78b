// The resonator bank on eight-lane registers: built for AVX2 with fused multiply-adds and run
// only where the processor has them. Modes k..k+7 step side by side in one register each; every
// lane does the operations of the plain form (ModeBank.cpp) in the same order, so the numbers are
// the same. This file includes nothing but the SIMD library and the bank's plain data, and keeps
// everything but its entry point to itself: no code built here for AVX2 is shared with the rest.

#include <xsimd/xsimd.hpp>

#include "engine/ModeBank.h"

namespace vorn::tarnelo
{
namespace
{
    using Lanes = xsimd::batch<float, xsimd::avx2>;

    template <bool exciterMoves, bool pickupsMove>
    struct Steps
    {
        ModeBank& bank;

        /** One group of eight modes through one sample; their parts go into the sums. */
        inline void group (int k, Lanes x, Lanes gf, Lanes& accL, Lanes& accR, Lanes& accE) const noexcept
        {
            Lanes ew = Lanes::load_aligned (bank.exciterWeight + k);
            Lanes lw = Lanes::load_aligned (bank.pickupLWeight + k);
            Lanes rw = Lanes::load_aligned (bank.pickupRWeight + k);
            if constexpr (exciterMoves)
            {
                ew = ew + Lanes::load_aligned (bank.exciterStep + k);
                ew.store_aligned (bank.exciterWeight + k);
            }
            if constexpr (pickupsMove)
            {
                lw = lw + Lanes::load_aligned (bank.pickupLStep + k);
                rw = rw + Lanes::load_aligned (bank.pickupRStep + k);
                lw.store_aligned (bank.pickupLWeight + k);
                rw.store_aligned (bank.pickupRWeight + k);
            }
            const Lanes re = Lanes::load_aligned (bank.re + k), im = Lanes::load_aligned (bank.im + k);
            const Lanes c = Lanes::load_aligned (bank.cos + k), s = Lanes::load_aligned (bank.sin + k);
            const Lanes gate = Lanes::load_aligned (bank.gongGate + k);
            const Lanes in = (Lanes::load_aligned (bank.drive + k) * x + gf * gate) * ew;
            const Lanes nextRe = re * c - im * s + in;
            const Lanes nextIm = re * s + im * c;
            nextRe.store_aligned (bank.re + k);
            nextIm.store_aligned (bank.im + k);
            accL = accL + nextRe * lw;
            accR = accR + nextRe * rw;
            accE = accE + nextRe * ew;
        }

        void run (int count, const float* drive, float* plateL, float* plateR) const noexcept
        {
            float exciterSum = bank.exciterSum;
            const float gongScale = bank.gong * -0.0015f;
            const int end = bank.end;
            for (int j = 0; j < count; ++j)
            {
                float g = (exciterSum * exciterSum) * (exciterSum * gongScale);
                g = g < -0.02f ? -0.02f : (0.02f < g ? 0.02f : g);
                const Lanes x (drive[j]), gf (g);

                // Two sums a side, of the even and the odd groups: the GONG feedback makes every
                // sample wait for the previous one's sums, so the chains are kept short.
                Lanes evenL (0.0f), evenR (0.0f), evenE (0.0f), oddL (0.0f), oddR (0.0f), oddE (0.0f);
                int k = 0;
                for (; k + 16 <= end; k += 16)
                {
                    group (k, x, gf, evenL, evenR, evenE);
                    group (k + 8, x, gf, oddL, oddR, oddE);
                }
                if (k < end)
                    group (k, x, gf, evenL, evenR, evenE);

                // hadd folds lane j with lane j + 4, then in pairs: the plain form's order.
                plateL[j] = xsimd::hadd (evenL + oddL);
                plateR[j] = xsimd::hadd (evenR + oddR);
                exciterSum = xsimd::hadd (evenE + oddE);
            }
            bank.exciterSum = exciterSum;
        }
    };
} // namespace

void runModesWide (ModeBank& bank, int count, const float* drive, float* plateL, float* plateR,
                   bool exciterMoves, bool pickupsMove) noexcept
{
    if (exciterMoves)
    {
        if (pickupsMove)
            Steps<true, true> { bank }.run (count, drive, plateL, plateR);
        else
            Steps<true, false> { bank }.run (count, drive, plateL, plateR);
    }
    else
    {
        if (pickupsMove)
            Steps<false, true> { bank }.run (count, drive, plateL, plateR);
        else
            Steps<false, false> { bank }.run (count, drive, plateL, plateR);
    }
}
} // namespace vorn::tarnelo
