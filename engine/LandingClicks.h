#pragma once

#include <juce_core/juce_core.h>

#include "engine/ClickVoices.h"

#include "sound/ParamSpec.h"

namespace vorn::tarnelo
{
/** The landing clicks: the salt's tick leaves up to 12 pending clicks for the coming tick
    interval; each starts at its sample on one of 96 voices, a damped complex oscillator that
    rings for GRAIN and is panned by where its grain landed. */
class LandingClicks
{
public:
    static constexpr int numPending = ClickVoices::maxStarts;
    static constexpr int numVoices = ClickVoices::numVoices;
    static constexpr int longestRun = ClickVoices::longestRun; ///< samples a run may span

    struct Click
    {
        int offset = 0;         ///< sample of the tick interval at which it starts
        float level = 0.0f;
        float pan = 0.0f;       ///< the landing grain's x
        float hz = 0.0f;
    };

    using Voices = ClickVoices;

    /** No pending clicks, every voice silent (the voice cursor stays). */
    void reset() noexcept;

    /** The pending clicks are dropped. */
    void clearPending() noexcept
    {
        count = 0;
        cursor = 0;
    }

    /** A click's decay and length from GRAIN. */
    void settings (const Values& values, double sampleRate);

    /** The clicks through `count` samples of the tick interval from sample `now` on (no tick
        falls inside): they start at their samples, the voices sound; their sums go to clickL
        and clickR. `wide` takes the eight-lane kernel, which gives the same numbers. */
    void run (int samples, int now, double sampleRate, float* clickL, float* clickR, bool wide) noexcept;

    Click pending[numPending] {};
    int count = 0;              ///< pending clicks
    int cursor = 0;             ///< the next to start
    Voices voices;
    int voiceCursor = 0;        ///< the next voice to take
    float decay = 0.001f;       ///< per-sample decay of a click, from GRAIN
    int length = 8;             ///< samples a click sounds, from GRAIN
    juce::Random random;        ///< draws the clicks of the landings

private:
    /** The plain form: sample by sample, voice by voice. */
    void runPlain (int samples, const ClickStart* starts, int startCount, float* clickL, float* clickR) noexcept;
};
} // namespace vorn::tarnelo
