/*
 * Checks the processor's parameters against the spec table and against fixed expected results. The
 * table gives rows 0 to 90 and the pad axes follow as 91 to 94, so a row index works both for
 * getParamSpec and for processor.params. The tests go from how parameters are built (order, kind,
 * range, default, skew) to how values are shown and typed, then to the pad's choice of targets and
 * to setting plain values. Values cross between plain units and the normalised 0 to 1 form on the
 * way, which is why many comparisons allow a small tolerance.
 */
#include "ProcessorFixture.h"
#include "sound/ParamSpec.h"
#include <gtest/gtest.h>
#include <map>

using namespace testsupport;
using vorn::tarnelo::ParamKind;
using vorn::tarnelo::getParamSpec;

namespace
{
struct ParametersTest : ::testing::Test
{
    // GoogleTest builds a new fixture for each test, so a value set in one test can't leak into
    // the next.
    VornTarneloProcessor processor;

    // Takes table ids and pad ids alike. The id must name an existing parameter, because the
    // result is a reference. The check is an EXPECT since ASSERT macros only work in functions
    // returning void.
    juce::RangedAudioParameter& param (const juce::String& id)
    {
        auto* p = processor.apvts.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    // Takes a plain value but asks for the text as a host does, from the normalised position, so
    // the result includes the float round trip.
    juce::String textAt (const juce::String& id, float plain)
    {
        auto& p = param (id);
        return p.getText (p.convertTo0to1 (plain), 0);
    }
};
} // namespace

TEST_F (ParametersTest, TheHostSeesTheTableThenThePadInOrder)
{
    const auto& all = processor.getParameters();
    // An ASSERT, because the loop below indexes up to 94 and must not run on a shorter list.
    ASSERT_EQ (all.size(), 95);
    for (int i = 0; i < 95; ++i)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (all[i]);
        ASSERT_NE (p, nullptr);
        if (i < 91)
        {
            const auto& row = getParamSpec (i);
            EXPECT_EQ (p->getParameterID(), row.id) << i;
            // The 100 is a maximum length, large enough here that names aren't cut short before
            // the comparison.
            EXPECT_EQ (p->getName (100), row.name) << i;
            // processor.params is checked for the table rows only; the pad axes are looked up
            // through midiMap->params, which uses the same numbering and carries on past 90.
            EXPECT_EQ (processor.params[(size_t) i], p);
            EXPECT_EQ (p->getVersionHint(), 1);
        }
        else
        {
            // Index 91 gives X and index 94 gives W, so the order of the letters is the order of
            // the axes.
            const juce::String letter = juce::String::charToString (juce::String ("XYZW")[i - 91]);
            EXPECT_EQ (p->getParameterID(), "pad" + letter);
            EXPECT_EQ (p->getName (100), "PAD " + letter);
            EXPECT_EQ (processor.midiMap->params[(size_t) i], p) << "MIDI targets 91..94 are the pad axes";
        }
    }
    // The loop compares the parameters with the table itself, so it would still pass if both were
    // reordered together. These two fixed entries pin the first and the last row.
    EXPECT_EQ (all[0]->getName (100), "GENERADOR");
    EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (all[90])->getParameterID(), "plateDamper");
}

TEST_F (ParametersTest, EachRowBecomesTheParameterOfItsKind)
{
    for (int i = 0; i < 91; ++i)
    {
        SCOPED_TRACE (getParamSpec (i).id);
        const auto& row = getParamSpec (i);
        // The pointer has the common base type, so the casts below are what prove which concrete
        // parameter class was built for the row.
        auto* p = processor.params[(size_t) i];
        const auto& range = p->getNormalisableRange();
        switch (row.kind)
        {
            case ParamKind::real:
                ASSERT_NE (dynamic_cast<juce::AudioParameterFloat*> (p), nullptr);
                EXPECT_FLOAT_EQ (range.start, row.min);
                EXPECT_FLOAT_EQ (range.end, row.max);
                // An interval of 0 means the range doesn't snap, so a real parameter can take
                // values between steps.
                EXPECT_EQ (range.interval, 0.0f);
                EXPECT_FALSE (range.symmetricSkew);
                EXPECT_EQ (p->getLabel(), row.unit);
                // The default is stored normalised, so it is converted back and compared with a
                // tolerance that scales with the range. For a tempo range of 40 to 240 that is
                // 1e-4 * 200 = 0.02 BPM.
                EXPECT_NEAR (p->convertFrom0to1 (p->getDefaultValue()), row.defaultValue, 1e-4f * (row.max - row.min));
                break;
            case ParamKind::integer:
            {
                auto* ip = dynamic_cast<juce::AudioParameterInt*> (p);
                ASSERT_NE (ip, nullptr);
                EXPECT_EQ (ip->getRange().getStart(), (int) row.min);
                EXPECT_EQ (ip->getRange().getEnd(), (int) row.max);
                // The conversion back runs in floats and may land just beside the whole number, so
                // it is rounded before the comparison.
                EXPECT_EQ (juce::roundToInt (p->convertFrom0to1 (p->getDefaultValue())), (int) row.defaultValue);
                break;
            }
            case ParamKind::toggle:
                ASSERT_NE (dynamic_cast<juce::AudioParameterBool*> (p), nullptr);
                EXPECT_EQ (p->getDefaultValue() > 0.5f, row.defaultValue >= 0.5f);
                break;
            case ParamKind::choice:
            {
                auto* cp = dynamic_cast<juce::AudioParameterChoice*> (p);
                ASSERT_NE (cp, nullptr);
                EXPECT_EQ (cp->choices, row.choices);
                // For a choice row, defaultValue is an index into the row's choices, not a text.
                EXPECT_EQ (juce::roundToInt (p->convertFrom0to1 (p->getDefaultValue())), (int) row.defaultValue);
                break;
            }
        }
    }
    // A few defaults by name: an on-by-default switch, an integer and the pad axes.
    EXPECT_GT (param ("saltOn").getDefaultValue(), 0.5f);
    EXPECT_EQ (juce::roundToInt (param ("granLength").convertFrom0to1 (param ("granLength").getDefaultValue())), 8);
    const float padDefaults[] = { 0.5f, 0.5f, 0.0f, 0.0f };
    const char* padIds[] = { "padX", "padY", "padZ", "padW" };
    for (int a = 0; a < 4; ++a)
    {
        EXPECT_FLOAT_EQ (param (padIds[a]).getDefaultValue(), padDefaults[a]);
        EXPECT_EQ (param (padIds[a]).getNormalisableRange().skew, 1.0f);
    }
}

TEST_F (ParametersTest, SkewedRowsPutTheirCentreAtMidTravel)
{
    // The skew follows from the centre: log (0.5) / log ((centre - min) / (max - min)). For tempo,
    // 120 lies 0.4 of the way from 40 to 240, and log (0.5) / log (0.4) is 0.7565.
    const std::map<juce::String, float> skews {
        { "toneBeat", 0.4307f },  { "toneAttack", 0.2312f }, { "toneRelease", 0.3329f }, { "plateSize", 0.3035f },
        { "plateDecay", 0.2971f }, { "saltPitch", 0.4449f },  { "tempo", 0.7565f },      { "toneGlide", 0.3010f },
        { "saltGrain", 0.3593f },  { "spaceDecay", 0.2931f }, { "spacePredelay", 0.3782f }, { "toneDecay", 0.2784f },
    };
    for (int i = 0; i < 91; ++i)
    {
        const auto& row = getParamSpec (i);
        if (row.kind != ParamKind::real)
            continue;
        SCOPED_TRACE (row.id);
        auto& range = processor.params[(size_t) i]->getNormalisableRange();
        auto found = skews.find (row.id);
        // A real row missing from the map must be linear, so giving another row a skew also means
        // adding it above.
        if (found == skews.end())
        {
            EXPECT_EQ (range.skew, 1.0f);
            continue;
        }
        EXPECT_NEAR (range.skew, found->second, 1e-4f);
        // The tolerance is relative, a thousandth of the centre, so low and high centres are held
        // to the same precision.
        EXPECT_NEAR (range.convertFrom0to1 (0.5f), row.centre, 1e-3f * row.centre);
    }
    EXPECT_EQ (textAt ("plateSize", param ("plateSize").convertFrom0to1 (0.5f)), "160 Hz");
    EXPECT_EQ (param ("tempo").getText (0.5f, 0), "120.0 BPM");
}

TEST_F (ParametersTest, ValueTextsFollowTheUnit)
{
    struct Case { const char* id; float value; const char* text; };
    // Decimals, unit and sign follow the unrounded value. 9.96 ms is below 10 and keeps its
    // decimal, giving "10.0 ms", while 10.4 gives "10 ms". 999.5 stays in Hz although 1000 turns
    // to kHz, and 0.4 ct keeps its plus although it rounds to 0.
    const Case cases[] = {
        { "tempo", 122.0f, "122.0 BPM" },     { "toneAttack", 6.0f, "6.0 ms" },
        { "toneRelease", 900.0f, "900 ms" },  { "toneBeat", 1.5f, "1.50 Hz" },
        { "plateSize", 110.0f, "110 Hz" },    { "plateSize", 110.5f, "110.5 Hz" },
        { "saltPitch", 5200.0f, "5.20 kHz" }, { "outOutput", -3.0f, "-3.0 dB" },
        { "granSpread", 1.5f, "1.5 oct" },    { "genFine", 12.4f, "+12 ct" },
        { "genFine", -7.0f, "-7 ct" },        { "plateDecay", 4.0f, "4.0 s" },
        { "spaceDecay", 12.5f, "12.5 s" },    { "saltTilt", 0.25f, "+25" },
        { "saltTilt", -0.5f, "-50" },         { "toneLevel", 0.7f, "70%" },
        { "outWidth", 1.0f, "1.00" },
        // edges
        { "toneAttack", 9.96f, "10.0 ms" },   { "toneAttack", 10.4f, "10 ms" },
        { "toneGlide", 12.5f, "12 ms" },      { "toneGlide", 13.5f, "14 ms" }, // halves to even
        { "saltPitch", 999.5f, "999.5 Hz" },  { "saltPitch", 1000.0f, "1.00 kHz" },
        { "toneBeat", 9.999f, "10.00 Hz" },   { "plateSize", 8.0f, "8.00 Hz" },
        { "genFine", 0.0f, "0 ct" },          { "genFine", 0.4f, "+0 ct" },
        { "saltTilt", 0.0f, "0" },            { "saltTilt", 1.0f, "+100" },
        { "saltTilt", -1.0f, "-100" },        { "outWidth", 2.0f, "2.00" },
        { "toneLevel", 1.0f, "100%" },        { "toneLevel", 0.0f, "0%" },
        { "spaceDecay", 30.0f, "30 s" },      { "plateDecay", 0.1f, "0.1 s" },
        { "spacePredelay", 250.0f, "250 ms" }, { "outOutput", 6.0f, "6.0 dB" },
    };
    for (auto& c : cases)
    {
        int index = -1;
        for (int i = 0; i < 91; ++i)
            if (getParamSpec (i).id == c.id)
                index = i;
        // The index is still -1 if no row has this id, and getParamSpec must not be called with
        // that.
        ASSERT_GE (index, 0) << c.id;
        // Called directly with the plain value, so borderline inputs such as 12.5 arrive exactly
        // and aren't shifted by a normalised round trip.
        EXPECT_EQ (VornTarneloProcessor::valueToText (getParamSpec (index), c.value, 0), c.text) << c.id << " " << c.value;
    }
    // Through the host's own path (normalised value in, text out), within the float round trip.
    EXPECT_EQ (textAt ("saltPitch", 5200.0f), "5.20 kHz");
    EXPECT_EQ (textAt ("toneLevel", 0.7f), "70%");
    EXPECT_EQ (textAt ("outOutput", -3.0f), "-3.0 dB");
}

TEST_F (ParametersTest, TextsReadBackToTheirValues)
{
    struct Case { const char* id; float value; float tolerance; };
    // Most tolerances are half of the last digit shown: 0.05 for "122.0 BPM", 0.5 for "900 ms",
    // and 5 Hz for "5.20 kHz", whose last digit is worth 10 Hz.
    const Case cases[] = {
        { "tempo", 122.0f, 0.05f },      { "tempo", 40.0f, 0.05f },        { "toneAttack", 6.0f, 0.05f },
        { "toneAttack", 8000.0f, 0.5f }, { "toneRelease", 900.0f, 0.5f },  { "toneBeat", 1.5f, 0.005f },
        { "plateSize", 110.5f, 0.01f },  { "saltPitch", 5200.0f, 5.0f },   { "saltPitch", 16000.0f, 5.0f },
        { "outOutput", -3.0f, 0.05f },   { "outOutput", -24.0f, 0.05f },   { "granSpread", 1.5f, 0.05f },
        { "genFine", 12.0f, 0.5f },      { "genFine", -100.0f, 0.5f },     { "plateDecay", 4.0f, 0.05f },
        { "spaceDecay", 12.5f, 0.01f },  { "saltTilt", 0.25f, 0.005f },    { "saltTilt", -0.5f, 0.005f },
        { "toneLevel", 0.7f, 0.005f },   { "toneLevel", 0.0f, 0.005f },    { "outWidth", 1.5f, 0.005f },
        { "saltGrain", 1.2f, 0.05f },    { "spacePredelay", 20.0f, 0.5f },
    };
    for (auto& c : cases)
    {
        auto& p = param (c.id);
        const auto text = p.getText (p.convertTo0to1 (c.value), 0);
        // getValueForText returns a normalised value, so it needs converting before it can be
        // compared with the plain one.
        const auto back = p.convertFrom0to1 (p.getValueForText (text));
        EXPECT_NEAR (back, c.value, c.tolerance) << c.id << " \"" << text << "\"";
    }
    // What a user types: plain numbers and units, clamped into the range.
    EXPECT_NEAR (param ("saltPitch").convertFrom0to1 (param ("saltPitch").getValueForText ("2.5 kHz")), 2500.0f, 0.5f);
    // Without a unit the number is read as Hz, the parameter's base unit, even though this value
    // would be shown in kHz.
    EXPECT_NEAR (param ("saltPitch").convertFrom0to1 (param ("saltPitch").getValueForText ("2500")), 2500.0f, 0.5f);
    // A bare number is read on the scale that is displayed, so 35 means 35% and becomes 0.35
    // instead of being clamped to the top.
    EXPECT_NEAR (param ("toneLevel").convertFrom0to1 (param ("toneLevel").getValueForText ("35")), 0.35f, 1e-4f);
    EXPECT_FLOAT_EQ (param ("tempo").convertFrom0to1 (param ("tempo").getValueForText ("999")), 240.0f);
}

TEST_F (ParametersTest, SectionNamesOfThePadTargets)
{
    const auto& setup = processor.padEngine->setup;
    ASSERT_EQ (setup.params.size(), 60u);
    const auto rows = VornTarneloProcessor::padTargetRows();
    // These are table rows in ascending order, and a row's position in the list is its pad target
    // number: target 31 is row 46.
    const std::vector<int> expected { 5, 6, 7, 8, 9, 11, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 26, 27, 28,
                                      29, 32, 33, 36, 37, 38, 39, 40, 41, 42, 43, 46, 47, 48, 51, 54, 55, 56, 57, 60,
                                      61, 62, 67, 68, 69, 70, 72, 73, 75, 76, 77, 78, 81, 83, 84, 86, 87, 88, 89, 90 };
    EXPECT_EQ (rows, expected);
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ (setup.params[i], processor.params[(size_t) rows[i]]);

    // sectionOf takes the pad target number, not the table row, so 31, 27 and 11 stand for rows
    // 46, 40 and 19.
    EXPECT_EQ (setup.sectionOf (31), "GENERADOR");
    EXPECT_EQ (setup.sectionOf (27), "SALIDA");
    EXPECT_EQ (setup.sectionOf (11), "LA PLACA");

    std::map<juce::String, int> counts;
    for (int i = 0; i < 60; ++i)
        ++counts[setup.sectionOf (i)];
    const std::map<juce::String, int> expectedCounts { { "TONO", 11 }, { "CUERPO", 6 },     { "LA PLACA", 6 },
                                                        { "SAL", 9 },  { "ECO", 4 },        { "SALIDA", 5 },
                                                        { "GENERADOR", 1 }, { "MOVIMIENTO", 5 }, { "CAMBIO", 3 },
                                                        { "ESPACIO", 5 }, { "GRANIZO", 5 } };
    // Comparing whole maps also fails on a section that isn't expected, so a target can't fall
    // outside the eleven names. The counts add up to the 60 targets.
    EXPECT_EQ (counts, expectedCounts);
    EXPECT_EQ (VornTarneloProcessor::sectionOfId ("somethingElse"), "");
    EXPECT_EQ (setup.prefix, "pad");
    EXPECT_TRUE (setup.allowRandom);
    EXPECT_EQ (setup.templates.size(), 12u);
    // The templates file sits beside the user preset folder, not inside it.
    EXPECT_EQ (setup.templatesFile, VornTarneloProcessor::getUserPresetFolder().getSiblingFile ("Pad Templates.xml"));
}

TEST_F (ParametersTest, SetParameterPlainSnapsIntoTheRange)
{
    processor.setParameterPlain (vorn::tarnelo::pid::plateSize, 440.0f);
    // 440 is stored as a normalised float on a skewed range, so it comes back only approximately;
    // the clamped value below is compared more tightly.
    EXPECT_NEAR (plainOf (param ("plateSize")), 440.0f, 0.05f);
    processor.setParameterPlain (vorn::tarnelo::pid::plateSize, 99999.0f);
    EXPECT_FLOAT_EQ (plainOf (param ("plateSize")), 1500.0f);
    processor.setParameterPlain (vorn::tarnelo::pid::plateHand, 1.0f);
    // Reads the plain value through the processor's raw pointer instead of the parameter object,
    // so this also covers the update of that copy.
    EXPECT_FLOAT_EQ (processor.raw[vorn::tarnelo::pid::plateHand]->load(), 1.0f);
}
