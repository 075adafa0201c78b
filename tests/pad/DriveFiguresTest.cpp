// The drive's figures and its two tables.

#include "pad/DriveFigures.h"
#include <gtest/gtest.h>

namespace
{
using vorn::pad::drivePoint;

TEST (DriveFiguresTest, PointsOnTheFigures)
{
    struct Case
    {
        const char* what;
        int shape;
        // Phase counts whole cycles, home is the figure's centre, and size is its full width, so a
        // figure reaches size / 2 to each side of home.
        double phase, size, homeX, homeY;
        double x, y;
    };
    // `r` is half of the 0.7 used in most rows, and `s` is the sine and cosine of an eighth of a
    // turn. The figure 8 at 0.125 is thus expected at about x 0.7475, y 0.675.
    const double r = 0.35, s = std::sqrt (0.5);
    // Clamping acts on the finished point: 0.9 + 0.35 = 1.25 becomes 1, and 0.1 - 0.35 becomes 0.
    // The square spends the first 0.05 of each 0.25 of phase moving and rests for the remainder,
    // so 0.025 is half way up the left side. Negative phases wrap: -0.15 matches 0.85, in the
    // fourth quarter.
    const std::vector<Case> cases {
        { "circle starts on the right", 0, 0.0, 0.7, 0.5, 0.5, 0.85, 0.5 },
        { "circle, a quarter later on top", 0, 0.25, 0.7, 0.5, 0.5, 0.5, 0.85 },
        { "circle, a whole number of cycles", 0, 17.0, 0.7, 0.5, 0.5, 0.85, 0.5 },
        { "circle clamped to the pad", 0, 0.0, 0.7, 0.9, 0.5, 1.0, 0.5 },
        { "circle clamped below", 0, 0.75, 0.7, 0.5, 0.1, 0.5, 0.0 },
        { "figure 8 at an eighth", 1, 0.125, 0.7, 0.5, 0.5, 0.5 + r * s, 0.5 + r * 0.5 },
        { "figure 8 at half", 1, 0.5, 0.7, 0.5, 0.5, 0.5, 0.5 },
        { "sweep at a quarter", 2, 0.25, 0.7, 0.5, 0.5, 0.85, 0.5 },
        { "sweep at three quarters", 2, 0.75, 0.7, 0.5, 0.5, 0.15, 0.5 },
        { "bounce at 0", 3, 0.0, 0.7, 0.5, 0.5, 0.15, 0.5 },
        { "bounce at half", 3, 0.5, 0.7, 0.5, 0.5, 0.85, 0.15 },
        { "bounce at a quarter", 3, 0.25, 0.7, 0.5, 0.5, 0.5, 0.5 + r * (3.0 - 4.0 * 0.625) },
        { "square at a quarter's start: the previous corner", 4, 0.0, 0.7, 0.5, 0.5, 0.15, 0.15 },
        { "square half way through the move", 4, 0.025, 0.7, 0.5, 0.5, 0.15, 0.5 },
        { "square after 20 % of the quarter: on the corner", 4, 0.05, 0.7, 0.5, 0.5, 0.15, 0.85 },
        { "square rests on the corner", 4, 0.2, 0.7, 0.5, 0.5, 0.15, 0.85 },
        { "square, second quarter", 4, 0.3, 0.7, 0.5, 0.5, 0.85, 0.85 },
        { "square, fourth quarter", 4, 0.8, 0.7, 0.5, 0.5, 0.15, 0.15 },
        { "square before phase 0, at the quarter's start", 4, -0.25, 0.7, 0.5, 0.5, 0.85, 0.15 },
        { "square before phase 0, resting on corner 3", 4, -0.15, 0.7, 0.5, 0.5, 0.15, 0.15 },
        { "drift draws the circle here", 5, 0.25, 0.7, 0.5, 0.5, 0.5, 0.85 },
        { "an unknown shape draws the circle", 99, 0.0, 0.7, 0.5, 0.5, 0.85, 0.5 },
        { "a negative shape draws the circle", -3, 0.5, 0.7, 0.5, 0.5, 0.15, 0.5 },
        { "size 0 stays home", 1, 0.3, 0.0, 0.2, 0.7, 0.2, 0.7 },
    };
    for (const auto& c : cases)
    {
        const auto p = drivePoint (c.shape, c.phase, c.size, c.homeX, c.homeY);
        // The tolerance absorbs rounding in the trigonometry, and the row's text tells which case
        // failed, since all rows share these two lines.
        EXPECT_NEAR (p.x, c.x, 1e-12) << c.what;
        EXPECT_NEAR (p.y, c.y, 1e-12) << c.what;
    }
}

TEST (DriveFiguresTest, RatesAndNamesClampTheirIndex)
{
    // A bar is four beats here, so index 2 gives 4 beats and "1 BAR". The three tables run in
    // parallel with the index.
    const double beats[] = { 1, 2, 4, 8, 16, 32 };
    const char* rates[] = { "1/4", "1/2", "1 BAR", "2 BARS", "4 BARS", "8 BARS" };
    const char* shapes[] = { "CIRCLE", "FIGURE 8", "SWEEP", "BOUNCE", "SQUARE", "DRIFT" };
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (vorn::pad::driveBeats (i), beats[i]);
        EXPECT_STREQ (vorn::pad::driveRateName (i), rates[i]);
        EXPECT_STREQ (vorn::pad::driveShapeName (i), shapes[i]);
    }
    // Indexes below 0 fall to the first entry. For the rates, 6, just past the end, and 100 both
    // give the last.
    EXPECT_EQ (vorn::pad::driveBeats (-5), 1.0);
    EXPECT_EQ (vorn::pad::driveBeats (6), 32.0);
    EXPECT_STREQ (vorn::pad::driveRateName (100), "8 BARS");
    EXPECT_STREQ (vorn::pad::driveShapeName (-1), "CIRCLE");
}
} // namespace
