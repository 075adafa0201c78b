#include "engine/Engine.h"

#include <cmath>
#include <cstring>

#include "engine/ValueReading.h"

namespace vorn::tarnelo
{
void Engine::servePicture()
{
    if (! pictureWanted.exchange (false))
        return;

    // The audio thread never waits: if the editor is copying, ask again at the next tick.
    if (! pictureLock.tryEnter())
    {
        ++pictureMisses;
        pictureWanted.store (true);
        return;
    }

    PlatePicture& p = picture;
    p.shape = shape;

    int packed = 0;
    for (int i = 0; i < grainCount; ++i)
        if (grainAlive[i])
            p.grains[packed++] = { grainX[i], grainY[i] };
    p.grainCount = packed;

    std::memcpy (p.amplitude, motionGrid, sizeof (p.amplitude));

    int top = -1;
    float topLevel = 0.001f;
    for (int k = 0; k < modeCount; ++k)
    {
        const float level = std::sqrt (modeRe[k] * modeRe[k] + modeIm[k] * modeIm[k]);
        if (level > topLevel)
        {
            top = k;
            topLevel = level;
        }
    }
    p.topMode = top;
    if (top >= 0)
    {
        const auto& mode = shapeTables[juce::jlimit (0, 2, shape)]->modes[(size_t) top];
        p.topLevel = topLevel;
        p.topM = mode.m;
        p.topN = mode.n;
        p.topFreq = modeFreq[top];
    }
    else
    {
        p.topLevel = p.topFreq = 0.0f;
        p.topM = p.topN = 0;
    }
    p.baseFreq = modeFreq[0];

    p.exciter = exciter;
    p.pickupL = pickupL;
    p.pickupR = pickupR;
    p.hand = hand;

    p.hitCount = hitCount;
    for (int i = 0; i < 16; ++i)
        p.hits[i] = hits[wrapIndex (hitCount - 1 - i, 16)];

    p.hailStep = hailStep;
    p.hailLength = hailStep >= 0 ? hailLength : 0;
    for (int j = 0; j < numHailSteps; ++j)
        p.hailLevels[j] = hailDensity > hailSteps[j].gate ? 1.0f - 0.8f * hailSteps[j].accent * hailAccent : 0.0f;

    p.landingRate = landingRate;

    p.toneCount = 0;
    for (const auto& t : tones)
        if (t.active && t.held)
            p.toneFreqs[p.toneCount++] = t.hz;

    p.running = block.running;
    p.peak = peak;
    p.cpu = cpu;

    pictureLock.exit();
}
} // namespace vorn::tarnelo
