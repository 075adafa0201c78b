#include "files/Numbers.h"

#include <algorithm>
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

    bool isDigit (char c) { return c >= '0' && c <= '9'; }

    /** The power of ten of the number's first non-zero digit: 0 for "5.1", 2 for "123", -3 for
        "0.00123", 399 for "1e399", and negative when every digit is 0. For text that from_chars
        read as a number; only the sign is wanted, so a long exponent is cut short, never
        overflowing. */
    long long decimalOrder (std::string_view number)
    {
        if (! number.empty() && number.front() == '-')
            number.remove_prefix (1);
        const auto digitsEnd = [&] (size_t from) {
            while (from < number.size() && isDigit (number[from]))
                ++from;
            return from;
        };

        const auto wholeEnd = digitsEnd (0);
        const auto fractionEnd = wholeEnd < number.size() && number[wholeEnd] == '.' ? digitsEnd (wholeEnd + 1) : wholeEnd;
        long long order = 0;
        if (const auto first = number.substr (0, wholeEnd).find_first_not_of ('0'); first != std::string_view::npos)
            order = (long long) (wholeEnd - first) - 1;
        else if (const auto place = number.substr (wholeEnd, fractionEnd - wholeEnd).find_first_not_of (".0");
                 place != std::string_view::npos)
            order = -(long long) place; // the dot stands at place 0
        else
            return -1;

        if (fractionEnd < number.size() && (number[fractionEnd] == 'e' || number[fractionEnd] == 'E'))
        {
            auto i = fractionEnd + 1;
            const bool negative = i < number.size() && number[i] == '-';
            if (i < number.size() && (number[i] == '-' || number[i] == '+'))
                ++i;
            long long exponent = 0;
            for (; i < number.size() && isDigit (number[i]); ++i)
                exponent = std::min (exponent * 10 + (number[i] - '0'), 1'000'000'000'000LL);
            order += negative ? -exponent : exponent;
        }
        return order;
    }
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
        // Beyond the double range: too large reads as infinite, too small to tell from zero as zero.
        const bool negative = *first == '-';
        return decimalOrder (std::string_view (first, (size_t) (last - first))) >= 0
                   ? (negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity())
                   : (negative ? -0.0 : 0.0);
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
