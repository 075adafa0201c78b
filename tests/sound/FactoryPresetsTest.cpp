/*
 * Checks the built-in preset list as data, through the passes and the tuning that shape it, and as
 * sound. The data tests compare names, order and values with tables written out here, so a
 * deliberate change to a preset has to be made in those tables too. Small presets made with the
 * Builder exercise the group pass, the salt pass and the tuning apart from the real list. The
 * render tests play presets through a new engine and look at peak, loudness and the strongest
 * plate mode; the loudness test exists only in builds with NDEBUG.
 */
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "sound/FactoryPresets.h"
#include "sound/MaterialTable.h"
#include "sound/ShapeTable.h"

#include <cmath>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

using namespace vorn::tarnelo;

namespace
{
// Finds the first preset with exactly this name. A missing name is recorded as a failure that does
// not stop the test, and the first preset is returned so that the caller still holds a valid
// reference; further mismatches after that message are only its consequence.
const Preset& byName (const char* name)
{
    for (const auto& p : getFactoryPresets())
        if (p.name == name)
            return p;
    ADD_FAILURE() << "no preset " << name;
    return getFactoryPresets().front();
}

// Choices are stored as floats, so they are rounded before they are compared as whole numbers.
int choice (const Values& v, int index)
{
    return (int) std::nearbyint (v[(size_t) index]);
}

bool on (const Values& v, int index)
{
    return v[(size_t) index] > 0.5f;
}

// Splitting into words lets the promises below match whole words only: BELL does not match BELLS,
// and BEAT does not match BEATING.
juce::StringArray wordsOf (const juce::String& name)
{
    return juce::StringArray::fromTokens (name, " ", "");
}

// Mode shape at a plate point, looked up as the engine does (bilinear on the 64 x 64 grid).
float shapeAt (const ShapeTable::Mode& mode, float x, float y)
{
    // Grid values belong to cell centres, hence the half: x = 0.5 gives 31.5, midway between
    // columns 31 and 32. The upper limit stays just under 63 so that c + 1 and r + 1 never pass
    // the last index, 63; points beyond the outer centres take practically the edge value.
    const float u = juce::jlimit (0.0f, 62.999f, 64.0f * x - 0.5f);
    const float v = juce::jlimit (0.0f, 62.999f, 64.0f * y - 0.5f);
    const int c = (int) u, r = (int) v;
    const float fu = u - (float) c, fv = v - (float) r;
    const auto& g = mode.shape;
    // Blends along x in the two neighbouring rows first, then between those two results along y.
    const float top = g[(size_t) r][(size_t) c] + (g[(size_t) r][(size_t) c + 1] - g[(size_t) r][(size_t) c]) * fu;
    const float bottom = g[(size_t) r + 1][(size_t) c] + (g[(size_t) r + 1][(size_t) c + 1] - g[(size_t) r + 1][(size_t) c]) * fu;
    return top + (bottom - top) * fv;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// The list: names, groups, program numbers.

TEST (FactoryPresets, NamesAndGroupsInProgramOrder)
{
    // A vector of pairs rather than a map, because the order is what is tested: the position in
    // this list, counted through all groups, is the program number.
    const std::vector<std::pair<const char*, std::vector<const char*>>> groups {
        { "INIT", { "INIT" } },
        { "FIGURES", { "THE BENCH", "FOUR SQUARES", "CROSS AND RING", "STEEL STAR", "LONG GLASS", "PORCELAIN DISH",
                       "SLOW BOW", "SEARCHING", "HIGH FIGURE", "SAND DIAL", "NINE CELLS", "TEN LINES", "LATTICE",
                       "SIXTEEN", "WOVEN", "FIFTH RING", "FOUR PETALS", "SIX PETALS", "EIGHT PETALS", "BRASS ROSE",
                       "LONG LADDER", "LONG WINDOWS", "TIN GRID", "QUIET FIGURE", "ORBITING CROSS", "CHOSEN FIGURE" } },
        { "DUB", { "IRON CHAPEL", "SALT DUB", "BRASS FOG", "TIN ROOM", "COLD STEEPLE", "GREEN WATER", "ANVIL",
                   "LANTERN", "FAR RAIL", "DEEP KEEL", "TIDE", "NICKEL", "STEEL ON SALT", "SALT CATHEDRAL",
                   "GLASS STAB", "CUT GLASS", "IRON BELL", "HARBOUR", "NIGHT FERRY", "SODIUM LAMP", "COPPER ROOF",
                   "PIER LIGHT", "LEAD SKY", "BLUE IRON", "DRY DOCK", "FOG HORN", "MINE SHAFT", "HOLLOW KEY",
                   "SLOW CHAPEL", "SHIMMER CHAPEL", "SPRING TANK", "REVERSE TIDE" } },
        { "DATA", { "FAX PLATE", "MODEM", "LINE NOISE", "SHIFT REGISTER", "CRACKLE FIELD", "PARITY", "RELAY",
                    "BAR CODE", "PUNCH CARD", "HANDSHAKE", "DIAL UP", "STATIC", "CARRIER", "MORSE PLATE",
                    "CHECKSUM", "GRAIN DATA", "ERROR TONE", "RING DATA", "STUTTER PLATE" } },
        { "TONES", { "TEST TONE", "TWIN SINES", "SINE ON GLASS", "BEATING PAIR", "SUBTONE", "CALIBRATION",
                     "HIGH GLASS", "PURE CHORD", "SINE CHAPEL", "SLOW BEAT", "MOIRE", "OCTAVE GLASS", "DEEP SINE",
                     "FIFTH TONE" } },
        { "WORN", { "TILTED", "LAST GRAINS", "BURNT PLATE", "GONG SALT", "FADED", "CRUST", "SALT RUNS OFF",
                    "EMPTY PLATE", "CRACKED", "RUSTED", "HEAVY SALT", "WET SALT", "OLD FILM", "GONG STORM", "DUST",
                    "LAST LIGHT", "ROCKING SALT", "FROZEN ROOM" } },
        { "GRANIZO", { "FIRST HAIL", "TIN ROOF", "GLASS RAIN", "SALT STORM", "SLOW HAIL", "LATCHED BELLS", "SLEET",
                       "GRIT", "OCTAVE STONES", "HAIL ON BRASS", "PORCELAIN RAIN", "NIGHT HAIL", "SPRING HAIL",
                       "DUB HAIL", "WANDERING HAIL" } },
    };

    const auto& presets = getFactoryPresets();
    // The fixed indices further down, up to 124, rely on this size, so a wrong count ends the test
    // here.
    ASSERT_EQ (presets.size(), 125u);
    size_t program = 0;
    for (const auto& [group, names] : groups)
        for (const auto* name : names)
        {
            // Stops before reading past the end should the table above ever hold more names than
            // the list.
            ASSERT_LT (program, presets.size());
            EXPECT_EQ (presets[program].name, juce::String (name)) << "program " << program;
            EXPECT_EQ (presets[program].category, juce::String (group)) << name;
            ++program;
        }
    EXPECT_EQ (program, 125u);

    EXPECT_EQ (presets[0].name, "INIT");
    // One INIT and 26 FIGURES presets come first, so DUB begins at program 27.
    EXPECT_EQ (presets[27].name, "IRON CHAPEL");
    EXPECT_EQ (presets[124].name, "WANDERING HAIL");
    EXPECT_EQ (&getFactoryPresets(), &presets); // built once, the same list ever after

    // Names have to be unique because byName returns the first match; a second preset of the same
    // name could never be reached through it.
    std::set<juce::String> unique;
    for (const auto& p : presets)
        unique.insert (p.name);
    EXPECT_EQ (unique.size(), 125u);
}

// The eight presets whose every value is given: each value is the listed one or the default.
TEST (FactoryPresets, ListedPresetsTakeExactlyTheirValues)
{
    using namespace pid;
    // The values are those after both passes, so sustain and damper appear here as the group pass
    // leaves them. The outer map orders its keys by address, not by text: it is fine for walking
    // through, but looking up a name in it would not work reliably.
    const std::map<const char*, std::map<int, float>> listed {
        { "INIT", { { toneDirect, 0.144f }, { saltLevel, 0.3f }, { outPlate, 0.96f }, { outOutput, 0.2f },
                    { toneSustain, 0.45f }, { plateDamper, 0.75f } } },
        { "THE BENCH", { { genOn, 1 }, { toneAttack, 600 }, { toneRelease, 2500 }, { saltAmount, 0.85f },
                         { saltGrip, 0.3f }, { saltLevel, 0.3f }, { ecoOn, 0 }, { outOutput, -9.6f }, { toneMode, 0 },
                         { moveScatter, 0 }, { toneDecay, 1000 }, { toneSustain, 1 }, { plateDamper, 0 } } },
        { "FOUR SQUARES", { { genOn, 1 }, { genOctave, 3 }, { toneAttack, 600 }, { toneRelease, 2500 },
                            { toneDirect, 0.1308f }, { plateSize, 55 }, { plateDecay, 5 }, { plateGong, 0.1f },
                            { saltAmount, 0.8f }, { saltGrip, 0.3f }, { saltJump, 0.45f }, { saltLevel, 0.3f },
                            { ecoTime, 5 }, { ecoFeedback, 0.35f }, { ecoWow, 0.15f }, { ecoMix, 0.2f },
                            { outPlate, 0.872f }, { outOutput, -4.4f }, { toneMode, 0 }, { moveScatter, 0 },
                            { toneDecay, 1000 }, { toneSustain, 1 }, { plateDamper, 0 } } },
        { "IRON CHAPEL", { { genChord, 2 }, { toneAttack, 300 }, { toneRelease, 2500 }, { plateMaterial, 1 },
                           { plateTrack, 0.6f }, { plateDecay, 6 }, { plateGong, 0.3f }, { saltAmount, 0.5f },
                           { saltGrip, 0.4f }, { saltJump, 0.4f }, { saltLevel, 0.3f }, { ecoFeedback, 0.62f },
                           { ecoColour, 0.35f }, { ecoWow, 0.3f }, { ecoMix, 0.45f }, { outOutput, -5.9f },
                           { toneDecay, 3000 }, { toneSustain, 0.45f }, { plateDamper, 0.6f } } },
        { "FAX PLATE", { { genOctave, 3 }, { toneWave, 2 }, { toneLevel, 0.6f }, { toneAttack, 5 },
                         { toneRelease, 300 }, { toneDirect, 0.1344f }, { plateSize, 220 }, { plateDecay, 2 },
                         { plateBright, 0.7f }, { plateGong, 0.1f }, { saltAmount, 0.9f }, { saltGrip, 0.2f },
                         { saltJump, 0.6f }, { saltPitch, 9000 }, { saltLevel, 0.45f }, { ecoTime, 0 },
                         { ecoFeedback, 0.35f }, { ecoColour, 0.7f }, { ecoWow, 0 }, { ecoMix, 0.25f },
                         { outPlate, 0.896f }, { outOutput, -1.6f }, { toneDecay, 300 }, { toneSustain, 0.25f },
                         { plateDamper, 0.75f } } },
        { "TEST TONE", { { genOn, 1 }, { genOctave, 4 }, { toneAttack, 600 }, { toneRelease, 2500 },
                         { toneDirect, 0.366f }, { plateMaterial, 1 }, { plateSize, 440 }, { plateBright, 0.6f },
                         { plateGong, 0 }, { saltAmount, 0.3f }, { saltJump, 0.4f }, { saltLevel, 0.3f },
                         { ecoTime, 2 }, { ecoFeedback, 0.3f }, { ecoColour, 0.5f }, { ecoWow, 0 }, { ecoMix, 0.2f },
                         { outPlate, 0.244f }, { outDrive, 0.05f }, { outOutput, -10.6f }, { toneMode, 0 },
                         { moveScatter, 0 }, { toneDecay, 1000 }, { toneSustain, 1 }, { plateDamper, 0 } } },
        { "TILTED", { { toneDirect, 0.1404f }, { saltAmount, 0.9f }, { saltGrip, 0.3f }, { saltJump, 0.6f },
                      { saltTilt, 0.6f }, { saltRim, 0 }, { saltLevel, 0.3f }, { ecoTime, 5 }, { ecoFeedback, 0.55f },
                      { ecoColour, 0.35f }, { ecoWow, 0.3f }, { ecoMix, 0.35f }, { outPlate, 0.936f },
                      { outOutput, 0 }, { toneSustain, 0.45f }, { plateDamper, 0.75f } } },
        { "FIRST HAIL", { { toneAttack, 2 }, { outOutput, -8.4f }, { spaceMix, 0.2f }, { saltKick, 0.3f },
                          { granOn, 1 }, { granDensity, 0.45f }, { granSpread, 1 }, { granEvolve, 0.2f },
                          { toneDecay, 900 }, { toneSustain, 0 }, { plateDamper, 0 } } },
    };

    for (const auto& [name, values] : listed)
    {
        const auto& p = byName (name);
        for (int i = 0; i < numParams; ++i)
        {
            const auto it = values.find (i);
            // An index that is not listed must hold its default, so a preset that changes one
            // setting too many fails as surely as one with a wrong value.
            const float expected = it != values.end() ? it->second : getParamSpec (i).defaultValue;
            EXPECT_NEAR (p.values[(size_t) i], expected, 1e-6f) << name << " " << getParamSpec (i).id;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The two passes.

TEST (FactoryPresets, GroupPassSetsSustainDamperAndCapsRelease)
{
    // Sustain 0.9 and damper 0.1 are values the pass gives to no group, so finding them afterwards
    // proves that it left the preset alone.
    auto make = [] (const char* category, float release)
    {
        Builder b ("X", category);
        b.set (pid::toneRelease, release).set (pid::toneSustain, 0.9f).set (pid::plateDamper, 0.1f);
        return b.take();
    };
    // The order matters: each entry is compared with the expected row at the same index.
    std::vector<Preset> list { make ("DUB", 3000), make ("DATA", 3000), make ("WORN", 400), make ("INIT", 1000),
                               make ("GRANIZO", 3000), make ("FIGURES", 3000), make ("TONES", 3000),
                               make ("dub", 3000) };
    presets::applyGroupPass (list);

    struct Expect { float sustain, damper, release; };
    // Release is a cap, not a setting: DUB comes down from 3000 to 2500, DATA from 3000 to 900 and
    // INIT from 1000 to 900, while WORN keeps its 400. GRANIZO gets sustain and damper but keeps
    // its release, and FIGURES and TONES keep all three values.
    const Expect expected[] { { 0.45f, 0.6f, 2500 }, { 0.25f, 0.75f, 900 }, { 0.45f, 0.75f, 400 },
                              { 0.45f, 0.75f, 900 }, { 0, 0, 3000 }, { 0.9f, 0.1f, 3000 },
                              { 0.9f, 0.1f, 3000 }, { 0.9f, 0.1f, 3000 } }; // the last: case matters
    for (size_t i = 0; i < list.size(); ++i)
    {
        EXPECT_FLOAT_EQ (list[i].values[pid::toneSustain], expected[i].sustain) << i;
        EXPECT_FLOAT_EQ (list[i].values[pid::plateDamper], expected[i].damper) << i;
        EXPECT_FLOAT_EQ (list[i].values[pid::toneRelease], expected[i].release) << i;
    }
}

TEST (FactoryPresets, SaltPassCapsByName)
{
    // Every preset here is in the same category, so only the name can make the results differ.
    auto make = [] (const char* name, float level)
    {
        Builder b (name, "DATA");
        b.set (pid::saltLevel, level);
        return b.take();
    };
    std::vector<Preset> list { make ("FAX PLATE", 0.6f), make ("SALT STORM", 0.448f), make ("STATIC", 0.2f),
                               make ("THE BENCH", 0.5f), make ("STATIC ", 0.6f) };
    presets::applySaltPass (list);
    // FAX PLATE is cut from 0.6 to its higher cap of 0.45, and SALT STORM at 0.448 just fits under
    // that cap. STATIC stays at 0.2 because the pass never raises a level. THE BENCH gets the
    // ordinary cap of 0.3, and so does the last one, whose trailing space makes it a different
    // name.
    const float expected[] { 0.45f, 0.448f, 0.2f, 0.3f, 0.3f };
    for (size_t i = 0; i < list.size(); ++i)
        EXPECT_FLOAT_EQ (list[i].values[pid::saltLevel], expected[i]) << list[i].name;
}

TEST (FactoryPresets, EveryPresetFollowsItsGroup)
{
    // The names allowed the higher salt cap. A preset that is to be louder than 0.3 has to be
    // added here as well as in the pass.
    const std::set<juce::String> loudSalt { "CRACKLE FIELD", "GRAIN DATA", "SALT STORM", "FAX PLATE", "LINE NOISE",
                                            "STATIC" };
    for (const auto& p : getFactoryPresets())
    {
        const auto& v = p.values;
        SCOPED_TRACE (p.name.toStdString());
        EXPECT_LE (v[pid::saltLevel], loudSalt.count (p.name) ? 0.45f : 0.3f);

        // These groups are passed over by the group pass, so the full sustain and the open damper
        // must come from the presets themselves.
        if (p.category == "FIGURES" || p.category == "TONES")
        {
            EXPECT_TRUE (on (v, pid::genOn));
            EXPECT_EQ (choice (v, pid::toneMode), 0);
            EXPECT_EQ (v[pid::moveScatter], 0.0f);
            EXPECT_EQ (v[pid::toneSustain], 1.0f);
            EXPECT_EQ (v[pid::plateDamper], 0.0f);
            if (p.category == "TONES")
                EXPECT_EQ (v[pid::plateGong], 0.0f);
            EXPECT_FALSE (on (v, pid::granOn));
            continue;
        }
        // INIT is the one preset left out of this check.
        if (p.category != "INIT")
            EXPECT_FALSE (on (v, pid::genOn)) << "the generator stays off";

        if (p.category == "GRANIZO")
        {
            EXPECT_TRUE (on (v, pid::granOn));
            EXPECT_EQ (v[pid::toneSustain], 0.0f);
            EXPECT_EQ (v[pid::plateDamper], 0.0f);
            // Leaves before the release check at the end, because the pass sets no release cap for
            // this group.
            continue;
        }
        // INIT, DUB, DATA and WORN are left at this point. INIT and WORN share the same sustain,
        // damper and release cap, so two flags are enough to tell the cases apart.
        EXPECT_FALSE (on (v, pid::granOn));
        const bool dub = p.category == "DUB", data = p.category == "DATA";
        EXPECT_FLOAT_EQ (v[pid::toneSustain], data ? 0.25f : 0.45f);
        EXPECT_FLOAT_EQ (v[pid::plateDamper], dub ? 0.6f : 0.75f);
        EXPECT_LE (v[pid::toneRelease], dub ? 2500.0f : 900.0f);
    }

    // What the passes did to values the presets set themselves.
    EXPECT_FLOAT_EQ (byName ("FAX PLATE").values[pid::saltLevel], 0.45f);
    // Just below the cap of 0.45, so the value has to come through unchanged.
    EXPECT_FLOAT_EQ (byName ("SALT STORM").values[pid::saltLevel], 0.448f);
    EXPECT_FLOAT_EQ (byName ("IRON CHAPEL").values[pid::toneRelease], 2500.0f);
    // A release of 2500 would have become 900 had the pass treated FIGURES like INIT or WORN.
    EXPECT_FLOAT_EQ (byName ("THE BENCH").values[pid::toneRelease], 2500.0f);
    EXPECT_FLOAT_EQ (byName ("THE BENCH").values[pid::saltLevel], 0.3f);
}

// ---------------------------------------------------------------------------------------------
// Ranges, kinds, the parameters that no preset changes, and no two presets alike.

TEST (FactoryPresets, ValuesLieInTheirRangesAndKinds)
{
    for (const auto& p : getFactoryPresets())
        for (int i = 0; i < numParams; ++i)
        {
            const auto& spec = getParamSpec (i);
            const float v = p.values[(size_t) i];
            // A value that is not finite ends the test at once; a value out of range is reported
            // and the loop goes on, so one run lists them all.
            ASSERT_TRUE (std::isfinite (v));
            EXPECT_GE (v, spec.min) << p.name << " " << spec.id;
            EXPECT_LE (v, spec.max) << p.name << " " << spec.id;
            // Switches and choices travel as floats too. Whole values here mean that rounding them
            // in choice loses nothing.
            if (spec.kind != ParamKind::real)
                EXPECT_EQ (v, std::round (v)) << p.name << " " << spec.id << " must be whole";
        }
}

TEST (FactoryPresets, UntouchedParametersKeepTheirDefaults)
{
    using namespace pid;
    // Settings that belong to the player or the session as far as the presets are concerned: none
    // may set them. A preset that starts using one of these has to take it off this list.
    const int untouched[] { pickLX, pickLY, pickRX, pickRY, saltOn, saltFresh, tempo, genWithPlay, genFine,
                            toneGlide, toneVelocity, plateHand, saltGrain, moveOn, ecoPingPong, spacePredelay,
                            spaceFreeze, outWidth, toneHit, saltTune };
    for (const auto& p : getFactoryPresets())
        for (int i : untouched)
            EXPECT_EQ (p.values[(size_t) i], getParamSpec (i).defaultValue) << p.name << " " << getParamSpec (i).id;
}

TEST (FactoryPresets, EveryTwoPresetsDifferInSeveralSettings)
{
    const auto& presets = getFactoryPresets();
    // Starting b at a + 1 visits each pair once and never compares a preset with itself: 125
    // presets make 7750 pairs.
    for (size_t a = 0; a < presets.size(); ++a)
        for (size_t b = a + 1; b < presets.size(); ++b)
        {
            int differing = 0;
            for (int i = 0; i < numParams; ++i)
                if (std::abs (presets[a].values[(size_t) i] - presets[b].values[(size_t) i]) > 1e-6f)
                    ++differing;
            // Counts settings, not how far apart they are: a tiny change in eight parameters is
            // enough, a huge one in seven is not.
            EXPECT_GE (differing, 8) << presets[a].name << " and " << presets[b].name;
        }
}

// Names that promise a material, a shape, a room, an echo, an insert or a setting keep it.
TEST (FactoryPresets, NamesKeepTheirPromises)
{
    using namespace pid;
    // One word and the condition that every preset with that word in its name must meet. A name
    // with several listed words has to meet them all: IRON BELL needs both material 1 and shape 1.
    struct Promise
    {
        const char* word;
        std::function<bool (const Preset&)> holds;
    };
    // Both helpers return a test that captures its arguments by value, so it stays valid after the
    // helper has returned and can be kept in the table.
    auto is = [] (int index, int value) { return [=] (const Preset& p) { return choice (p.values, index) == value; }; };
    // Strictly greater, so the limits in the table lie a little under the lowest value allowed:
    // 0.79 admits 0.8, and 3.5 admits octave 4 but not 3.
    auto above = [] (int index, float value) { return [=] (const Preset& p) { return p.values[(size_t) index] > value; }; };
    const std::vector<Promise> promises {
        { "GLASS", is (plateMaterial, 0) }, { "STEEL", is (plateMaterial, 1) }, { "IRON", is (plateMaterial, 1) },
        { "BRASS", is (plateMaterial, 2) }, { "PORCELAIN", is (plateMaterial, 3) }, { "TIN", is (plateMaterial, 4) },
        { "LONG", is (plateShape, 2) }, { "SQUARES", is (plateShape, 0) }, { "CELLS", is (plateShape, 0) },
        { "GRID", is (plateShape, 0) }, { "STAR", is (plateShape, 1) }, { "DISH", is (plateShape, 1) },
        { "PETALS", is (plateShape, 1) }, { "ROSE", is (plateShape, 1) },
        { "BELL", is (plateShape, 1) }, { "BELLS", is (plateShape, 1) },
        { "SHIMMER", [] (const Preset& p) { return on (p.values, spaceOn) && choice (p.values, spaceType) == 4; } },
        { "SPRING", [] (const Preset& p) { return on (p.values, spaceOn) && choice (p.values, spaceType) == 3; } },
        { "ROOM", [] (const Preset& p) { return on (p.values, spaceOn) && choice (p.values, spaceType) == 1; } },
        { "REVERSE", [] (const Preset& p) { return on (p.values, ecoOn) && choice (p.values, ecoType) == 3; } },
        { "STUTTER", [] (const Preset& p) { return on (p.values, fxOn) && choice (p.values, fxType) == 7; } },
        { "DUB", [] (const Preset& p) { return on (p.values, ecoOn) && p.values[ecoFeedback] >= 0.5f && p.values[ecoMix] >= 0.4f; } },
        { "LATCHED", is (granScale, 0) }, { "SINE", is (toneWave, 0) }, { "TWIN", is (toneWave, 1) },
        { "BEATING", is (toneWave, 1) }, { "BEAT", is (toneWave, 1) }, { "NOISE", is (toneWave, 3) },
        { "STATIC", is (toneWave, 3) }, { "FIFTH", is (genChord, 7) }, { "CHORD", above (genChord, 0.5f) },
        { "GONG", above (plateGong, 0.79f) }, { "ORBITING", above (moveOrbit, 0) }, { "ROCKING", above (moveTilt, 0) },
        { "WANDERING", above (moveSize, 0) }, { "CHOSEN", above (plateFigure, 0.5f) },
        { "EMPTY", [] (const Preset& p) { return p.values[saltAmount] == 0.0f; } },
        { "HEAVY", above (saltAmount, 0.89f) }, { "HIGH", above (genOctave, 3.5f) },
        { "DEEP", [] (const Preset& p) { return choice (p.values, genOctave) <= 1; } },
        { "TILTED", [] (const Preset& p) { return p.values[saltTilt] != 0.0f; } },
        { "RUNS", [] (const Preset& p) { return ! on (p.values, saltRim); } },
    };

    // Without this count the test would also pass if no word matched any name, having checked
    // nothing.
    int kept = 0;
    for (const auto& p : getFactoryPresets())
    {
        const auto words = wordsOf (p.name);
        for (const auto& promise : promises)
            if (words.contains (promise.word))
            {
                EXPECT_TRUE (promise.holds (p)) << p.name << " does not keep " << promise.word;
                ++kept;
            }
        // Kept out of the table because the word means different settings by group: the grain
        // scale in GRANIZO, the generator's chord elsewhere.
        if (words.contains ("OCTAVE"))
            EXPECT_TRUE (p.category == "GRANIZO" ? choice (p.values, granScale) == 7 : choice (p.values, genChord) == 9)
                << p.name;
    }
    EXPECT_GT (kept, 40); // the table matched the names it was written for
}

// ---------------------------------------------------------------------------------------------
// Tuning.

TEST (FactoryPresets, TunedPresetsSizeTheirPlateToTheChosenMode)
{
    // The inputs of a tuning (mode pair, shape, material, root and octave) beside its expected
    // results: the index and kind of the mode it picks, and the plate size in Hz.
    struct Case
    {
        const char* name;
        int m, n, shape, material, root, octave, mode, kind;
        float size;
    };
    const Case cases[] {
        { "FOUR SQUARES", 2, 2, 0, 0, 9, 3, 5, 0, 55.0f },
        { "CROSS AND RING", 2, 2, 1, 0, 2, 3, 12, 1, 11.64f },
        { "STEEL STAR", 3, 2, 1, 1, 7, 3, 17, 1, 11.78f },
        { "LONG GLASS", 3, 2, 2, 0, 4, 3, 10, 0, 30.50f },
        { "PORCELAIN DISH", 1, 2, 1, 3, 5, 3, 8, 1, 17.39f },
        { "SLOW BOW", 1, 2, 0, 1, 9, 2, 3, 1, 43.56f },
        { "HIGH FIGURE", 3, 4, 0, 0, 9, 4, 20, 1, 34.17f },
        { "SAND DIAL", 0, 2, 1, 2, 2, 3, 5, 0, 30.28f },
        { "NINE CELLS", 0, 3, 0, 0, 9, 3, 6, 1, 47.46f },
        { "TEN LINES", 1, 3, 0, 1, 7, 3, 8, 1, 38.81f },
        { "LATTICE", 2, 3, 0, 0, 2, 4, 10, 1, 43.86f },
        { "SIXTEEN", 0, 4, 0, 1, 9, 3, 12, 1, 27.23f },
        { "WOVEN", 3, 3, 0, 2, 4, 3, 16, 0, 20.44f },
        { "FIFTH RING", 0, 3, 1, 0, 5, 4, 14, 0, 26.97f },
        { "FOUR PETALS", 2, 1, 1, 1, 9, 3, 3, 1, 47.76f },
        { "SIX PETALS", 3, 1, 1, 0, 2, 3, 6, 1, 20.25f },
        { "EIGHT PETALS", 4, 1, 1, 2, 7, 3, 10, 1, 21.03f },
        { "BRASS ROSE", 4, 2, 1, 2, 10, 3, 23, 1, 12.21f },
        { "LONG LADDER", 5, 1, 2, 1, 0, 3, 16, 0, 16.90f },
        { "LONG WINDOWS", 2, 3, 2, 0, 6, 3, 15, 0, 24.36f },
        { "TIN GRID", 2, 4, 0, 4, 9, 3, 17, 1, 25.64f },
        { "QUIET FIGURE", 1, 2, 0, 0, 9, 2, 3, 1, 42.72f },
        { "SALT RUNS OFF", 2, 2, 0, 0, 9, 3, 5, 0, 55.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto& v = byName (c.name).values;
        EXPECT_EQ (choice (v, pid::plateShape), c.shape);
        EXPECT_EQ (choice (v, pid::plateMaterial), c.material);
        EXPECT_EQ (choice (v, pid::genRoot), c.root);
        EXPECT_EQ (choice (v, pid::genOctave), c.octave);

        // Four significant digits: half a unit of the fourth digit.
        const float unit = std::pow (10.0f, std::floor (std::log10 (c.size)) - 3.0f);
        EXPECT_NEAR (v[pid::plateSize], c.size, 0.5f * unit + 1e-4f);

        // The mode the tuning found, and that the tuned mode really sounds at the root note.
        const auto& table = getShapeTable (c.shape);
        // The index comes from this table, so reordering the modes of a shape breaks these cases
        // even if the presets still sound the same.
        const auto& mode = table.modes[(size_t) c.mode];
        EXPECT_EQ (mode.m, c.m);
        EXPECT_EQ (mode.n, c.n);
        EXPECT_EQ (mode.kind, c.kind);
        const auto& mat = getMaterial (c.material);
        // The size is the frequency of the table's first mode. The ratio of the tuned mode to it
        // is bent by the material's dispersion, and a mode of kind 1 is shifted by the pair split
        // as well. For FOUR SQUARES the factor is 4, so 55 Hz becomes 220 Hz.
        const float hz = v[pid::plateSize] * std::pow (mode.freq / table.modes[0].freq, mat.dispersion / 2)
                       * (1 + (float) mode.kind * mat.pairSplit);
        // Semitones are counted from the A at 440 Hz, which is 9 + 12 * 4 = 57. Root 9 in octave 3
        // gives 45, twelve below it, so 220 Hz.
        const float note = 440.0f * std::pow (2.0f, (float) (c.root + 12 * c.octave - 57) / 12.0f);
        // Compares the ratio, so the tolerance is the same at every pitch: one part in ten
        // thousand, about a sixth of a cent.
        EXPECT_NEAR (hz / note, 1.0f, 1e-4f);

        // Unless something moves it, the exciter sits where that mode moves, so the bow can
        // drive it and the salt draws its figure.
        if (v[pid::moveOrbit] == 0.0f)
            EXPECT_GE (std::abs (shapeAt (mode, v[pid::exciteX], v[pid::exciteY])), 0.5f);
    }

    // Exactly these 23 presets are tuned: every other FIGURES preset keeps a size it chose.
    for (const auto* untuned : { "THE BENCH", "SEARCHING", "ORBITING CROSS", "CHOSEN FIGURE" })
        EXPECT_EQ (byName (untuned).values[pid::plateSize], 110.0f) << untuned;
}

// Each block starts from a new Builder, so settings of one case do not reach the next. Every
// setting has to come before tuneTo, which works out the size from what is set at that moment.
TEST (FactoryPresets, BuilderTuning)
{
    {
        Builder b ("T", "FIGURES");
        b.set (pid::genOctave, 3).tuneTo (2, 2);
        EXPECT_EQ (b.values[pid::plateSize], 55.0f); // SQUARE (2, 2): freq 8 over 2, h = 4, A3 = 220 Hz
    }
    {
        Builder b ("T", "FIGURES");
        b.set (pid::plateMaterial, 1).tuneTo (1, 2);
        // With no octave set the note is 110 Hz. The mode lies 2.5 times above the first one, and
        // the split of material 1 makes that 2.525.
        EXPECT_NEAR (b.values[pid::plateSize], 110.0f / 2.525f, 1e-4f);
    }
    {
        // A pair the table lacks (SQUARE has no m > n) leaves the size as it was.
        Builder b ("T", "FIGURES");
        // 123 is a size that no tuning here would arrive at, so finding it again shows that
        // nothing was written.
        b.set (pid::plateSize, 123).tuneTo (2, 1);
        EXPECT_EQ (b.values[pid::plateSize], 123.0f);
        b.tuneTo (0, 0);
        EXPECT_EQ (b.values[pid::plateSize], 123.0f);
        b.tuneTo (11, 11);
        EXPECT_EQ (b.values[pid::plateSize], 123.0f);
    }
    {
        // The size is clamped to 8 .. 1500 Hz: B in octave 6 on the first mode is 1975.5 Hz.
        Builder b ("T", "FIGURES");
        b.set (pid::genRoot, 11).set (pid::genOctave, 6).tuneTo (1, 1);
        EXPECT_EQ (b.values[pid::plateSize], 1500.0f);
        // C0 is about 16.35 Hz; divided by 25 that leaves about 0.65 Hz, far below the lower
        // limit.
        b.set (pid::genRoot, 0).set (pid::genOctave, 0).tuneTo (5, 5); // C0 over a factor of 25
        EXPECT_EQ (b.values[pid::plateSize], 8.0f);
    }
    {
        // Choice values are rounded and clamped: shape 7 reads as LONG, where (0, 2) exists.
        Builder b ("T", "FIGURES");
        b.set (pid::plateShape, 7).set (pid::genOctave, 3).tuneTo (0, 2);
        // Shape 7 is cut to 2, the last one. The mode's frequency over that of the first is 4 /
        // 1.390625, about 2.876, so A3 needs a plate of about 76.5 Hz.
        EXPECT_NEAR (b.values[pid::plateSize], 220.0f / (4.0f / 1.390625f), 1e-3f);
    }
}

// ---------------------------------------------------------------------------------------------
// Rendering: every preset sounds, and the presets sit at comparable loudness.

namespace
{
// The audition phrase: the generator groups hold their own chord; the others are played five
// notes (the hail runs by itself in the GRANIZO presets). Returns the RMS over the phrase in dB,
// or NaN when a sample is not finite; `peak` takes the largest sample.
float renderPhrase (const Preset& p, double rate, double seconds, float& peak)
{
    struct Note { double start, length; int note; };
    // Start and length are in seconds. The last note ends at 3.5 s, so a longer render also
    // measures the tail, while a short one leaves out the later notes.
    const Note notes[] { { 0.0, 0.35, 45 }, { 0.5, 0.35, 48 }, { 1.0, 0.35, 52 }, { 1.5, 0.35, 55 }, { 2.5, 1.0, 57 } };
    const bool generator = p.category == "FIGURES" || p.category == "TONES";

    // A new engine for each call, so nothing still ringing from one preset is counted in the next.
    auto engine = std::make_unique<Engine>();
    engine->prepare (rate);
    const Transport transport;
    const int total = (int) std::lround (seconds * rate);
    constexpr int blockSize = 512;
    juce::AudioBuffer<float> block (2, blockSize);
    double sumSquares = 0.0;
    peak = 0.0f;
    for (int start = 0; start < total; start += blockSize)
    {
        // The last block may be shorter: 1.5 s at 22050 Hz is 33075 samples, which is 64 full
        // blocks and one of 307.
        const int n = std::min (blockSize, total - start);
        juce::MidiBuffer midi;
        for (const auto& note : notes)
        {
            if (generator)
                break;
            // An event goes into the one block that contains its sample, at an offset from the
            // start of that block. The note at 0.5 s falls on sample 11025 and lands 273 samples
            // into the block starting at 10752.
            const int on = (int) std::lround (note.start * rate), off = (int) std::lround ((note.start + note.length) * rate);
            if (on >= start && on < start + n)
                midi.addEvent (juce::MidiMessage::noteOn (1, note.note, (juce::uint8) 100), on - start);
            if (off >= start && off < start + n)
                midi.addEvent (juce::MidiMessage::noteOff (1, note.note), off - start);
        }
        // The last argument keeps the memory already allocated when the final block is shorter.
        block.setSize (2, n, false, false, true);
        engine->process (p.values, block, midi, transport);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
            {
                const float x = block.getSample (ch, i);
                // Has to be tested before the peak: std::max keeps its first argument when the
                // second is NaN, so a bad sample would leave no trace there.
                if (! std::isfinite (x))
                    return std::numeric_limits<float>::quiet_NaN();
                sumSquares += (double) x * x;
                peak = std::max (peak, std::abs (x));
            }
    }
    // The sum covers both channels, hence twice the sample count. Ten times the logarithm of the
    // mean square equals twenty times that of the RMS, and the tiny addend turns pure silence into
    // -300 dB instead of minus infinity.
    return (float) (10.0 * std::log10 (sumSquares / (2.0 * total) + 1e-30));
}

#ifdef NDEBUG
constexpr int renderStride = 1; // every preset
#else
// Takes programs 0, 9, 18 and so on up to 117, which makes 14 of the 125.
constexpr int renderStride = 9; // a spread of presets, so a debug run stays quick
#endif
} // namespace

TEST (FactoryPresetsRender, EveryPresetSoundsFiniteAndBelowTheCeiling)
{
    const auto& presets = getFactoryPresets();
    for (size_t i = 0; i < presets.size(); i += renderStride)
    {
        float peak = 0.0f;
        // At 1.5 s the fourth note would start one sample after the end, so the played presets are
        // judged on their first three notes.
        const float rms = renderPhrase (presets[i], 22050.0, 1.5, peak);
        // Not finite ends the whole test, while a silent or too loud preset is reported and the
        // rest are still rendered.
        ASSERT_FALSE (std::isnan (rms)) << presets[i].name << " renders a sample that is not finite";
        EXPECT_GT (rms, -70.0f) << presets[i].name << " is silent";
        EXPECT_LT (peak, 1.0f) << presets[i].name << " reaches full scale";
    }
}

// A FIGURES preset draws its figure: after a second and a half of bowing, the mode it was tuned
// to (or that FIGURE holds) rings stronger than any other.
TEST (FactoryPresetsRender, FiguresRingTheirChosenMode)
{
    // The mode index expected for each preset. For the tuned ones it equals the mode in the tuning
    // cases above; ORBITING CROSS and CHOSEN FIGURE are not tuned and have their own. THE BENCH
    // and SEARCHING are not tested for a single mode.
    const std::vector<std::pair<const char*, int>> figures {
        { "FOUR SQUARES", 5 }, { "CROSS AND RING", 12 }, { "STEEL STAR", 17 }, { "LONG GLASS", 10 },
        { "PORCELAIN DISH", 8 }, { "SLOW BOW", 3 }, { "HIGH FIGURE", 20 }, { "SAND DIAL", 5 }, { "NINE CELLS", 6 },
        { "TEN LINES", 8 }, { "LATTICE", 10 }, { "SIXTEEN", 12 }, { "WOVEN", 16 }, { "FIFTH RING", 14 },
        { "FOUR PETALS", 3 }, { "SIX PETALS", 6 }, { "EIGHT PETALS", 10 }, { "BRASS ROSE", 23 },
        { "LONG LADDER", 16 }, { "LONG WINDOWS", 15 }, { "TIN GRID", 17 }, { "QUIET FIGURE", 3 },
        { "ORBITING CROSS", 2 }, { "CHOSEN FIGURE", 10 },
    };
    for (const auto& [name, mode] : figures)
    {
        auto engine = std::make_unique<Engine>();
        engine->prepare (22050.0);
        juce::AudioBuffer<float> block (2, 512);
        // 65 blocks of 512 samples are 33280 samples, about 1.51 s. No MIDI is sent, because these
        // presets have the generator on.
        for (int b = 0; b < 65; ++b)
            engine->process (byName (name).values, block, {}, Transport {});
        // Stays at -1 if no mode holds any energy, so a silent plate cannot pass for one ringing
        // in mode 0.
        int strongest = -1;
        float most = 0.0f;
        for (int k = 0; k < engine->plate.modeCount; ++k)
        {
            // The squared magnitude of the mode's complex state. Leaving out the square root does
            // not change which mode is largest.
            const float e = engine->plate.modeRe[k] * engine->plate.modeRe[k] + engine->plate.modeIm[k] * engine->plate.modeIm[k];
            if (e > most)
            {
                most = e;
                strongest = k;
            }
        }
        EXPECT_EQ (strongest, mode) << name;
    }
}

#ifdef NDEBUG
// The whole phrase, every preset: loudness within 6 dB of the median of all presets.
TEST (FactoryPresetsRender, LoudnessLiesWithinSixDecibelsOfTheMedian)
{
    const auto& presets = getFactoryPresets();
    std::vector<float> rms;
    for (const auto& p : presets)
    {
        float peak = 0.0f;
        // Six seconds hold all five notes and 2.5 s of decay after the last one, so long tails
        // count towards the loudness.
        rms.push_back (renderPhrase (p, 22050.0, 6.0, peak));
    }
    // Sorts a copy, because rms has to stay in program order for the names in the messages below.
    auto sorted = rms;
    std::sort (sorted.begin(), sorted.end());
    // With 125 presets both indices are 62 and the median is that single value; with an even
    // number it would be the mean of the two in the middle.
    const float median = 0.5f * (sorted[sorted.size() / 2] + sorted[(sorted.size() - 1) / 2]);
    for (size_t i = 0; i < presets.size(); ++i)
        EXPECT_NEAR (rms[i], median, 6.0f) << presets[i].name;
}
#endif
