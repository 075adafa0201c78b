// RESONATOR (code 9; A pitch, B decay): a short line tuned to a pitch, damped and fed back.

#include "engine/fx/InsertLanes.h"

namespace vorn
{
using namespace insertlanes;

void InsertFx::resonatorSettings (float a, float b) noexcept
{
    const double sr = sampleRate;
    const float note = 24.0f + 72.0f * a;
    const float limit = (float) delayL.size() - 4.0f;
    auto period = [&] (float cents) {
        const float f = 440.0f * std::exp2 ((note + cents - 69.0f) / 12.0f);
        const float p = (float) sr / f;
        return p < 2.0f ? 2.0f : std::min (p, limit);
    };
    set.periodL = period (0.0f);
    set.periodR = period (0.12f);
    set.resonance = 0.5f + 0.49f * b;
}

void InsertFx::resonatorStep (const float* x, float* y) noexcept
{
    const float period[2] = { set.periodL, set.periodR };
    float* line[2] = { delayL.data(), delayR.data() };
    for (int c = 0; c < 2; ++c)
    {
        const float tap = readShort (c == 0 ? delayL : delayR, (float) writeIndex - period[c]);
        resonatorState[c] += 0.55f * (tap - resonatorState[c]);
        const float v = resonatorState[c] * set.resonance + x[c];
        line[c][writeIndex] = saturate (v);
        y[c] = 0.6f * v;
    }
}

template <bool wide>
[[gnu::always_inline]] inline void InsertFx::resonatorBlock (float* l, float* r, int n) noexcept
{
    using namespace runLanes;
    const int length = (int) delayL.size();
    const float lengthF = (float) length;
    float* const lineL = delayL.data();
    float* const lineR = delayR.data();
    const Floats2 period = { set.periodL, set.periodR };
    const float resonance = set.resonance;
    const float mix = last.takenMix;
    const float coeff = matchCoeff;
    Floats2 state = load2 (resonatorState);
    Floats2 power = { dryPower, wetPower };
    float gain = matchGain;
    int w = writeIndex;
    // Four samples at a time where none of the four reads what an earlier one of them writes
    // (a period of six samples or more) and their writes lie in a row: the reads and the
    // writes of the four at once, only the running states sample by sample.
    const bool inFours = std::min (period[0], period[1]) >= 6.0f;

    // The three running states (the resonator's low-pass, the mean squares, the gain) are
    // each a chain of dependent steps; a chunk of four takes them in turn (stage A, B, C), and
    // each pass of the loop below works on three chunks at once, one per stage, so that the
    // processor can follow the three chains side by side.
    struct Chunk
    {
        Floats4 xL, xR, yL, yR, ratio;
        Ints4 moves;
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
                float g[4];
                if (allLanes (b.moves)) [[likely]]
                {
                    const float r0 = b.ratio[0], r1 = b.ratio[1], r2 = b.ratio[2], r3 = b.ratio[3];
                    g[0] = gain += coeff * (r0 - gain);
                    g[1] = gain += coeff * (r1 - gain);
                    g[2] = gain += coeff * (r2 - gain);
                    g[3] = gain += coeff * (r3 - gain);
                }
                else
                {
                    for (int j = 0; j < 4; ++j)
                    {
                        if (b.moves[j] != 0)
                            gain += coeff * (b.ratio[j] - gain);
                        g[j] = gain;
                    }
                }
                const Floats4 gains = { g[0], g[1], g[2], g[3] };
                const int at = k + 4 * (pass - 2);
                store4 (l + at, b.xL + (b.yL * gains - b.xL) * mix);
                store4 (r + at, b.xR + (b.yR * gains - b.xR) * mix);
            }

            // Stage B, the chunk one pass back: the mean squares sample by sample, then the
            // ratio the gain moves towards.
            if (pass >= 1 && pass <= fours)
            {
                const Floats4 dryIn = (a.xL * a.xL + a.xR * a.xR) * 0.5f, wetIn = (a.yL * a.yL + a.yR * a.yR) * 0.5f;
                const Floats4 in01 = __builtin_shufflevector (dryIn, wetIn, 0, 4, 1, 5);
                const Floats4 in23 = __builtin_shufflevector (dryIn, wetIn, 2, 6, 3, 7);
                power += coeff * (lowHalf (in01) - power);
                const Floats2 p0 = power;
                power += coeff * (highHalf (in01) - power);
                const Floats2 p1 = power;
                power += coeff * (lowHalf (in23) - power);
                const Floats2 p2 = power;
                power += coeff * (highHalf (in23) - power);
                const Floats4 p01 = joined (p0, p1), p23 = joined (p2, power);
                const Floats4 dry = __builtin_shufflevector (p01, p23, 0, 2, 4, 6);
                const Floats4 wet = __builtin_shufflevector (p01, p23, 1, 3, 5, 7);
                static constexpr Floats4 dryFloor = lanes4 (1e-7f), wetFloor = lanes4 (1e-9f);
                static constexpr Floats4 least = lanes4 (0.125f), most = lanes4 (4.0f);
                b.xL = a.xL;
                b.xR = a.xR;
                b.yL = a.yL;
                b.yR = a.yR;
                b.moves = (dry > dryFloor) & (wet > wetFloor);
                b.ratio = clampLanes (sqrtLanes (dry / wet), least, most);
            }

            // Stage A, this pass's chunk: the taps, the low-pass sample by sample, the writes.
            if (pass < fours)
            {
                const int at = k + 4 * pass;
                const Floats4 position = (float) w + Floats4 { 0.0f, 1.0f, 2.0f, 3.0f };
                const Floats4 tapL = taps4 (lineL, length, lengthF, position, period[0]);
                const Floats4 tapR = taps4 (lineR, length, lengthF, position, period[1]);
                const Floats4 xL = load4 (l + at), xR = load4 (r + at);

                // The two channels side by side, sample by sample.
                const Floats4 tap01 = __builtin_shufflevector (tapL, tapR, 0, 4, 1, 5);
                const Floats4 tap23 = __builtin_shufflevector (tapL, tapR, 2, 6, 3, 7);
                const Floats4 x01 = __builtin_shufflevector (xL, xR, 0, 4, 1, 5);
                const Floats4 x23 = __builtin_shufflevector (xL, xR, 2, 6, 3, 7);
                state += 0.55f * (lowHalf (tap01) - state);
                const Floats2 v0 = state * resonance + lowHalf (x01);
                state += 0.55f * (highHalf (tap01) - state);
                const Floats2 v1 = state * resonance + highHalf (x01);
                state += 0.55f * (lowHalf (tap23) - state);
                const Floats2 v2 = state * resonance + lowHalf (x23);
                state += 0.55f * (highHalf (tap23) - state);
                const Floats2 v3 = state * resonance + highHalf (x23);
                const Floats4 v01 = joined (v0, v1), v23 = joined (v2, v3);
                const Floats4 vL = __builtin_shufflevector (v01, v23, 0, 2, 4, 6);
                const Floats4 vR = __builtin_shufflevector (v01, v23, 1, 3, 5, 7);

                store4 (lineL + w, saturateLanes (vL));
                store4 (lineR + w, saturateLanes (vR));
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

        const Floats2 x = { l[k], r[k] };
        // readLine() for both channels. The period lies within 2..length - 4, so one wrap
        // brings the position into 0..length (length itself only by rounding, then index 0).
        Floats2 position = (float) w - period;
        position = position < 0.0f ? position + lengthF : position;
        const int wholeL = (int) position[0], wholeR = (int) position[1];
        const Floats2 t = position - Floats2 { (float) wholeL, (float) wholeR };
        const int iL = wholeL >= length ? wholeL - length : wholeL;
        const int iR = wholeR >= length ? wholeR - length : wholeR;
        const int jL = iL + 1 >= length ? 0 : iL + 1;
        const int jR = iR + 1 >= length ? 0 : iR + 1;
        const Floats2 older = { lineL[iL], lineR[iR] }, newer = { lineL[jL], lineR[jR] };
        const Floats2 tap = older + (newer - older) * t;
        state += 0.55f * (tap - state);
        const Floats2 v = state * resonance + x;
        const Floats2 fed = saturateLanes (v);
        lineL[w] = fed[0];
        lineR[w] = fed[1];
        const Floats2 y = 0.6f * v;
        w = w + 1 >= length ? 0 : w + 1;

        // finish(): loudness match, then the mix.
        const Floats2 first = { x[0], y[0] }, second = { x[1], y[1] };
        power += coeff * ((first * first + second * second) * 0.5f - power);
        if (power[0] > 1e-7f && power[1] > 1e-9f)
            gain += coeff * (std::clamp (std::sqrt (power[0] / power[1]), 0.125f, 4.0f) - gain);
        const Floats2 out = x + (y * gain - x) * mix;
        l[k] = out[0];
        r[k] = out[1];
        ++k;
    }
    store2 (resonatorState, state);
    dryPower = power[0];
    wetPower = power[1];
    matchGain = gain;
    writeIndex = w;
}

void InsertFx::resonatorRun (float* l, float* r, int n, bool wide) noexcept
{
    if (wide)
        resonatorWideRun (l, r, n);
    else
        resonatorBlock<false> (l, r, n);
}

[[gnu::noinline]] __attribute__ ((target ("avx2,fma"))) void InsertFx::resonatorWideRun (float* l, float* r, int n) noexcept
{
    resonatorBlock<true> (l, r, n);
}
} // namespace vorn
