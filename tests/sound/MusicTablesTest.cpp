#include <gtest/gtest.h>

#include <cmath>
#include "sound/ChordTable.h"
#include "sound/FxInsertTypes.h"
#include "sound/MaterialTable.h"
#include "sound/ParamSpec.h"
#include "sound/SaltDirections.h"
#include "sound/ScaleTable.h"
#include "sound/TempoDivisions.h"

using namespace vorn::tarnelo;

TEST (MusicTables, ChordsClampAndHoldTheirIntervals)
{
    EXPECT_EQ (getChord (-3), std::vector<int> { 0 });
    EXPECT_EQ (getChord (0), std::vector<int> { 0 });
    EXPECT_EQ (getChord (2), (std::vector<int> { 0, 3, 7, 10, 14 }));
    EXPECT_EQ (getChord (4), (std::vector<int> { 0, 7, 10, 15 }));
    EXPECT_EQ (getChord (5), (std::vector<int> { 0, 3, 7, 9, 14 }));
    EXPECT_EQ (getChord (9), (std::vector<int> { 0, 12, 24 }));
    EXPECT_EQ (getChord (12), (std::vector<int> { 0, 12, 24 }));

    // One chord per CHORD choice: the last choice is the last distinct chord.
    const int last = (int) getParamSpec (pid::genChord).max;
    EXPECT_NE (getChord (last), getChord (last - 1));
    EXPECT_EQ (&getChord (last), &getChord (last + 1));
}

TEST (MusicTables, HailScales)
{
    EXPECT_TRUE (getGranScale (0).empty());
    EXPECT_TRUE (getGranScale (-1).empty());
    EXPECT_EQ (getGranScale (3), (std::vector<int> { 0, 1, 3, 5, 7, 8, 10 }));
    EXPECT_EQ (getGranScale (6).size(), 12u);
    EXPECT_EQ (getGranScale (7), std::vector<int> { 0 });
    EXPECT_EQ (getGranScale (99), std::vector<int> { 0 });

    const int last = (int) getParamSpec (pid::granScale).max;
    EXPECT_EQ (&getGranScale (last), &getGranScale (last + 1));
    EXPECT_NE (&getGranScale (last), &getGranScale (last - 1));
}

TEST (MusicTables, Materials)
{
    const auto& tin = getMaterial (7);
    EXPECT_FLOAT_EQ (tin.dispersion, 1.8f);
    EXPECT_FLOAT_EQ (tin.pairSplit, 0.08f);
    EXPECT_FLOAT_EQ (tin.ring, 0.8f);
    EXPECT_FLOAT_EQ (tin.topDamping, 0.6f);
    EXPECT_EQ (&getMaterial (4), &tin);

    const auto& glass = getMaterial (-1);
    EXPECT_EQ (&getMaterial (0), &glass);
    EXPECT_FLOAT_EQ (glass.pairSplit, 0.03f);
    EXPECT_FLOAT_EQ (glass.topDamping, 0.55f);

    EXPECT_FLOAT_EQ (getMaterial (1).ring, 2.0f);
    EXPECT_FLOAT_EQ (getMaterial (2).dispersion, 1.9f);
    EXPECT_FLOAT_EQ (getMaterial (3).ring, 0.35f);
    EXPECT_FLOAT_EQ (getMaterial (3).dispersion, 2.1f);
}

TEST (MusicTables, TempoDivisions)
{
    struct Case
    {
        double (*get) (int);
        int index;
        double expected;
    };
    const Case cases[] = {
        { getSweepRateBars, -1, 1.0 },  { getSweepRateBars, 2, 4.0 },   { getSweepRateBars, 4, 16.0 },
        { getSweepRateBars, 5, 16.0 },  { getMoveRateBars, 0, 1.0 },    { getMoveRateBars, 5, 32.0 },
        { getMoveRateBars, 9, 32.0 },   { getEcoTimeBeats, -2, 0.25 },  { getEcoTimeBeats, 1, 1.0 / 3.0 },
        { getEcoTimeBeats, 3, 0.75 },   { getEcoTimeBeats, 4, 2.0 / 3.0 }, { getEcoTimeBeats, 6, 1.5 },
        { getEcoTimeBeats, 7, 2.0 },    { getEcoTimeBeats, 8, 2.0 },    { getGranRateBeats, 0, 1.0 },
        { getGranRateBeats, 2, 1.0 / 3.0 }, { getGranRateBeats, 4, 1.0 / 6.0 }, { getGranRateBeats, 5, 0.125 },
        { getGranRateBeats, 6, 0.125 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.get (c.index), c.expected) << c.index;

    // Three 1/8T hail steps fill one beat.
    EXPECT_NEAR (3.0 * getGranRateBeats (2), 1.0, 1e-15);
    // The caption order puts 3/16 before the shorter 1/4T.
    EXPECT_GT (getEcoTimeBeats (3), getEcoTimeBeats (4));
}

TEST (MusicTables, InsertCodesSkipTwelveAndThirteen)
{
    const std::pair<int, int> cases[] = { { -5, 1 }, { 0, 1 }, { 7, 8 }, { 10, 11 }, { 11, 14 }, { 12, 15 }, { 40, 15 } };
    for (const auto& [index, code] : cases)
        EXPECT_EQ (getFxInsertType (index), code) << index;
}

TEST (MusicTables, SaltDirectionsAreUnitVectorsRoundTheCircle)
{
    const auto& d = directions();
    EXPECT_EQ (d[0], juce::Point<float> (1.0f, 0.0f));
    EXPECT_NEAR (d[16].x, 0.0f, 1e-7f);
    EXPECT_EQ (d[16].y, 1.0f);
    EXPECT_EQ (d[32].x, -1.0f);
    EXPECT_NEAR (d[32].y, 0.0f, 1e-7f);
    EXPECT_NEAR (d[48].y, -1.0f, 1e-7f);
    for (const auto& p : d)
        EXPECT_NEAR (std::hypot (p.x, p.y), 1.0f, 1e-6f);
}
