// RESONATOR's run: resonatorStep's and finish()'s steps over a run of samples. Left and right
// side by side in the lanes (each pair held twice, so that no lane runs on leftovers); four
// samples at a time where none of the four reads what an earlier one of them writes. Built for AVX2.

#include "engine/fx/InsertLanesWide.h"

namespace vorn
{
namespace
{
    using Mask4 = xsimd::batch_bool<float, xsimd::sse4_2>;

    /** Lanes 0 and 1 twice over, lanes 2 and 3 twice over. */
    inline Quad lowPair (const Quad& v) noexcept { return xsimd::swizzle (v, Pick<0, 1, 0, 1>()); }
    inline Quad highPair (const Quad& v) noexcept { return xsimd::swizzle (v, Pick<2, 3, 2, 3>()); }

    /** Four pairs (left, right in lanes 0 and 1 of each) as four lefts and four rights. */
    inline void unpaired (const Quad& p0, const Quad& p1, const Quad& p2, const Quad& p3, Quad& left, Quad& right) noexcept
    {
        const Quad even = xsimd::zip_lo (p0, p2), odd = xsimd::zip_lo (p1, p3); // L0 L2 R0 R2, L1 L3 R1 R3
        left = xsimd::zip_lo (even, odd);
        right = xsimd::zip_hi (even, odd);
    }

    /** std::clamp (x, lo, hi) lane by lane, a lane that is not a number included (min and max
        return their second operand when either is not a number). */
    inline Quad clamped (const Quad& x, const Quad& lo, const Quad& hi) noexcept { return xsimd::max (lo, xsimd::min (hi, x)); }

    /** saturate() lane by lane, the same steps as for one value. */
    inline Quad saturated (Quad x) noexcept
    {
        x = clamped (x, Quad (-3.0f), Quad (3.0f));
        const Quad x2 = x * x;
        return x * (x2 + 27.0f) / (9.0f * x2 + 27.0f);
    }

    /** readLine() for four samples in a row (write positions `at` to at + 3) at a period back;
        one wrap is enough as the period lies within 2..length - 4. The four pairs of neighbours
        are read with two loads where they lie in a row within the line. */
    inline Quad taps (const float* line, int length, float lengthF, const Quad& at, float period) noexcept
    {
        Quad position = at - period;
        position = xsimd::select (position < 0.0f, position + lengthF, position);
        const Ints4 whole = xsimd::to_int (position); // truncated: the floor, as position >= 0
        const Quad t = position - xsimd::to_float (whole);
        alignas (16) int i[4];
        whole.store_aligned (i);
        const int first = i[0];
        Quad older, newer;
        if (first + 4 < length && i[1] == first + 1 && i[2] == first + 2 && i[3] == first + 3) [[likely]]
        {
            older = Quad::load_unaligned (line + first);
            newer = Quad::load_unaligned (line + first + 1);
        }
        else
        {
            int j[4];
            for (int lane = 0; lane < 4; ++lane)
            {
                i[lane] = i[lane] >= length ? i[lane] - length : i[lane];
                j[lane] = i[lane] + 1 >= length ? 0 : i[lane] + 1;
            }
            older = Quad { line[i[0]], line[i[1]], line[i[2]], line[i[3]] };
            newer = Quad { line[j[0]], line[j[1]], line[j[2]], line[j[3]] };
        }
        return older + (newer - older) * t;
    }
} // namespace

void InsertFx::resonatorWideRun (float* l, float* r, int n) noexcept
{
    const int length = (int) delayL.size();
    const float lengthF = (float) length;
    float* const lineL = delayL.data();
    float* const lineR = delayR.data();
    const float periodL = set.periodL, periodR = set.periodR;
    const Quad period { periodL, periodR, periodL, periodR };
    const Quad resonance (set.resonance);
    const float mix = last.takenMix;
    const float coeff = matchCoeff;
    // Pairs held twice: the low-pass's states, the mean squares (dry, wet).
    Quad state { resonatorState[0], resonatorState[1], resonatorState[0], resonatorState[1] };
    Quad power { dryPower, wetPower, dryPower, wetPower };
    float gain = matchGain;
    int w = writeIndex;
    // Four samples at a time where none of the four reads what an earlier one of them writes
    // (a period of six samples or more) and their writes lie in a row: the reads and the
    // writes of the four at once, only the running states sample by sample.
    const bool inFours = std::min (periodL, periodR) >= 6.0f;

    // The three running states (the resonator's low-pass, the mean squares, the gain) are
    // each a chain of dependent steps; a chunk of four takes them in turn (stage A, B, C), and
    // each pass of the loop below works on three chunks at once, one per stage, so that the
    // processor can follow the three chains side by side.
    struct Chunk
    {
        Quad xL, xR, yL, yR, ratio, moved;
        bool allMoved;
    };
    for (int k = 0; k < n;)
    {
        // As many fours as fit before the run's end and the line's end.
        const int fours = inFours ? std::min (n - k, length - w) / 4 : 0;
        Chunk a {}, b {};
        for (int pass = 0; pass < fours + 2; ++pass)
        {
            // Stage C, the chunk two passes back: the gain sample by sample, then the mix.
            if (pass >= 2)
            {
                alignas (16) float ratio[4], moved[4], g[4];
                b.ratio.store_aligned (ratio);
                if (b.allMoved) [[likely]]
                {
                    for (int j = 0; j < 4; ++j)
                        g[j] = gain += coeff * (ratio[j] - gain);
                }
                else
                {
                    b.moved.store_aligned (moved);
                    for (int j = 0; j < 4; ++j)
                    {
                        if (moved[j] != 0.0f)
                            gain += coeff * (ratio[j] - gain);
                        g[j] = gain;
                    }
                }
                const Quad gains = Quad::load_aligned (g);
                const int at = k + 4 * (pass - 2);
                (b.xL + (b.yL * gains - b.xL) * mix).store_unaligned (l + at);
                (b.xR + (b.yR * gains - b.xR) * mix).store_unaligned (r + at);
            }

            // Stage B, the chunk one pass back: the mean squares sample by sample, then the
            // ratio the gain moves towards.
            if (pass >= 1 && pass <= fours)
            {
                const Quad dryIn = (a.xL * a.xL + a.xR * a.xR) * 0.5f, wetIn = (a.yL * a.yL + a.yR * a.yR) * 0.5f;
                const Quad in01 = xsimd::zip_lo (dryIn, wetIn), in23 = xsimd::zip_hi (dryIn, wetIn);
                power += coeff * (lowPair (in01) - power);
                const Quad p0 = power;
                power += coeff * (highPair (in01) - power);
                const Quad p1 = power;
                power += coeff * (lowPair (in23) - power);
                const Quad p2 = power;
                power += coeff * (highPair (in23) - power);
                Quad dry, wet;
                unpaired (p0, p1, p2, power, dry, wet);
                b.xL = a.xL;
                b.xR = a.xR;
                b.yL = a.yL;
                b.yR = a.yR;
                const Mask4 moves = (dry > 1e-7f) & (wet > 1e-9f);
                b.allMoved = xsimd::all (moves);
                b.moved = xsimd::select (moves, Quad (1.0f), Quad (0.0f));
                b.ratio = clamped (xsimd::sqrt (dry / wet), Quad (0.125f), Quad (4.0f));
            }

            // Stage A, this pass's chunk: the taps, the low-pass sample by sample, the writes.
            if (pass < fours)
            {
                const int at = k + 4 * pass;
                const Quad position = Quad ((float) w) + Quad { 0.0f, 1.0f, 2.0f, 3.0f };
                const Quad tapL = taps (lineL, length, lengthF, position, periodL);
                const Quad tapR = taps (lineR, length, lengthF, position, periodR);
                const Quad xL = Quad::load_unaligned (l + at), xR = Quad::load_unaligned (r + at);

                // The two channels side by side, sample by sample.
                const Quad tap01 = xsimd::zip_lo (tapL, tapR), tap23 = xsimd::zip_hi (tapL, tapR);
                const Quad x01 = xsimd::zip_lo (xL, xR), x23 = xsimd::zip_hi (xL, xR);
                state += 0.55f * (lowPair (tap01) - state);
                const Quad v0 = state * resonance + lowPair (x01);
                state += 0.55f * (highPair (tap01) - state);
                const Quad v1 = state * resonance + highPair (x01);
                state += 0.55f * (lowPair (tap23) - state);
                const Quad v2 = state * resonance + lowPair (x23);
                state += 0.55f * (highPair (tap23) - state);
                const Quad v3 = state * resonance + highPair (x23);
                Quad vL, vR;
                unpaired (v0, v1, v2, v3, vL, vR);

                saturated (vL).store_unaligned (lineL + w);
                saturated (vR).store_unaligned (lineR + w);
                w += 4;
                a.xL = xL;
                a.xR = xR;
                a.yL = 0.6f * vL;
                a.yR = 0.6f * vR;
            }
        }
        k += 4 * fours;
        if (w == length)
            w = 0;
        if (k >= n)
            break;

        // One sample: readLine() for both channels. The period lies within 2..length - 4, so one
        // wrap brings the position into 0..length (length itself only by rounding, then index 0).
        const Quad x { l[k], r[k], l[k], r[k] };
        float tap[2];
        const float periods[2] = { periodL, periodR };
        const float* const lines[2] = { lineL, lineR };
        for (int c = 0; c < 2; ++c)
        {
            float position = (float) w - periods[c];
            position = position < 0.0f ? position + lengthF : position;
            const int whole = (int) position;
            const float t = position - (float) whole;
            const int i = whole >= length ? whole - length : whole;
            const int j = i + 1 >= length ? 0 : i + 1;
            tap[c] = lines[c][i] + (lines[c][j] - lines[c][i]) * t;
        }
        state += 0.55f * (Quad { tap[0], tap[1], tap[0], tap[1] } - state);
        const Quad v = state * resonance + x;
        alignas (16) float fed[4], y[4];
        saturated (v).store_aligned (fed);
        lineL[w] = fed[0];
        lineR[w] = fed[1];
        const Quad wet = 0.6f * v;
        wet.store_aligned (y);
        w = w + 1 >= length ? 0 : w + 1;

        // finish(): loudness match, then the mix.
        const Quad first { l[k], y[0], l[k], y[0] }, second { r[k], y[1], r[k], y[1] };
        power += coeff * ((first * first + second * second) * 0.5f - power);
        alignas (16) float p[4];
        power.store_aligned (p);
        if (p[0] > 1e-7f && p[1] > 1e-9f)
            gain += coeff * (std::clamp (std::sqrt (p[0] / p[1]), 0.125f, 4.0f) - gain);
        alignas (16) float out[4];
        (x + (wet * gain - x) * mix).store_aligned (out);
        l[k] = out[0];
        r[k] = out[1];
        ++k;
    }
    alignas (16) float kept[4];
    state.store_aligned (kept);
    resonatorState[0] = kept[0];
    resonatorState[1] = kept[1];
    power.store_aligned (kept);
    dryPower = kept[0];
    wetPower = kept[1];
    matchGain = gain;
    writeIndex = w;
}
} // namespace vorn
