#pragma once

#include <juce_core/juce_core.h>
#include <limits>

namespace vorn::files
{
/** The text without the characters that XML 1.0 cannot hold: the control characters below
    U+0020 other than tab, line feed and carriage return, the surrogates U+D800 to U+DFFF, U+FFFE,
    U+FFFF and anything above U+10FFFF. JUCE writes them into its XML all the same (U+0001 as
    "&#1;"), and no XML reader takes them back: a text that enters from outside (typed, pasted,
    taken from a file name) passes here before it is stored, or the file or state it goes into
    could not be read again. At most `maxCharacters` of what it keeps, the first ones; in time
    that grows with the length of what it reads. */
juce::String textXmlCanHold (const juce::String& text, int maxCharacters = std::numeric_limits<int>::max());
} // namespace vorn::files
