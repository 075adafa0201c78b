#include <gtest/gtest.h>

#include "EngineRig.h"

using namespace enginetest;

namespace
{
// The square glass plate at 110 Hz: the first six modes and their ring times (top exponent 0.35).
struct Partial
{
    double hz;
    double ringSeconds;
};

const Partial squareGlass[] = {
    { 110.0, 4.0 }, { 226.6, 3.106 }, { 213.4, 3.172 }, { 283.25, 2.873 }, { 266.75, 2.934 }, { 440.0, 2.462 },
};

Values plainPlate()
{
    auto v = dryValues();
    v[pid::plateGong] = 0.0f;   // no pitch rise, so the partials sit exactly
    v[pid::plateDamper] = 0.0f;
    return v;
}
} // namespace

TEST (PlateModes, DefaultSquareGlassPlateSetsUpTheDocumentedPartials)
{
    Rig rig;
    const auto v = plainPlate();
    ASSERT_EQ (v[pid::plateShape], 0.0f);
    ASSERT_EQ (v[pid::plateMaterial], 0.0f);
    ASSERT_EQ (v[pid::plateSize], 110.0f);

    rig.render (v, 256);
    const Engine& e = *rig.engine;
    EXPECT_EQ (e.plate.modeCount, 48); // the 48th mode of a 110 Hz square plate is far below 0.45 x 48 kHz

    for (int k = 0; k < 6; ++k)
    {
        SCOPED_TRACE (k);
        EXPECT_NEAR (e.plate.modeFreq[k], squareGlass[k].hz, 0.01);
        const double r = std::hypot ((double) e.plate.modeCos[k], (double) e.plate.modeSin[k]);
        const double ring = -6.907755 / (std::log (r) * 48000.0);
        EXPECT_NEAR (ring, squareGlass[k].ringSeconds, 0.002);
    }
}

TEST (PlateModes, StruckNoteRingsAtThePartialsAtBothPickups)
{
    Rig rig;
    const auto v = plainPlate();
    // Note 76 (659 Hz) keeps the tone's own pitch away from the six partials.
    rig.render (v, 48000, 256, { noteOn (0, 76, 110) });

    const long start = 2400, length = 24000;
    for (const auto* channel : { &rig.left(), &rig.right() })
    {
        auto power = [&] (double hz) { return powerAt (*channel, start, length, hz, 48000.0); };

        double weakest = 1e300;
        for (const auto& p : squareGlass)
        {
            // Each partial stands out as a peak of its own...
            EXPECT_GT (power (p.hz), 2.0 * power (p.hz - 3.0)) << p.hz;
            EXPECT_GT (power (p.hz), 2.0 * power (p.hz + 3.0)) << p.hz;
            weakest = std::min (weakest, power (p.hz));
        }

        // ...and between the partials there is only leakage.
        double strongestGap = 0.0;
        for (double hz : { 160.0, 245.0, 330.0, 380.0 })
            strongestGap = std::max (strongestGap, power (hz));
        EXPECT_GT (weakest, 10.0 * strongestGap);
    }

    // The two pickups hear the plate from different points.
    EXPECT_NE (rig.left(), rig.right());
    EXPECT_TRUE (allFinite (rig.left()));
}

TEST (PlateModes, NoteStartsAtItsOwnSample)
{
    // One 1000-sample block (cut into 256, 256, 256, 232 inside), and the same note in blocks of 64.
    for (int blockSize : { 1000, 64, 256 })
    {
        SCOPED_TRACE (blockSize);
        Rig rig;
        rig.render (defaultValues(), 1000, blockSize, { noteOn (700, 60) });
        EXPECT_EQ (firstSound (rig.left()), 700);
        EXPECT_EQ (firstSound (rig.right()), 700);
    }
}

TEST (PlateModes, ChangingTheShapeSilencesThePlateAtOnce)
{
    Rig rig;
    auto v = plainPlate();
    v[pid::toneMode] = 1.0f;
    rig.render (v, 4096, 256, { noteOn (0, 60) });
    ASSERT_GT (std::abs (rig.engine->plate.modeRe[0]) + std::abs (rig.engine->plate.modeIm[0]), 0.0f);

    // ROUND: the struck modes are gone; only what the still-sounding tone drives comes back.
    v[pid::plateShape] = 1.0f;
    v[pid::toneLevel] = 0.0f;
    rig.render (v, 256);
    for (int k = 0; k < rig.engine->plate.modeCount; ++k)
        EXPECT_EQ (rig.engine->plate.modeRe[k], 0.0f) << k;
}

TEST (PlateModes, TapsBetweenBlocksStrikeOnceWithTheirStrength)
{
    auto v = plainPlate();
    v[pid::moveOn] = 0.0f;

    auto tapped = [&] (int taps, bool handOn) {
        auto rig = std::make_unique<Rig>();
        auto values = v;
        values[pid::plateHand] = handOn ? 1.0f : 0.0f;
        rig->render (values, 256); // the plate is set up
        for (int i = 0; i < taps; ++i)
        {
            rig->engine->tapX = 0.3f;
            rig->engine->tapY = 0.6f;
            ++rig->engine->tapCount;
        }
        rig->render (values, 256);
        EXPECT_EQ (rig->engine->tapServed, rig->engine->tapCount.load());
        return rig;
    };

    const auto one = tapped (1, false);
    const auto three = tapped (3, false);
    const auto underHand = tapped (1, true);

    bool anySound = false;
    for (int k = 0; k < 48; ++k)
    {
        // 1.2 is exactly twice 0.6 and the plate is linear, so every mode holds exactly twice as much.
        EXPECT_EQ (three->engine->plate.modeRe[k], 2.0f * one->engine->plate.modeRe[k]) << k;
        EXPECT_EQ (underHand->engine->plate.modeRe[k], 0.0f) << k;
        anySound = anySound || one->engine->plate.modeRe[k] != 0.0f;
    }
    EXPECT_TRUE (anySound);
    EXPECT_EQ (one->engine->hitCount, 0); // a tap is not a strike of a note
}
