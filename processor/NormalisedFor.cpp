/*
 * Finds a normalised value that reads back as the wanted plain one by testing neighbouring floats
 * outwards from the direct conversion, with heldAfter computing what each would read back as.
 */
#include "processor/NormalisedFor.h"

#include <cmath>

namespace vorn::tarnelo
{
float heldAfter (const juce::RangedAudioParameter& param, float normalised)
{
    return param.convertFrom0to1 (param.convertTo0to1 (param.convertFrom0to1 (normalised)));
}

float normalisedFor (const juce::RangedAudioParameter& param, float plain)
{
    const auto readBack = [&param] (float n) { return heldAfter (param, n); };

    const auto start = param.convertTo0to1 (plain);
    // NaN equals nothing, so searching for it could never succeed.
    if (! std::isfinite (plain) || readBack (start) == plain)
        return start;

    auto up = start, down = start;
    for (int step = 0; step < 64; ++step)
    {
        // One float up, then one down, so a match close to the start is found first.
        up = std::nextafter (up, 2.0f);
        down = std::nextafter (down, -1.0f);
        if (up <= 1.0f && readBack (up) == plain)
            return up;
        if (down >= 0.0f && readBack (down) == plain)
            return down;
    }
    return start;
}
} // namespace vorn::tarnelo
