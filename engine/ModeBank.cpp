#include "engine/ModeBank.h"

namespace vorn::tarnelo
{
namespace
{
    /** The sums of one sample, taken in the order the eight-lane kernel takes them: mode k adds
        into partial sum (k mod 8) of its group's parity ((k / 8) even or odd); the partials are
        folded per lane (even + odd), then lane j with lane j + 4, then in pairs. */
    struct PartialSums
    {
        float part[2][8] {};

        void add (int k, float v) noexcept
        {
            float& p = part[(k / 8) % 2][k % 8];
            p = p + v;
        }

        float fold() const noexcept
        {
            float lane[8];
            for (int j = 0; j < 8; ++j)
                lane[j] = part[0][j] + part[1][j];
            const float h0 = lane[0] + lane[4], h1 = lane[1] + lane[5], h2 = lane[2] + lane[6], h3 = lane[3] + lane[7];
            return (h0 + h1) + (h2 + h3);
        }
    };

    float gongFeedback (float exciterSum, float gong) noexcept
    {
        const float v = (exciterSum * exciterSum) * (exciterSum * (gong * -0.0015f));
        return v < -0.02f ? -0.02f : (0.02f < v ? 0.02f : v);
    }
} // namespace

void runModesPlain (ModeBank& bank, int count, const float* drive, float* plateL, float* plateR,
                    bool exciterMoves, bool pickupsMove) noexcept
{
    float exciterSum = bank.exciterSum;
    for (int j = 0; j < count; ++j)
    {
        // GONG: the displacement at the exciter on the previous sample feeds back, cubed.
        const float x = drive[j];
        const float gf = gongFeedback (exciterSum, bank.gong);
        PartialSums left, right, atExciter;
        for (int k = 0; k < bank.end; ++k)
        {
            // 1. The weights move along their ramps.
            if (exciterMoves)
                bank.exciterWeight[k] = bank.exciterWeight[k] + bank.exciterStep[k];
            if (pickupsMove)
            {
                bank.pickupLWeight[k] = bank.pickupLWeight[k] + bank.pickupLStep[k];
                bank.pickupRWeight[k] = bank.pickupRWeight[k] + bank.pickupRStep[k];
            }
            const float ew = bank.exciterWeight[k];

            // 2, 3. The drive (and GONG, where the mode takes it) enters at the exciter; the mode
            // turns by w_k and decays by r.
            const float in = (bank.drive[k] * x + gf * bank.gongGate[k]) * ew;
            const float re = bank.re[k], im = bank.im[k];
            const float nextRe = re * bank.cos[k] - im * bank.sin[k] + in;
            const float nextIm = re * bank.sin[k] + im * bank.cos[k];
            bank.re[k] = nextRe;
            bank.im[k] = nextIm;

            // 4. The pickups and the exciter read the displacement.
            left.add (k, nextRe * bank.pickupLWeight[k]);
            right.add (k, nextRe * bank.pickupRWeight[k]);
            atExciter.add (k, nextRe * ew);
        }
        plateL[j] = left.fold();
        plateR[j] = right.fold();
        exciterSum = atExciter.fold();
    }
    bank.exciterSum = exciterSum;
}

void runModes (ModeBank& bank, int count, const float* drive, float* plateL, float* plateR,
               bool exciterMoves, bool pickupsMove, bool wide) noexcept
{
    if (wide)
        runModesWide (bank, count, drive, plateL, plateR, exciterMoves, pickupsMove);
    else
        runModesPlain (bank, count, drive, plateL, plateR, exciterMoves, pickupsMove);
}
} // namespace vorn::tarnelo
