#pragma once

#include <juce_graphics/juce_graphics.h> // juce::Point only

namespace vorn::tarnelo
{
/** What the editor draws of the plate. A plain record, copied whole under the engine's
    picture lock; the engine fills it at a control tick when the editor has asked for it. */
struct PlatePicture
{
    static constexpr int maxGrains = 3000;
    static constexpr int gridSize = 32;

    int shape = 0;                                      ///< 0 SQUARE, 1 ROUND, 2 LONG
    int grainCount = 0;                                 ///< live grains packed into `grains`
    juce::Point<float> grains[maxGrains] {};
    float amplitude[gridSize][gridSize] {};             ///< plate motion, row = down, column = across
    int topMode = -1;                                   ///< loudest mode, -1 when none is above 0.001
    int topM = 0, topN = 0;
    float topFreq = 0.0f;
    float topLevel = 0.0f;
    float baseFreq = 0.0f;                              ///< mode 0's frequency in Hz
    juce::Point<float> exciter, pickupL, pickupR;       ///< after MOVIMIENTO
    bool hand = false;
    int hitCount = 0;                                   ///< strikes so far (taps not counted)
    juce::Point<float> hits[16] {};                     ///< newest first
    int hailStep = -1;                                  ///< -1 while the hail is idle
    int hailLength = 0;
    float hailLevels[16] {};
    float landingRate = 0.0f;                           ///< grain landings per second
    float toneFreqs[8] {};                              ///< pitches of the held tones, voice order
    int toneCount = 0;
    bool running = false;                               ///< the beat clock runs
    float peak = 0.0f;
    float cpu = 0.0f;
    bool filled = false;                                ///< the engine has filled it; a default picture's points all lie at (0, 0)
};
} // namespace vorn::tarnelo
