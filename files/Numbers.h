#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <optional>

/** Numbers in the user's files, read and written the same in every locale.

    Hosts often set the user's locale for the whole process: in a comma-decimal locale the C
    library reads "0.25" as 0, and a C++ stream formats 1500.5 as "1.500,5". Files are shared
    between processes and machines, so their numbers always use a dot and no grouping. */
namespace vorn::files
{
/** The text as a number: optional spaces, an optional sign, digits with an optional dot and
    exponent ("0.25", "-3", "+1e-3", ".5"), optional spaces, nothing else. "nan" and "inf" read as
    such, and a number beyond the double range reads as an infinity of its sign; empty when the
    text is no number (also "0.5abc", "0,5", "0x10"). */
std::optional<double> readNumber (juce::StringRef text);

/** A stored value as a finite number: a number held as such, or text that readNumber reads as a
    finite number. Empty for anything else (missing, non-finite, no number). */
std::optional<double> finiteNumber (const juce::var& stored);

/** The shortest text that reads back as exactly this number, with a dot and no grouping; whole
    numbers keep a ".0" ("110.0"), as JUCE writes them. */
juce::String numberText (double value);

/** A deep copy of the tree whose real-number properties are replaced by their numberText, so
    that the XML written from it does not depend on the locale (JUCE formats a double property
    through a C++ stream, which follows the process's global locale). Other properties are kept. */
juce::ValueTree withNumbersAsText (const juce::ValueTree& tree);
} // namespace vorn::files
