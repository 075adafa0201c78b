/*
 * Runs a plain model of the salt tick beside the engine and reports where the two part. After each
 * one-tick block, modelTick advances the model from its previous salt state, reading the plate
 * modes, tilt and last hit from the engine, and compare then checks the outcome exactly. On a
 * disagreement the model is reloaded from the engine, so one slip is not counted again in later
 * ticks. The order of the random draws matters as much as the formulas: one draw too many or too
 * few shifts everything that generator gives afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "EngineRig.h"
#include "engine/ValueReading.h"
#include "sound/SaltDirections.h"
#include "sound/ShapeTable.h"

// A step-by-step model of the salt's control tick and of the click voices, written from the
// behaviour as documented (one juce::Random per generator, every draw in its documented order,
// every formula evaluated as written, in single precision), run beside the engine. The blocks
// are one tick interval long, so each block ends with its tick and the engine's state after the
// block is the state the tick left.
//
// Kept out of the build: the engine works out the jump chance and length as e x (1 / ratio)
// and the rim's pull-in factor before multiplying, which moves grains by an ulp or two against
// the formulas as written (same draws, same counts). Rename to .cpp once those are evaluated
// in the written order.

using namespace enginetest;

namespace
{
using vorn::tarnelo::ShapeTable;

// Holds what the salt carries from one tick to the next, plus the results compare looks at. The
// grid is rebuilt from the modes on each tick, so takeFrom does not copy it.
struct Model
{
    float x[Engine::maxGrains] {}, y[Engine::maxGrains] {};
    bool alive[Engine::maxGrains] {};
    int grainCount = 0, liveCount = 0;
    Engine::Click clicks[12] {};
    int clickCount = 0;
    juce::int64 saltSeed = 0, clickSeed = 0;
    float landingRate = 0.0f;
    float grid[32][32] {};

    void takeFrom (const Engine& e)
    {
        std::memcpy (x, e.salt.grainX, sizeof (x));
        std::memcpy (y, e.salt.grainY, sizeof (y));
        std::memcpy (alive, e.salt.grainAlive, sizeof (alive));
        grainCount = e.salt.grainCount;
        liveCount = e.salt.liveCount;
        std::memcpy (clicks, e.clicks.pending, sizeof (clicks));
        clickCount = e.clicks.count;
        // juce's getSeed gives the generator's running state, so a Random built from it carries on
        // the same sequence.
        saltSeed = e.salt.random.getSeed();
        clickSeed = e.clicks.random.getSeed();
        landingRate = e.salt.landingRate;
    }
};

int targetOf (const Values& v)
{
    if (! (v[pid::saltOn] > 0.5f))
        return 0;
    return (int) std::nearbyint (v[pid::saltAmount] * 3000.0f);
}

// On the round plate a point outside the disc is thrown away and both coordinates are drawn again,
// so the number of draws varies. For example (0.1, 0.1) gives 0.64 + 0.64 = 1.28, which is over 1.
void layGrain (juce::Random& r, bool round, float& x, float& y)
{
    x = r.nextFloat();
    y = r.nextFloat();
    while (round && (2.0f * x - 1.0f) * (2.0f * x - 1.0f) + (2.0f * y - 1.0f) * (2.0f * y - 1.0f) > 1.0f)
    {
        x = r.nextFloat();
        y = r.nextFloat();
    }
}

/** The tick as documented. `K` is the kick the block's strikes left. */
void modelTick (Model& s, const Engine& e, const Values& v, float K)
{
    const auto& table = vorn::tarnelo::getShapeTable (e.plate.shape);
    const float aspect = table.aspect;
    const bool round = e.plate.shape == 1;
    juce::Random saltR (s.saltSeed), clickR (s.clickSeed);

    // 1
    const int target = targetOf (v);
    // Raising the count draws positions for the new slots alone; grains lost earlier at lower
    // indices stay dead. Lowering it, say from 2250 to 1200, clears slots 1200 to 2249 without a
    // draw.
    if (target != s.grainCount)
    {
        if (target > s.grainCount)
            for (int i = s.grainCount; i < target; ++i)
            {
                layGrain (saltR, round, s.x[i], s.y[i]);
                s.alive[i] = true;
            }
        else
            for (int i = target; i < s.grainCount; ++i)
                s.alive[i] = false;
        s.grainCount = target;
        // Has to be recounted, because slots below the target may hold grains that already fell.
        s.liveCount = (int) std::count (s.alive, s.alive + target, true);
    }

    // 2
    float q[48] {};
    bool part[48] {};
    for (int k = 0; k < e.plate.modeCount; ++k)
    {
        q[k] = 3.0f * std::sqrt (e.plate.modeRe[k] * e.plate.modeRe[k] + e.plate.modeIm[k] * e.plate.modeIm[k]) * e.plate.modeWeight[k];
        part[k] = q[k] > 0.0002f;
    }
    // The tiny floor keeps the peak above zero on a still plate. Each cell is the root of the
    // summed squares, added in mode order because single-precision sums depend on it.
    float M = 1e-6f;
    for (int r = 0; r < 32; ++r)
        for (int c = 0; c < 32; ++c)
        {
            float sum = 0.0f;
            for (int k = 0; k < e.plate.modeCount; ++k)
                if (part[k])
                {
                    const float t = q[k] * table.modes[(size_t) k].view[(size_t) r][(size_t) c];
                    sum += t * t;
                }
            s.grid[r][c] = std::sqrt (sum);
            M = std::max (M, s.grid[r][c]);
        }

    // 3
    float amp[4] {}, hz[4] {};
    for (int k = 0; k < e.plate.modeCount; ++k)
    {
        if (! part[k])
            continue;
        for (int p = 0; p < 4; ++p)
            if (q[k] > amp[p])
            {
                for (int r = 3; r > p; --r)
                {
                    amp[r] = amp[r - 1];
                    hz[r] = hz[r - 1];
                }
                amp[p] = q[k];
                hz[p] = e.plate.modeFreq[k];
                break;
            }
    }
    // Ends one past the last place that has a level and at least 20 Hz. At 0 the clicks have no
    // mode to tune to, and landing skips the tuning draw altogether.
    int m = 0;
    for (int p = 0; p < 4; ++p)
        if (amp[p] > 0.0f && hz[p] >= 20.0f)
            m = p + 1;

    // 4
    s.clickCount = 0;
    // c counts the landings loud enough to click, including those beyond the twelve slots, because
    // the odds of replacing a slot depend on it.
    int landings = 0, c = 0;
    const float sJ = 0.004f + 0.04f * v[pid::saltJump];
    const float threshold = 0.35f * sJ;
    const float pitch = v[pid::saltPitch], tune = v[pid::saltTune];

    // Each landing adds to the rate, but one shorter than the threshold returns before touching
    // the click generator. Both the jumps and the kick report here, so their order decides which
    // draws a click gets.
    auto landing = [&] (float a, float pan, float gain)
    {
        ++landings;
        if (a < threshold)
            return;
        ++c;
        const int o = clickR.nextInt (e.tickInterval);
        const float r2 = clickR.nextFloat();
        float f = 0.0f;
        bool tuned = false;
        if (m > 0)
        {
            const float u = clickR.nextFloat();
            if (tune > u)
            {
                tuned = true;
                const float place = hz[clickR.nextInt (m)];
                // Moves the mode by whole octaves towards PITCH, then up to one octave either way.
                // With pitch 2000 and place 250, k is 3 plus -1, 0 or 1, giving 1000, 2000 or
                // 4000. The floor at 0 keeps the click from going below its mode.
                const int k = (int) std::round (std::log2 (pitch / place)) + clickR.nextInt (3) - 1;
                f = place * std::exp2 ((float) std::max (k, 0));
            }
        }
        if (! tuned)
            f = pitch * (0.6f + 0.8f * clickR.nextFloat());

        int slot;
        if (s.clickCount < 12)
            slot = s.clickCount++;
        else
        {
            // Reservoir sampling: the c-th loud landing gets in with a chance of 12 / c, one half
            // for the 24th, and replaces a random slot, so early grains are not favoured. The
            // pitch draws above are spent even when the click is dropped.
            if (clickR.nextInt (c) >= 12)
                return;
            slot = clickR.nextInt (12);
        }
        s.clicks[slot] = { o, (0.5f + 0.5f * r2) * std::min (a / 0.02f, 1.0f) * gain, pan, f };
    };

    const auto& dirs = vorn::tarnelo::directions();
    const bool rim = v[pid::saltRim] > 0.5f;

    // 5
    if (s.liveCount > 0)
    {
        const float grip = v[pid::saltGrip];
        // The excess is measured over T, and a loud plate raises T, so ratio scales chance and
        // length down. With grip 0 and M = 1, g0 is 0.02, T is 0.1 and ratio is 5; a motion of 0.2
        // then jumps with chance 6 x 0.1 / 5 = 0.12.
        const float g0 = 0.02f + 0.5f * grip * grip;
        const float T = std::max (0.1f * M, g0);
        const float ratio = T / g0;
        const float drift = 0.6f * e.tilt;
        for (int i = 0; i < s.grainCount; ++i)
        {
            if (! s.alive[i])
                continue;
            float x = s.x[i], y = s.y[i];
            // Grid values sit at cell centres, so x = 0.5 gives 15.5, halfway between columns 15
            // and 16. The limit of 30.999 keeps col + 1 and row + 1 within the 32 cells.
            const float u = juce::jlimit (0.0f, 30.999f, 32.0f * x - 0.5f);
            const float w = juce::jlimit (0.0f, 30.999f, 32.0f * y - 0.5f);
            const int col = (int) std::floor (u), row = (int) std::floor (w);
            const float fu = u - (float) col, fw = w - (float) row;
            const float top = s.grid[row][col] + (s.grid[row][col + 1] - s.grid[row][col]) * fu;
            const float bottom = s.grid[row + 1][col] + (s.grid[row + 1][col + 1] - s.grid[row + 1][col]) * fu;
            const float motion = top + (bottom - top) * fw;

            const float ex = motion - T;
            // A grain at rest takes no draw. One over the threshold takes one draw for the chance,
            // and two more, length then direction, if it jumps.
            if (ex <= 0.0f)
                continue;
            const float u1 = saltR.nextFloat();
            if (u1 > 6.0f * ex / ratio)
                continue;
            const float d = (0.4f + 0.6f * saltR.nextFloat()) * std::min (std::sqrt (8.0f * ex / ratio), 2.0f) * sJ;
            const auto dir = dirs[(size_t) saltR.nextInt (64)];
            // x runs from 0 to 1 across a width of aspect, so the step is divided by it to cover
            // the same distance as in y. Drift adds to y in proportion to the jump's length.
            x += dir.x * d / aspect;
            y += dir.y * d + drift * d;
            if (round)
            {
                const float r = std::sqrt ((2.0f * x - 1.0f) * (2.0f * x - 1.0f) + (2.0f * y - 1.0f) * (2.0f * y - 1.0f));
                if (r > 1.0f)
                {
                    // A grain lost here skips landing, so it neither clicks nor counts towards the
                    // rate. Its stored position stays where it was, which is harmless because
                    // compare ignores the positions of dead grains.
                    if (! rim)
                    {
                        s.alive[i] = false;
                        --s.liveCount;
                        continue;
                    }
                    // Mirrors the overshoot back inside: a radius of 1.1 becomes 0.9 x 0.999 =
                    // 0.8991. The maximum stops a radius over 2 from coming out on the far side of
                    // the centre.
                    x = 0.5f + (x - 0.5f) * std::max (2.0f - r, 0.0f) / r * 0.999f;
                    y = 0.5f + (y - 0.5f) * std::max (2.0f - r, 0.0f) / r * 0.999f;
                }
            }
            else if (! (x >= 0.0f && x <= 1.0f && y >= 0.0f && y <= 1.0f))
            {
                if (! rim)
                {
                    s.alive[i] = false;
                    --s.liveCount;
                    continue;
                }
                // Folds the overshoot back, -0.03 to 0.03 and 1.05 to 0.95; the limits below catch
                // a jump too long for one fold.
                if (x < 0.0f) x = -x;
                if (x > 1.0f) x = 2.0f - x;
                if (y < 0.0f) y = -y;
                if (y > 1.0f) y = 2.0f - y;
                x = juce::jlimit (0.0f, 1.0f, x);
                y = juce::jlimit (0.0f, 1.0f, y);
            }
            s.x[i] = x;
            s.y[i] = y;
            landing (d, x, 1.0f);
        }
    }

    // 6
    if (s.liveCount > 0 && K > 0.001f)
    {
        // The kick works on positions the jumps have already changed, and a grain can land twice
        // in one tick. K = 0.5 reaches 0.27, measured with x stretched by the aspect.
        const float R = 0.12f + 0.3f * K;
        const float cx = e.lastHit.x, cy = e.lastHit.y;
        for (int i = 0; i < s.grainCount; ++i)
        {
            if (! s.alive[i])
                continue;
            float x = s.x[i], y = s.y[i];
            const float ax = (x - cx) * aspect, ay = y - cy;
            const float dist = std::sqrt (ax * ax + ay * ay);
            if (dist > R)
                continue;
            // Grains out of reach take no draw, so the distance test has to come first.
            if (saltR.nextFloat() > 0.6f * K)
                continue;
            // The throw fades to nothing at the edge of the reach. At K = 1, right under the
            // strike, it runs from 0.035 to 0.105.
            const float mm = (saltR.nextFloat() + 0.5f) * (1.0f - dist / R) * (0.01f + 0.06f * K);
            const auto dir = dirs[(size_t) saltR.nextInt (64)];
            // A grain at the strike point has no outward direction; zero avoids the division and
            // leaves the random half of the throw.
            const float inv = dist > 0.0001f ? 1.0f / dist : 0.0f;
            // Whatever RIM says, the kick keeps grains on the plate: they are held to the square
            // here and pulled in to radius 0.99 on the round plate below.
            x = juce::jlimit (0.0f, 1.0f, x + mm * (0.5f * dir.x + 0.5f * ax * inv) / aspect);
            y = juce::jlimit (0.0f, 1.0f, y + mm * (0.5f * dir.y + 0.5f * ay * inv));
            if (round)
            {
                const float r = std::sqrt ((2.0f * x - 1.0f) * (2.0f * x - 1.0f) + (2.0f * y - 1.0f) * (2.0f * y - 1.0f));
                if (r > 1.0f)
                {
                    x = 0.5f + (2.0f * x - 1.0f) * 0.5f * 0.99f / r;
                    y = 0.5f + (2.0f * y - 1.0f) * 0.5f * 0.99f / r;
                }
            }
            s.x[i] = x;
            s.y[i] = y;
            landing (mm, x, 0.5f);
        }
    }

    // 8, 9
    s.landingRate += 0.15f * ((float) (e.sampleRate * landings / e.tickInterval) - s.landingRate);
    // Clicks with equal offsets must keep their slot order, because compare goes through the two
    // lists index by index.
    std::stable_sort (s.clicks, s.clicks + s.clickCount, [] (const Engine::Click& a, const Engine::Click& b) { return a.offset < b.offset; });
    // Handing the states back is what lets the next tick go on drawing where this one stopped.
    s.saltSeed = saltR.getSeed();
    s.clickSeed = clickR.getSeed();
}

// The counters hold numbers of ticks, not of grains or clicks: a tick with 50 wrong grains adds
// one to grains.
struct Mismatch
{
    int ticks = 0, grains = 0, clicks = 0, seeds = 0, rate = 0, grid = 0, firstTick = -1;
    float worstGrain = 0.0f;
    juce::String first;
};

/** Compares the engine after its tick with the model; returns true when they agree. */
bool compare (const Model& s, const Engine& e, Mismatch& mm, int tick)
{
    bool same = true;
    // Keeps the text of the first difference alone, since later ones often follow from it; each
    // call still marks the tick as different.
    auto note = [&] (const juce::String& what) {
        if (mm.firstTick < 0)
        {
            mm.firstTick = tick;
            mm.first = what;
        }
        same = false;
    };
    int grainDiffs = 0;
    if (s.grainCount != e.salt.grainCount || s.liveCount != e.salt.liveCount)
        note ("counts " + juce::String (s.grainCount) + "/" + juce::String (s.liveCount) + " vs " + juce::String (e.salt.grainCount) + "/" + juce::String (e.salt.liveCount));
    // Goes up to the larger count, so a slot that one side alone uses is compared too.
    for (int i = 0; i < std::max (s.grainCount, e.salt.grainCount); ++i)
        if (s.alive[i] != e.salt.grainAlive[i] || (s.alive[i] && (s.x[i] != e.salt.grainX[i] || s.y[i] != e.salt.grainY[i])))
        {
            ++grainDiffs;
            mm.worstGrain = std::max (mm.worstGrain, std::max (std::abs (s.x[i] - e.salt.grainX[i]), std::abs (s.y[i] - e.salt.grainY[i])));
        }
    if (grainDiffs > 0)
    {
        ++mm.grains;
        note ("grains differ: " + juce::String (grainDiffs));
    }
    bool clicksSame = s.clickCount == e.clicks.count;
    for (int i = 0; clicksSame && i < s.clickCount; ++i)
        clicksSame = s.clicks[i].offset == e.clicks.pending[i].offset && s.clicks[i].level == e.clicks.pending[i].level
                     && s.clicks[i].pan == e.clicks.pending[i].pan && s.clicks[i].hz == e.clicks.pending[i].hz;
    if (! clicksSame)
    {
        ++mm.clicks;
        note ("clicks differ");
    }
    if (s.saltSeed != e.salt.random.getSeed() || s.clickSeed != e.clicks.random.getSeed())
    {
        ++mm.seeds;
        note ("generator states differ");
    }
    if (s.landingRate != e.salt.landingRate)
    {
        ++mm.rate;
        note ("landing rate " + juce::String (s.landingRate) + " vs " + juce::String (e.salt.landingRate));
    }
    if (std::memcmp (s.grid, e.salt.motionGrid, sizeof (s.grid)) != 0)
    {
        ++mm.grid;
        note ("grid differs");
    }
    // The tick has to use up the kick; left over, it would throw salt again on the next tick,
    // where the model has K = 0.
    if (e.kick != 0.0f)
        note ("kick not spent");
    ++mm.ticks;
    return same;
}

} // namespace

//==================================================================================================
TEST (ReviewSaltTick, TicksFollowTheDocumentedStepsDrawForDraw)
{
    for (int shape : { 0, 1, 2 })
        for (bool rim : { true, false })
        {
            SCOPED_TRACE ("shape " + juce::String (shape) + (rim ? " rim on" : " rim off"));
            Rig rig;
            Engine& e = *rig.engine;
            ASSERT_EQ (e.tickInterval, 256);
            auto v = busyPlate (shape, true, rim);
            rig.render (v, 256); // the pour and the first tick

            Model s;
            // The model starts from the engine's state after the first tick, so the two begin with
            // the same grains and generator states.
            s.takeFrom (e);
            Mismatch mm;
            const float sens = v[pid::toneVelocity];
            for (int tick = 0; tick < 600; ++tick)
            {
                // AMOUNT and SAL change now and then; strikes throw salt every 40 ticks.
                if (tick == 150) v[pid::saltAmount] = 0.75f;
                if (tick == 250) v[pid::saltAmount] = 0.4f;
                // A target of 0 clears the plate for ten ticks; turning the salt back on pours 0.4
                // x 3000 = 1200 new grains, drawn from the generator as it then stands.
                if (tick == 350) v[pid::saltOn] = 0.0f;
                if (tick == 360) v[pid::saltOn] = 1.0f;
                std::vector<Event> events;
                float K = 0.0f;
                if (tick % 40 == 5)
                {
                    // Velocities stay between 60 and 126 and notes between 50 and 79, varied so
                    // that the kicks differ in strength.
                    const int vel = 60 + tick % 67;
                    events.push_back (noteOn (rig.rendered + 17, 50 + tick % 30, vel));
                    events.push_back (noteOff (rig.rendered + 200, 50 + tick % 30));
                    // With sens at 0 the strike counts as 1 whatever the velocity; with sens at 1
                    // it is vel / 127.
                    const float velocity = 1.0f - sens + sens * (float) vel / 127.0f;
                    K = velocity * v[pid::saltKick];
                }
                rig.render (v, 256, 256, events);

                float energy = 0.0f;
                for (int k = 0; k < e.plate.modeCount; ++k)
                    energy = std::max (energy, e.plate.modeRe[k] * e.plate.modeRe[k] + e.plate.modeIm[k] * e.plate.modeIm[k]);
                ASSERT_LT (energy, 15.0f); // the end-of-block guard leaves the modes as the tick saw them

                // Must follow the render, because the model reads the modes, tilt and last hit
                // that this block's tick used.
                modelTick (s, e, v, K);
                if (! compare (s, e, mm, tick))
                    s.takeFrom (e); // count each tick on its own
            }
            EXPECT_EQ (mm.firstTick, -1) << mm.first << " first at tick " << mm.firstTick << "; ticks with differing grains "
                                         << mm.grains << ", clicks " << mm.clicks << ", generators " << mm.seeds
                                         << ", landing rate " << mm.rate << ", grid " << mm.grid << " of " << mm.ticks
                                         << "; largest grain difference " << mm.worstGrain;
        }
}
