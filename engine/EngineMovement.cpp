/*
 * Works out where the plate is driven and heard and how far the salt tilts, then hands the result
 * to the plate's modes. setupPlate leads: movement turns movePhase into swings, and placePoints
 * adds them to the set points and to the last note's scatter. notePoint stands outside that chain;
 * it picks the spot for a new note, whose offset returns through scatter at the next set-up.
 */
#include "engine/Engine.h"

#include <cmath>

#include "engine/ValueReading.h"

namespace vorn::tarnelo
{
namespace
{
    juce::Point<float> clampPoint (juce::Point<float> p, float low, float high) noexcept
    {
        return { juce::jlimit (low, high, p.x), juce::jlimit (low, high, p.y) };
    }

    // ROUND plate: a point beyond 0.96 of the radius is drawn back onto that circle.
    juce::Point<float> insideDisc (juce::Point<float> p) noexcept
    {
        const float wx = 2.0f * p.x - 1.0f, wy = 2.0f * p.y - 1.0f;
        const float r = std::sqrt (wx * wx + wy * wy);
        // The test also keeps r = 0 away from the division. A corner point (0.98, 0.98) has r of
        // about 1.36 and lands near (0.84, 0.84).
        if (r > 0.96f)
            return { 0.5f + 0.5f * 0.96f * wx / r, 0.5f + 0.5f * 0.96f * wy / r };
        return p;
    }
} // namespace

void Engine::movement (const Values& values, float& wanderOct, float& orbit, float& drift, float& phi)
{
    phi = (float) (juce::MathConstants<double>::twoPi * movePhase);
    float rock = 0.0f;
    // With the movement off these stay 0, so the points rest and tilt is the plain parameter.
    wanderOct = orbit = drift = 0.0f;

    if (isOn (values, pid::moveOn))
    {
        wanderOct = values[pid::moveSize] * 3.0f / 12.0f * std::sin (0.7f + phi);
        // Each swing takes a whole multiple of phi, so a full turn of movePhase ends where it
        // began, without a jump.
        rock = values[pid::moveTilt] * 0.8f * std::sin (2.0f * phi);
        orbit = values[pid::moveOrbit] * 0.22f;
        drift = values[pid::moveDrift] * 0.2f;
    }

    tilt = juce::jlimit (-1.0f, 1.0f, values[pid::saltTilt] + rock);
}

void Engine::placePoints (const Values& values, float orbit, float drift, float phi)
{
    const juce::Point<float> exciterSet { values[pid::exciteX], values[pid::exciteY] };
    exciter = clampPoint (exciterSet + scatter + juce::Point<float> (std::cos (phi), std::sin (phi)) * orbit,
                          0.02f, 0.98f);

    // The pickups sway in mirror image.
    const juce::Point<float> sway = juce::Point<float> (std::cos (1.3f + phi), std::sin (2.0f * phi)) * drift;
    pickupL = clampPoint (juce::Point<float> (values[pid::pickLX], values[pid::pickLY]) + sway, 0.02f, 0.98f);
    pickupR = clampPoint (juce::Point<float> (values[pid::pickRX], values[pid::pickRY]) - sway, 0.02f, 0.98f);

    // The square limits above still allow corners that lie outside the disc, so this has to come
    // after them.
    if (plate.shape == roundPlate)
    {
        exciter = insideDisc (exciter);
        pickupL = insideDisc (pickupL);
        pickupR = insideDisc (pickupR);
    }
}

juce::Point<float> Engine::notePoint (const Values& values)
{
    // SCATTER: a random spot in a disc around the exciter's set point.
    juce::Point<float> d;
    const float spread = values[pid::moveScatter] * 0.3f;
    // Without scatter nothing is drawn, which leaves the sequence of the generator shared with the
    // hail untouched.
    if (isOn (values, pid::moveOn) && spread > 0.0f)
    {
        // Pairs outside the unit circle are thrown away, which spreads the spots evenly over the
        // disc.
        for (;;)
        {
            const float u = hail.random.nextFloat();
            const float v = hail.random.nextFloat();
            d = { 2.0f * u - 1.0f, 2.0f * v - 1.0f };
            if (d.x * d.x + d.y * d.y <= 1.0f)
                break;
        }
    }
    return clampPoint (juce::Point<float> (values[pid::exciteX], values[pid::exciteY]) + d * spread, 0.04f, 0.96f);
}

void Engine::setupPlate (const Values& values, int n)
{
    // The lowest held pitch, the shape (a new one silences the plate), WANDER and ROCK, the
    // points; then the modes.
    PlateModes::Inputs in {};
    in.sampleRate = sampleRate;
    in.lowestHeld = toneVoices.lowestHeld();
    // Must come before placePoints, which reads plate.shape to decide on the disc limit.
    plate.selectShape (values);
    float orbit = 0.0f, drift = 0.0f, phi = 0.0f;
    movement (values, in.wanderOct, orbit, drift, phi);
    placePoints (values, orbit, drift, phi);
    in.lastToneLevel = toneVoices.lastToneLevel;
    in.hand = hand;
    in.exciter = exciter;
    in.pickupL = pickupL;
    in.pickupR = pickupR;
    plate.setup (values, n, in);
}
} // namespace vorn::tarnelo
