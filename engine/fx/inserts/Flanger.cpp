// FLANGER (code 6; A speed, B feedback): a swept short delay fed back into itself.

#include "engine/fx/InsertLanes.h"

namespace vorn
{
using namespace insertlanes;

void InsertFx::flangerSettings (float a, float b) noexcept
{
    const double sr = sampleRate;
    set.feedback = 0.88f * b;
    set.lfoInc = 0.02 * std::pow (50.0, (double) a) / sr;
}

template <bool filled>
void InsertFx::flangerSample (float& l, float& r, float mix) noexcept
{
    if (! filled && ! ready (sweepAhead, lfoPhase)) [[unlikely]]
        return refilled<&InsertFx::flangerSample<true>> ((int) InsertCode::flanger, l, r, mix);
    const Floats2 position = (float) writeIndex - load2 (take (sweepAhead, lfoPhase));
    const Floats2 x = { l, r };
    const Floats2 in = x + load2 (flangeFeedback) * set.feedback;
    const int n = (int) delayL.size(), w = writeIndex;
    float* lineL = delayL.data();
    float* lineR = delayR.data();
    lineL[w] = in[0];
    lineR[w] = in[1];
    const Floats2 d = { readLine (lineL, n, position[0]), readLine (lineR, n, position[1]) };
    store2 (flangeFeedback, d);
    writeIndex = w + 1 >= n ? 0 : w + 1;
    matchedMix (l, r, x, 0.7f * (d + x), mix, dryPower, wetPower, matchGain, matchCoeff);
}

template void InsertFx::flangerSample<false> (float&, float&, float) noexcept;

template <bool wide>
[[gnu::always_inline]] inline void InsertFx::flangerBlock (float* l, float* r, int n) noexcept
{
    const float mix = last.takenMix;
    const Floats2 feedback = Floats2 {} + set.feedback;
    const int size = (int) delayL.size();
    float* lineL = delayL.data();
    float* lineR = delayR.data();
    int w = writeIndex;
    Floats2 back = load2 (flangeFeedback);
    Match match = matchOf (*this);
    for (int i = 0; i < n;)
    {
        const int m = aheadRun (sweepAhead, lfoPhase, (int) InsertCode::flanger, n - i);
        const float (*delays)[2] = sweepAhead.value + sweepAhead.next;
        alignas (16) float wet[2 * aheadMax], gain[aheadMax];
        for (int j = 0; j < m; ++j)
        {
            const Floats2 position = (float) w - load2 (delays[j]);
            const Floats2 x = { l[i + j], r[i + j] };
            const Floats2 in = x + back * feedback;
            lineL[w] = in[0];
            lineR[w] = in[1];
            back = Floats2 { readLine (lineL, size, position[0]), readLine (lineR, size, position[1]) };
            w = w + 1 >= size ? 0 : w + 1;
            const Floats2 y = 0.7f * (back + x);
            store2 (wet + 2 * j, y);
            matchStep (match, Pair { x[0], x[1], 0.0f, 0.0f }, Pair { y[0], y[1], 0.0f, 0.0f }, gain + j);
        }
        mixMatched (l + i, r + i, wet, gain, m, mix);
        i += m;
        passAhead (sweepAhead, lfoPhase, m);
    }
    writeIndex = w;
    store2 (flangeFeedback, back);
    keepMatch (*this, match);
}

void InsertFx::flangerRun (float* l, float* r, int n, bool wide) noexcept
{
    if (wide)
        flangerWideRun (l, r, n);
    else
        flangerBlock<false> (l, r, n);
}

[[gnu::noinline]] __attribute__ ((target ("avx2,fma"))) void InsertFx::flangerWideRun (float* l, float* r, int n) noexcept
{
    flangerBlock<true> (l, r, n);
}
} // namespace vorn
