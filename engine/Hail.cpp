#include "engine/Hail.h"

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
    void drawStep (juce::Random& random, Hail::Step& step) noexcept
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

void Hail::seed()
{
    // The same 16 steps at every start of the song.
    random.setSeed (27154);
    for (auto& s : steps)
        drawStep (random, s);
}

// The frame calls settings in every block's set-up (after the salt requests and the restart)
// and, while the hail is active, sample after that sample's MIDI.

void Hail::settings (const Values& values)
{
    beats = getGranRateBeats (choiceOf (values, pid::granRate, 0, 5));
    length = choiceOf (values, pid::granLength, 2, 16);
    density = values[pid::granDensity];
    accent = values[pid::granAccent];
    evolve = values[pid::granEvolve] * 0.5f;
}

int Hail::sample (int sample, double beatsPerSample, double position, const Values& values, const int* latch,
                  int latchCount, Strike& strike, bool& strikes)
{
    strikes = false;
    double p = ((double) sample * beatsPerSample + position) / beats;
    if (! (std::abs (p) < furthestStep))
        p = 0.0;
    // A position a hair below a boundary already counts as the next step.
    const auto number = (std::int64_t) std::floor (p + 1e-9);

    if (number != this->number)
    {
        const auto previous = this->number;
        this->number = number;
        step = (int) (number % length);
        if (step < 0)
            step += length;

        // EVOLVE: at the start of each new cycle some steps are drawn anew (never at the
        // first step after a restart or after the hail was idle).
        if (previous != none && step == 0)
            for (int j = 0; j < length; ++j)
                if (evolve > random.nextFloat())
                    drawStep (random, steps[j]);

        const Step& now = steps[step];
        if (now.gate < values[pid::granDensity])
        {
            const auto& scale = getGranScale (choiceOf (values, pid::granScale, 0, 7));
            int note = -1;
            if (scale.empty())
            {
                // LATCH: the keys played last; nothing latched, nothing struck.
                if (latchCount > 0)
                    note = latch[std::min ((int) ((float) latchCount * now.pitch), latchCount - 1)];
            }
            else
            {
                const int size = (int) scale.size();
                const int degree = scale[(size_t) std::min ((int) ((float) size * now.pitch), size - 1)];
                note = choiceOf (values, pid::genRoot, 0, 11) + 12 * choiceOf (values, pid::genOctave, 0, 6) + 12 + degree;
            }

            if (note >= 0)
            {
                // SPREAD: whole octaves only, its fraction has no effect.
                note += 12 * (int) ((std::floor (values[pid::granSpread]) + 0.999f) * now.octave);
                if (note > 108)
                    note -= 12 * ((note - 97) / 12);

                const float velocity = 1.0f - 0.8f * now.accent * values[pid::granAccent];
                const float path = 0.45f * values[pid::granPath];
                strike.note = note;
                strike.velocity = velocity;
                strike.point = { juce::jlimit (0.04f, 0.96f, values[pid::exciteX] + path * now.offset.x),
                                 juce::jlimit (0.04f, 0.96f, values[pid::exciteY] + path * now.offset.y) };
                strikes = true;
            }
        }
    }

    // The next boundary, one sample early so that rounding can never skip it.
    const double next = (((double) number + 1.0 - 1e-9) * beats - position) / beatsPerSample;
    const double ahead = std::ceil (next) - (double) sample - 1.0;
    return ahead >= 1.0 ? (int) std::min (ahead, 1048576.0) : 1;
}
} // namespace vorn::tarnelo
