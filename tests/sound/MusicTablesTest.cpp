/*
 * Checks lookup tables that turn a choice index into musical data: chord and scale offsets, plate
 * material constants, tempo divisions, insert codes and unit direction vectors. The earlier tests
 * pass raw indices, some outside the range, to pin down clamping and the exact numbers. The later
 * ones start from a caption, let choiceIndex find its position in the parameter's choice list, and
 * feed that position to the getter. Each of those also compares the choice count with the number
 * of expected rows, so a choice added without its row fails.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include "sound/ChordTable.h"
#include "sound/FxInsertTypes.h"
#include "sound/MaterialTable.h"
#include "sound/ParamSpec.h"
#include "sound/SaltDirections.h"
#include "sound/ScaleTable.h"
#include "sound/TempoDivisions.h"

using namespace vorn::tarnelo;

// An index below zero gives the first chord and one past the end gives the last: -3 reads like 0,
// and 12 reads like 9.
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
    // The contents are compared here: if the table were shorter than the choice list, last and
    // last - 1 would both clamp to the same chord and this would fail. The next check compares
    // addresses, so getChord must return a reference to a stored vector rather than a fresh copy.
    EXPECT_NE (getChord (last), getChord (last - 1));
    EXPECT_EQ (&getChord (last), &getChord (last + 1));
}

TEST (MusicTables, HailScales)
{
    // The first scale is an empty vector, not one holding 0, so callers have to handle a scale
    // with no degrees. Negative indices land on it too.
    EXPECT_TRUE (getGranScale (0).empty());
    EXPECT_TRUE (getGranScale (-1).empty());
    EXPECT_EQ (getGranScale (3), (std::vector<int> { 0, 1, 3, 5, 7, 8, 10 }));
    EXPECT_EQ (getGranScale (6).size(), 12u);
    EXPECT_EQ (getGranScale (7), std::vector<int> { 0 });
    EXPECT_EQ (getGranScale (99), std::vector<int> { 0 });

    // Taking the last index from the parameter's range ties the table length to the choice list.
    // One step past it must reach the same stored vector, while one step before must reach a
    // different one.
    const int last = (int) getParamSpec (pid::granScale).max;
    EXPECT_EQ (&getGranScale (last), &getGranScale (last + 1));
    EXPECT_NE (&getGranScale (last), &getGranScale (last - 1));
}

TEST (MusicTables, Materials)
{
    // Index 7 is past the end and clamps to 4, which the address check below confirms; the four
    // values therefore hold for the in-range entry as well.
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
    // The four getters share one signature, so a plain function pointer lets a single table drive
    // them all.
    struct Case
    {
        double (*get) (int);
        int index;
        double expected;
    };
    // Each getter is probed past its upper end: getSweepRateBars gives 16 bars for index 4 and
    // still 16 for 5.
    const Case cases[] = {
        { getSweepRateBars, -1, 1.0 },  { getSweepRateBars, 2, 4.0 },   { getSweepRateBars, 4, 16.0 },
        { getSweepRateBars, 5, 16.0 },  { getMoveRateBars, 0, 1.0 },    { getMoveRateBars, 5, 32.0 },
        { getMoveRateBars, 9, 32.0 },   { getEcoTimeBeats, -2, 0.25 },  { getEcoTimeBeats, 1, 1.0 / 3.0 },
        { getEcoTimeBeats, 3, 0.75 },   { getEcoTimeBeats, 4, 2.0 / 3.0 }, { getEcoTimeBeats, 6, 1.5 },
        { getEcoTimeBeats, 7, 2.0 },    { getEcoTimeBeats, 8, 2.0 },    { getGranRateBeats, 0, 1.0 },
        { getGranRateBeats, 2, 1.0 / 3.0 }, { getGranRateBeats, 4, 1.0 / 6.0 }, { getGranRateBeats, 5, 0.125 },
        { getGranRateBeats, 6, 0.125 },
    };
    // The comparison is exact, so thirds and sixths must be stored as the nearest double, not as
    // shortened decimals.
    for (const auto& c : cases)
        EXPECT_EQ (c.get (c.index), c.expected) << c.index;

    // Three 1/8T hail steps fill one beat.
    EXPECT_NEAR (3.0 * getGranRateBeats (2), 1.0, 1e-15);
    // The caption order puts 3/16 before the shorter 1/4T.
    EXPECT_GT (getEcoTimeBeats (3), getEcoTimeBeats (4));
}

TEST (MusicTables, InsertCodesSkipTwelveAndThirteen)
{
    // Up to index 10 the code is the index plus 1; from 11 on it is the index plus 3, so 10 gives
    // 11 but 11 gives 14. Out-of-range indices take the end codes, 1 and 15.
    const std::pair<int, int> cases[] = { { -5, 1 }, { 0, 1 }, { 7, 8 }, { 10, 11 }, { 11, 14 }, { 12, 15 }, { 40, 15 } };
    for (const auto& [index, code] : cases)
        EXPECT_EQ (getFxInsertType (index), code) << index;
}

TEST (MusicTables, SaltDirectionsAreUnitVectorsRoundTheCircle)
{
    // Entry 16 is a quarter turn, 32 a half and 48 three quarters, which fits even steps of 360 /
    // 64 = 5.625 degrees. Components that should be zero get a tolerance because the sine or
    // cosine of a rounded multiple of pi is rarely exactly zero.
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

// Every entry, found through the caption of the choice that selects it, so that a table and the
// choice list it serves cannot drift apart.
namespace
{
// A missing caption is reported but does not stop the test, since the fatal ASSERT macros cannot
// be used in a function that returns a value. The negative index then goes on to the getter, so a
// value mismatch may follow the first failure.
int choiceIndex (int param, const char* caption)
{
    const auto& spec = getParamSpec (param);
    const int index = spec.choices.indexOf (caption);
    EXPECT_GE (index, 0) << spec.id << " has no choice " << caption;
    return index;
}
} // namespace

TEST (MusicTables, EveryEntryStandsUnderItsCaption)
{
    // Row order is free here, because the caption and not the position picks the entry.
    const std::pair<const char*, std::vector<int>> chords[] {
        { "ONE TONE", { 0 } },          { "MIN7", { 0, 3, 7, 10 } },     { "MIN9", { 0, 3, 7, 10, 14 } },
        { "MIN11", { 0, 3, 7, 10, 14, 17 } }, { "MIN7 OPEN", { 0, 7, 10, 15 } }, { "MIN6/9", { 0, 3, 7, 9, 14 } },
        { "SUS4", { 0, 5, 7, 10 } },    { "FIFTHS", { 0, 7, 12, 19 } },  { "QUARTAL", { 0, 5, 10, 15 } },
        { "OCTAVES", { 0, 12, 24 } },
    };
    for (const auto& [caption, offsets] : chords)
        EXPECT_EQ (getChord (choiceIndex (pid::genChord, caption)), offsets) << caption;
    // With distinct captions that are all found, equal counts mean that no choice is left
    // untested.
    EXPECT_EQ (getParamSpec (pid::genChord).choices.size(), (int) std::size (chords));

    // OCTAVES is also a chord caption, but there it spans 0, 12 and 24, while as a scale it is the
    // single degree 0. Captions are thus only meaningful together with their parameter.
    const std::pair<const char*, std::vector<int>> scales[] {
        { "LATCH", {} },
        { "MINOR", { 0, 2, 3, 5, 7, 8, 10 } },      { "DORIAN", { 0, 2, 3, 5, 7, 9, 10 } },
        { "PHRYGIAN", { 0, 1, 3, 5, 7, 8, 10 } },   { "PENTA", { 0, 3, 5, 7, 10 } },
        { "WHOLE TONE", { 0, 2, 4, 6, 8, 10 } },    { "CHROMATIC", { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } },
        { "OCTAVES", { 0 } },
    };
    for (const auto& [caption, degrees] : scales)
        EXPECT_EQ (getGranScale (choiceIndex (pid::granScale, caption)), degrees) << caption;
    EXPECT_EQ (getParamSpec (pid::granScale).choices.size(), (int) std::size (scales));

    // Rows are filled by position, so the field order must match the numbers below.
    struct MaterialCase { const char* caption; float dispersion, split, ring, top; };
    const MaterialCase materials[] {
        { "GLASS", 2.0f, 0.03f, 1.0f, 0.55f },  { "STEEL", 2.0f, 0.01f, 2.0f, 0.8f },
        { "BRASS", 1.9f, 0.05f, 1.5f, 0.3f },   { "PORCELAIN", 2.1f, 0.06f, 0.35f, 0.4f },
        { "TIN", 1.8f, 0.08f, 0.8f, 0.6f },
    };
    for (const auto& c : materials)
    {
        const auto& m = getMaterial (choiceIndex (pid::plateMaterial, c.caption));
        EXPECT_EQ (m.dispersion, c.dispersion) << c.caption;
        EXPECT_EQ (m.pairSplit, c.split) << c.caption;
        EXPECT_EQ (m.ring, c.ring) << c.caption;
        EXPECT_EQ (m.topDamping, c.top) << c.caption;
    }
    EXPECT_EQ (getParamSpec (pid::plateMaterial).choices.size(), (int) std::size (materials));

    // The jump from 11 to 14 between FREQ SHIFT and FILTER is intended; renumbering the codes
    // without a gap would fail here.
    const std::pair<const char*, int> inserts[] {
        { "DRIVE", 1 },      { "FOLD", 2 },     { "LOFI", 3 },     { "CHORUS", 4 },      { "PHASER", 5 },
        { "FLANGER", 6 },    { "RING", 7 },     { "STUTTER", 8 },  { "RESONATOR", 9 },   { "TAPE STOP", 10 },
        { "FREQ SHIFT", 11 }, { "FILTER", 14 }, { "DJ FILTER", 15 },
    };
    for (const auto& [caption, code] : inserts)
        EXPECT_EQ (getFxInsertType (choiceIndex (pid::fxType, caption)), code) << caption;
    EXPECT_EQ (getParamSpec (pid::fxType).choices.size(), (int) std::size (inserts));
}

TEST (MusicTables, TempoDivisionsStandUnderTheirCaptions)
{
    // Captions such as 1/8T and 1 BAR occur under two parameters, so each row names its parameter
    // beside the getter that belongs to it.
    struct Case { double (*get) (int); int param; const char* caption; double value; };
    const Case cases[] {
        { getSweepRateBars, pid::toneSweepRate, "1 BAR", 1 },   { getSweepRateBars, pid::toneSweepRate, "2 BARS", 2 },
        { getSweepRateBars, pid::toneSweepRate, "4 BARS", 4 },  { getSweepRateBars, pid::toneSweepRate, "8 BARS", 8 },
        { getSweepRateBars, pid::toneSweepRate, "16 BARS", 16 },
        { getMoveRateBars, pid::moveRate, "1 BAR", 1 },   { getMoveRateBars, pid::moveRate, "2 BARS", 2 },
        { getMoveRateBars, pid::moveRate, "4 BARS", 4 },  { getMoveRateBars, pid::moveRate, "8 BARS", 8 },
        { getMoveRateBars, pid::moveRate, "16 BARS", 16 }, { getMoveRateBars, pid::moveRate, "32 BARS", 32 },
        { getEcoTimeBeats, pid::ecoTime, "1/16", 0.25 },        { getEcoTimeBeats, pid::ecoTime, "1/8T", 0.3333333333333333 },
        { getEcoTimeBeats, pid::ecoTime, "1/8", 0.5 },          { getEcoTimeBeats, pid::ecoTime, "3/16", 0.75 },
        { getEcoTimeBeats, pid::ecoTime, "1/4T", 0.6666666666666666 }, { getEcoTimeBeats, pid::ecoTime, "1/4", 1 },
        { getEcoTimeBeats, pid::ecoTime, "3/8", 1.5 },          { getEcoTimeBeats, pid::ecoTime, "1/2", 2 },
        { getGranRateBeats, pid::granRate, "1/4", 1 },      { getGranRateBeats, pid::granRate, "1/8", 0.5 },
        { getGranRateBeats, pid::granRate, "1/8T", 0.3333333333333333 }, { getGranRateBeats, pid::granRate, "1/16", 0.25 },
        { getGranRateBeats, pid::granRate, "1/16T", 0.16666666666666666 }, { getGranRateBeats, pid::granRate, "1/32", 0.125 },
    };
    // The long decimals parse to the same doubles as 1.0 / 3.0 and its kin, which keeps exact
    // equality valid.
    for (const auto& c : cases)
        EXPECT_EQ (c.get (choiceIndex (c.param, c.caption)), c.value) << getParamSpec (c.param).id << " " << c.caption;

    // The rows of four parameters share one array, so each choice count is compared with only the
    // rows of that parameter: 5, 6, 8 and 6 in this order.
    for (int param : { (int) pid::toneSweepRate, (int) pid::moveRate, (int) pid::ecoTime, (int) pid::granRate })
        EXPECT_EQ (getParamSpec (param).choices.size(),
                   (int) std::count_if (std::begin (cases), std::end (cases), [=] (const Case& c) { return c.param == param; }))
            << getParamSpec (param).id;
}
