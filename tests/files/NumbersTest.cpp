// Numbers in the user's files: read and written the same whatever locale the host set.

#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include "CommaLocale.h"
#include "files/Numbers.h"

using testsupport::CommaLocale;

namespace
{
// Serves two opposite ends: readNumber must return it for text beyond the double range, and
// finiteNumber must refuse it as a stored value.
constexpr double inf = std::numeric_limits<double>::infinity();

/** Runs the check once in the C locale and once in the comma-decimal locale. */
template <typename Check>
void inBothLocales (Check check)
{
    {
        // The inner braces end this trace before the second run, so a failure names only the
        // locale it happened in.
        SCOPED_TRACE ("C locale");
        check();
    }
    // Made only after the first check has run, so that the first run still sees the locale the
    // test began with.
    CommaLocale comma;
    // A failed assertion leaves this helper but not the test that called it; statements after
    // inBothLocales still run.
    ASSERT_TRUE (comma.active) << CommaLocale::missing();
    SCOPED_TRACE (CommaLocale::name);
    check();
}
} // namespace

TEST (Numbers, TextReadsAsTheSameNumberInEveryLocale)
{
    struct Case
    {
        std::string text;
        std::optional<double> want; // empty: no number
    };
    // 400 zeros pass the double's range of about 308 decimal places, so the exponent alone does
    // not settle the result: "0.", the zeros and "1e400" is 1e-401 times 1e400, hence 0.1, while
    // "1", the zeros and "e-10" is 1e390, hence infinity.
    const std::string zeros (400, '0');
    const Case cases[] = {
        { "0.25", 0.25 },    { "  -3 ", -3.0 },     { "+1e-3", 0.001 },  { ".5", 0.5 },           { "5.", 5.0 },
        { "110.0", 110.0 },  { "1500.5", 1500.5 },  { "1e999", inf },    { "-1e999", -inf },      { "1e-999", 0.0 },
        { "inf", inf },      { "", std::nullopt },  { "  ", std::nullopt }, { "0,5", std::nullopt }, { "1.500,5", std::nullopt },
        { "0.5abc", std::nullopt }, { "abc", std::nullopt }, { "0x10", std::nullopt }, { "+", std::nullopt },
        { "+-1", std::nullopt }, { "1 2", std::nullopt },
        // Beyond the double range by the number's size, whatever the sign of its exponent.
        { "0." + zeros + "1", 0.0 },      { "-0." + zeros + "1", -0.0 },  { "1" + zeros + "e-10", inf },
        { "-1" + zeros + "e-10", -inf },  { "0." + zeros + "1e400", 0.1 }, { "1e-99999999999999999999999", 0.0 },
        { "0e99999", 0.0 },
    };
    inBothLocales ([&] {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.text);
            EXPECT_EQ (vorn::files::readNumber (c.text.c_str()), c.want);
        }
        // NaN equals nothing, itself included, so it cannot stand in the table. The fallback of
        // 0.0 makes a refused text fail here too.
        EXPECT_TRUE (std::isnan (vorn::files::readNumber ("nan").value_or (0.0)));
    });
}

TEST (Numbers, StoredValuesCountOnlyWhenFinite)
{
    inBothLocales ([] {
        EXPECT_EQ (vorn::files::finiteNumber (juce::var ("0.75")), 0.75);
        EXPECT_EQ (vorn::files::finiteNumber (juce::var (0.75)), 0.75);
        EXPECT_EQ (vorn::files::finiteNumber (juce::var (3)), 3.0);
        // Both forms are refused: text that spells or overflows to a value that is not finite, and
        // a var that already holds one as a double.
        for (const auto& v : { juce::var(), juce::var ("nan"), juce::var ("-inf"), juce::var ("1e400"), juce::var ("0,75"),
                               juce::var (std::numeric_limits<double>::quiet_NaN()), juce::var (inf) })
            EXPECT_FALSE (vorn::files::finiteNumber (v).has_value()) << v.toString();
    });
}

TEST (Numbers, WrittenTextReadsBackExactlyWithADotAndNoGrouping)
{
    // The float 0.85f widened to double is not 0.85 but about 0.85000002384, so it comes back
    // equal only if enough digits are written. The last two are the ends of the normal double
    // range.
    const double values[] = { 0.25, (double) 0.85f, 110.0, -3.0, 1500.5, 123456789.125, 1.0e-7, 1.0e20, -0.0,
                              std::numeric_limits<double>::max(), std::numeric_limits<double>::min() };
    inBothLocales ([&] {
        EXPECT_EQ (vorn::files::numberText (110.0), "110.0") << "whole numbers keep their .0, as JUCE writes them";
        EXPECT_EQ (vorn::files::numberText (1500.5), "1500.5");
        for (double v : values)
        {
            const auto text = vorn::files::numberText (v);
            SCOPED_TRACE (text);
            EXPECT_FALSE (text.containsChar (','));
            // Compared without a tolerance: one digit too few in the text fails.
            EXPECT_EQ (vorn::files::readNumber (text), v);
            EXPECT_EQ (text.getDoubleValue(), v) << "JUCE reads what we write";
        }
    });
}

TEST (Numbers, TreesAreWrittenWithNumbersAsText)
{
    juce::ValueTree tree ("ROOT");
    tree.setProperty ("real", 1500.5, nullptr).setProperty ("whole", 7, nullptr).setProperty ("flag", true, nullptr);
    tree.setProperty ("name", "a,b", nullptr);
    juce::ValueTree child ("PARAM");
    child.setProperty ("id", "plateSize", nullptr).setProperty ("value", (double) 0.85f, nullptr);
    // The number in the child shows that the conversion goes below the root.
    tree.appendChild (child, nullptr);

    inBothLocales ([&] {
        const auto text = vorn::files::withNumbersAsText (tree).createXml()->toString();
        EXPECT_TRUE (text.contains ("real=\"1500.5\"")) << text;
        EXPECT_TRUE (text.contains ("whole=\"7\""));
        EXPECT_TRUE (text.contains ("flag=\"1\""));
        EXPECT_TRUE (text.contains ("name=\"a,b\""));

        const auto back = juce::ValueTree::fromXml (text);
        EXPECT_EQ (vorn::files::finiteNumber (back["real"]), 1500.5);
        EXPECT_EQ (vorn::files::finiteNumber (back.getChild (0)["value"]), (double) 0.85f);
        EXPECT_EQ ((double) back.getChild (0)["value"], (double) 0.85f) << "JUCE's own reading of a stored value";
        // A ValueTree is a handle to shared data, so converting in place would change the caller's
        // tree, and the second locale's run would start from text instead of numbers.
        EXPECT_TRUE (tree.getProperty ("real").isDouble()) << "the tree itself is left as it was";
    });
    // An invalid tree is allowed as input and gives an invalid tree back.
    EXPECT_FALSE (vorn::files::withNumbersAsText ({}).isValid());
}
