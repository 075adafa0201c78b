#include "engine/LandingClicks.h"

#include <algorithm>
#include <cmath>

#include "engine/ValueReading.h"

namespace vorn::tarnelo
{
// Salt grains and their landing clicks. The frame calls these at their places in the block:
// pourSalt when a pour is due (the generators are already reseeded and the pending clicks
// cleared), clickSettings in the block's set-up, clickRun over each stretch of samples up to a tick, and
// saltTick at every control tick (the frame serves the picture right after it).

namespace
{
    constexpr float ln1000 = 6.907755f;
} // namespace

void LandingClicks::reset() noexcept
{
    clearPending();
    voices = Voices {};
}

void LandingClicks::settings (const Values& values, double sampleRate)
{
    // A click falls by 60 dB over GRAIN and is cut after 3.5 x GRAIN.
    const double grainMs = values[pid::saltGrain];
    const double samples = 0.001 * grainMs * sampleRate;
    decay = samples > 1.0 ? (float) std::exp (-6.907755 / samples) : std::exp (-ln1000);
    length = std::max (8, (int) (0.0035 * grainMs * sampleRate));
}

void LandingClicks::runPlain (int samples, const ClickStart* starts, int startCount, float* clickL, float* clickR) noexcept
{
    int next = 0;
    for (int j = 0; j < samples; ++j)
    {
        while (next < startCount && starts[next].at <= j)
            startVoice (voices, starts[next++]);

        // Every sounding voice turns once and adds its output, panned, to eight sums a side
        // (voice v to sum v mod 8); the sums fold lane j with lane j + 4, then in pairs.
        float sumL[8] {}, sumR[8] {};
        for (int v = 0; v < numVoices; ++v)
        {
            if (voices.samplesLeft[v] <= 0)
                continue;
            --voices.samplesLeft[v];
            const float re = voices.re[v], im = voices.im[v], c = voices.rotCos[v], s = voices.rotSin[v];
            voices.re[v] = re * c - im * s;
            voices.im[v] = re * s + im * c;
            sumL[v % 8] += voices.im[v] * voices.gainL[v];
            sumR[v % 8] += voices.im[v] * voices.gainR[v];
        }
        const auto fold = [] (const float (&sum)[8]) {
            return ((sum[0] + sum[4]) + (sum[1] + sum[5])) + ((sum[2] + sum[6]) + (sum[3] + sum[7]));
        };
        clickL[j] = fold (sumL);
        clickR[j] = fold (sumR);
    }

    // The groups the eight-lane kernel steps: their longest voices.
    voices.sounding = 0;
    for (int g = 0; g < Voices::numGroups; ++g)
    {
        voices.groupLeft[g] = *std::max_element (voices.samplesLeft + 8 * g, voices.samplesLeft + 8 * g + 8);
        voices.sounding |= voices.groupLeft[g] > 0 ? 1u << g : 0u;
    }
}

void LandingClicks::run (int samples, int now, double sampleRate, float* clickL, float* clickR, bool wide) noexcept
{
    // The run ends before the next control tick, so the tick counter runs on by one a sample.
    // The clicks that start in it take their voices in turn and set them going at their samples.
    ClickStart starts[numPending];
    int startCount = 0;
    while (cursor < count && pending[cursor].offset <= now + samples - 1)
    {
        const Click& c = pending[cursor++];
        const int v = voiceCursor;
        voiceCursor = (voiceCursor + 1) % numVoices;

        const double w = juce::MathConstants<double>::twoPi * std::min (0.45 * sampleRate, (double) c.hz) / sampleRate;
        ClickStart& s = starts[startCount++];
        s.at = std::max (0, c.offset - now);
        s.voice = v;
        s.left = length;
        s.level = c.level;
        s.rotCos = (float) (decay * std::cos (w));
        s.rotSin = (float) (decay * std::sin (w));
        s.gainL = std::sqrt (1.0f - c.pan);
        s.gainR = std::sqrt (c.pan);
    }

    if (voices.sounding == 0 && startCount == 0)
    {
        std::fill (clickL, clickL + samples, 0.0f);
        std::fill (clickR, clickR + samples, 0.0f);
        return;
    }
    if (wide)
        stepClicksWide (voices, samples, starts, startCount, clickL, clickR);
    else
        runPlain (samples, starts, startCount, clickL, clickR);
}
} // namespace vorn::tarnelo
