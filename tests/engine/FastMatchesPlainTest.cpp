// Every unit with an eight-lane kernel gives the numbers of its plain form, bit for bit, over
// run lengths, rates and settings: one row per unit.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/ModeBank.h"
#include "engine/fx/WideLanes.h"

namespace
{
using vorn::tarnelo::ModeBank;

/** Bit for bit, so that a sign of zero or a NaN pattern counts too. */
bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}

/** One unit's check: runs it on both paths with the settings of one case and says whether
    everything it produced and left behind is the same. */
struct Unit
{
    const char* name;
    std::function<bool (bool wide, int runLength, double rate, int variant, std::vector<float>& out)> render;
    int variants;
};

// The plate's resonator bank: random modes (the live ones decaying, those past the count zero),
// the drive of a few tones, moving or resting ramps, GONG on or off.
bool renderModeBank (bool wide, int runLength, double rate, int variant, std::vector<float>& out)
{
    constexpr int maxModes = 48;
    struct alignas (32) Arrays
    {
        float v[11][maxModes] {};
    } arrays;
    std::mt19937 random (1234u + (unsigned) variant);
    std::uniform_real_distribution<float> unit (-1.0f, 1.0f);
    const int live = 1 + variant * 11 % maxModes;
    for (int k = 0; k < live; ++k)
    {
        const double w = 6.283185307179586 * 40.0 * (1.0 + k * 0.7) / rate, r = 0.9999 - 0.0002 * k;
        arrays.v[0][k] = 0.1f * unit (random);                // re
        arrays.v[1][k] = 0.1f * unit (random);                // im
        arrays.v[2][k] = (float) (r * std::cos (w));          // cos
        arrays.v[3][k] = (float) (r * std::sin (w));          // sin
        arrays.v[4][k] = 0.01f * (1.0f + unit (random));      // drive
        for (int a = 5; a < 8; ++a)
            arrays.v[a][k] = unit (random);                   // weights
        for (int a = 8; a < 11; ++a)
            arrays.v[a][k] = 1e-4f * unit (random);           // steps
    }
    auto& v = arrays.v;
    ModeBank bank { v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10],
                    (live + 7) & ~7, variant % 2 == 0 ? 1.0f : 0.0f, 0.05f };
    const bool exciterMoves = variant % 3 != 0, pickupsMove = variant % 4 != 1;

    std::vector<float> drive ((size_t) runLength), left ((size_t) runLength), right ((size_t) runLength);
    for (int j = 0; j < runLength; ++j)
        drive[(size_t) j] = (float) (0.5 * std::sin (6.283185307179586 * 220.0 * j / rate) + 0.3 * std::sin (0.01 * j * j));
    for (int pass = 0; pass < 3; ++pass)
    {
        vorn::tarnelo::runModes (bank, runLength, drive.data(), left.data(), right.data(), exciterMoves, pickupsMove, wide);
        out.insert (out.end(), left.begin(), left.end());
        out.insert (out.end(), right.begin(), right.end());
    }
    for (auto& a : v)
        out.insert (out.end(), a, a + maxModes);
    out.push_back (bank.exciterSum);
    return true;
}

const Unit units[] = {
    { "plate modes", renderModeBank, 12 },
};
} // namespace

TEST (FastMatchesPlain, EveryUnitOverRunLengthsAndRates)
{
    if (! vorn::wideLanesAvailable())
        GTEST_SKIP() << "no eight-lane registers here (or VORN_PLAIN_PATH=1)";

    for (const auto& unit : units)
        for (int runLength : { 1, 7, 64, 256, 1000 })
            for (double rate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
                for (int variant = 0; variant < unit.variants; ++variant)
                {
                    std::vector<float> plain, wide;
                    unit.render (false, runLength, rate, variant, plain);
                    unit.render (true, runLength, rate, variant, wide);
                    ASSERT_TRUE (sameBits (plain, wide)) << unit.name << ", runs of " << runLength << ", " << rate
                                                         << " Hz, variant " << variant;
                }
}
