/*
 * Renders the salt section through a Rig and reads the engine's own state to check it: grain
 * positions, the pending clicks, the click voices and the seeds of the random generators. The salt
 * works in ticks: a tick moves the grains and lists the clicks of their landings, and the next
 * interval starts those clicks on their samples. Many tests therefore count in blocks of 256
 * samples, one tick at 48 kHz. Layouts are checked against a second juce::Random that starts from
 * the same seed, so the number and order of draws matter as much as the values. The helpers set up
 * either a silent plate or one ringing in a single known mode.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "AllocationCounter.h"
#include "EngineRig.h"
#include "engine/RandomDraws.h"
#include "sound/ShapeTable.h"

using namespace enginetest;

namespace
{
using vorn::tarnelo::ShapeTable;

/** The plate and the salt alone: the exciter and the pickups stand still, no insert effect. */
Values saltPlate (int shape = 0)
{
    auto v = dryValues();
    v[pid::moveOn] = 0.0f;
    v[pid::fxOn] = 0.0f;
    v[pid::plateShape] = (float) shape;
    return v;
}

/** Where to bow each shape: off-centre on the rectangles, in the middle of the disc (where
    only the modes without nodal diameters move, so no mode of a pair rings). */
juce::Point<float> bowPoint (int shape)
{
    // On the 64 x 64 grid the disc's point falls in row 32, column 32, and the rectangles' point
    // in row 14 (0.23 x 64 = 14.72) and column 19 (0.31 x 64 = 19.84).
    return shape == 1 ? juce::Point<float> (0.5f, 0.5f) : juce::Point<float> (0.31f, 0.23f);
}

/** The first single (unpaired) mode of the shape above the lowest few that moves well at its
    bowing point; -1 if there is none. */
int singleMode (int shape)
{
    // Bowing can only bring out a mode that moves at the bowed point, hence the test for more than
    // 0.5 there. Modes 0 to 2 are passed over, and the search ends at mode 23. Callers should
    // check for -1 before indexing with the result.
    const auto& table = vorn::tarnelo::getShapeTable (shape);
    const auto at = bowPoint (shape);
    for (int k = 3; k < 24; ++k)
    {
        const auto& mode = table.modes[(size_t) k];
        // A coordinate of exactly 1.0 gives 64, one past the grid, so the limit puts it in the
        // last cell.
        const int row = juce::jlimit (0, 63, (int) (at.y * 64.0f));
        const int col = juce::jlimit (0, 63, (int) (at.x * 64.0f));
        if (mode.kind == 0 && std::abs (mode.shape[(size_t) row][(size_t) col]) > 0.5f)
            return k;
    }
    return -1;
}

/** One tone bowed at the frequency of the shape's single mode (FIGURE tunes the plate so):
    that mode rings and the others stay small. */
Values sustained (int shape)
{
    auto v = saltPlate (shape);
    v[pid::genOn] = 1.0f;
    v[pid::genChord] = 0.0f;      // ONE TONE
    v[pid::toneMode] = 0.0f;      // BOW
    v[pid::toneWave] = 0.0f;      // SINE
    v[pid::toneLevel] = 1.0f;
    v[pid::toneSustain] = 1.0f;
    // FIGURE counts from 1 where the table counts from 0: mode 5 is FIGURE 6. If singleMode finds
    // nothing, its -1 becomes 0 here.
    v[pid::plateFigure] = (float) (singleMode (shape) + 1);
    // The bow has to stand where singleMode measured the motion, otherwise the chosen mode might
    // hardly be driven.
    v[pid::exciteX] = bowPoint (shape).x;
    v[pid::exciteY] = bowPoint (shape).y;
    return v;
}

/** |mode shape| at a point, from the 64 x 64 grid. */
float shapeAt (const ShapeTable::Mode& mode, float x, float y)
{
    const int row = juce::jlimit (0, 63, (int) (y * 64.0f));
    const int col = juce::jlimit (0, 63, (int) (x * 64.0f));
    return std::abs (mode.shape[(size_t) row][(size_t) col]);
}

/** The layout a pour makes from the salt's seed, drawn with juce::Random itself. */
std::vector<juce::Point<float>> pouredLayout (int count, bool round, juce::Random& random)
{
    // The generator comes in by reference and is left just behind the last draw, so a second call
    // continues the sequence and its seed can be compared with the engine's.
    std::vector<juce::Point<float>> grains;
    for (int i = 0; i < count; ++i)
    {
        float x = random.nextFloat(), y = random.nextFloat();
        // On the disc a point outside the circle inscribed in the unit square is thrown away and
        // both coordinates are drawn again. The number of draws per grain therefore varies there,
        // while a rectangle uses exactly two. Example: (0.1, 0.1) maps to (-0.8, -0.8), whose
        // square sum 1.28 is over 1, so it is redrawn.
        while (round && (2.0f * x - 1.0f) * (2.0f * x - 1.0f) + (2.0f * y - 1.0f) * (2.0f * y - 1.0f) > 1.0f)
        {
            x = random.nextFloat();
            y = random.nextFloat();
        }
        grains.push_back ({ x, y });
    }
    return grains;
}

// Copies every slot up to grainCount, fallen grains included, so that index i means the same grain
// in two copies taken before and after a render.
std::vector<juce::Point<float>> grainsOf (const Engine& e)
{
    std::vector<juce::Point<float>> grains;
    for (int i = 0; i < e.salt.grainCount; ++i)
        grains.push_back ({ e.salt.grainX[i], e.salt.grainY[i] });
    return grains;
}

// A voice sounds as long as it has samples left; one that has rung out stays in its slot with
// none.
int soundingVoices (const Engine& e)
{
    int n = 0;
    for (int left : e.clicks.voices.samplesLeft)
        n += left > 0 ? 1 : 0;
    return n;
}
} // namespace

//==================================================================================================
TEST (Salt, DrawsMatchJuceRandomStepForStep)
{
    // The salt draws its numbers inline and looks ahead; both must give juce::Random's numbers.
    for (juce::int64 seed : { (juce::int64) 23063, (juce::int64) 49436, (juce::int64) -77, (juce::int64) 0x7fffffffffffLL })
    {
        juce::Random reference (seed);
        vorn::tarnelo::RandomDraws draws (reference);
        for (int round = 0; round < 200; ++round)
        {
            // The depth of the look-ahead runs from 1 to maxAhead - 1 and starts over, so every
            // depth is tried from many different states.
            const int k = 1 + round % (vorn::tarnelo::RandomDraws::maxAhead - 1);
            juce::Random stepped (reference.getSeed());
            for (int i = 1; i <= k; ++i)
            {
                stepped.nextInt();
                ASSERT_EQ ((juce::int64) draws.ahead (i), stepped.getSeed()) << i;
            }
            // Three copies of the same state, because each call moves its generator on: every
            // conversion of ahead (1) needs a reference that has not drawn yet.
            juce::Random a (reference.getSeed()), b (reference.getSeed()), c (reference.getSeed());
            EXPECT_EQ (vorn::tarnelo::RandomDraws::floatOf (draws.ahead (1)), a.nextFloat());
            EXPECT_EQ (vorn::tarnelo::RandomDraws::intOf (draws.ahead (1), 64), b.nextInt (64));
            EXPECT_EQ (vorn::tarnelo::RandomDraws::intOf (draws.ahead (1), 3001), c.nextInt (3001));

            // Both sides take two real steps here. The next round then looks ahead from a new
            // state, which shows that the look-ahead keeps up with the numbers already used.
            EXPECT_EQ (draws.nextFloat(), reference.nextFloat());
            EXPECT_EQ (draws.nextInt (12), reference.nextInt (12));
        }
        for (float p : { 0.0f, 1e-9f, 0.25f, 0.6f, 0.99999f, 1.0f, 2.0f })
        {
            // The bound lets a chance be decided on whole numbers: the raw bits lie below it
            // exactly when p is greater than the float they would give. A chance of 0 is never
            // met, and one of 1 or 2 always is, as nextFloat stays below 1.
            const auto below = vorn::tarnelo::RandomDraws::firstAtLeast (p);
            for (int i = 0; i < 50; ++i)
            {
                // The exclusive-or varies the states further, so that the 50 checks do not just
                // repeat the same seven look-ahead values.
                const auto s = draws.ahead (1 + i % 7) ^ (juce::uint64) (i * 7919);
                const auto masked = s & vorn::tarnelo::RandomDraws::mask;
                EXPECT_EQ (p > vorn::tarnelo::RandomDraws::floatOf (masked), vorn::tarnelo::RandomDraws::bitsOf (masked) < below);
            }
            if (below > 0 && below < 0x100000000ULL) // right at the bound
            {
                // The upper 32 bits of the 48-bit state make the number, so the shift by 16 turns
                // a bound back into a state. Rounding to single precision is why both neighbours
                // are tried: 2^30 - 1 already rounds to 0.25 when divided by 2^32, so the bound
                // for 0.25 lies a little under 2^30.
                EXPECT_GE (vorn::tarnelo::RandomDraws::floatOf (below << 16), p);
                EXPECT_LT (vorn::tarnelo::RandomDraws::floatOf ((below - 1) << 16), p);
            }
        }
        juce::Random back;
        // The draws run on a state of their own; handing back writes it into a juce::Random, which
        // must then stand where the reference stands.
        draws.handBack (back);
        EXPECT_EQ (back.getSeed(), reference.getSeed());
    }
}

TEST (Salt, PourLaysOutRoundAmountTimes3000GrainsFromTheSeed)
{
    struct Case
    {
        float amount;
        bool on;
        int shape;
        int expected;
    };
    // The count is rounded, not cut off: 0.0001 x 3000 = 0.3 gives no grain, while 0.00025 x 3000
    // = 0.75 gives one. With SAL off the amount does not matter.
    const Case cases[] = {
        { 0.6f, true, 0, 1800 }, { 1.0f, true, 0, 3000 }, { 0.0001f, true, 0, 0 }, { 0.6f, false, 0, 0 },
        { 0.5f, true, 1, 1500 }, { 0.3f, true, 2, 900 },  { 0.00025f, true, 1, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.amount) + (c.on ? " on" : " off") + " shape " + juce::String (c.shape));
        auto v = saltPlate (c.shape);
        v[pid::saltAmount] = c.amount;
        v[pid::saltOn] = c.on ? 1.0f : 0.0f;
        Rig rig;
        rig.render (v, 64); // before the first tick
        const auto& e = *rig.engine;
        EXPECT_EQ (e.salt.grainCount, c.expected);
        EXPECT_EQ (e.salt.liveCount, c.expected);

        juce::Random salt (23063);
        // Positions are compared exactly, so a changed order of draws (y before x, say) or a
        // different way to reject points outside the disc fails here.
        EXPECT_TRUE (grainsOf (e) == pouredLayout (c.expected, c.shape == 1, salt));
        for (int i = 0; i < e.salt.grainCount; ++i)
        {
            ASSERT_TRUE (e.salt.grainAlive[i]);
            if (c.shape == 1)
                EXPECT_LE (std::hypot (2.0f * e.salt.grainX[i] - 1.0f, 2.0f * e.salt.grainY[i] - 1.0f), 1.0f);
        }
        EXPECT_EQ (e.salt.random.getSeed(), salt.getSeed()); // no draw beyond the layout
        // Slots past the count must read as dead, as nothing else marks them unused.
        for (int i = e.salt.grainCount; i < Engine::maxGrains; ++i)
            ASSERT_FALSE (e.salt.grainAlive[i]);
    }
}

TEST (Salt, EveryPourReseedsTheSaltAndTheClicks)
{
    auto v = saltPlate();
    v[pid::saltJump] = 1.0f;
    v[pid::saltGrip] = 0.0f;
    Rig rig;
    rig.render (v, 64);
    const auto poured = grainsOf (*rig.engine);

    // Strikes stir the salt and draw numbers from both generators...
    rig.render (v, 48000, 256, { noteOn (rig.rendered + 10, 57, 127), noteOn (rig.rendered + 20000, 64, 127) });
    EXPECT_FALSE (grainsOf (*rig.engine) == poured);
    EXPECT_GT (rig.engine->salt.landingTotal, 100.0);
    EXPECT_NE (rig.engine->clicks.random.getSeed(), 49436);

    // ...the hand stills the plate, and a spill lays the very same salt out again.
    auto held = v;
    held[pid::plateHand] = 1.0f;
    // One second under the hand lets the plate fall still. If it still rang, the tick after the
    // spill would move the fresh grains and draw numbers, and neither the layout nor the seeds
    // below would match.
    rig.render (held, 48000);
    const double landings = rig.engine->salt.landingTotal;
    // Raising the counter is what asks for a spill; the engine pours again within the next 256
    // samples.
    ++rig.engine->spillCount;
    rig.render (held, 256);
    EXPECT_TRUE (grainsOf (*rig.engine) == poured);
    // Equal seeds mean two things at once: the pour set the generator back, and no click has drawn
    // from it since.
    EXPECT_EQ (rig.engine->clicks.random.getSeed(), 49436);
    EXPECT_EQ (rig.engine->noiseRandom.getSeed(), 2465);
    EXPECT_EQ (rig.engine->salt.landingTotal, landings); // the still plate throws nothing
    EXPECT_EQ (rig.engine->clicks.count, 0);
}

TEST (Salt, GrainsGatherOnTheNodalLinesOfASustainedMode)
{
    for (int shape : { 0, 1, 2 })
    {
        const int mode = singleMode (shape);
        SCOPED_TRACE ("shape " + juce::String (shape) + ", mode " + juce::String (mode));
        ASSERT_GE (mode, 0);
        const auto& m = vorn::tarnelo::getShapeTable (shape).modes[(size_t) mode];
        const auto v = sustained (shape);

        // The plate's average motion shape, over the plate itself.
        double plateSum = 0.0;
        int plateCells = 0;
        // The mean motion is the yardstick for the grains. On the disc only cells whose centre
        // lies on the plate count: (c + 0.5) / 32 - 1 takes columns 0 to 63 to -0.984 to 0.984.
        // Corner cells would distort the mean, as no grain can lie there.
        for (int r = 0; r < 64; ++r)
            for (int c = 0; c < 64; ++c)
                if (shape != 1 || std::hypot ((c + 0.5) / 32.0 - 1.0, (r + 0.5) / 32.0 - 1.0) <= 1.0)
                {
                    plateSum += std::abs (m.shape[(size_t) r][(size_t) c]);
                    ++plateCells;
                }
        const double plateMean = plateSum / plateCells;

        auto meanAtGrains = [&] (const Engine& e) {
            double sum = 0.0;
            int n = 0;
            for (int i = 0; i < e.salt.grainCount; ++i)
                if (e.salt.grainAlive[i])
                {
                    sum += shapeAt (m, e.salt.grainX[i], e.salt.grainY[i]);
                    ++n;
                }
            // The floor of 1 avoids a division by zero when no grain is alive; the mean is then 0.
            return sum / std::max (1, n);
        };

        Rig rig;
        rig.render (v, 64);
        EXPECT_NEAR (meanAtGrains (*rig.engine) / plateMean, 1.0, 0.1); // poured evenly
        rig.render (v, 48000 * 6);

        // The mode is the one that rings...
        int loudest = 0;
        // A mode's strength is the length of its complex state. The real part alone swings through
        // zero and would depend on the moment of the reading.
        for (int k = 1; k < rig.engine->plate.modeCount; ++k)
            if (std::hypot (rig.engine->plate.modeRe[k], rig.engine->plate.modeIm[k]) > std::hypot (rig.engine->plate.modeRe[loudest], rig.engine->plate.modeIm[loudest]))
                loudest = k;
        EXPECT_EQ (loudest, mode);

        // ...and the salt has left where it moves for where it is still.
        EXPECT_EQ (rig.engine->salt.liveCount, rig.engine->salt.grainCount); // RIM on
        EXPECT_LT (meanAtGrains (*rig.engine), 0.3 * plateMean);
    }
}

TEST (Salt, ASilentPlateHoldsEveryGrain)
{
    // Loose salt (GRIP 0, JUMP 1) is the hardest case. The positions must be equal to the bit, so
    // even a tiny drift on a silent plate fails.
    for (float grip : { 0.0f, 1.0f })
        for (float jump : { 0.0f, 1.0f })
        {
            SCOPED_TRACE (juce::String (grip) + " / " + juce::String (jump));
            auto v = saltPlate();
            v[pid::saltGrip] = grip;
            v[pid::saltJump] = jump;
            Rig rig;
            rig.render (v, 64);
            const auto poured = grainsOf (*rig.engine);
            rig.render (v, 24000);
            EXPECT_TRUE (grainsOf (*rig.engine) == poured);
            EXPECT_EQ (rig.engine->salt.landingTotal, 0.0);
            EXPECT_EQ (rig.engine->salt.landingRate, 0.0f);
            EXPECT_EQ (soundingVoices (*rig.engine), 0);
        }
}

TEST (Salt, KickThrowsOnlyTheGrainsRoundTheStrike)
{
    struct Case
    {
        float kick;
        int shape;
    };
    for (const auto& c : { Case { 0.0f, 0 }, Case { 1.0f, 0 }, Case { 1.0f, 1 }, Case { 0.5f, 2 } })
    {
        SCOPED_TRACE (juce::String (c.kick) + " shape " + juce::String (c.shape));
        // A strike that leaves the plate still: no HIT, no drive. Only the kick moves salt.
        auto v = saltPlate (c.shape);
        v[pid::toneHit] = 0.0f;
        v[pid::toneLevel] = 0.0f;
        v[pid::toneVelocity] = 0.0f; // full velocity whatever the key's
        v[pid::saltKick] = c.kick;
        v[pid::saltAmount] = 1.0f;
        v[pid::exciteX] = 0.45f;
        v[pid::exciteY] = 0.55f;
        const float aspect = vorn::tarnelo::getShapeTable (c.shape).aspect;

        Rig rig;
        rig.render (v, 64);
        const auto before = grainsOf (*rig.engine);
        rig.render (v, 512, 64, { noteOn (100, 60) });
        // The ticks in these 512 samples must have used the kick up; one left standing would throw
        // grains again at a later tick.
        EXPECT_EQ (rig.engine->kick, 0.0f);
        const auto after = grainsOf (*rig.engine);

        // The reach grows with KICK: 0.12 at 0, 0.27 at 0.5 and 0.42 at 1.
        const float radius = 0.12f + 0.3f * c.kick;
        int inside = 0, moved = 0, outward = 0;
        for (size_t i = 0; i < before.size(); ++i)
        {
            // x is scaled by the aspect so that distances are measured in the plate's real
            // proportions. Without it the reach would be an ellipse on a plate that is not square.
            const juce::Point<float> from ((before[i].x - 0.45f) * aspect, before[i].y - 0.55f);
            const bool near = from.getDistanceFromOrigin() <= radius;
            inside += near ? 1 : 0;
            if (after[i] == before[i])
                continue;
            ++moved;
            EXPECT_TRUE (near) << i;
            const juce::Point<float> step ((after[i].x - before[i].x) * aspect, after[i].y - before[i].y);
            // A positive dot product of the step and the direction from the strike means the grain
            // went away from it.
            outward += step.x * from.x + step.y * from.y > 0.0f ? 1 : 0;
            if (c.shape == 1)
                EXPECT_LE (std::hypot (2.0f * after[i].x - 1.0f, 2.0f * after[i].y - 1.0f), 0.99f + 1e-5f);
        }
        if (c.kick == 0.0f)
        {
            EXPECT_EQ (moved, 0);
            continue;
        }
        // Each grain in reach goes with chance 0.6 K, mostly away from the strike.
        EXPECT_NEAR ((double) moved / inside, 0.6 * c.kick, 0.08);
        // Only a majority has to go outward, as the throw has a random part. At KICK 0.5 the share
        // moved should be 0.3, give or take 0.08.
        EXPECT_GT (outward, moved * 3 / 4);
        EXPECT_GT (rig.engine->salt.landingTotal, 0.0);
    }
}

TEST (Salt, TiltDriftsJumpingGrainsDownOrUp)
{
    double meanY[3] {};
    const float tilts[] = { -1.0f, 0.0f, 1.0f };
    for (int t = 0; t < 3; ++t)
    {
        auto v = sustained (0);
        v[pid::saltTilt] = tilts[t];
        Rig rig;
        rig.render (v, 24000);
        double sum = 0.0;
        for (int i = 0; i < rig.engine->salt.grainCount; ++i)
            sum += rig.engine->salt.grainY[i];
        meanY[t] = sum / rig.engine->salt.grainCount;
    }
    // With 1800 evenly poured grains the mean of y strays by only about 0.007 (0.289 / sqrt
    // (1800)), so both this tolerance of 0.03 and the shifts of 0.04 below are well clear of
    // chance.
    EXPECT_NEAR (meanY[1], 0.5, 0.03);
    EXPECT_GT (meanY[2], meanY[1] + 0.04);
    EXPECT_LT (meanY[0], meanY[1] - 0.04);
}

TEST (Salt, TheRimThrowsGrainsBackOrLetsThemFall)
{
    for (int shape : { 0, 1, 2 })
        for (bool rim : { true, false })
        {
            SCOPED_TRACE ("shape " + juce::String (shape) + (rim ? ", RIM on" : ", RIM off"));
            // Hard strikes near the left edge, every 0.1 s.
            auto v = saltPlate (shape);
            v[pid::saltRim] = rim ? 1.0f : 0.0f;
            v[pid::saltJump] = 1.0f;
            v[pid::saltGrip] = 0.0f;
            v[pid::toneHit] = 1.0f;
            v[pid::exciteX] = 0.1f;
            v[pid::exciteY] = 0.5f;
            std::vector<Event> strikes;
            // The last strike falls at sample 91200, and the 40 rounds of 2560 samples reach
            // 102400, so all twenty are played. The whole list goes into each render, with
            // positions counted from the start of the rig.
            for (int i = 0; i < 20; ++i)
                strikes.push_back (noteOn (i * 4800, 40 + i, 127));
            Rig rig;
            int lowest = Engine::maxGrains;
            for (int b = 0; b < 40; ++b)
            {
                // The picture is filled at the tick that ends the render: it shows this state.
                rig.render (v, 2304, 256, strikes);
                // The request is set just before the final 256 samples, so the picture and the
                // grains read below come from the same tick.
                rig.engine->pictureWanted = true;
                rig.render (v, 256, 256, strikes);
                const auto& e = *rig.engine;
                ASSERT_LE (e.salt.liveCount, lowest); // fallen grains never come back by themselves
                lowest = e.salt.liveCount;
                int alive = 0;
                for (int i = 0; i < e.salt.grainCount; ++i)
                {
                    if (! e.salt.grainAlive[i])
                        continue;
                    ++alive;
                    const float x = e.salt.grainX[i], y = e.salt.grainY[i];
                    if (shape == 1)
                        ASSERT_LE (std::hypot (2.0f * x - 1.0f, 2.0f * y - 1.0f), 1.0f);
                    else
                        ASSERT_TRUE (x >= 0.0f && x <= 1.0f && y >= 0.0f && y <= 1.0f);
                }
                ASSERT_EQ (alive, e.salt.liveCount);
                // The picture is shared with its reader under this lock, so its count is read
                // while holding it.
                const juce::SpinLock::ScopedLockType lock (rig.engine->pictureLock);
                ASSERT_EQ (e.picture.grainCount, e.salt.liveCount);
            }
            // Since the count never rises, a last value of 1800 proves that no grain fell at any
            // time. With RIM off more than 50 must be gone.
            if (rim)
                EXPECT_EQ (lowest, 1800);
            else
                EXPECT_LT (lowest, 1750);
        }
}

TEST (Salt, AmountAndSalFollowAtTheNextTick)
{
    auto v = saltPlate(); // silent: nothing moves, nothing draws but the layout
    v[pid::saltAmount] = 0.5f;
    Rig rig;
    rig.render (v, 256);
    const auto first = grainsOf (*rig.engine);
    ASSERT_EQ (first.size(), 1500u);
    juce::Random salt (23063);
    // Called only to move the reference generator past the first 1500 grains, 3000 draws; the
    // layout itself is not needed again.
    pouredLayout (1500, false, salt);

    // More: the 1500 stay, 300 new ones continue the sequence.
    v[pid::saltAmount] = 0.6f;
    rig.render (v, 256);
    auto grains = grainsOf (*rig.engine);
    ASSERT_EQ (grains.size(), 1800u);
    EXPECT_TRUE (std::equal (first.begin(), first.end(), grains.begin()));
    const auto added = pouredLayout (300, false, salt);
    EXPECT_TRUE (std::equal (added.begin(), added.end(), grains.begin() + 1500));
    EXPECT_EQ (rig.engine->salt.liveCount, 1800);

    // Less: the last slots go, whatever they hold.
    v[pid::saltAmount] = 0.5f;
    rig.render (v, 256);
    EXPECT_EQ (rig.engine->salt.grainCount, 1500);
    EXPECT_EQ (rig.engine->salt.liveCount, 1500);
    EXPECT_FALSE (rig.engine->salt.grainAlive[1500]);

    // SAL off takes all; on again brings fresh ones from the running sequence, not the pour.
    v[pid::saltOn] = 0.0f;
    rig.render (v, 256);
    EXPECT_EQ (rig.engine->salt.grainCount, 0);
    EXPECT_EQ (rig.engine->salt.liveCount, 0);
    v[pid::saltOn] = 1.0f;
    rig.render (v, 256);
    EXPECT_EQ (rig.engine->salt.liveCount, 1500);
    EXPECT_TRUE (grainsOf (*rig.engine) == pouredLayout (1500, false, salt));
}

TEST (Salt, PendingClicksStartOnTheirOwnSamplesInOrder)
{
    // A busy plate: more than 12 clicking landings in a tick, thinned to 12.
    auto v = sustained (0);
    v[pid::saltJump] = 1.0f;
    v[pid::saltGrip] = 0.0f;
    v[pid::saltAmount] = 1.0f;
    Rig rig;
    rig.render (v, 48000);
    auto& e = *rig.engine;

    int busyTicks = 0, checkedStarts = 0;
    for (int tick = 0; tick < 40; ++tick)
    {
        // Sample by sample up to the next tick.
        while (e.tickCounter != 0 || e.clicks.cursor != 0)
            rig.render (v, 1, 1);
        const int pending = e.clicks.count;
        ASSERT_LE (pending, Engine::numPendingClicks);
        busyTicks += pending == Engine::numPendingClicks ? 1 : 0;
        // A copy is needed: the last sample of the interval runs the next tick, which fills the
        // engine's list anew.
        std::vector<Engine::Click> clicks (e.clicks.pending, e.clicks.pending + pending);
        for (int i = 1; i < pending; ++i)
            ASSERT_LE (clicks[(size_t) i - 1].offset, clicks[(size_t) i].offset);

        // Each starts a voice at the sample of its offset within the coming interval.
        for (int j = 0; j < e.tickInterval; ++j)
        {
            const int cursor = e.clicks.voiceCursor;
            const int due = (int) std::count_if (clicks.begin(), clicks.end(), [j] (const auto& c) { return c.offset == j; });
            rig.render (v, 1, 1);
            // Adding the number of voices before the remainder keeps the difference positive when
            // the cursor wraps: from 95 to 1 gives 1 - 95 + 96 = 2 starts.
            ASSERT_EQ ((e.clicks.voiceCursor - cursor + Engine::numClickVoices) % Engine::numClickVoices, due) << j;
            // With two clicks on one sample it would not be clear which voice took which, so only
            // single starts are checked in detail.
            if (due == 1)
            {
                // The voice that took it: its first sample already rung.
                const auto& c = *std::find_if (clicks.begin(), clicks.end(), [j] (const auto& k) { return k.offset == j; });
                const int voice = cursor;
                EXPECT_EQ (e.clicks.voices.samplesLeft[voice], e.clicks.length - 1);
                // The pan keeps the power constant: the squares of the gains add up to 1 and the
                // right one equals the pan. A pan of 0.25 gives 0.5 on the right and 0.866 on the
                // left.
                EXPECT_NEAR (e.clicks.voices.gainL[voice] * e.clicks.voices.gainL[voice] + e.clicks.voices.gainR[voice] * e.clicks.voices.gainR[voice], 1.0f, 1e-5f);
                EXPECT_NEAR (e.clicks.voices.gainR[voice] * e.clicks.voices.gainR[voice], c.pan, 1e-5f);
                // A click is a decaying rotation: the angle of its factor is the pitch per sample
                // and its length the decay per sample. The pitch is held to 0.45 of the rate,
                // 21600 Hz at 48 kHz. After one sample the state has shrunk from the level by one
                // decay.
                const double w = std::atan2 ((double) e.clicks.voices.rotSin[voice], (double) e.clicks.voices.rotCos[voice]);
                EXPECT_NEAR (w * e.sampleRate / juce::MathConstants<double>::twoPi, std::min ((double) c.hz, 0.45 * e.sampleRate), 0.05);
                EXPECT_NEAR (std::hypot (e.clicks.voices.rotCos[voice], e.clicks.voices.rotSin[voice]), e.clicks.decay, 1e-6);
                EXPECT_NEAR (std::hypot (e.clicks.voices.re[voice], e.clicks.voices.im[voice]), c.level * e.clicks.decay, 1e-5);
                ++checkedStarts;
            }
        }
    }
    EXPECT_GT (busyTicks, 30);
    EXPECT_GT (checkedStarts, 200);
}

TEST (Salt, ClicksRingForGrainAndCutAfterThreeAndAHalfTimesIt)
{
    struct Case
    {
        double rate;
        float grainMs;
        int length;
        double ringSamples; // to -60 dB
    };
    // The length is 3.5 times the ring, cut down to whole samples: 1.2 ms at 48 kHz is 57.6
    // samples, and 3.5 x 57.6 = 201.6 gives 201.
    const Case cases[] = {
        { 48000.0, 1.2f, 201, 57.6 },
        { 44100.0, 12.0f, 1852, 529.2 },
        { 22050.0, 0.3f, 23, 6.615 },
        { 8000.0, 0.3f, 8, 2.4 },   // at least 8 samples
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, " + juce::String (c.grainMs) + " ms");
        auto v = saltPlate();
        v[pid::saltGrain] = c.grainMs;
        Rig rig (c.rate);
        rig.render (v, 16);
        EXPECT_EQ (rig.engine->clicks.length, c.length);
        // The decay raised to the ring time must be 0.001, which is -60 dB. The cut at 3.5 times
        // that comes near -210 dB, too quiet to be heard as a click of its own.
        EXPECT_NEAR (std::pow ((double) rig.engine->clicks.decay, c.ringSamples), 0.001, 1e-5);
    }
}

TEST (Salt, TuneTakesClickPitchesFromTheLoudModes)
{
    for (float tune : { 0.0f, 1.0f })
    {
        SCOPED_TRACE (tune);
        auto v = sustained (0);
        v[pid::saltJump] = 1.0f;
        v[pid::saltGrip] = 0.0f;
        v[pid::saltTune] = tune;
        v[pid::saltPitch] = 5200.0f;
        Rig rig;
        rig.render (v, 24000);
        int checked = 0;
        for (int tick = 0; tick < 50; ++tick)
        {
            // Each block of 256 samples crosses one tick, so every pass reads a new list and no
            // click is counted twice.
            rig.render (v, 256);
            const auto& e = *rig.engine;
            for (int i = 0; i < e.clicks.count; ++i)
            {
                const float hz = e.clicks.pending[i].hz;
                ++checked;
                if (tune == 0.0f)
                {
                    // Untuned pitches scatter by 40 per cent to either side of PITCH, here from
                    // 3120 up to 7280 Hz.
                    EXPECT_GE (hz, 0.6f * 5200.0f);
                    EXPECT_LT (hz, 1.4f * 5200.0f);
                    continue;
                }
                // A live mode raised by whole octaves, never below itself, near PITCH.
                bool found = false;
                for (int k = 0; k < e.plate.modeCount && ! found; ++k)
                {
                    // A whole number of octaves is what marks a raised mode: 7040 Hz over a mode
                    // of 220 Hz gives log2 (32) = 5. A small margin below zero allows for rounding
                    // when the mode is used as it is.
                    const double octaves = std::log2 ((double) hz / (double) e.plate.modeFreq[k]);
                    found = octaves > -1e-6 && std::abs (octaves - std::round (octaves)) < 1e-5;
                }
                EXPECT_TRUE (found) << hz;
                EXPECT_LT (hz, 5200.0f * 2.0f * 1.415f);
            }
        }
        EXPECT_GT (checked, 300);
    }
}

TEST (Salt, NinetySixVoicesAreTakenInTurn)
{
    auto v = sustained (0);
    v[pid::saltJump] = 1.0f;
    v[pid::saltGrip] = 0.0f;
    v[pid::saltAmount] = 1.0f;
    v[pid::saltGrain] = 12.0f; // 2016 samples a click: eight intervals of 12 clicks fill 96 voices
    Rig rig;
    rig.render (v, 188 * 256);
    auto& e = *rig.engine;
    ASSERT_EQ (e.tickCounter, 0); // 256-sample blocks end on ticks

    // Counts on without wrapping, so its remainder by the number of voices must match the engine's
    // cursor after every block, however often that has gone round.
    long started = e.clicks.voiceCursor;
    int busiest = 0;
    for (int b = 0; b < 100; ++b)
    {
        started += e.clicks.count; // the clicks of this interval all start within the next block
        rig.render (v, 256);
        EXPECT_EQ (e.clicks.voiceCursor, started % Engine::numClickVoices);
        busiest = std::max (busiest, soundingVoices (e));
    }
    // A click of 2016 samples spans 7.875 intervals, so 12 clicks a tick keep about 94 voices
    // sounding. The bound of 90 leaves room for ticks with fewer clicks.
    EXPECT_GE (busiest, 90);
    EXPECT_LE (busiest, Engine::numClickVoices);
    EXPECT_TRUE (allFinite (rig.left()));
}

TEST (Salt, SaltAndHailNeverAllocateWhileRendering)
{
    Engine engine;
    engine.prepare (48000.0);
    std::vector<Values> settings;
    for (int i = 0; i < 12; ++i)
    {
        // The twelve settings go through all three shapes with RIM, TUNE and TILT varied. Number 7
        // turns SAL off, so the grains are also removed and laid out again while the count runs.
        auto v = sustained (i % 3);
        v[pid::saltAmount] = 1.0f;
        v[pid::saltJump] = 1.0f;
        v[pid::saltGrip] = 0.0f;
        v[pid::saltKick] = 1.0f;
        v[pid::saltGrain] = 12.0f;
        v[pid::saltRim] = i % 2 == 0 ? 1.0f : 0.0f;
        v[pid::saltTune] = (float) (i % 3) * 0.5f;
        v[pid::saltTilt] = (float) (i % 3) - 1.0f;
        v[pid::saltOn] = i == 7 ? 0.0f : 1.0f;
        v[pid::granOn] = 1.0f;
        v[pid::granRate] = 5.0f;
        v[pid::granDensity] = 1.0f;
        v[pid::granEvolve] = 1.0f;
        v[pid::granScale] = (float) (i % 8);
        v[pid::toneMode] = (float) (i % 2);
        v[pid::tempo] = 240.0f;
        settings.push_back (v);
    }
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 3);
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90), 200);
    const juce::MidiBuffer none;

    // Settings, buffer and notes are built before this point, because the counter must see only
    // what process does.
    testsupport::AllocationCounter counter;
    for (int round = 0; round < 240; ++round)
    {
        // Spills at rounds 0, 37, 74 and so on fall at changing places within the 20 rounds of a
        // setting, so pours meet different states.
        if (round % 37 == 0)
            ++engine.spillCount;
        engine.pictureWanted = true;
        engine.process (settings[(size_t) (round / 20)], buffer, round % 5 == 0 ? midi : none, {});
    }
    EXPECT_EQ (counter.count(), 0);
    // These two show that the run was busy; a count of zero allocations from a silent engine would
    // prove little.
    EXPECT_GT (engine.hitCount, 60);
    EXPECT_GT (engine.salt.landingTotal, 1000.0);
}
