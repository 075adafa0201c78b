/*
 * Fills the editor's snapshot of the plate, salt, strikes, hail and meters when one has been
 * requested. The request is taken first, then the lock, and everything is copied before the lock
 * is released, so the editor gets one consistent state.
 */
#include "engine/Engine.h"

#include <cmath>
#include <cstring>

#include "engine/ValueReading.h"

namespace vorn::tarnelo
{
void Engine::servePicture()
{
    // Reading and clearing in one step keeps a request raised during the fill for the next tick.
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
    p.shape = plate.shape;

    int packed = 0;
    for (int i = 0; i < salt.grainCount; ++i)
        if (salt.grainAlive[i])
            p.grains[packed++] = { salt.grainX[i], salt.grainY[i] };
    p.grainCount = packed;

    std::memcpy (p.amplitude, salt.motionGrid, sizeof (p.amplitude));

    int top = -1;
    // Modes at or below this level do not count; if none is louder, topMode stays -1.
    float topLevel = 0.001f;
    for (int k = 0; k < plate.modeCount; ++k)
    {
        const float level = std::sqrt (plate.modeRe[k] * plate.modeRe[k] + plate.modeIm[k] * plate.modeIm[k]);
        if (level > topLevel)
        {
            top = k;
            topLevel = level;
        }
    }
    p.topMode = top;
    if (top >= 0)
    {
        const auto& mode = plate.table().modes[(size_t) top];
        p.topLevel = topLevel;
        p.topM = mode.m;
        p.topN = mode.n;
        p.topFreq = plate.modeFreq[top];
    }
    else
    {
        p.topLevel = p.topFreq = 0.0f;
        p.topM = p.topN = 0;
    }
    p.baseFreq = plate.modeFreq[0];

    p.exciter = exciter;
    p.pickupL = pickupL;
    p.pickupR = pickupR;
    p.hand = hand;

    p.hitCount = hitCount;
    // Newest first: with hitCount 18, hits[1] leads and hits[2] comes last.
    for (int i = 0; i < 16; ++i)
        p.hits[i] = hits[wrapIndex (hitCount - 1 - i, 16)];

    p.hailStep = hail.step;
    p.hailLength = hail.step >= 0 ? hail.length : 0;
    // A step that density shuts out shows 0; accent 0.5 with hail.accent 1 shows 0.6.
    for (int j = 0; j < numHailSteps; ++j)
        p.hailLevels[j] = hail.density > hail.steps[j].gate ? 1.0f - 0.8f * hail.steps[j].accent * hail.accent : 0.0f;

    p.landingRate = salt.landingRate;

    p.toneCount = 0;
    // Voices kept by the pedal still count as held; fading ones are left out.
    for (const auto& t : tones)
        if (t.active && t.held)
            p.toneFreqs[p.toneCount++] = t.hz;

    p.running = running;
    p.peak = peak;
    p.cpu = cpu;
    p.filled = true;

    pictureLock.exit();
}
} // namespace vorn::tarnelo
