#pragma once

#include <juce_core/juce_core.h>
#include <vector>

namespace testsupport
{
/** Characters that XML 1.0 cannot hold, as a juce::String holds them when they are typed, pasted
    or taken from a file name: control characters, U+FFFE, U+FFFF and lone surrogates of both
    halves. JUCE writes each of them into its XML, and no XML reader takes that back. */
struct CharacterXmlCannotHold
{
    const char* name;
    juce::juce_wchar c;

    /** The text with the character between `before` and `after`. */
    juce::String between (const char* before, const char* after) const
    {
        return juce::String (before) + juce::String::charToString (c) + after;
    }
};

inline const std::vector<CharacterXmlCannotHold>& charactersXmlCannotHold()
{
    static const std::vector<CharacterXmlCannotHold> list { { "U+0001", 0x1 },    { "U+001F", 0x1f },
                                                            { "U+FFFE", 0xfffe }, { "U+FFFF", 0xffff },
                                                            { "U+D800", 0xd800 }, { "U+DFFF", 0xdfff } };
    return list;
}
} // namespace testsupport
