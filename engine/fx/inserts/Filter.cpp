// FILTER (code 14; A cutoff, B resonance) and DJ FILTER (code 15; A low-pass to high-pass,
// B resonance): a state-variable filter whose cutoff and damping glide.

#include "engine/fx/InsertLanes.h"

namespace vorn
{
using namespace insertlanes;

void InsertFx::filterSettings (float a, float b, bool dj) noexcept
{
    const double sr = sampleRate;
    double cutoff = 0.0;
    set.filterRuns = true;
    set.highPass = false;
    if (! dj)
    {
        cutoff = 40.0 * std::pow (450.0, (double) a);
        set.kTarget = 2.0f - 1.97f * b;
        set.drive = 1.0f + 2.5f * b;
    }
    else
    {
        if (a < 0.47f)
            cutoff = 60.0 * std::pow (300.0, (double) a / 0.47);
        else if (a > 0.53f)
        {
            cutoff = 20.0 * std::pow (400.0, ((double) a - 0.53) / 0.47);
            set.highPass = true;
        }
        else
            set.filterRuns = false;
        set.kTarget = 2.0f - 1.6f * b;
        set.drive = 1.0f;
    }
    const double fc = std::clamp (cutoff, 20.0, 0.45 * sr);
    set.logTarget = (float) std::log (fc);
    set.glide = (float) (1.0 - std::exp (-1.0 / (0.008 * sr)));
}

void InsertFx::filterStep (const float* x, float* y, bool saturating) noexcept
{
    if (logCutoff < 0.0f)
        logCutoff = set.logTarget;
    else
        logCutoff += set.glide * (set.logTarget - logCutoff);
    damping += 0.002f * (set.kTarget - damping);

    if (logCutoff != svfForLog)
    {
        svfForLog = logCutoff;
        svfG = (float) std::tan (pi * std::exp ((double) logCutoff) / sampleRate);
    }
    const float g = svfG;
    const float k = std::max (damping, 0.02f);
    const float a1 = 1.0f / (1.0f + g * (g + k));
    const float a2 = g * a1;
    const float a3 = g * a2;

    for (int c = 0; c < 2; ++c)
    {
        const float u = set.drive > 1.0f ? saturate (set.drive * x[c]) / set.drive * 1.15f : x[c];
        float& ic1 = svfState[c];
        float& ic2 = svfState[2 + c];
        const float t3 = u - ic2;
        const float t1 = a1 * ic1 + a2 * t3;
        const float t2 = ic2 + a2 * ic1 + a3 * t3;
        ic1 = 2.0f * t1 - ic1;
        ic2 = 2.0f * t2 - ic2;
        float out = set.highPass ? u - k * t1 - t2 : t2;
        if (saturating)
            out = saturate (0.8f * out) * 1.25f;
        y[c] = out;
    }
}

namespace
{
// FILTER and DJ FILTER. The cutoff and the damping glide by the same steps as one call each;
// once a step moves neither of them (bit for bit) they stand still for good, and a stretch
// that starts so takes one set of coefficients for all its samples.
struct FilterSettings
{
    float drive, logTarget, glide, kTarget, mix;
    bool runs, highPass, saturating;
};

// The integrators over a stretch, both channels side by side: u in, the output before the
// filter's own clipper into s.y. The coefficients per sample, or (steady) the first for all.
template <bool highPass, bool steady>
[[gnu::always_inline]] inline void svfStretch (Stretch& s, const float* u, int m, float* state) noexcept
{
    Pair ic1 = loadPair (state), ic2 = loadPair (state + 2);
    for (int i = 0; i < m; ++i)
    {
        const int j = steady ? 0 : i;
        const float a1 = s.a1[j], a2 = s.a2[j], a3 = s.a3[j];
        const Pair in = loadPair (u + 2 * i);
        const Pair t3 = in - ic2;
        const Pair t1 = a1 * ic1 + a2 * t3;
        const Pair t2 = ic2 + a2 * ic1 + a3 * t3;
        ic1 = 2.0f * t1 - ic1;
        ic2 = 2.0f * t2 - ic2;
        if constexpr (highPass)
            storePair (s.y + 2 * i, in - s.k[j] * t1 - t2);
        else
            storePair (s.y + 2 * i, t2);
    }
    storePair (state, ic1);
    storePair (state + 2, ic2);
}

[[gnu::always_inline]] inline void filterStretches (InsertFx& fx, float* l, float* r, int n, const FilterSettings& f,
                                                    float& svfForLog, float& svfG, Stretch& s) noexcept
{
    if (! f.runs)
    {
        // DJ FILTER at its centre: the wet signal is the dry one.
        for (int start = 0; start < n; start += stretchMax)
        {
            const int m = std::min (n - start, stretchMax);
            pairsIn (l + start, r + start, s.x, m);
            plainOut (s, s.x, m, f.mix, l + start, r + start);
        }
        return;
    }

    const float drive = f.drive, logTarget = f.logTarget, glide = f.glide, kTarget = f.kTarget;
    for (int start = 0; start < n; start += stretchMax)
    {
        const int m = std::min (n - start, stretchMax);
        pairsIn (l + start, r + start, s.x, m);
        const float* u = s.x;
        if (drive > 1.0f)
        {
            for (int j = 0; j < 2 * m; ++j)
                s.t[j] = saturate (drive * s.x[j]) / drive * 1.15f;
            u = s.t;
        }

        const float logCutoff = fx.logCutoff, damping = fx.damping;
        const bool steady = ! (logCutoff < 0.0f)
                         && std::bit_cast<std::uint32_t> (logCutoff + glide * (logTarget - logCutoff)) == std::bit_cast<std::uint32_t> (logCutoff)
                         && std::bit_cast<std::uint32_t> (damping + 0.002f * (kTarget - damping)) == std::bit_cast<std::uint32_t> (damping)
                         && logCutoff == svfForLog;
        const int steps = steady ? 1 : m;
        for (int i = 0; i < steps; ++i)
        {
            if (! steady)
            {
                if (fx.logCutoff < 0.0f)
                    fx.logCutoff = logTarget;
                else
                    fx.logCutoff += glide * (logTarget - fx.logCutoff);
                fx.damping += 0.002f * (kTarget - fx.damping);
                if (fx.logCutoff != svfForLog)
                {
                    svfForLog = fx.logCutoff;
                    svfG = (float) std::tan (pi * std::exp ((double) fx.logCutoff) / fx.sampleRate);
                }
            }
            const float g = svfG;
            const float k = std::max (fx.damping, 0.02f);
            const float a1 = 1.0f / (1.0f + g * (g + k));
            const float a2 = g * a1;
            s.a1[i] = a1;
            s.a2[i] = a2;
            s.a3[i] = g * a2;
            s.k[i] = k;
        }

        if (steady)
        {
            if (f.highPass)
                svfStretch<true, true> (s, u, m, fx.svfState);
            else
                svfStretch<false, true> (s, u, m, fx.svfState);
        }
        else
        {
            if (f.highPass)
                svfStretch<true, false> (s, u, m, fx.svfState);
            else
                svfStretch<false, false> (s, u, m, fx.svfState);
        }

        if (f.saturating)
            for (int j = 0; j < 2 * m; ++j)
                s.y[j] = saturate (0.8f * s.y[j]) * 1.25f;
        plainOut (s, s.y, m, f.mix, l + start, r + start);
    }
}

[[gnu::noinline]] void filterRunPlain (InsertFx& fx, float* l, float* r, int n, const FilterSettings& f, float& svfForLog,
                                       float& svfG) noexcept
{
    Stretch s;
    filterStretches (fx, l, r, n, f, svfForLog, svfG, s);
}

[[gnu::noinline]] __attribute__ ((target ("avx2"))) void filterRunWide (InsertFx& fx, float* l, float* r, int n, const FilterSettings& f,
                                                                       float& svfForLog, float& svfG) noexcept
{
    Stretch s;
    filterStretches (fx, l, r, n, f, svfForLog, svfG, s);
}
} // namespace

template <bool wide>
[[gnu::always_inline]] inline void InsertFx::filterBlock (float* l, float* r, int n) noexcept
{
    const FilterSettings f { set.drive, set.logTarget, set.glide, set.kTarget, last.takenMix, set.filterRuns, set.highPass, last.code == (int) InsertCode::filter };
    if constexpr (wide)
        filterRunWide (*this, l, r, n, f, svfForLog, svfG);
    else
        filterRunPlain (*this, l, r, n, f, svfForLog, svfG);
    writeIndex = shortIndexAfter (writeIndex, n, (int) delayL.size());
    matchGain = 1.0f;
}

void InsertFx::filterRun (float* l, float* r, int n, bool wide) noexcept
{
    if (wide)
        filterWideRun (l, r, n);
    else
        filterBlock<false> (l, r, n);
}

[[gnu::noinline]] __attribute__ ((target ("avx2,fma"))) void InsertFx::filterWideRun (float* l, float* r, int n) noexcept
{
    filterBlock<true> (l, r, n);
}
} // namespace vorn
