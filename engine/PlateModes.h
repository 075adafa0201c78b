#pragma once

#include <juce_graphics/juce_graphics.h> // juce::Point only

#include "sound/ParamSpec.h"
#include "sound/ShapeTable.h"

namespace vorn::tarnelo
{
/** The plate: a bank of up to 48 damped resonators, one per mode of the chosen shape. Each block
    sets up which modes sound, at which frequency, how long they ring and how strongly they are
    driven at the exciter and heard at the two pickups; per sample the tones' drive enters every
    mode and the pickups read them. Arrays are indexed by the mode's place in the shape table;
    only the first `modeCount` are live. */
class PlateModes
{
public:
    static constexpr int maxModes = 48;

    /** What the block set-up knows besides the values. */
    struct Inputs
    {
        double sampleRate;
        float lowestHeld;       ///< the lowest held tone in Hz, 0 for none
        float wanderOct;        ///< WANDER's offset in octaves
        float lastToneLevel;    ///< the tones' highest level in the last block (DAMPER)
        bool hand;              ///< MANO lies on the plate
        juce::Point<float> exciter, pickupL, pickupR;
    };

    PlateModes();

    /** Silence, and no shape yet (the next block takes its shape afresh). */
    void reset() noexcept;

    /** A new shape silences the plate. */
    void selectShape (const Values& values) noexcept;

    /** The modes of a block of n samples: frequencies, decays, drive and the ramps of the points'
        weights (which reach their targets on the block's last sample). */
    void setup (const Values& values, int n, const Inputs& in) noexcept;

    /** An impulse into every live mode, shaped by where the plate is struck. */
    void strike (juce::Point<float> point, float strength) noexcept;

    /** Steps the modes through `count` samples driven by drive[j]; the pickups' sums go to plateL
        and plateR. `wide` takes the eight-lane kernel, which gives the same numbers. */
    void run (int count, const float* drive, float* plateL, float* plateR, bool wide) noexcept;

    /** The ramps end on their targets; runaway amplitudes are held back and the energy kept. */
    void endOfBlock() noexcept;

    const ShapeTable& table() const noexcept;

    int shape = -1;             ///< 0 SQUARE, 1 ROUND, 2 LONG; -1 none yet
    alignas (32) float modeRe[maxModes] {};
    alignas (32) float modeIm[maxModes] {};
    alignas (32) float modeCos[maxModes] {};
    alignas (32) float modeSin[maxModes] {};
    alignas (32) float modeDrive[maxModes] {};
    alignas (32) float gongGate[maxModes] {};   ///< 1 where a mode takes the GONG feedback, else 0
    alignas (32) float exciterTarget[maxModes] {};
    alignas (32) float pickupLTarget[maxModes] {};
    alignas (32) float pickupRTarget[maxModes] {};
    alignas (32) float modeFreq[maxModes] {};
    alignas (32) float modeWeight[maxModes] {};
    int modeCount = 0;
    alignas (32) float exciterWeight[maxModes] {};
    alignas (32) float pickupLWeight[maxModes] {};
    alignas (32) float pickupRWeight[maxModes] {};
    alignas (32) float exciterStep[maxModes] {};
    alignas (32) float pickupLStep[maxModes] {};
    alignas (32) float pickupRStep[maxModes] {};
    float logSize = -1.0f;
    float energy = 0.0f;
    float exciterSum = 0.0f;

    // This block's
    float gong = 0.0f;
    bool exciterMoves = true, pickupsMove = true; ///< a ramp moves (a resting one is not stepped)

private:
    const ShapeTable* shapeTables[3] {};
    float modeRatio[maxModes] {};    ///< each mode's frequency ratio to mode 0, for one shape and material
    float modeLogRatio[maxModes] {};
    int ratioShape = -1, ratioMaterial = -1;
};
} // namespace vorn::tarnelo
