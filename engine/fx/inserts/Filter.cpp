// FILTER (code 14; A cutoff, B resonance) and DJ FILTER (code 15; A low-pass to high-pass,
// B resonance): a state-variable filter whose cutoff and damping glide.

#include "engine/fx/InsertLanes.h"

namespace vorn
{
using namespace insertlanes;

// Sets the targets that filterStep glides towards one sample at a time. The cutoff grows
// exponentially with a, so equal moves of a give equal musical intervals.
void InsertFx::filterSettings (float a, float b, bool dj) noexcept
{
    const double sr = sampleRate;
    double cutoff = 0.0;
    set.filterRuns = true;
    set.highPass = false;
    if (! dj)
    {
        // 40 Hz at a = 0, about 849 Hz at 0.5 and 18000 Hz at 1.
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
    // At the DJ centre cutoff is still 0, so the lower bound keeps the logarithm finite. The upper
    // bound keeps the tan in filterStep short of its pole at half the sample rate.
    const double fc = std::clamp (cutoff, 20.0, 0.45 * sr);
    set.logTarget = (float) std::log (fc);
    set.glide = (float) (1.0 - std::exp (-1.0 / (0.008 * sr)));
}

void InsertFx::filterStep (const float* x, float* y, bool saturating) noexcept
{
    // Targets are at least log 20, about 3, so a negative value can mark a cutoff not yet set; the
    // first sample then jumps to the target instead of gliding.
    if (logCutoff < 0.0f)
        logCutoff = set.logTarget;
    else
        logCutoff += set.glide * (set.logTarget - logCutoff);
    damping += 0.002f * (set.kTarget - damping);

    // The tan and exp are worked out again only when the glide has moved the cutoff.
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
        // t1 is the band-pass and t2 the low-pass output; taking both from the input leaves the
        // high-pass.
        float out = set.highPass ? u - k * t1 - t2 : t2;
        if (saturating)
            out = saturate (0.8f * out) * 1.25f;
        y[c] = out;
    }
}

} // namespace vorn
