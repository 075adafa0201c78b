#include "engine/PlateModes.h"

#include "engine/ModeBank.h"

#include <algorithm>
#include <cmath>

#include "engine/ValueReading.h"
#include "sound/MaterialTable.h"
#include "sound/ShapeTable.h"

namespace vorn::tarnelo
{
namespace
{
    constexpr float ln1000 = 6.907755f;

    // Where a point falls on the 64 x 64 shape grid: the cell to the upper left and the
    // interpolation fractions. Points off the plate clamp to the edge cells.
    struct GridPoint
    {
        int index = 0; // row * 64 + column of the upper-left cell
        float fu = 0.0f, fv = 0.0f;
    };

    GridPoint gridPoint (juce::Point<float> p) noexcept
    {
        constexpr int g = ShapeTable::gridSize;
        const float u = juce::jlimit (0.0f, 62.999f, (float) g * p.x - 0.5f);
        const float v = juce::jlimit (0.0f, 62.999f, (float) g * p.y - 0.5f);
        const int c = (int) u, r = (int) v;
        return { r * g + c, u - (float) c, v - (float) r };
    }

    float lookUp (const ShapeTable::Mode& mode, const GridPoint& p) noexcept
    {
        constexpr int g = ShapeTable::gridSize;
        const float* cells = mode.shape[0].data();
        const float* a = cells + p.index;
        const float top = a[0] + (a[1] - a[0]) * p.fu;
        const float bottom = a[g] + (a[g + 1] - a[g]) * p.fu;
        return top + (bottom - top) * p.fv;
    }
} // namespace

PlateModes::PlateModes()
{
    for (int s = 0; s < 3; ++s)
        shapeTables[s] = &getShapeTable (s);
}

const ShapeTable& PlateModes::table() const noexcept
{
    return *shapeTables[juce::jlimit (0, 2, shape)];
}

void PlateModes::reset() noexcept
{
    exciterSum = 0.0f;
    std::fill (std::begin (modeRe), std::end (modeRe), 0.0f);
    std::fill (std::begin (modeIm), std::end (modeIm), 0.0f);
    logSize = -1.0f;
    energy = 0.0f;
    shape = -1;
    for (auto* a : { exciterWeight, pickupLWeight, pickupRWeight, exciterStep, pickupLStep, pickupRStep })
        std::fill (a, a + maxModes, 0.0f);
}

void PlateModes::selectShape (const Values& values) noexcept
{
    // 2. Shape: a new shape starts silent
    const int s = choiceOf (values, pid::plateShape, 0, 2);
    if (s != shape)
    {
        shape = s;
        std::fill (std::begin (modeRe), std::end (modeRe), 0.0f);
        std::fill (std::begin (modeIm), std::end (modeIm), 0.0f);
    }
}

void PlateModes::setup (const Values& values, int n, const Inputs& in) noexcept
{
    const float sr = (float) in.sampleRate;
    const float lowestHeld = in.lowestHeld;
    const ShapeTable& table = *shapeTables[shape];

    // 3. Material: each mode's ratio to mode 0 (worked out again only when shape or material change)
    const int materialIndex = choiceOf (values, pid::plateMaterial, 0, 4);
    if (ratioShape != shape || ratioMaterial != materialIndex)
    {
        const Material& mat = getMaterial (materialIndex);
        const auto& first = table.modes[0];
        const float firstSplit = (float) first.kind * mat.pairSplit + 1.0f;
        for (int k = 0; k < maxModes; ++k)
        {
            const auto& m = table.modes[(size_t) k];
            modeRatio[k] = ((float) m.kind * mat.pairSplit + 1.0f)
                           * std::pow (m.freq / first.freq, mat.dispersion * 0.5f) / firstSplit;
            modeLogRatio[k] = std::log (modeRatio[k]);
        }
        ratioShape = shape;
        ratioMaterial = materialIndex;
    }
    const Material& material = getMaterial (materialIndex);
    const float* ratio = modeRatio;

    // 5. Size frequency, as a logarithm, glides from block to block
    float target;
    const int figure = choiceOf (values, pid::plateFigure, 0, 24);
    if (figure < 1)
    {
        target = std::log (values[pid::plateSize]);
        const float track = values[pid::plateTrack];
        if (lowestHeld > 0.0f && track > 0.0f)
            target += (std::log (lowestHeld) - target) * track;
    }
    else
    {
        const int q = std::min (figure - 1, maxModes - 1);
        if (lowestHeld > 0.0f)
            target = std::log (juce::jlimit (4.0f, 4000.0f, lowestHeld / ratio[q]));
        else
            target = logSize >= 0.0f ? logSize : std::log (values[pid::plateSize]);
    }
    logSize = logSize < 0.0f ? target : logSize + (target - logSize) * 0.35f;
    const float base = std::exp (logSize) * std::exp2 (in.wanderOct);

    // 6. GONG: a loud plate sounds higher
    gong = values[pid::plateGong];
    const float gongFactor = 1.0f + gong * 0.035f * std::tanh (1.5f * energy);
    const float logGong = std::log (gongFactor);

    // 7. Ring times
    const float ringBase = values[pid::plateDecay] * material.ring;
    const float topExponent = (1.25f - material.topDamping) * (1.0f - values[pid::plateBright]);

    // 8. DAMPER closes as the tones fall silent
    const float damper = values[pid::plateDamper] * (1.0f - juce::jlimit (0.0f, 1.0f, in.lastToneLevel));
    const float lnDamper = -ln1000 / (juce::jlimit (0.03f, 3.0f, 0.0006f * values[pid::toneRelease]) * sr);

    // 9. The hand
    const float handDecay = std::exp (-ln1000 / (0.12f * sr));

    // 10. The points
    const GridPoint atExciter = gridPoint (in.exciter);
    const GridPoint atPickupL = gridPoint (in.pickupL);
    const GridPoint atPickupR = gridPoint (in.pickupR);

    // 11. The live modes
    const int previousCount = modeCount;
    modeCount = 0;
    bool moving = false, swaying = false;
    const float invN = 1.0f / (float) n;
    const float nyquistLimit = 0.45f * sr;
    const float quarterRate = 0.25f * sr;
    const float twoPiOverRate = juce::MathConstants<float>::twoPi / sr;

    for (int k = 0; k < maxModes; ++k)
    {
        const float f = ratio[k] * base * gongFactor;
        if (f > nyquistLimit)
            break;

        // (base / f)^E with base / f = 1 / (ratio x gong)
        const float ringTime = std::max (0.02f, ringBase * std::exp (-topExponent * (modeLogRatio[k] + logGong)));
        const float lnUndamped = -ln1000 / (ringTime * sr);
        const float undamped = std::exp (lnUndamped);
        modeCount = k + 1;
        modeFreq[k] = f;

        float r = damper > 0.0f ? std::exp ((1.0f - damper) * lnUndamped + damper * std::min (lnDamper, lnUndamped))
                                : undamped;
        if (f < 20.0f || in.hand)
            r = std::min (r, handDecay);

        const float w = f * twoPiOverRate;
        modeCos[k] = r * std::cos (w);
        modeSin[k] = r * std::sin (w);
        modeDrive[k] = f >= 20.0f ? (1.0f - undamped) * 8.0f : 0.0f;

        // The GONG feedback reaches the modes one sample late. Below a quarter of the rate that
        // late push works against the displacement and brakes the mode; above it the sum at the
        // exciter changes sign from one sample to the next, the push goes with the mode and
        // feeds it, and a loud high mode would ring on by itself for ever. Those modes do
        // without it.
        gongGate[k] = f < quarterRate ? 1.0f : 0.0f;

        const auto& mode = table.modes[(size_t) k];
        exciterTarget[k] = lookUp (mode, atExciter);
        pickupLTarget[k] = lookUp (mode, atPickupL);
        pickupRTarget[k] = lookUp (mode, atPickupR);

        if (k >= previousCount)
        {
            exciterWeight[k] = exciterTarget[k];
            pickupLWeight[k] = pickupLTarget[k];
            pickupRWeight[k] = pickupRTarget[k];
        }
        exciterStep[k] = (exciterTarget[k] - exciterWeight[k]) * invN;
        pickupLStep[k] = (pickupLTarget[k] - pickupLWeight[k]) * invN;
        pickupRStep[k] = (pickupRTarget[k] - pickupRWeight[k]) * invN;

        modeWeight[k] = std::min (std::sqrt (f / base), 4.0f);

        moving = moving || exciterStep[k] != 0.0f;
        swaying = swaying || pickupLStep[k] != 0.0f || pickupRStep[k] != 0.0f;
    }
    exciterMoves = moving;
    pickupsMove = swaying;

    // Modes above the limit lose their amplitude; their coefficients are cleared as well so
    // the resonator loop, which runs over whole groups of eight, finds them silent.
    for (int k = modeCount; k < maxModes; ++k)
    {
        modeRe[k] = modeIm[k] = modeFreq[k] = 0.0f;
        modeCos[k] = modeSin[k] = modeDrive[k] = gongGate[k] = 0.0f;
        exciterWeight[k] = pickupLWeight[k] = pickupRWeight[k] = 0.0f;
        exciterStep[k] = pickupLStep[k] = pickupRStep[k] = 0.0f;
    }
}

void PlateModes::strike (juce::Point<float> point, float strength) noexcept
{
    if (! (strength > 0.0f) || modeCount < 1)
        return;

    const GridPoint at = gridPoint (point);
    const float f0 = modeFreq[0] > 0.0f ? modeFreq[0] : 100.0f;
    for (int k = 0; k < modeCount; ++k)
        modeRe[k] += std::sqrt (f0 / modeFreq[k]) * lookUp (table().modes[(size_t) k], at) * strength;
}

void PlateModes::run (int count, const float* drive, float* plateL, float* plateR, bool wide) noexcept
{
    ModeBank bank { modeRe, modeIm, modeCos, modeSin, modeDrive, gongGate, exciterWeight, pickupLWeight,
                    pickupRWeight, exciterStep, pickupLStep, pickupRStep, (modeCount + 7) & ~7, gong, exciterSum };
    // Ramps that stand still this block (points at rest) are skipped: adding a zero step
    // changes nothing.
    runModes (bank, count, drive, plateL, plateR, exciterMoves, pickupsMove, wide);
    exciterSum = bank.exciterSum;
}

void PlateModes::endOfBlock() noexcept
{
    // The ramps end on their targets; rounding must not leave a residue that the next block
    // would have to ramp away again.
    for (int k = 0; k < modeCount; ++k)
    {
        exciterWeight[k] = exciterTarget[k];
        pickupLWeight[k] = pickupLTarget[k];
        pickupRWeight[k] = pickupRTarget[k];
    }

    energy = 0.0f;
    for (int k = 0; k < modeCount; ++k)
    {
        const float e = modeRe[k] * modeRe[k] + modeIm[k] * modeIm[k];
        if (! std::isfinite (e))
        {
            // One runaway mode silences the whole plate and the GONG feedback.
            energy = 0.0f;
            exciterSum = 0.0f;
            std::fill (std::begin (modeRe), std::end (modeRe), 0.0f);
            std::fill (std::begin (modeIm), std::end (modeIm), 0.0f);
            break;
        }
        if (e > 16.0f)
        {
            const float scale = 4.0f / std::sqrt (e);
            modeRe[k] *= scale;
            modeIm[k] *= scale;
        }
        else if (e < 1e-20f)
        {
            modeRe[k] = modeIm[k] = 0.0f;
        }
        energy += std::min (e, 16.0f);
    }
    if (! std::isfinite (exciterSum))
        exciterSum = 0.0f;
}
} // namespace vorn::tarnelo
