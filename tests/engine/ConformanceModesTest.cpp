/*
 * Derives the plate's modes from the parameter values and compares them with what the engine holds
 * after a block of 256 samples. The function reference goes from ratios to size, decay, positions
 * and single modes, and expectSetUp checks its result against the engine. One test gives each case
 * a fresh engine; the other keeps one engine and hands logSize from block to block. There
 * reference must be called exactly once per rendered block, in the same order, because each call
 * moves logSize on.
 */
#include <gtest/gtest.h>

#include "EngineRig.h"
#include "sound/MaterialTable.h"
#include "sound/ShapeTable.h"

using namespace enginetest;

// The plate's mode set-up worked out a second time, in double precision and formula by formula,
// for the first blocks of a fresh engine (movement phase 0, no energy yet, no tone heard yet).
namespace
{
struct Point
{
    double x, y;
};

// Bilinear reading of a 64 by 64 grid whose samples sit at cell centres, x choosing the column and
// y the row. For x = 0.5, u is 31.5, halfway between columns 31 and 32.
double lookUp (const vorn::tarnelo::ShapeTable::Mode& mode, Point p)
{
    // The upper limit keeps c + 1 at 63 or below, the last column. Points less than half a cell
    // from the low edge take the edge sample.
    const double u = juce::jlimit (0.0, 62.999, 64.0 * p.x - 0.5);
    const double v = juce::jlimit (0.0, 62.999, 64.0 * p.y - 0.5);
    const int c = (int) std::floor (u), r = (int) std::floor (v);
    const double fu = u - c, fv = v - r;
    const auto& g = mode.shape;
    const double top = g[(size_t) r][(size_t) c] + (g[(size_t) r][(size_t) c + 1] - g[(size_t) r][(size_t) c]) * fu;
    const double bottom = g[(size_t) r + 1][(size_t) c] + (g[(size_t) r + 1][(size_t) c + 1] - g[(size_t) r + 1][(size_t) c]) * fu;
    return top + (bottom - top) * fv;
}

// Entries from count on keep their zeros and describe no mode.
struct Expected
{
    int count = 0;
    double f[48] {}, r[48] {}, drive[48] {}, exciter[48] {}, left[48] {}, right[48] {}, weight[48] {};
    Point exciterAt {}, leftAt {}, rightAt {};
};

Point clampPoint (Point p, double low, double high)
{
    return { juce::jlimit (low, high, p.x), juce::jlimit (low, high, p.y) };
}

// Works from the centre on a radius of 1 and pulls points beyond 0.96 straight inwards. (0.02,
// 0.02) has radius 1.36 and moves to about (0.16, 0.16). The centre never reaches the division by
// w.
Point insideDisc (Point p)
{
    const double wx = 2 * p.x - 1, wy = 2 * p.y - 1, w = std::hypot (wx, wy);
    return w > 0.96 ? Point { 0.5 + 0.5 * 0.96 * wx / w, 0.5 + 0.5 * 0.96 * wy / w } : p;
}

// Choices travel as floats, so they are rounded to the nearest whole number rather than cut off.
int choice (float value) { return (int) std::nearbyint (value); }

/** The set-up of a block with movement phase 0, no plate energy and no tone heard before.
    `lowest` is the lowest held pitch (0: none); `logSize` the smoothed size (-1: not set). */
Expected reference (const Values& v, double sr, double lowest, double& logSize)
{
    Expected x;
    const int s = choice (v[pid::plateShape]);
    const auto& table = vorn::tarnelo::getShapeTable (s);
    const auto& mat = vorn::tarnelo::getMaterial (choice (v[pid::plateMaterial]));
    double rho[48];
    // Frequency ratios to mode 0: rho[0] is 1, which makes the plate's base frequency that of its
    // lowest table entry.
    for (int k = 0; k < 48; ++k)
        rho[k] = (table.modes[(size_t) k].kind * (double) mat.pairSplit + 1.0)
                 * std::pow ((double) table.modes[(size_t) k].freq / table.modes[0].freq, mat.dispersion / 2.0)
                 / (table.modes[0].kind * (double) mat.pairSplit + 1.0);

    const bool moving = v[pid::moveOn] > 0.5f;
    const double phi = 0.0;
    // Up to three semitones of wander. Phase 0 is not neutral: with moveSize at 1 it gives 0.25 *
    // sin 0.7, about 0.16 octave, a factor of 1.12.
    const double wanderOct = moving ? v[pid::moveSize] * 3.0 / 12.0 * std::sin (0.7 + phi) : 0.0;
    const double rO = moving ? v[pid::moveOrbit] * 0.22 : 0.0;
    const double rD = moving ? v[pid::moveDrift] * 0.2 : 0.0;

    double L;
    // Below 1, the size comes from plateSize, drawn towards the held pitch by TRACK on a
    // logarithmic scale. From 1 on, the plate is sized so that mode figure - 1 sounds at the held
    // pitch, between 4 and 4000 Hz; with nothing held it keeps its present size.
    const int figure = choice (v[pid::plateFigure]);
    if (figure < 1)
    {
        L = std::log ((double) v[pid::plateSize]);
        if (lowest > 0 && v[pid::plateTrack] > 0)
            L += (std::log (lowest) - L) * v[pid::plateTrack];
    }
    else if (lowest > 0)
        L = std::log (juce::jlimit (4.0, 4000.0, lowest / rho[std::min (figure - 1, 47)]));
    else
        L = logSize >= 0 ? logSize : std::log ((double) v[pid::plateSize]);
    // The first call jumps to the target, later ones cover 35 % of the remaining logarithmic
    // distance. The wander is added afterwards, so it never enters the carried value.
    logSize = logSize < 0 ? L : logSize + (L - logSize) * 0.35;
    const double base = std::exp (logSize) * std::pow (2.0, wanderOct);

    const double g = 1.0; // no energy yet
    const double T0 = v[pid::plateDecay] * mat.ring;
    // At full brightness the exponent is 0 and every mode rings equally long; a positive exponent
    // shortens the higher ones.
    const double E = (1.25 - mat.topDamping) * (1.0 - v[pid::plateBright]);
    const double d = v[pid::plateDamper] * (1.0 - 0.0);
    // exp(-ln1000 / (T * sr)) is the factor per sample that falls to a thousandth in T seconds. A
    // release of 100 gives 0.06 s; 12000 would give 7.2 s and is held at 3.
    const double lnD = std::log (std::exp (-ln1000 / (juce::jlimit (0.03, 3.0, 0.0006 * v[pid::toneRelease]) * sr)));
    const double rH = std::exp (-ln1000 / (0.12 * sr));
    const bool hand = v[pid::plateHand] > 0.5f;

    x.exciterAt = clampPoint ({ v[pid::exciteX] + rO * std::cos (phi), v[pid::exciteY] + rO * std::sin (phi) }, 0.02, 0.98);
    const Point o { rD * std::cos (1.3 + phi), rD * std::sin (2 * phi) };
    // The pickups drift in opposite directions, hence the plus here and the minus for the right
    // one.
    x.leftAt = clampPoint ({ v[pid::pickLX] + o.x, v[pid::pickLY] + o.y }, 0.02, 0.98);
    x.rightAt = clampPoint ({ v[pid::pickRX] - o.x, v[pid::pickRY] - o.y }, 0.02, 0.98);
    // The square clamp comes first and still lets corner points through, which a round plate has
    // to bring inside its rim.
    if (s == 1)
    {
        x.exciterAt = insideDisc (x.exciterAt);
        x.leftAt = insideDisc (x.leftAt);
        x.rightAt = insideDisc (x.rightAt);
    }

    for (int k = 0; k < 48; ++k)
    {
        const double f = rho[k] * base * g;
        // The first mode above the limit ends the list, and count stays at the modes before it. At
        // 44.1 kHz the limit is 19845 Hz.
        if (f > 0.45 * sr)
            break;
        const double T = std::max (0.02, T0 * std::pow (base / f, E));
        const double r0 = std::exp (-ln1000 / (T * sr));
        // Blends the logarithms, so half a damper gives the geometric mean of both factors. The
        // inner min lets the damper shorten a ring but not lengthen it.
        double r = d > 0 ? std::exp ((1 - d) * std::log (r0) + d * std::min (lnD, std::log (r0))) : r0;
        // The hand, or a pitch below 20 Hz, caps the ring at 0.12 s; a mode that dies sooner keeps
        // its own decay.
        if (f < 20.0 || hand)
            r = std::min (r, rH);
        x.count = k + 1;
        x.f[k] = f;
        x.r[k] = r;
        // Uses r0 and not r, so neither damper nor hand changes how strongly a mode is driven.
        x.drive[k] = f >= 20.0 ? (1 - r0) * 8 : 0.0;
        x.exciter[k] = lookUp (table.modes[(size_t) k], x.exciterAt);
        x.left[k] = lookUp (table.modes[(size_t) k], x.leftAt);
        x.right[k] = lookUp (table.modes[(size_t) k], x.rightAt);
        // The cap of 4 is reached at 16 times the base frequency.
        x.weight[k] = std::min (std::sqrt (f / base), 4.0);
    }
    return x;
}

void expectSetUp (const Engine& e, const Expected& x, double sr)
{
    // The count comes first because the loops below depend on it; a mismatch leaves this helper at
    // once.
    ASSERT_EQ (e.plate.modeCount, x.count);
    EXPECT_NEAR (e.exciter.x, x.exciterAt.x, 1e-6);
    EXPECT_NEAR (e.exciter.y, x.exciterAt.y, 1e-6);
    EXPECT_NEAR (e.pickupL.x, x.leftAt.x, 1e-6);
    EXPECT_NEAR (e.pickupL.y, x.leftAt.y, 1e-6);
    EXPECT_NEAR (e.pickupR.x, x.rightAt.x, 1e-6);
    EXPECT_NEAR (e.pickupR.y, x.rightAt.y, 1e-6);
    for (int k = 0; k < x.count; ++k)
    {
        SCOPED_TRACE (k);
        EXPECT_NEAR (e.plate.modeFreq[k], x.f[k], 2e-5 * x.f[k]);
        // The engine stores each mode as a damped rotation per sample: the length of the pair is
        // the decay factor, its angle the frequency.
        const double r = std::hypot ((double) e.plate.modeCos[k], (double) e.plate.modeSin[k]);
        EXPECT_NEAR (r, x.r[k], 3e-7);
        EXPECT_NEAR (std::atan2 ((double) e.plate.modeSin[k], (double) e.plate.modeCos[k]),
                     2 * juce::MathConstants<double>::pi * x.f[k] / sr, 2e-6);
        EXPECT_NEAR (e.plate.modeDrive[k], x.drive[k], 1e-6);
        EXPECT_NEAR (e.plate.exciterTarget[k], x.exciter[k], 1e-5);
        EXPECT_NEAR (e.plate.pickupLTarget[k], x.left[k], 1e-5);
        EXPECT_NEAR (e.plate.pickupRTarget[k], x.right[k], 1e-5);
        EXPECT_NEAR (e.plate.modeWeight[k], x.weight[k], 1e-5 * x.weight[k]);
    }
    // Unused modes must be cleared, or leftovers of an earlier, larger set could remain.
    for (int k = x.count; k < 48; ++k)
    {
        EXPECT_EQ (e.plate.modeFreq[k], 0.0f);
        EXPECT_EQ (e.plate.modeRe[k], 0.0f);
    }
}

Values quietPlate()
{
    auto v = dryValues();
    v[pid::saltOn] = 0.0f;
    v[pid::genOn] = 0.0f;
    return v;
}

struct ModesCase
{
    const char* name;
    std::vector<std::pair<int, float>> settings;
    double rate = 48000.0;
};
} // namespace

TEST (ConformanceModes, FirstBlockSetUpMatchesTheFormulas)
{
    const ModesCase cases[] = {
        { "square glass, defaults", {} },
        { "round steel, bright, long", { { pid::plateShape, 1 }, { pid::plateMaterial, 1 }, { pid::plateSize, 300 }, { pid::plateBright, 0.9f }, { pid::plateDecay, 12 } } },
        { "long brass at 44.1 kHz loses its top", { { pid::plateShape, 2 }, { pid::plateMaterial, 2 }, { pid::plateSize, 1500 } }, 44100.0 },
        { "porcelain tuned by FIGURE MODE 3", { { pid::plateMaterial, 3 }, { pid::plateFigure, 3 }, { pid::genOn, 1 } } },
        { "tin pulled by TRACK", { { pid::plateMaterial, 4 }, { pid::plateTrack, 0.6f }, { pid::genOn, 1 }, { pid::genOctave, 4 } } },
        { "tiny plate under the hand", { { pid::plateSize, 8 }, { pid::plateHand, 1 }, { pid::plateDamper, 0 } } },
        { "full damper, short release", { { pid::plateDamper, 1 }, { pid::toneRelease, 100 } } },
        { "half damper, longest release", { { pid::plateDamper, 0.5f }, { pid::toneRelease, 12000 }, { pid::plateDecay, 30 } }, 96000.0 },
        { "no damper, short decay floor", { { pid::plateDamper, 0 }, { pid::plateDecay, 0.1f }, { pid::plateBright, 0 }, { pid::plateSize, 900 } } },
        { "wander, orbit and drift at the edge", { { pid::moveSize, 1 }, { pid::moveOrbit, 1 }, { pid::moveDrift, 1 }, { pid::exciteX, 0.95f }, { pid::pickLX, 0.0f } } },
        { "movement off leaves the set points", { { pid::moveOn, 0 }, { pid::moveSize, 1 }, { pid::moveOrbit, 1 }, { pid::moveDrift, 1 } } },
        { "round plate pulls corner points onto its rim", { { pid::plateShape, 1 }, { pid::exciteX, 0.02f }, { pid::exciteY, 0.02f }, { pid::pickRX, 1 }, { pid::pickRY, 0.9f } } },
        { "FIGURE MODE 24 on a low root clamps at 4 Hz", { { pid::plateFigure, 24 }, { pid::genOn, 1 }, { pid::genRoot, 0 }, { pid::genOctave, 0 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto v = quietPlate();
        for (auto [index, value] : c.settings)
            v[(size_t) index] = value;

        // A new rig per case keeps the movement phase at 0 and the size unset, as reference
        // assumes.
        Rig rig (c.rate);
        rig.render (v, 256, 256);
        double lowest = 0.0;
        // The generator's note is root + 12 * octave + 12, with 69 at 440 Hz: root 0 in octave 4
        // is note 60, about 261.6 Hz. Under the hand no pitch is held, so lowest stays 0.
        if (v[pid::genOn] > 0.5f && v[pid::plateHand] <= 0.5f)
            lowest = 440.0 * std::pow (2.0, (choice (v[pid::genRoot]) + 12 * choice (v[pid::genOctave]) + 12 - 69) / 12.0);
        double logSize = -1.0;
        expectSetUp (*rig.engine, reference (v, c.rate, lowest, logSize), c.rate);
    }
}

TEST (ConformanceModes, SizeGlidesAndAnUntunedFigureKeepsItsSize)
{
    struct Step
    {
        std::vector<std::pair<int, float>> settings;
    };
    // The size starts at 110, then glides towards 400 through about 173 and 232. The untuned
    // figure holds it at 232 despite the 50, and the last step starts gliding down from there.
    const std::vector<Step> road = {
        { { { pid::plateSize, 110 } } },
        { { { pid::plateSize, 400 } } },
        { { { pid::plateSize, 400 } } },
        { { { pid::plateSize, 50 }, { pid::plateFigure, 2 } } }, // nothing held: the size stays where it is
        { { { pid::plateSize, 50 } } },
    };

    Rig rig;
    double logSize = -1.0;
    for (size_t i = 0; i < road.size(); ++i)
    {
        SCOPED_TRACE (i);
        auto v = quietPlate();
        v[pid::plateDamper] = 0.0f;
        for (auto [index, value] : road[i].settings)
            v[(size_t) index] = value;
        rig.render (v, 256, 256);
        const auto x = reference (v, 48000.0, 0.0, logSize);
        // Checked apart from the modes, so a wrong glide shows up as such.
        EXPECT_NEAR (rig.engine->plate.logSize, logSize, 1e-5);
        expectSetUp (*rig.engine, x, 48000.0);
    }
}
