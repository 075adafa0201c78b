/*
 * Checks how parameter rows are grouped into parts and how values missing from an older sound are
 * filled in. The part tests ask partOf for a name by row index. The fill tests build an array with
 * a value for each row and a mask of the rows that count as stored, pass both to fillLegacy, which
 * changes the array in place, and compare the result. The helpers defaults, all and only make
 * these inputs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include "sound/LegacyFill.h"
#include "sound/ParamParts.h"

using namespace vorn::tarnelo;

TEST (ParamParts, RowsBelongToTheirParts)
{
    // A part is not one run of rows: TONE is expected at 0 and 11 and again at 45, 74 and 88, so a
    // single range per part would not do. Rows -1 and 91 lie just outside the table and give an
    // empty name.
    const std::pair<int, const char*> cases[] = {
        { 0, "TONE" },    { 11, "TONE" },   { 45, "TONE" },  { 48, "TONE" },  { 74, "TONE" },   { 75, "TONE" },
        { 88, "TONE" },   { 89, "TONE" },   { 12, "PLATE" }, { 18, "PLATE" }, { 49, "PLATE" },  { 90, "PLATE" },
        { 19, "POINTS" }, { 24, "POINTS" }, { 25, "SALT" },  { 33, "SALT" },  { 51, "SALT" },   { 76, "SALT" },
        { 77, "SALT" },   { 34, "ECO" },    { 39, "ECO" },   { 41, "ECO" },   { 42, "ECO" },    { 63, "ECO" },
        { 64, "ECO" },    { 52, "MOVE" },   { 57, "MOVE" },  { 78, "MOVE" },  { 58, "FX" },     { 62, "FX" },
        { 65, "SPACE" },  { 72, "SPACE" },  { 79, "HAIL" },  { 87, "HAIL" },
        { 40, "" },       { 43, "" },       { 44, "" },      { 50, "" },      { 73, "" },       { -1, "" },
        { 91, "" },
    };
    for (const auto& [index, part] : cases)
        EXPECT_EQ (partOf (index), juce::String (part)) << index;
}

TEST (ParamParts, OnlyTheOutputTempoAndHandHaveNoPart)
{
    const juce::StringArray names { "TONE", "PLATE", "POINTS", "SALT", "ECO", "MOVE", "FX", "SPACE", "HAIL" };
    for (int i = 0; i < numParams; ++i)
    {
        const bool none = i == pid::outPlate || i == pid::outOutput || i == pid::tempo
                       || i == pid::plateHand || i == pid::outWidth;
        // The loop walks the whole table, so a new row without a part fails here until it joins
        // the exceptions above.
        if (none)
            EXPECT_TRUE (partOf (i).isEmpty()) << i;
        else
            EXPECT_TRUE (names.contains (partOf (i))) << i;
    }
}

namespace
{
Values defaults()
{
    Values v {};
    for (int i = 0; i < numParams; ++i)
        v[(size_t) i] = getParamSpec (i).defaultValue;
    return v;
}

ValueMask all (bool flag)
{
    ValueMask m;
    m.fill (flag);
    return m;
}

/** Only the named rows are present. */
ValueMask only (std::initializer_list<int> rows)
{
    auto m = all (false);
    for (auto r : rows)
        m[(size_t) r] = true;
    return m;
}
} // namespace

TEST (LegacyFill, NothingStoredGivesTheOldBehaviour)
{
    Values v;
    // A row that fillLegacy leaves alone shows up as 123.
    v.fill (123.0f);
    fillLegacy (v, all (false));

    for (int i = 0; i < numParams; ++i)
    {
        SCOPED_TRACE (getParamSpec (i).id.toStdString());
        // These differ from the table's own defaults: toneMode is 1 and plateDamper 0.7 there, yet
        // a sound stored without them gets 0.
        if ((i >= pid::toneMode && i <= pid::granOn) || i == pid::plateDamper)
            EXPECT_EQ (v[(size_t) i], 0.0f);
        else if (i == pid::toneSustain)
            EXPECT_EQ (v[(size_t) i], 1.0f); // BOW holds
        else if (i == pid::toneDecay)
            EXPECT_EQ (v[(size_t) i], 900.0f); // the RELEASE default, not its own 700
        else
            EXPECT_EQ (v[(size_t) i], getParamSpec (i).defaultValue);
    }
}

TEST (LegacyFill, SustainFollowsTheStoredMode)
{
    // The mode is rounded to the nearest integer, halves to even: only a STRIKE (1) dies away.
    const std::pair<float, float> cases[] = {
        { 1.0f, 0.0f }, { 0.4f, 1.0f }, { 0.0f, 1.0f }, { 0.6f, 0.0f },
        { 1.4f, 0.0f }, { 0.5f, 1.0f }, { 1.5f, 1.0f },
    };
    // On the ties, 0.5 goes to 0 and 1.5 goes to 2, so neither counts as a 1 and both expect a
    // sustain of 1.
    for (const auto& [mode, sustain] : cases)
    {
        auto v = defaults();
        v[pid::toneMode] = mode;
        fillLegacy (v, only ({ pid::toneMode }));
        EXPECT_EQ (v[pid::toneSustain], sustain) << "mode " << mode;
        // The rounding serves the decision only: a stored 0.4 stays 0.4.
        EXPECT_EQ (v[pid::toneMode], mode);
    }
}

TEST (LegacyFill, DecayTakesTheReleaseInsideItsOwnRange)
{
    // toneDecay runs from 5 to 12000, so 20000 and 2 are pulled to the nearest end and 350 passes
    // unchanged.
    const std::pair<float, float> cases[] = { { 20000.0f, 12000.0f }, { 2.0f, 5.0f }, { 350.0f, 350.0f } };
    for (const auto& [release, decay] : cases)
    {
        auto v = defaults();
        v[pid::toneRelease] = release;
        fillLegacy (v, only ({ pid::toneRelease }));
        EXPECT_EQ (v[pid::toneDecay], decay) << "release " << release;
        EXPECT_EQ (v[pid::toneRelease], release);
    }
}

TEST (LegacyFill, PresentValuesAreNeverChanged)
{
    juce::Random rng (7);
    Values v;
    // The values run from -1 to just under 2, below the minimum of tempo (40) and of toneDecay
    // (5), so a present value must not even be clamped.
    for (auto& x : v)
        x = rng.nextFloat() * 3.0f - 1.0f;
    const auto before = v;
    fillLegacy (v, all (true));
    EXPECT_EQ (v, before);

    // A stored sustain and decay stand even when the mode and release are missing.
    auto w = defaults();
    w[pid::toneSustain] = 0.3f;
    w[pid::toneDecay] = 42.0f;
    fillLegacy (w, only ({ pid::toneSustain, pid::toneDecay }));
    EXPECT_EQ (w[pid::toneSustain], 0.3f);
    EXPECT_EQ (w[pid::toneDecay], 42.0f);
    EXPECT_EQ (w[pid::toneMode], 0.0f);
}

TEST (LegacyFill, NonFiniteStoredValuesCountAsMissing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    auto v = defaults();
    v[pid::toneLevel] = nan;
    v[pid::plateSize] = -inf;
    v[pid::saltKick] = inf;
    v[pid::toneMode] = inf;    // missing, so BOW ...
    v[pid::toneSustain] = nan; // ... and the sustain that goes with it
    v[pid::toneRelease] = nan; // missing, so the default, which the decay then takes
    v[pid::toneDecay] = inf;
    // The mask marks every row as present, so finiteness alone decides. The bad release has to be
    // replaced before the decay is derived from it, or the decay would take over the NaN.
    fillLegacy (v, all (true));

    for (auto x : v)
        EXPECT_TRUE (std::isfinite (x));
    EXPECT_EQ (v[pid::toneLevel], getParamSpec (pid::toneLevel).defaultValue);
    EXPECT_EQ (v[pid::plateSize], getParamSpec (pid::plateSize).defaultValue);
    EXPECT_EQ (v[pid::saltKick], 0.0f);
    EXPECT_EQ (v[pid::toneMode], 0.0f);
    EXPECT_EQ (v[pid::toneSustain], 1.0f);
    EXPECT_EQ (v[pid::toneRelease], 900.0f);
    EXPECT_EQ (v[pid::toneDecay], 900.0f);
    EXPECT_EQ (v[pid::genRoot], getParamSpec (pid::genRoot).defaultValue);
}
