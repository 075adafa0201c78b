#pragma once

#include <juce_core/juce_core.h>

#include "sound/ParamSpec.h"

namespace vorn::tarnelo
{
/** SALIDA: the dry signal and the effects' returns added, worn by LOSS (sample-rate and bit
    reduction, a closing low-pass, a hiss that follows the signal), freed of DC, driven into a
    soft saturation (DRIVE), widened (WIDTH) and set to its level (OUTPUT), held to +-2. */
class OutputStage
{
public:
    static constexpr int longestRun = 256; ///< samples a run may span

    /** Filters and meters at rest, the gains to take their targets at once (holdPhase stays). */
    void reset() noexcept;

    /** The block's settings from the values and the rate. */
    void settings (const Values& values, double sampleRate);

    /** `length` samples of dry + effects into outL and outR, or into mono as their mean. The hiss
        draws from `noise`. Returns the largest absolute output (before the mono mean). `wide`
        takes the eight-lane kernels, which give the same numbers. */
    float run (int length, const float* dryL, const float* dryR, const float* fxL, const float* fxR,
               float* outL, float* outR, float* mono, juce::Random& noise, bool wide);

    float heldOut[2] {};         ///< LOSS: the held, quantised sample (L, R)
    float lossLow[2] {};         ///< LOSS: low-pass states
    float dcIn[2] {};            ///< DC blocker: previous input
    float dcMid[2] {};           ///< DC blocker: previous output of the first stage
    float dcOut[2] {};           ///< DC blocker: previous output of the second stage
    float follower = 0.0f;       ///< peak follower of the summed signal
    float holdPhase = 0.0f;      ///< LOSS: samples counted towards the next held sample
    float outGain = -1.0f;       ///< smoothed OUTPUT gain; -1 not set
    float width = -1.0f;         ///< smoothed WIDTH; -1 not set

private:
    /** The plain form: one sample after another, as the design's steps say. */
    float runPlain (int length, const float* dryL, const float* dryR, const float* fxL, const float* fxR,
                    float* outL, float* outR, float* mono, juce::Random& noise);
    void lossSample (float (&s)[2], float follow, juce::Random& noise) noexcept;

    // The block's settings
    float followerDecay = 0.0f, dcR = 0.0f, holdLength = 1.0f, quant = 32768.0f;
    float lossCoeff = 0.0f, loss = 0.0f, driveGain = 1.0f, makeUp = 1.0f;
    float outTarget = 1.0f, widthTarget = 1.0f;
    bool lossOn = false;
};
} // namespace vorn::tarnelo
