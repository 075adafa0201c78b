#include "files/Numbers.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace vorn::files
{
namespace
{
    bool isSpace (char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
} // namespace

std::optional<double> readNumber (juce::StringRef text)
{
    const std::string s (text.text.getAddress());
    size_t begin = 0, end = s.size();
    while (begin < end && isSpace (s[begin]))
        ++begin;
    while (end > begin && isSpace (s[end - 1]))
        --end;

    // from_chars takes a minus but no plus; a plus before a digit or a dot is read as C reads it.
    if (begin + 1 < end && s[begin] == '+' && s[begin + 1] != '-' && s[begin + 1] != '+')
        ++begin;
    if (begin == end)
        return std::nullopt;

    double value = 0.0;
    const auto* first = s.data() + begin;
    const auto* last = s.data() + end;
    const auto [stop, error] = std::from_chars (first, last, value, std::chars_format::general);
    if (stop != last)
        return std::nullopt;
    if (error == std::errc::result_out_of_range)
    {
        // Too large reads as infinite; too small to tell from zero reads as zero.
        const std::string_view number (first, (size_t) (last - first));
        const auto e = number.find_first_of ("eE");
        const bool tiny = e != std::string_view::npos && e + 1 < number.size() && number[e + 1] == '-';
        const bool negative = number.front() == '-';
        return tiny ? (negative ? -0.0 : 0.0)
                    : (negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity());
    }
    if (error != std::errc())
        return std::nullopt;
    return value;
}

std::optional<double> finiteNumber (const juce::var& stored)
{
    std::optional<double> value;
    if (stored.isDouble() || stored.isInt() || stored.isInt64() || stored.isBool())
        value = (double) stored;
    else if (stored.isString())
        value = readNumber (stored.toString());
    if (! value.has_value() || ! std::isfinite (*value))
        return std::nullopt;
    return value;
}

juce::String numberText (double value)
{
    if (std::isnan (value))
        return "nan";
    if (std::isinf (value))
        return value < 0 ? "-inf" : "inf";

    char buffer[64];
    const auto [end, error] = std::to_chars (buffer, buffer + sizeof (buffer), value);
    if (error != std::errc())
        return "0.0";
    std::string text (buffer, end);
    if (text.find_first_of (".e") == std::string::npos)
        text += ".0";
    return juce::String (text);
}

juce::ValueTree withNumbersAsText (const juce::ValueTree& tree)
{
    if (! tree.isValid())
        return {};
    juce::ValueTree copy (tree.getType());
    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName (i);
        const auto& value = tree.getProperty (name);
        copy.setProperty (name, value.isDouble() ? juce::var (numberText ((double) value)) : value, nullptr);
    }
    for (const auto& child : tree)
        copy.appendChild (withNumbersAsText (child), nullptr);
    return copy;
}
} // namespace vorn::files
