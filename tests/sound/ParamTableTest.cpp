/*
 * Pins the parameter table that getParamSpec serves by index. Chosen rows are compared with
 * literal values, the pid constants are matched to row ids, and a walk over all rows checks the
 * rules each kind must keep. The last tests fix choice captions, whose position is the value a
 * choice parameter holds, and the few ranges that break the usual pattern. A change to the table
 * therefore usually needs a matching change here, in the literal rows or in the counts per kind.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include "sound/ParamSpec.h"

using namespace vorn::tarnelo;

namespace
{
// The expected contents of one table row. The centre belongs to real rows and lies strictly inside
// their range when it is set; toggles, choices and integers carry 0 there, as do real rows without
// one.
struct RowCase
{
    int index;
    const char* id;
    const char* name;
    int kind;
    const char* unit;
    float min, max, defaultValue, centre;
};

// Rows chosen for what is easy to get wrong: skewed ranges, negative minima, units, the
// out-of-order rows late in the table and the first and last rows.
const RowCase rowCases[] = {
    { 0, "genOn", "GENERADOR", ParamKind::toggle, "", 0, 1, 0, 0 },
    { 1, "genRoot", "ROOT", ParamKind::choice, "", 0, 11, 9, 0 },
    { 2, "genOctave", "OCTAVE", ParamKind::integer, "", 0, 6, 2, 0 },
    { 6, "toneBeat", "BEAT", ParamKind::real, "Hz", 0, 20, 1.5f, 4 },
    { 7, "toneAttack", "ATTACK", ParamKind::real, "ms", 1, 8000, 6, 400 },
    { 14, "plateSize", "SIZE", ParamKind::real, "Hz", 8, 1500, 110, 160 },
    { 16, "plateDecay", "DECAY", ParamKind::real, "s", 0.1f, 30, 4, 3 },
    { 29, "saltTilt", "TILT", ParamKind::real, "", -1, 1, 0, 0 },
    { 32, "saltPitch", "PITCH", ParamKind::real, "Hz", 800, 16000, 5200, 4000 },
    { 35, "ecoTime", "ECO TIME", ParamKind::choice, "", 0, 7, 3, 0 },
    { 43, "outOutput", "OUTPUT", ParamKind::real, "dB", -24, 6, -3, 0 },
    { 44, "tempo", "TEMPO", ParamKind::real, "BPM", 40, 240, 122, 120 },
    { 45, "genWithPlay", "WITH PLAY", ParamKind::toggle, "", 0, 1, 1, 0 },
    { 46, "genFine", "FINE", ParamKind::real, "ct", -100, 100, 0, 0 },
    { 49, "plateFigure", "FIGURE", ParamKind::choice, "", 0, 24, 0, 0 },
    { 51, "saltGrain", "GRAIN", ParamKind::real, "ms", 0.3f, 12, 1.2f, 2 },
    { 56, "moveSize", "WANDER", ParamKind::real, "", 0, 1, 0, 0 },
    { 57, "moveTilt", "ROCK", ParamKind::real, "", 0, 1, 0, 0 },
    { 59, "fxType", "CAMBIO TYPE", ParamKind::choice, "", 0, 12, 11, 0 },
    { 64, "ecoPingPong", "PING-PONG", ParamKind::toggle, "", 0, 1, 1, 0 },
    { 68, "spaceDecay", "SPACE DECAY", ParamKind::real, "s", 0.2f, 30, 2.5f, 3 },
    { 70, "spacePredelay", "PREDELAY", ParamKind::real, "ms", 0, 250, 20, 40 },
    { 73, "outWidth", "WIDTH", ParamKind::real, "", 0, 2, 1, 0 },
    { 74, "toneMode", "MODE", ParamKind::choice, "", 0, 1, 1, 0 },
    { 83, "granSpread", "SPREAD", ParamKind::real, "oct", 0, 3, 1.5f, 0 },
    { 85, "granLength", "STEPS", ParamKind::integer, "", 2, 16, 8, 0 },
    { 88, "toneDecay", "DECAY", ParamKind::real, "ms", 5, 12000, 700, 1000 },
    { 89, "toneSustain", "SUSTAIN", ParamKind::real, "", 0, 1, 0.6f, 0 },
    { 90, "plateDamper", "DAMPER", ParamKind::real, "", 0, 1, 0.7f, 0 },
};
} // namespace

TEST (ParamTable, RowsHoldTheirValues)
{
    for (const auto& c : rowCases)
    {
        SCOPED_TRACE (c.id);
        const auto& p = getParamSpec (c.index);
        EXPECT_EQ (p.id, juce::String (c.id));
        EXPECT_EQ (p.name, juce::String (c.name));
        EXPECT_EQ (p.kind, c.kind);
        EXPECT_EQ (p.unit, juce::String (c.unit));
        EXPECT_FLOAT_EQ (p.min, c.min);
        EXPECT_FLOAT_EQ (p.max, c.max);
        EXPECT_FLOAT_EQ (p.defaultValue, c.defaultValue);
        EXPECT_FLOAT_EQ (p.centre, c.centre);
    }
}

TEST (ParamTable, IndexNamesMatchRowIds)
{
    // The constants and the rows are tied by position only. A row inserted in the middle without
    // moving the constants would shift the ids behind it, so the samples are spread from the first
    // row to the last.
    const std::pair<int, const char*> cases[] = {
        { pid::genOn, "genOn" },           { pid::toneDirect, "toneDirect" }, { pid::plateSize, "plateSize" },
        { pid::saltLevel, "saltLevel" },   { pid::tempo, "tempo" },           { pid::plateHand, "plateHand" },
        { pid::fxMix, "fxMix" },           { pid::spaceMix, "spaceMix" },     { pid::outWidth, "outWidth" },
        { pid::moveScatter, "moveScatter" }, { pid::granAccent, "granAccent" }, { pid::plateDamper, "plateDamper" },
    };
    for (const auto& [index, id] : cases)
        EXPECT_EQ (getParamSpec (index).id, juce::String (id)) << index;
}

TEST (ParamTable, IndexIsClampedToTheTable)
{
    EXPECT_EQ (getParamSpec (-1).id, "genOn");
    // The smallest int has no positive counterpart, so a clamp that negated the index first would
    // overflow here.
    EXPECT_EQ (getParamSpec (std::numeric_limits<int>::min()).id, "genOn");
    EXPECT_EQ (getParamSpec (91).id, "plateDamper");
    EXPECT_EQ (getParamSpec (1000).id, "plateDamper");
    // Equal addresses show that the call hands out a reference to the last row itself and not a
    // copy of it.
    EXPECT_EQ (&getParamSpec (1000), &getParamSpec (90));
}

TEST (ParamTable, EveryRowKeepsTheRulesOfItsKind)
{
    int counts[4] = {};
    std::set<juce::String> ids;

    for (int i = 0; i < numParams; ++i)
    {
        const auto& p = getParamSpec (i);
        SCOPED_TRACE (p.id.toStdString());

        // These two are assertions because the kind indexes counts, which has four places; a kind
        // outside 0 to 3 must end the test before the increment.
        ASSERT_GE (p.kind, 0);
        ASSERT_LE (p.kind, 3);
        ++counts[p.kind];

        // The insert reports false in second when the set already holds the id.
        EXPECT_TRUE (ids.insert (p.id).second) << "duplicate id";
        EXPECT_FALSE (p.id.isEmpty());
        EXPECT_FALSE (p.id.containsChar ('.'));
        EXPECT_TRUE (juce::CharacterFunctions::isLowerCase (p.id[0]));
        // Digits, spaces and signs have no upper case and pass, as in PING-PONG.
        EXPECT_EQ (p.name, p.name.toUpperCase());
        EXPECT_LT (p.min, p.max);
        EXPECT_GE (p.defaultValue, p.min);
        EXPECT_LE (p.defaultValue, p.max);

        switch (p.kind)
        {
            case ParamKind::toggle:
                EXPECT_EQ (p.min, 0.0f);
                EXPECT_EQ (p.max, 1.0f);
                EXPECT_TRUE (p.defaultValue == 0.0f || p.defaultValue == 1.0f);
                EXPECT_TRUE (p.unit.isEmpty());
                EXPECT_EQ (p.centre, 0.0f);
                EXPECT_TRUE (p.choices.isEmpty());
                break;
            case ParamKind::choice:
                EXPECT_EQ (p.min, 0.0f);
                // A choice value is an index into the captions, so 25 captions give a range of 0
                // to 24. Together with min below max above, this also demands at least two
                // captions.
                EXPECT_EQ (p.max, (float) (p.choices.size() - 1));
                // The default must be whole to name a caption; the range checks above already keep
                // it within the list.
                EXPECT_EQ (p.defaultValue, std::round (p.defaultValue));
                EXPECT_TRUE (p.unit.isEmpty());
                EXPECT_EQ (p.centre, 0.0f);
                break;
            case ParamKind::integer:
                // Whole bounds make both ends reachable in whole steps, as with granLength: 2 to
                // 16, default 8.
                EXPECT_EQ (p.min, std::round (p.min));
                EXPECT_EQ (p.max, std::round (p.max));
                EXPECT_EQ (p.defaultValue, std::round (p.defaultValue));
                EXPECT_TRUE (p.unit.isEmpty());
                EXPECT_EQ (p.centre, 0.0f);
                EXPECT_TRUE (p.choices.isEmpty());
                break;
            default: // real
                // A centre on either end would leave no range on one side of it. toneAttack, for
                // example, runs from 1 to 8000 with its centre at 400.
                EXPECT_TRUE (p.centre == 0.0f || (p.centre > p.min && p.centre < p.max));
                EXPECT_TRUE (p.choices.isEmpty());
                break;
        }
    }

    // The four counts add up to 91, the number of rows, so adding or removing a row breaks at
    // least one of them.
    EXPECT_EQ (counts[ParamKind::real], 61);
    EXPECT_EQ (counts[ParamKind::integer], 2);
    EXPECT_EQ (counts[ParamKind::toggle], 13);
    EXPECT_EQ (counts[ParamKind::choice], 15);
}

TEST (ParamTable, ChoiceCaptions)
{
    const auto& figure = getParamSpec (pid::plateFigure).choices;
    // One caption for FREE and 24 for the modes, so index n reads MODE n. The assertion guards the
    // access to index 24 below.
    ASSERT_EQ (figure.size(), 25);
    EXPECT_EQ (figure[0], "FREE");
    EXPECT_EQ (figure[1], "MODE 1");
    EXPECT_EQ (figure[24], "MODE 24");

    EXPECT_EQ (getParamSpec (pid::genRoot).choices[1], "C#");
    EXPECT_EQ (getParamSpec (pid::genChord).choices[5], "MIN6/9");
    // Joining the captions checks their number and order at once. Moving a caption would change
    // what an already stored index means.
    EXPECT_EQ (getParamSpec (pid::toneSweepRate).choices.joinIntoString (","), "1 BAR,2 BARS,4 BARS,8 BARS,16 BARS");
    EXPECT_EQ (getParamSpec (pid::moveRate).choices.joinIntoString (","), "1 BAR,2 BARS,4 BARS,8 BARS,16 BARS,32 BARS");
    EXPECT_EQ (getParamSpec (pid::ecoTime).choices.joinIntoString (","), "1/16,1/8T,1/8,3/16,1/4T,1/4,3/8,1/2");
    EXPECT_EQ (getParamSpec (pid::granRate).choices.joinIntoString (","), "1/4,1/8,1/8T,1/16,1/16T,1/32");
    EXPECT_EQ (getParamSpec (pid::fxType).choices[12], "DJ FILTER");
    // The default serves as the index, so this pins the caption a fresh sound starts with and
    // leaves its position open.
    EXPECT_EQ (getParamSpec (pid::spaceType).choices[(int) getParamSpec (pid::spaceType).defaultValue], "PLATE");
    EXPECT_EQ (getParamSpec (pid::granScale).choices[5], "WHOLE TONE");
    // BOW must stay 0 and STRIKE 1: fillLegacy gives a stored mode of 1 a sustain of 0 and a mode
    // of 0 a sustain of 1.
    EXPECT_EQ (getParamSpec (pid::toneMode).choices.joinIntoString (","), "BOW,STRIKE");
}

TEST (ParamTable, ValueTextsCanRelyOnTheOddRanges)
{
    // Unitless real rows are 0..1 except WIDTH (0..2) and TILT (-1..1).
    for (int i = 0; i < numParams; ++i)
    {
        const auto& p = getParamSpec (i);
        if (p.kind != ParamKind::real || p.unit.isNotEmpty())
            continue;
        SCOPED_TRACE (p.id.toStdString());
        // Comparing two truth values checks both directions: another unitless row that exceeds 1
        // fails, and so does WIDTH if it no longer does.
        EXPECT_EQ (p.max > 1.0f, i == pid::outWidth);
        EXPECT_EQ (p.min < 0.0f, i == pid::saltTilt);
    }

    // The two DECAY captions are told apart by unit and range.
    const auto& plate = getParamSpec (pid::plateDecay);
    const auto& tone = getParamSpec (pid::toneDecay);
    // Both are called DECAY, but the plate's runs up to 30 s and the tone's up to 12000 ms, so the
    // name alone does not identify the row.
    EXPECT_EQ (plate.name, tone.name);
    EXPECT_NE (plate.unit, tone.unit);
    EXPECT_NE (plate.max, tone.max);
}
