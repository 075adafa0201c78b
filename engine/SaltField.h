#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h> // juce::Point only

#include "sound/ParamSpec.h"

namespace vorn::tarnelo
{
class LandingClicks;
class PlateModes;

/** The salt on the plate: up to 3000 grains that jump where the plate moves more than they grip
    and land a little further on, so that they gather on the lines that stay still. Once per
    control tick the plate's motion grid is worked out, the grains move, a strike's kick throws
    them, and the landings that are loud enough leave clicks for the coming interval. */
class SaltField
{
public:
    static constexpr int maxGrains = 3000;
    static constexpr int gridSize = 32;

    /** The plate and the points a tick reads. */
    struct TickInputs
    {
        const PlateModes& plate;
        float tilt;                 ///< salt TILT after ROCK
        float kick;                 ///< the pending kick of the last strike
        juce::Point<float> lastHit;
        int tickInterval;
        double sampleRate;
    };

    /** The grains laid out afresh (the caller has set the generators' seeds). */
    void pour (const Values& values, int shape);

    /** One control tick: the grain count follows AMOUNT and SAL, the motion grid, the jumps, the
        kick and the landings' clicks (into `clicks`, whose pending ones are replaced). `wide`
        takes the eight-lane passes, which give the same numbers. */
    void tick (const Values& values, const TickInputs& in, LandingClicks& clicks, bool wide);

    float grainX[maxGrains] {};
    float grainY[maxGrains] {};
    bool grainAlive[maxGrains] {};
    int grainCount = 0;          ///< slots in use, dead grains included
    int liveCount = 0;
    float motionGrid[gridSize][gridSize] {};
    double landingTotal = 0.0;   ///< running total of landings
    float landingRate = 0.0f;    ///< landings per second, smoothed
    juce::Random random;         ///< the layout and the grains' moves

private:
    // A tick's jumps worked out in passes: per mover its motion above the grip, the bound on its
    // chance draw and its length factor; then the jumpers (place in the mover list, salt state
    // after their draws); then the landings that click. A kick lists the grains in reach in
    // moverIndex and its throws as jumpers.
    float grainMotion[maxGrains] {}; ///< the plate's motion under each grain
    int moverIndex[maxGrains] {};    ///< the grains that may jump at this tick
    alignas (32) float moverExcess[maxGrains] {};
    alignas (32) juce::uint64 jumpBound[maxGrains] {};
    alignas (32) float jumpReach[maxGrains] {};
    alignas (32) float kickDistance[maxGrains] {};  ///< per slot
    int jumperMover[maxGrains] {};
    juce::uint64 jumperState[maxGrains] {};
    float clickerA[2 * maxGrains] {};    ///< a grain can jump and be kicked in one tick
    float clickerPan[2 * maxGrains] {};
    float clickerGain[2 * maxGrains] {};
};
} // namespace vorn::tarnelo
