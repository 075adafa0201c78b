// The RANDOM roll on its own, with seeded sources: what it may change, where values land, the
// fix-ups, and how the amount widens it.

#include <gtest/gtest.h>
#include <cmath>
#include "editor/RandomRoll.h"
#include "editor/SoundParts.h"
#include "sound/ParamParts.h"

using namespace vorn::tarnelo;

namespace
{
/** A sound with every value somewhere in its range, whole where the row is. */
Values anySound (juce::Random& r)
{
    // Real rows take a fraction of their range, where nextFloat stops just short of 1. The other
    // rows draw a whole step: nextInt (n) gives 0 to n - 1, so the + 1 is what lets max come up. A
    // row from 0 to 3 calls nextInt (4) and gets 0, 1, 2 or 3.
    Values v {};
    for (int i = 0; i < numParams; ++i)
    {
        const auto& s = getParamSpec (i);
        v[(size_t) i] = s.kind == ParamKind::real ? s.min + r.nextFloat() * (s.max - s.min)
                                                  : (float) (s.min + r.nextInt ((int) (s.max - s.min) + 1));
    }
    return v;
}

bool fixedUp (int i)
{
    // Rows held to tighter limits than their own range, or mirrored, after the draw. The tests of
    // the general landing rules skip them, because a limit could move a value away from where the
    // plain draw put it.
    for (int p : { pid::genOctave, pid::toneLevel, pid::plateDecay, pid::plateGong, pid::granDensity, pid::spaceMix,
                   pid::spaceDecay, pid::fxMix, pid::ecoFeedback, pid::outLoss, pid::pickLX, pid::pickLY })
        if (i == p)
            return true;
    return false;
}

/** Every single part, then all nine. */
std::vector<juce::StringArray> partSets()
{
    std::vector<juce::StringArray> sets;
    // One part at a time shows up a roll that leaks into a part that was not ticked; with all of
    // them ticked, only the rows that never roll can show it.
    for (auto& key : soundparts::keys())
        sets.push_back ({ key });
    sets.push_back (soundparts::keys());
    return sets;
}
} // namespace

TEST (RandomRoll, ChangesOnlyTheTickedPartsAndKeepsEveryValueInRangeWithTheFixUps)
{
    // This source runs on through all the cases, so each starts from a different sound, while the
    // roll's own source is seeded afresh from the seed in the trace.
    juce::Random sounds (11);
    for (const auto& parts : partSets())
        for (float amount : { 0.0f, 0.6f, 1.0f })
            for (int seed = 1; seed <= 30; ++seed)
            {
                const auto before = anySound (sounds);
                juce::Random random (seed);
                const auto after = randomroll::roll (before, parts, amount, random);
                SCOPED_TRACE (parts.joinIntoString (" ") + " amount " + juce::String (amount) + " seed " + juce::String (seed));

                int changed = 0;
                for (int i = 0; i < numParams; ++i)
                {
                    const auto& s = getParamSpec (i);
                    const float v = after[(size_t) i];
                    // A ticked part is not enough: toggles and these three rows stay put even
                    // then. Unrolled rows are compared exactly, so they must come through bit for
                    // bit, not merely close.
                    const bool rollable = parts.contains (partOf (i)) && s.kind != ParamKind::toggle
                                       && i != pid::toneDirect && i != pid::saltLevel && i != pid::genFine;
                    if (! rollable)
                        EXPECT_EQ (v, before[(size_t) i]) << s.id;
                    changed += v != before[(size_t) i] ? 1 : 0;

                    EXPECT_GE (v, s.min) << s.id;
                    EXPECT_LE (v, s.max) << s.id;
                    if (s.kind != ParamKind::real)
                        EXPECT_EQ (v, std::round (v)) << s.id;
                }
                // Without this, a roll that handed back its input would pass many of the cases. It
                // holds at amount 0 too, which still means a small roll.
                EXPECT_GT (changed, 0);

                // The rows that belong to no part, the ON switches and the mix levels, by name.
                for (int i : { pid::outPlate, pid::outOutput, pid::tempo, pid::plateHand, pid::outWidth, pid::genOn,
                               pid::saltOn, pid::saltRim, pid::saltFresh, pid::ecoOn, pid::moveOn, pid::fxOn,
                               pid::spaceOn, pid::granOn, pid::toneDirect, pid::saltLevel, pid::genFine })
                    EXPECT_EQ (after[(size_t) i], before[(size_t) i]) << getParamSpec (i).id;

                // The tighter limits are checked for ticked parts only. The starting sound may lie
                // outside them, and an unticked part must keep such a value as it is.
                auto ticked = [&] (const char* part) { return parts.contains (part); };
                if (ticked ("TONE"))
                {
                    EXPECT_GE (after[pid::genOctave], 1.0f);
                    EXPECT_LE (after[pid::genOctave], 4.0f);
                    EXPECT_GE (after[pid::toneLevel], 0.45f);
                    EXPECT_LE (after[pid::toneLevel], 0.9f);
                }
                if (ticked ("PLATE"))
                {
                    EXPECT_GE (after[pid::plateDecay], 0.6f);
                    EXPECT_LE (after[pid::plateGong], 0.6f);
                }
                if (ticked ("POINTS"))
                {
                    // The distance is the sum of both axes. Left at (0.3, 0.2) and right at (0.4,
                    // 0.3) are 0.2 apart, which is too close, so the left must end at (0.6, 0.7).
                    // Mirroring alone has to be accepted as well: a right pickup near the middle
                    // has its mirror image near the middle too, still less than 0.3 away.
                    const float apart = std::abs (after[pid::pickLX] - after[pid::pickRX])
                                      + std::abs (after[pid::pickLY] - after[pid::pickRY]);
                    const bool mirrored = after[pid::pickLX] == 1.0f - after[pid::pickRX]
                                       && after[pid::pickLY] == 1.0f - after[pid::pickRY];
                    EXPECT_TRUE (apart >= 0.3f || mirrored);
                }
                if (ticked ("HAIL"))
                {
                    EXPECT_GE (after[pid::granDensity], 0.15f);
                    EXPECT_LE (after[pid::granDensity], 0.8f);
                }
                if (ticked ("SPACE"))
                {
                    EXPECT_LE (after[pid::spaceMix], 0.45f);
                    EXPECT_LE (after[pid::spaceDecay], 12.0f);
                }
                if (ticked ("FX"))
                    EXPECT_GE (after[pid::fxMix], 0.3f);
                if (ticked ("ECO"))
                {
                    EXPECT_LE (after[pid::ecoFeedback], 0.85f);
                    EXPECT_LE (after[pid::outLoss], 0.5f);
                }
            }
}

TEST (RandomRoll, TheSameSeedGivesTheSameRoll)
{
    juce::Random sounds (3);
    const auto before = anySound (sounds);
    // A roll advances the source it is given, so the repeat needs a second source with the same
    // seed rather than the first one used again.
    juce::Random a (42), b (42), c (43);
    const auto first = randomroll::roll (before, soundparts::keys(), 0.6f, a);
    EXPECT_EQ (randomroll::roll (before, soundparts::keys(), 0.6f, b), first);
    EXPECT_NE (randomroll::roll (before, soundparts::keys(), 0.6f, c), first);
}

TEST (RandomRoll, ASkewedValueLandsWithinHalfToTwiceItsCentresDistanceWhateverItWas)
{
    const auto all = soundparts::keys();
    juce::Random random (5);
    for (int i = 0; i < numParams; ++i)
    {
        const auto& s = getParamSpec (i);
        // A centre of 0 or less marks a linear row, which moves from where it was and so does not
        // follow this rule.
        if (s.centre <= 0.0f || partOf (i).isEmpty() || fixedUp (i))
            continue;
        // The distance is measured from the row's minimum, then cut to its range. With minimum 1
        // and centre 400 it is 399, giving 1 + 199.5 = 200.5 and 1 + 798 = 799.
        const float lo = std::max (s.min, s.min + (s.centre - s.min) / 2), hi = std::min (s.max, s.min + 2 * (s.centre - s.min));
        for (float start : { s.min, s.centre, s.max })
            for (float amount : { 0.0f, 1.0f })
                for (int n = 0; n < 50; ++n)
                {
                    Values v {};
                    for (int j = 0; j < numParams; ++j)
                        v[(size_t) j] = getParamSpec (j).defaultValue;
                    v[(size_t) i] = start;
                    const float after = randomroll::roll (v, all, amount, random)[(size_t) i];
                    EXPECT_GE (after, lo - 1.0e-3f) << s.id << " from " << start;
                    EXPECT_LE (after, hi + 1.0e-3f) << s.id << " from " << start;
                }
    }

    // ATTACK (1 to 8000 ms, centre 400) always lands between 200.5 and 799 ms.
    for (int n = 0; n < 200; ++n)
    {
        Values v {};
        // Starts from both ends of the range in turn, to show that the old value has no pull on
        // the new one.
        v[pid::toneAttack] = n % 2 == 0 ? 1.0f : 8000.0f;
        const float attack = randomroll::roll (v, { "TONE" }, 1.0f, random)[pid::toneAttack];
        EXPECT_GE (attack, 200.5f - 1.0e-3f);
        EXPECT_LE (attack, 799.0f + 1.0e-3f);
    }
}

TEST (RandomRoll, TheAmountWidensTheSpreadAndTheChanceOfANewChoice)
{
    const auto all = soundparts::keys();
    Values start {};
    for (int i = 0; i < numParams; ++i)
        start[(size_t) i] = getParamSpec (i).defaultValue;

    struct Tally
    {
        int choiceRolls = 0, choiceChanges = 0;
        double expectedChanges = 0;
        float widest = 0; // the largest move of a linear real, as a share of its range
        bool reachedBottom = false, reachedTop = false; // EXCITER ACROSS at either end
    };

    auto tally = [&] (float amount) {
        Tally t;
        juce::Random random (9);
        // The chance that a choice is drawn again: 0.3 at amount 0 and 0.9 at amount 1.
        const double chance = 0.3 + 0.6 * amount;
        for (int n = 0; n < 3000; ++n)
        {
            const auto after = randomroll::roll (start, all, amount, random);
            for (int i = 0; i < numParams; ++i)
            {
                const auto& s = getParamSpec (i);
                if (partOf (i).isEmpty() || fixedUp (i))
                    continue;
                if (s.kind == ParamKind::choice)
                {
                    ++t.choiceRolls;
                    t.choiceChanges += after[(size_t) i] != start[(size_t) i] ? 1 : 0;
                    // With four options at amount 0, a change is expected in 0.3 * 0.75 = 0.225 of
                    // the rolls.
                    t.expectedChanges += chance * (1.0 - 1.0 / (s.max + 1)); // the draw may land on the same one
                }
                else if (s.kind == ParamKind::real && s.centre <= 0.0f && i != pid::toneDirect && i != pid::saltLevel
                         && i != pid::genFine)
                {
                    // Skewed rows are left out because they land around their centre, however far
                    // that is from the start.
                    t.widest = std::max (t.widest, std::abs (after[(size_t) i] - start[(size_t) i]) / (s.max - s.min));
                }
            }
            // Exact equality is meant: a continuous draw would hardly ever hit 0 or 1, so reaching
            // them shows that moves past an end are held there.
            t.reachedBottom = t.reachedBottom || after[pid::exciteX] == 0.0f;
            t.reachedTop = t.reachedTop || after[pid::exciteX] == 1.0f;
        }
        return t;
    };

    const auto subtle = tally (0.0f);
    EXPECT_LE (subtle.widest, 0.12f + 1.0e-5f);
    // The lower bound catches a spread that has become too narrow, which the upper bound alone
    // would let through.
    EXPECT_GT (subtle.widest, 0.11f);
    EXPECT_NEAR (subtle.choiceChanges, subtle.expectedChanges, 0.05 * subtle.expectedChanges);
    EXPECT_FALSE (subtle.reachedBottom || subtle.reachedTop);

    const auto wild = tally (1.0f);
    // From a default in the middle no move can exceed half the range, so this relies on rows whose
    // default lies nearer one end.
    EXPECT_GT (wild.widest, 0.6f);
    EXPECT_NEAR (wild.choiceChanges, wild.expectedChanges, 0.05 * wild.expectedChanges);
    EXPECT_TRUE (wild.reachedBottom && wild.reachedTop);
}

TEST (RandomRoll, PickupsRolledCloseTogetherPartWithTheLeftOneMirrored)
{
    // Both pickups start on the same spot, and amount 0 moves them only a little, so many rolls
    // leave them less than 0.3 apart.
    Values v {};
    v[pid::pickLX] = v[pid::pickRX] = 0.3f;
    v[pid::pickLY] = v[pid::pickRY] = 0.2f;

    int mirrored = 0;
    juce::Random random (2);
    for (int n = 0; n < 200; ++n)
    {
        const auto after = randomroll::roll (v, { "POINTS" }, 0.0f, random);
        if (after[pid::pickLX] == 1.0f - after[pid::pickRX] && after[pid::pickLY] == 1.0f - after[pid::pickRY])
        {
            ++mirrored;
            // A move of at most 0.12 keeps the right pickup's X between 0.18 and 0.42, so its
            // mirror image lies between 0.58 and 0.82.
            EXPECT_GT (after[pid::pickLX], 0.5f); // the right pickup stayed near its corner
        }
    }
    // Not every roll has to mirror: moves in opposite directions can add up to 0.24 on each axis,
    // which is enough to part the pickups without help.
    EXPECT_GT (mirrored, 100);
}
