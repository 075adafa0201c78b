#include "engine/Engine.h"

#include <algorithm>
#include <cmath>

#include "engine/ValueReading.h"
#include "sound/ScaleTable.h"
#include "sound/TempoDivisions.h"

namespace vorn::tarnelo
{
namespace
{
    // One step of the pattern: four numbers, then a point in the unit disc.
    void drawStep (juce::Random& random, Engine::HailStep& step) noexcept
    {
        step.gate = random.nextFloat();
        step.pitch = random.nextFloat();
        step.octave = random.nextFloat();
        step.accent = random.nextFloat();
        for (;;)
        {
            const float u = random.nextFloat();
            const float v = random.nextFloat();
            step.offset = { 2.0f * u - 1.0f, 2.0f * v - 1.0f };
            if (step.offset.x * step.offset.x + step.offset.y * step.offset.y <= 1.0f)
                break;
        }
    }

    // Positions this far from zero (in steps) lose their sample precision; a host that sends
    // one, or no number at all, is heard at step 0 instead of breaking the step count.
    constexpr double furthestStep = 1e15;
} // namespace

void Engine::seedHail()
{
    // The same 16 steps at every start of the song.
    hailRandom.setSeed (27154);
    for (auto& step : hailSteps)
        drawStep (hailRandom, step);
}

// The frame calls hailSettings in every block's set-up (after the salt requests and the
// restart) and, while the hail is active, hailSample after that sample's MIDI; hailSample
// answers how many samples pass before it must look again (1: at the next sample).

void Engine::hailSettings (const Values& values)
{
    hailBeats = getGranRateBeats (choiceOf (values, pid::granRate, 0, 5));
    hailLength = choiceOf (values, pid::granLength, 2, 16);
    hailDensity = values[pid::granDensity];
    hailAccent = values[pid::granAccent];
    hailEvolve = values[pid::granEvolve] * 0.5f;
}

int Engine::hailSample (int sample, const Values& values)
{
    double p = ((double) sample * block.beatsPerSample + block.position) / hailBeats;
    if (! (std::abs (p) < furthestStep))
        p = 0.0;
    // A position a hair below a boundary already counts as the next step.
    const auto number = (std::int64_t) std::floor (p + 1e-9);

    if (number != hailNumber)
    {
        const auto previous = hailNumber;
        hailNumber = number;
        hailStep = (int) (number % hailLength);
        if (hailStep < 0)
            hailStep += hailLength;

        // EVOLVE: at the start of each new cycle some steps are drawn anew (never at the
        // first step after a restart or after the hail was idle).
        if (previous != hailNone && hailStep == 0)
            for (int j = 0; j < hailLength; ++j)
                if (hailEvolve > hailRandom.nextFloat())
                    drawStep (hailRandom, hailSteps[j]);

        const HailStep& step = hailSteps[hailStep];
        if (step.gate < values[pid::granDensity])
        {
            const auto& scale = getGranScale (choiceOf (values, pid::granScale, 0, 7));
            int note = -1;
            if (scale.empty())
            {
                // LATCH: the keys played last; nothing latched, nothing struck.
                if (latchCount > 0)
                    note = latch[std::min ((int) ((float) latchCount * step.pitch), latchCount - 1)];
            }
            else
            {
                const int size = (int) scale.size();
                const int degree = scale[(size_t) std::min ((int) ((float) size * step.pitch), size - 1)];
                note = choiceOf (values, pid::genRoot, 0, 11) + 12 * choiceOf (values, pid::genOctave, 0, 6) + 12 + degree;
            }

            if (note >= 0)
            {
                // SPREAD: whole octaves only, its fraction has no effect.
                note += 12 * (int) ((std::floor (values[pid::granSpread]) + 0.999f) * step.octave);
                if (note > 108)
                    note -= 12 * ((note - 97) / 12);

                const float velocity = 1.0f - 0.8f * step.accent * values[pid::granAccent];
                const float path = 0.45f * values[pid::granPath];
                const juce::Point<float> point { juce::jlimit (0.04f, 0.96f, values[pid::exciteX] + path * step.offset.x),
                                                 juce::jlimit (0.04f, 0.96f, values[pid::exciteY] + path * step.offset.y) };
                strikeNote (-3, note, velocity, point, values, false);

                // A hail tone never holds: its attack goes straight into its release.
                for (auto& t : tones)
                    if (t.active && t.key == -3 && t.order == toneOrder)
                        t.held = false;
            }
        }
    }

    // The next boundary, one sample early so that rounding can never skip it.
    const double next = (((double) number + 1.0 - 1e-9) * hailBeats - block.position) / block.beatsPerSample;
    const double ahead = std::ceil (next) - (double) sample - 1.0;
    return ahead >= 1.0 ? (int) std::min (ahead, 1048576.0) : 1;
}
} // namespace vorn::tarnelo
