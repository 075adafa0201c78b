/*
 * Checks the vibration modes held for three plate shapes: their order by frequency, their grids of
 * amplitudes and the smaller views made from those grids. getShapeTable returns one shared table
 * per shape, and buildShapeTable fills a table the caller owns; the last test holds the two
 * against each other. Expected values come from closed formulas, so the tests also fix the
 * conventions: rows run down, columns run across, values are taken at cell centres, and the
 * largest amplitude of a mode is 1.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include "sound/ShapeTable.h"

using namespace vorn::tarnelo;

namespace
{
// The mode expected at one position of a shape's table. A tolerance of 0 asks for an exact match
// of the frequency.
struct ModeCase
{
    int shape;
    int index;
    int m, n, kind;
    double freq;
    double tolerance;
};

constexpr int S = squarePlate, R = roundPlate, L = longPlate;

// On the square the frequency is m * m + n * n, so (1, 2) gives 5. On the long plate m * m is
// divided by the squared aspect, 1.6 * 1.6 = 2.56: (1, 1) gives 0.390625 + 1 = 1.390625, and (8,
// 0) gives 64 / 2.56 = 25, which ties with (0, 5).
const ModeCase modeCases[] = {
    // The square: pairs of swapped products, +1 before -1 at one frequency.
    { S, 0, 1, 1, 0, 2, 0 },   { S, 1, 0, 2, 1, 4, 0 },   { S, 2, 0, 2, -1, 4, 0 },
    { S, 3, 1, 2, 1, 5, 0 },   { S, 4, 1, 2, -1, 5, 0 },  { S, 5, 2, 2, 0, 8, 0 },
    // Ties across pairs: every +1 of the frequency first, then 0, then -1, in generated order.
    { S, 19, 0, 5, 1, 25, 0 }, { S, 20, 3, 4, 1, 25, 0 }, { S, 21, 0, 5, -1, 25, 0 }, { S, 22, 3, 4, -1, 25, 0 },
    { S, 42, 1, 7, 1, 50, 0 }, { S, 43, 5, 5, 0, 50, 0 }, { S, 44, 1, 7, -1, 50, 0 },
    { S, 47, 2, 7, 1, 53, 0 },
    // The disc: squared zeros of the Bessel functions.
    { R, 0, 0, 1, 0, 5.7832, 1e-3 },  { R, 1, 1, 1, 1, 14.682, 1e-3 }, { R, 2, 1, 1, -1, 14.682, 1e-3 },
    { R, 5, 0, 2, 0, 30.471, 1e-3 },  { R, 46, 0, 5, 0, 222.932, 1e-2 }, { R, 47, 5, 3, 1, 246.50, 1e-2 },
    // The long plate.
    { L, 0, 1, 1, 0, 1.390625, 0 }, { L, 1, 2, 0, 0, 1.5625, 0 }, { L, 4, 0, 2, 0, 4, 0 },
    { L, 33, 0, 5, 0, 25, 0 },      { L, 34, 8, 0, 0, 25, 0 },    { L, 47, 5, 5, 0, 34.765625, 0 },
};

constexpr int G = ShapeTable::gridSize;
} // namespace

TEST (ShapeTable, ShapeIndexIsClamped)
{
    EXPECT_EQ (&getShapeTable (-1), &getShapeTable (0));
    EXPECT_EQ (&getShapeTable (7), &getShapeTable (2));
    EXPECT_EQ (getShapeTable (0).aspect, 1.0f);
    EXPECT_EQ (getShapeTable (1).aspect, 1.0f);
    EXPECT_EQ (getShapeTable (2).aspect, 1.6f);
}

TEST (ShapeTable, ModesInPitchOrder)
{
    for (const auto& c : modeCases)
    {
        SCOPED_TRACE (testing::Message() << "shape " << c.shape << " mode " << c.index);
        const auto& mode = getShapeTable (c.shape).modes[(size_t) c.index];
        EXPECT_EQ (mode.m, c.m);
        EXPECT_EQ (mode.n, c.n);
        EXPECT_EQ (mode.kind, c.kind);
        // The square and long frequencies listed are exact in a float; the disc's are rounded
        // decimals and need room.
        if (c.tolerance == 0)
            EXPECT_EQ (mode.freq, (float) c.freq);
        else
            EXPECT_NEAR (mode.freq, c.freq, c.tolerance);
    }

    for (int s = 0; s < 3; ++s)
    {
        const auto& modes = getShapeTable (s).modes;
        for (size_t k = 1; k < modes.size(); ++k)
            EXPECT_LE (modes[k - 1].freq, modes[k].freq) << "shape " << s << " mode " << k;
    }
}

TEST (ShapeTable, PairMembersShareOneFrequency)
{
    for (int s = 0; s < 3; ++s)
    {
        const auto& modes = getShapeTable (s).modes;
        for (size_t k = 0; k < modes.size(); ++k)
        {
            if (modes[k].kind != -1)
                continue;
            // The +1 twin stands earlier at the same frequency.
            bool found = false;
            // Only earlier modes are searched, which also proves the order within the pair. The
            // reverse is not asked: a +1 mode may stand without its twin.
            for (size_t j = 0; j < k; ++j)
                found |= modes[j].kind == 1 && modes[j].m == modes[k].m && modes[j].n == modes[k].n
                      && modes[j].freq == modes[k].freq;
            EXPECT_TRUE (found) << "shape " << s << " mode " << k;
        }
        if (s == longPlate)
            for (const auto& mode : modes)
                EXPECT_EQ (mode.kind, 0);
    }
}

TEST (ShapeTable, ShapesAreNormalisedAndViewsAreBlockMeans)
{
    for (int s = 0; s < 3; ++s)
        for (const auto& mode : getShapeTable (s).modes)
        {
            float largest = 0.0f;
            for (const auto& row : mode.shape)
                for (auto v : row)
                    largest = std::max (largest, std::abs (v));
            // Exact equality holds because the largest value divided by itself is exactly 1.
            EXPECT_EQ (largest, 1.0f);

            for (size_t k = 0; k < (size_t) ShapeTable::viewSize; ++k)
                for (size_t l = 0; l < (size_t) ShapeTable::viewSize; ++l)
                {
                    // Each view cell covers a block of two by two grid cells: view[0][1] is the
                    // mean of rows 0 and 1 in columns 2 and 3.
                    const float mean = 0.25f * (mode.shape[2 * k][2 * l] + mode.shape[2 * k][2 * l + 1]
                                              + mode.shape[2 * k + 1][2 * l] + mode.shape[2 * k + 1][2 * l + 1]);
                    ASSERT_NEAR (mode.view[k][l], mean, 1e-6f);
                }
        }
}

TEST (ShapeTable, GridRowsRunDownAndColumnsAcross)
{
    // SQUARE (1, 1): +-1 at the corners, positive top-left and bottom-right.
    const auto& sq = getShapeTable (squarePlate).modes[0].shape;
    EXPECT_NEAR (sq[0][0], 1.0f, 1e-6f);
    EXPECT_NEAR (sq[63][63], 1.0f, 1e-6f);
    EXPECT_NEAR (sq[0][63], -1.0f, 1e-6f);
    EXPECT_NEAR (sq[63][0], -1.0f, 1e-6f);

    // LONG (2, 0) varies across only: every row is the same, and it is cos(2 pi x).
    const auto& mode = getShapeTable (longPlate).modes[1];
    ASSERT_EQ (mode.m, 2);
    ASSERT_EQ (mode.n, 0);
    for (int k = 0; k < G; ++k)
        for (int l = 0; l < G; ++l)
            ASSERT_EQ (mode.shape[(size_t) k][(size_t) l], mode.shape[0][(size_t) l]);
    // Column 16 has its centre at x = 16.5 / 64. The divisor is the unscaled value at column 0,
    // cos(2 pi * 0.5 / 64) = cos(pi / 64), the largest in the row, which scaling turns into 1.
    EXPECT_NEAR (mode.shape[0][16], std::cos (2.0 * M_PI * 16.5 / 64.0) / std::cos (M_PI / 64.0), 1e-6);
}

TEST (ShapeTable, RoundModesLieOnTheDiscWithTheirSymmetries)
{
    const auto& round = getShapeTable (roundPlate);

    for (const auto& mode : round.modes)
        for (int k = 0; k < G; ++k)
            for (int l = 0; l < G; ++l)
            {
                // Cell centres are mapped to -1..1: column 0 lies at -0.984375 and column 63 at
                // 0.984375. The corner cells therefore fall outside the unit circle and must be
                // exactly 0.
                const double x = 2.0 * (l + 0.5) / G - 1.0, y = 2.0 * (k + 0.5) / G - 1.0;
                if (x * x + y * y > 1.0)
                    ASSERT_EQ (mode.shape[(size_t) k][(size_t) l], 0.0f) << k << "," << l;
            }

    // (1, 1, +1) goes with the cosine of the angle: odd about the vertical centre line and
    // even about the horizontal one; (1, 1, -1), the sine, the other way round.
    const auto& cosine = round.modes[1].shape;
    const auto& sine = round.modes[2].shape;
    for (size_t k = 0; k < (size_t) G; ++k)
        for (size_t l = 0; l < (size_t) G; ++l)
        {
            // Column 63 - l mirrors column l exactly, since the centre line runs between columns
            // 31 and 32.
            ASSERT_NEAR (cosine[k][63 - l], -cosine[k][l], 1e-5f);
            ASSERT_NEAR (cosine[63 - k][l], cosine[k][l], 1e-5f);
            ASSERT_NEAR (sine[63 - k][l], -sine[k][l], 1e-5f);
            ASSERT_NEAR (sine[k][63 - l], sine[k][l], 1e-5f);
        }
    // Sine positive where y' is positive, that is in the lower half.
    EXPECT_GT (sine[48][32], 0.0f);
    EXPECT_GT (cosine[32][48], 0.0f);

    // The fundamental is largest at the centre and does not change sign inside the disc.
    const auto& fundamental = round.modes[0].shape;
    // Cell (31, 31) is one of the four that touch the centre.
    EXPECT_GT (fundamental[31][31], 0.99f);
    for (const auto& row : fundamental)
        for (auto v : row)
            ASSERT_GE (v, 0.0f);
}

TEST (ShapeTable, ABuildIntoAFreshTableMatchesTheSharedOne)
{
    for (int s = 0; s < 3; ++s)
    {
        // A table carries a 64 by 64 grid for each mode, so it is made on the heap rather than on
        // the stack.
        auto fresh = std::make_unique<ShapeTable>();
        buildShapeTable (*fresh, s);
        const auto& shared = getShapeTable (s);
        EXPECT_EQ (fresh->aspect, shared.aspect);
        for (size_t k = 0; k < (size_t) ShapeTable::numModes; ++k)
        {
            // The comparison is exact, so a build must not depend on anything an earlier build
            // left behind.
            EXPECT_EQ (fresh->modes[k].freq, shared.modes[k].freq);
            EXPECT_EQ (fresh->modes[k].shape, shared.modes[k].shape);
            EXPECT_EQ (fresh->modes[k].view, shared.modes[k].view);
        }
    }
}
