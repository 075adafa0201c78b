// FILTER's and DJ FILTER's run, in stretches: the drive over the whole stretch at once, the
// coefficients of each sample, the integrators sample by sample, the clipper and the mix over the
// whole stretch. The same steps as filterStep and finish() for each sample. The cutoff and the
// damping glide by the same steps as one call each; once a step moves neither of them (bit for
// bit) they stand still for good, and a stretch that starts so takes one set of coefficients for
// all its samples. Built for AVX2.

#include "engine/fx/InsertLanesWide.h"
#include "engine/fx/Saturate.h"

#include <bit>

namespace vorn
{
namespace
{
    /** The integrators over a stretch, both channels side by side: u in, the output before the
        filter's own clipper into s.y. The coefficients per sample, or (steady) the first for all. */
    template <bool highPass, bool steady>
    void integrate (Stretch& s, const float* u, int m, float* state) noexcept
    {
        Quad ic1 = pairAt (state), ic2 = pairAt (state + 2);
        for (int i = 0; i < m; ++i)
        {
            const int j = steady ? 0 : i;
            const float a1 = s.a1[j], a2 = s.a2[j], a3 = s.a3[j];
            const Quad in = pairAt (u + 2 * i);
            const Quad t3 = in - ic2;
            const Quad t1 = a1 * ic1 + a2 * t3;
            const Quad t2 = ic2 + a2 * ic1 + a3 * t3;
            ic1 = 2.0f * t1 - ic1;
            ic2 = 2.0f * t2 - ic2;
            storePair (s.y + 2 * i, highPass ? in - s.k[j] * t1 - t2 : t2);
        }
        storePair (state, ic1);
        storePair (state + 2, ic2);
    }
} // namespace

void InsertFx::filterWideRun (float* l, float* r, int n) noexcept
{
    const float mix = last.takenMix;
    Stretch s;
    writeIndex = shortIndexAfter (writeIndex, n, (int) delayL.size());
    matchGain = 1.0f;
    if (! set.filterRuns)
    {
        // DJ FILTER at its centre: the wet signal is the dry one.
        for (int start = 0; start < n; start += stretchMax)
        {
            const int m = std::min (n - start, stretchMax);
            pairsIn (l + start, r + start, s.x, m);
            plainOut (s, s.x, m, mix, l + start, r + start);
        }
        return;
    }

    const float drive = set.drive, logTarget = set.logTarget, glide = set.glide, kTarget = set.kTarget;
    const bool saturating = last.code == (int) InsertCode::filter;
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

        const bool steady = ! (logCutoff < 0.0f)
                         && std::bit_cast<std::uint32_t> (logCutoff + glide * (logTarget - logCutoff)) == std::bit_cast<std::uint32_t> (logCutoff)
                         && std::bit_cast<std::uint32_t> (damping + 0.002f * (kTarget - damping)) == std::bit_cast<std::uint32_t> (damping)
                         && logCutoff == svfForLog;
        const int steps = steady ? 1 : m;
        for (int i = 0; i < steps; ++i)
        {
            if (! steady)
            {
                if (logCutoff < 0.0f)
                    logCutoff = logTarget;
                else
                    logCutoff += glide * (logTarget - logCutoff);
                damping += 0.002f * (kTarget - damping);
                if (logCutoff != svfForLog)
                {
                    svfForLog = logCutoff;
                    svfG = (float) std::tan (insertlanes::pi * std::exp ((double) logCutoff) / sampleRate);
                }
            }
            const float g = svfG;
            const float k = std::max (damping, 0.02f);
            const float a1 = 1.0f / (1.0f + g * (g + k));
            const float a2 = g * a1;
            s.a1[i] = a1;
            s.a2[i] = a2;
            s.a3[i] = g * a2;
            s.k[i] = k;
        }

        if (steady)
            set.highPass ? integrate<true, true> (s, u, m, svfState) : integrate<false, true> (s, u, m, svfState);
        else
            set.highPass ? integrate<true, false> (s, u, m, svfState) : integrate<false, false> (s, u, m, svfState);

        if (saturating)
            for (int j = 0; j < 2 * m; ++j)
                s.y[j] = saturate (0.8f * s.y[j]) * 1.25f;
        plainOut (s, s.y, m, mix, l + start, r + start);
    }
}
} // namespace vorn
