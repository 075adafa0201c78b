#include <gtest/gtest.h>

#include "engine/fx/SpaceReverb.h"
#include "FxSignals.h"

#include <cstring>
#include <random>
#include <vector>

using vorn::SpaceReverb;

namespace
{
// Runs one reverb over a signal in blocks whose lengths and settings change between calls (a
// seeded walk: size, predelay, decay, damping, type, FREEZE, missing inputs), so that the
// network's stretches, the size glide and the predelay's two ways are all taken.
struct Walk
{
    std::vector<float> left, right;
};

Walk walk (SpaceReverb& reverb, const fxtest::Chord& in, int type, int freezeMode, int blockMode, unsigned seed)
{
    const size_t length = in.left.size();
    Walk out { std::vector<float> (length, 0.25f), std::vector<float> (length, -0.25f) };
    std::mt19937 gen (seed);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    SpaceReverb::Params p;
    p.type = type;
    p.size = 0.6f;
    p.decay = 3.0f;
    p.damp = 0.4f;
    p.predelayMs = 12.0f;
    p.mix = 0.8f;
    p.freeze = freezeMode == 1;
    const int fixed[] = { 1, 7, 64, 256, 1000 };
    for (size_t start = 0; start < length;)
    {
        int n = blockMode < 5 ? fixed[blockMode] : 1 + (int) (unit (gen) * 700.0f);
        n = (int) std::min<size_t> ((size_t) n, length - start);
        const float roll = unit (gen);
        if (roll < 0.04f)
            p.size = unit (gen) < 0.2f ? 1.2f : unit (gen);
        else if (roll < 0.08f)
            p.predelayMs = unit (gen) < 0.3f ? 0.0f : 250.0f * unit (gen);
        else if (roll < 0.10f)
            p.decay = 0.1f + 12.0f * unit (gen);
        else if (roll < 0.12f)
            p.damp = unit (gen);
        else if (roll < 0.13f && type < 0)
            p.type = (int) (unit (gen) * 6.0f) % 6;
        if (freezeMode == 2 && unit (gen) < (n < 8 ? 0.002f : 0.05f))
            p.freeze = ! p.freeze;
        if (type < 0 && start == 0)
            p.type = 0;
        const bool silent = unit (gen) < 0.02f;
        reverb.process (silent ? nullptr : in.left.data() + start, silent ? nullptr : in.right.data() + start,
                        out.left.data() + start, out.right.data() + start, n, p);
        start += (size_t) n;
    }
    return out;
}

bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}

// The first place two runs part, for the message.
size_t firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp (&a[i], &b[i], sizeof (float)) != 0)
            return i;
    return a.size();
}
} // namespace

// The eight-lane path and the plain one give the same output bit for bit, and leave the same
// state, in every room with and without FREEZE, at several rates and block patterns.
TEST (SpaceReverbLanes, WideAndPlainPathsAgreeBitForBit)
{
    if (! vorn::wideLanesAvailable())
        GTEST_SKIP() << "no eight-lane registers on this processor";
    struct Case
    {
        double rate;
        int blockMode; // 0..4 fixed 1, 7, 64, 256, 1000; 5 random
    };
    const Case cases[] = { { 22050.0, 5 }, { 44100.0, 1 }, { 48000.0, 3 }, { 48000.0, 5 }, { 96000.0, 4 }, { 192000.0, 2 }, { 8000.0, 5 } };
    for (const auto& c : cases)
    {
        const int samples = (int) (c.rate * (c.blockMode == 0 ? 0.2 : 0.6));
        const fxtest::Chord chord (c.rate, samples, 0.9f);
        for (int type = -1; type < 6; ++type) // -1: the type changes between calls
            for (int freezeMode = 0; freezeMode < 3; ++freezeMode)
            {
                SpaceReverb wide, plain;
                wide.prepare (c.rate, 256);
                plain.prepare (c.rate, 256);
                wide.wideLanes = true;
                plain.wideLanes = false;
                const unsigned seed = 11u + (unsigned) (type + 1) * 7u + (unsigned) freezeMode;
                const auto a = walk (wide, chord, type, freezeMode, c.blockMode, seed);
                const auto b = walk (plain, chord, type, freezeMode, c.blockMode, seed);
                SCOPED_TRACE (testing::Message() << "rate " << c.rate << " blocks " << c.blockMode << " type " << type
                                                 << " freeze mode " << freezeMode << " first difference at "
                                                 << firstDifference (a.left, b.left));
                EXPECT_TRUE (sameBits (a.left, b.left));
                EXPECT_TRUE (sameBits (a.right, b.right));
                for (int k = 0; k < 8; ++k)
                    EXPECT_TRUE (sameBits (wide.lines[(size_t) k], plain.lines[(size_t) k])) << "line " << k;
                EXPECT_TRUE (sameBits (wide.shimmerBuffer, plain.shimmerBuffer));
                EXPECT_EQ (std::memcmp (wide.lineDamp, plain.lineDamp, sizeof (wide.lineDamp)), 0);
                EXPECT_EQ (std::memcmp (wide.springOut, plain.springOut, sizeof (wide.springOut)), 0);
                EXPECT_EQ (wide.lfoPhase, plain.lfoPhase);
                EXPECT_EQ (wide.shimmerPhase, plain.shimmerPhase);
                EXPECT_EQ (wide.size, plain.size);
            }
    }
}
