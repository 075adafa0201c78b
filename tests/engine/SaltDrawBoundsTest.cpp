#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/Engine.h"
#include "engine/JumpOdds.h"
#include "engine/RandomDraws.h"
#include "engine/fx/WideLanes.h"

// The salt tick decides whether a grain jumps by comparing its raised generator state with a
// bound worked out from the chance beforehand, instead of turning the draw into a float. These
// check that the comparison says what ! (nextFloat() > chance) says, draw for draw.

using vorn::tarnelo::RandomDraws;

namespace
{
float floatFromBits (juce::uint32 bits)
{
    float f;
    std::memcpy (&f, &bits, sizeof (f));
    return f;
}

/** Chances where the bound's cases meet, and a spread of ordinary ones. */
std::vector<float> chancesToTry()
{
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> p { 0.0f, -0.0f, std::numeric_limits<float>::denorm_min(), 1.0e-30f, 0x1p-33f, 0x1p-32f, 0x1.8p-32f,
                           1.0f / 3.0f, 0.5f, 0.6f, 0.99999f, 1.0f - 0x3p-24f, RandomDraws::oddChance, 1.0f - 0x1p-24f,
                           1.0f, 1.5f, 6.0f, inf, std::nanf (""), -1.0e-30f, -0.5f, -inf };
    // Either side of every power of two from 2^-33 up: the draws there change from exact
    // floats to rounded ones (at 2^24 / 2^32) and the rounding step doubles at each.
    for (int e = -33; e <= -1; ++e)
    {
        const float x = std::ldexp (1.0f, e);
        p.push_back (std::nextafter (x, 0.0f));
        p.push_back (x);
        p.push_back (std::nextafter (x, 1.0f));
    }
    // Every chance just below one, and a spread of others (odd and even mantissas alike).
    for (juce::uint32 bits = 0x3f7ffff0u; bits < 0x3f800000u; ++bits)
        p.push_back (floatFromBits (bits));
    juce::Random random (1234);
    for (int i = 0; i < 3000; ++i)
        p.push_back (i % 2 == 0 ? random.nextFloat() : floatFromBits ((juce::uint32) random.nextInt (0x3f800000)));
    return p;
}

bool passes (juce::uint64 draw, float p) { return ! (RandomDraws::floatOf (draw << 16) > p); }

juce::String describe (float p)
{
    juce::uint32 bits;
    std::memcpy (&bits, &p, sizeof (bits));
    return juce::String (p, 12) + " (bits " + juce::String::toHexString ((int) bits) + ")";
}

} // namespace

TEST (SaltDrawBounds, ARaisedStateBelowTheBoundIsADrawThatPasses)
{
    const juce::uint64 top = 0xffffffffULL;
    for (float p : chancesToTry())
    {
        SCOPED_TRACE (describe (p));
        const juce::uint64 bound = RandomDraws::chanceBound (p);
        if (p == RandomDraws::oddChance)
        {
            // No bound exists: the largest draws pass, those just below them do not.
            ASSERT_EQ (bound, RandomDraws::oddBound);
            EXPECT_TRUE (passes (top, p));
            EXPECT_FALSE (passes (top - 200, p));
            EXPECT_TRUE (passes (top - 600, p));
            continue;
        }

        // The draws to look at: both ends, those next to the bound, and some at random.
        std::vector<juce::uint64> draws { 0, 1, 2, top, top - 127, top - 128, top - 129, top - 255, top - 256, top - 384, top - 385 };
        const juce::uint64 first = bound >> 32;
        for (juce::uint64 d = first > 3 ? first - 3 : 0; d <= first + 3 && d <= top; ++d)
            draws.push_back (d);
        juce::Random random ((juce::int64) first + 99);
        for (int i = 0; i < 64; ++i)
            draws.push_back ((juce::uint32) random.nextInt());

        for (juce::uint64 d : draws)
        {
            // A raised state carries its draw in the upper half and any 16 bits below it.
            const juce::uint64 raised = (d << 32) | ((juce::uint64) (d * 2654435761u & 0xffffu) << 16);
            ASSERT_EQ (raised < bound, passes (d, p)) << "draw " << d;
        }
    }
}

TEST (SaltDrawBounds, EightMoversAtOnceGiveTheSameOdds)
{
    if (! vorn::wideLanesAvailable())
        GTEST_SKIP() << "no eight-lane registers here (or VORN_PLAIN_PATH=1)";

    // The movers' excess motion is the chances to try, over a few ratios: their chances are
    // these (ratio 6), or next to them where 6 x p / 6 rounds.
    bool oddTried = false;
    for (float ratio : { 6.0f, 0.75f, 5.0f })
    {
        SCOPED_TRACE (ratio);
        auto p = chancesToTry();
        // and movers whose chance is the odd one, which has no bound of its own (no mover's is
        // over a ratio of 6 x 2^k, where 6 x e / ratio steps past it)
        float e = std::nextafter (RandomDraws::oddChance * ratio / 6.0f, 2.0f);
        for (int step = 0; step < 64; ++step, e = std::nextafter (e, 0.0f))
            if (6.0f * e / ratio == RandomDraws::oddChance)
                p.push_back (e);
        oddTried = oddTried || p.size() > chancesToTry().size();
        while (p.size() % 8 != 0)
            p.push_back (0.25f);
        std::vector<unsigned long long> bounds (p.size());
        std::vector<float> reach (p.size());
        const bool odd = vorn::tarnelo::jumpOddsWide (p.data(), (int) p.size(), ratio, bounds.data(), reach.data());
        bool anyOdd = false;
        for (size_t i = 0; i < p.size(); ++i)
        {
            const float chance = 6.0f * p[i] / ratio;
            const juce::uint64 bound = RandomDraws::chanceBound (chance);
            anyOdd = anyOdd || bound == RandomDraws::oddBound;
            ASSERT_EQ (bounds[i], bound) << describe (chance);
            const float expected = std::min (std::sqrt (8.0f * p[i] / ratio), 2.0f);
            ASSERT_TRUE (reach[i] == expected || (std::isnan (reach[i]) && std::isnan (expected))) << describe (p[i]);
        }
        EXPECT_EQ (odd, anyOdd);
    }
    EXPECT_TRUE (oddTried);
}

TEST (SaltDrawBounds, RaisedStatesStepAsTheGenerator)
{
    juce::Random reference (0x123456789abLL);
    for (int round = 0; round < 500; ++round)
    {
        const RandomDraws draws (reference);
        const juce::uint64 raised = RandomDraws::raise (draws.state);
        EXPECT_EQ (RandomDraws::lower (RandomDraws::aheadRaised<1> (raised)), draws.ahead (1));
        EXPECT_EQ (RandomDraws::lower (RandomDraws::aheadRaised<2> (raised)), draws.ahead (2));
        EXPECT_EQ (RandomDraws::lower (RandomDraws::aheadRaised<3> (raised)), draws.ahead (3));
        EXPECT_EQ (RandomDraws::lower (RandomDraws::aheadRaised<5> (raised)), draws.ahead (5));
        EXPECT_EQ (RandomDraws::lower (RandomDraws::aheadRaised<6> (raised)), draws.ahead (6));
        // the TUNE bound in raised form, every draw passing included
        for (juce::uint64 below : { (juce::uint64) 0, (juce::uint64) 12345, (juce::uint64) 0xffffffffULL, (juce::uint64) 0x100000000ULL })
            EXPECT_EQ (RandomDraws::aheadRaised<3> (raised) < RandomDraws::raisedBound (below),
                       RandomDraws::bitsOf (draws.ahead (3)) < below);
        reference.nextInt();
    }
}
