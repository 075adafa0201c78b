// FOLD (code 2; A fold, B bias): a sine wave folder behind a DC blocker.

#include "engine/fx/InsertLanes.h"

namespace vorn
{
using namespace insertlanes;

void InsertFx::foldSettings (float a, float b) noexcept
{
    set.foldGain = 1.0f + 7.0f * a;
    set.foldBias = 0.8f * (b - 0.5f);
}

void InsertFx::foldStep (const float* x, float* y) noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        const float s = std::sin ((x[c] * set.foldGain + set.foldBias) * (float) (pi / 2.0));
        const float v = s - foldIn[c] + 0.995f * foldOut[c];
        foldIn[c] = s;
        foldOut[c] = v;
        y[c] = 0.8f * v;
    }
}

namespace
{
// FOLD
struct FoldSettings
{
    float gain, bias, mix;
};

[[gnu::always_inline]] inline void foldStretches (InsertFx& fx, float* l, float* r, int n, const FoldSettings& f, Stretch& s) noexcept
{
    const float gain = f.gain, bias = f.bias;
    Pair v = loadPair (fx.foldOut);
    Match match = matchOf (fx);
    s.t[0] = fx.foldIn[0];
    s.t[stretchMax + 1] = fx.foldIn[1];
    for (int start = 0; start < n; start += stretchMax)
    {
        const int m = std::min (n - start, stretchMax);
        pairsIn (l + start, r + start, s.x, m);
        for (int j = 0; j < 2 * m; ++j)
            s.y[j] = (s.x[j] * gain + bias) * (float) (pi / 2.0);
        // The sines of left and right apart, each after the last one of the stretch before.
        float* const sineL = s.t;
        float* const sineR = s.t + stretchMax + 1;
        for (int i = 0; i < m; ++i)
        {
            sineL[i + 1] = std::sin (s.y[2 * i]);
            sineR[i + 1] = std::sin (s.y[2 * i + 1]);
        }
        for (int i = 0; i < m; ++i)
        {
            s.y[2 * i] = sineL[i + 1] - sineL[i];
            s.y[2 * i + 1] = sineR[i + 1] - sineR[i];
        }
        sineL[0] = sineL[m];
        sineR[0] = sineR[m];
        for (int i = 0; i < m; ++i)
        {
            v = loadPair (s.y + 2 * i) + 0.995f * v;
            const Pair y = 0.8f * v;
            storePair (s.y + 2 * i, y);
            matchStep (match, loadPair (s.x + 2 * i), y, s.g + i);
        }
        matchedOut (s, m, f.mix, l + start, r + start);
    }
    fx.foldIn[0] = s.t[0];
    fx.foldIn[1] = s.t[stretchMax + 1];
    storePair (fx.foldOut, v);
    keepMatch (fx, match);
}

[[gnu::noinline]] void foldRunPlain (InsertFx& fx, float* l, float* r, int n, const FoldSettings& f) noexcept
{
    Stretch s;
    foldStretches (fx, l, r, n, f, s);
}

[[gnu::noinline]] __attribute__ ((target ("avx2"))) void foldRunWide (InsertFx& fx, float* l, float* r, int n, const FoldSettings& f) noexcept
{
    Stretch s;
    foldStretches (fx, l, r, n, f, s);
}
} // namespace

template <bool wide>
[[gnu::always_inline]] inline void InsertFx::foldBlock (float* l, float* r, int n) noexcept
{
    const FoldSettings f { set.foldGain, set.foldBias, last.takenMix };
    if constexpr (wide)
        foldRunWide (*this, l, r, n, f);
    else
        foldRunPlain (*this, l, r, n, f);
    writeIndex = shortIndexAfter (writeIndex, n, (int) delayL.size());
}

void InsertFx::foldRun (float* l, float* r, int n, bool wide) noexcept
{
    if (wide)
        foldWideRun (l, r, n);
    else
        foldBlock<false> (l, r, n);
}

[[gnu::noinline]] __attribute__ ((target ("avx2,fma"))) void InsertFx::foldWideRun (float* l, float* r, int n) noexcept
{
    foldBlock<true> (l, r, n);
}
} // namespace vorn
