#pragma once

#include <cstdint>
#include <limits>

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h> // juce::Point only

#include "sound/ParamSpec.h"

namespace vorn::tarnelo
{
/** GRANIZO: a pattern of 16 steps that strikes the plate in time with the song. */
class Hail
{
public:
    static constexpr int numSteps = 16;
    static constexpr std::int64_t none = std::numeric_limits<std::int64_t>::min();

    struct Step
    {
        float gate = 0.0f;
        float pitch = 0.0f;
        float octave = 0.0f;
        float accent = 0.0f;
        juce::Point<float> offset;
    };

    /** A note that a step strikes. */
    struct Strike
    {
        int note = 0;
        float velocity = 0.0f;
        juce::Point<float> point;
    };

    /** The 16 steps drawn from their fixed seed. */
    void seed();

    /** Idle: the next step that begins is a first one. */
    void stop() noexcept
    {
        number = none;
        step = -1;
    }

    /** RATE, LENGTH, DENSITY, ACCENT and EVOLVE of the block. */
    void settings (const Values& values);

    /** The step check at `sample` of the block, the song at `position` beats at its start and
        moving by `beatsPerSample`. When a step begins and strikes, `strike` takes its note and the
        result says so in `strikes`. Returns how many samples, this one included, pass before a
        step can begin (at least 1). `latch` holds the keys played last (LATCH scale). */
    int sample (int sample, double beatsPerSample, double position, const Values& values, const int* latch,
                int latchCount, Strike& strike, bool& strikes);

    Step steps[numSteps] {};
    std::int64_t number = none;  ///< the step that began last, counted from the song's start
    int step = -1;               ///< its place in the pattern; -1 idle
    int length = 8;
    float density = 0.0f;
    float accent = 0.0f;
    double beats = 0.25;         ///< beats per step, from HAIL RATE
    float evolve = 0.0f;         ///< chance that a step is drawn anew at a cycle's start
    /** Draws the steps, and also the SCATTER offsets of struck notes. */
    juce::Random random;
};
} // namespace vorn::tarnelo
