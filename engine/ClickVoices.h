#pragma once

#include <cstdint>

// The landing clicks' voices and the clicks that start in a run, as plain data: the eight-lane
// kernel (LandingClicksWide.cpp) includes nothing else.

namespace vorn::tarnelo
{
/** The 96 voices, voice v being entry v of every array (so that several step at once); a voice
    with samplesLeft 0 is silent. */
struct ClickVoices
{
    static constexpr int numVoices = 96;
    static constexpr int numGroups = numVoices / 8; ///< the kernel steps the voices in groups of eight
    static constexpr int longestRun = 256;          ///< samples a run may span
    static constexpr int maxStarts = 12;            ///< clicks that may start in one run

    alignas (32) float re[numVoices] {};
    alignas (32) float im[numVoices] {};       ///< the voice's output
    alignas (32) float rotCos[numVoices] {};   ///< decay x cos w
    alignas (32) float rotSin[numVoices] {};   ///< decay x sin w
    alignas (32) float gainL[numVoices] {};    ///< sqrt (1 - pan)
    alignas (32) float gainR[numVoices] {};    ///< sqrt (pan)
    alignas (32) int samplesLeft[numVoices] {};
    int groupLeft[numGroups] {};               ///< at least the longest samplesLeft of each group
    std::uint32_t sounding = 0;                ///< bit g: group g has a sounding voice
    /** The kernel's running sums, eight a side per sample of a run (lane j: the voices 8g + j);
        zero between runs. */
    alignas (32) float sumsL[longestRun * 8] {};
    alignas (32) float sumsR[longestRun * 8] {};
};

/** A click that starts in a run: at which sample, the voice it takes and that voice's state at
    its start. */
struct ClickStart
{
    int at, voice, left;
    float level, rotCos, rotSin, gainL, gainR;
};

namespace
{
    /** Sets a click's voice going. (In an unnamed namespace: each file keeps its own copy, built
        for its own instruction set.) */
    inline void startVoice (ClickVoices& voices, const ClickStart& s) noexcept
    {
        const int v = s.voice;
        voices.re[v] = 0.0f;
        voices.im[v] = s.level;
        voices.rotCos[v] = s.rotCos;
        voices.rotSin[v] = s.rotSin;
        voices.gainL[v] = s.gainL;
        voices.gainR[v] = s.gainR;
        voices.samplesLeft[v] = s.left;
    }
} // namespace

/** The voices through `count` samples, the `startCount` clicks of `starts` (in the order of
    their samples) starting on the way; the sums of each sample go to clickL and clickR. On
    eight-lane registers, the numbers of LandingClicks' plain form. */
void stepClicksWide (ClickVoices& voices, int count, const ClickStart* starts, int startCount, float* clickL,
                     float* clickR) noexcept;
} // namespace vorn::tarnelo
