#pragma once

#include <cstdint>

#include <juce_core/juce_core.h>

#include "sound/ParamSpec.h"

namespace vorn::tarnelo
{
/** The landing clicks: the salt's tick leaves up to 12 pending clicks for the coming tick
    interval; each starts at its sample on one of 96 voices, a damped complex oscillator that
    rings for GRAIN and is panned by where its grain landed. */
class LandingClicks
{
public:
    static constexpr int numPending = 12;
    static constexpr int numVoices = 96;
    static constexpr int longestRun = 256; ///< samples a run may span

    struct Click
    {
        int offset = 0;         ///< sample of the tick interval at which it starts
        float level = 0.0f;
        float pan = 0.0f;       ///< the landing grain's x
        float hz = 0.0f;
    };

    /** The 96 voices, voice v being entry v of every array (so that several step at once); a
        voice with samplesLeft 0 is silent. */
    struct Voices
    {
        static constexpr int numGroups = numVoices / 8; ///< voices step in groups of eight

        alignas (32) float re[numVoices] {};
        alignas (32) float im[numVoices] {};       ///< the voice's output
        alignas (32) float rotCos[numVoices] {};   ///< decay x cos w
        alignas (32) float rotSin[numVoices] {};   ///< decay x sin w
        alignas (32) float gainL[numVoices] {};    ///< sqrt (1 - pan)
        alignas (32) float gainR[numVoices] {};    ///< sqrt (pan)
        alignas (32) int samplesLeft[numVoices] {};
        int groupLeft[numGroups] {};               ///< longest samplesLeft of each group
        std::uint32_t sounding = 0;                ///< bit g: group g has a sounding voice
        /** Per sample of a run, the eight lanes' running sums of each side: the bank steps group
            by group over the run and the sums are folded afterwards (the fold leaves them zero
            for the next run). */
        alignas (32) float sumsL[longestRun * 8] {};
        alignas (32) float sumsR[longestRun * 8] {};
    };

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
        and clickR. `wide` takes the eight-lane bank, which gives the same numbers. */
    void run (int samples, int now, double sampleRate, float* clickL, float* clickR, bool wide) noexcept;

    Click pending[numPending] {};
    int count = 0;              ///< pending clicks
    int cursor = 0;             ///< the next to start
    Voices voices;
    int voiceCursor = 0;        ///< the next voice to take
    float decay = 0.001f;       ///< per-sample decay of a click, from GRAIN
    int length = 8;             ///< samples a click sounds, from GRAIN
    juce::Random random;        ///< draws the clicks of the landings
};
} // namespace vorn::tarnelo
