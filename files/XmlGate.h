#pragma once

#include <juce_core/juce_core.h>

namespace vorn::files
{
/** Our files and states nest a few elements deep. JUCE's XML reader recurses once per level, so
    text nested far deeper (tens of thousands of levels overflow the stack) is refused unparsed. */
constexpr int maxXmlDepth = 64;

/** What the gate found in a text from outside. */
enum class XmlVerdict
{
    wellFormed, ///< may go on to JUCE's reader
    malformed,  ///< not well-formed UTF-8 XML (JUCE's reader may still take it, and recurse on it)
    tooDeep,    ///< elements nest deeper than maxXmlDepth
    hasDtd      ///< a document type declaration: JUCE's reader expands its entities without end
                ///< and opens the files it names
};

/** The gate in front of every read of XML from outside (files, host states, settings). A
    streaming parser that keeps its nesting on the heap (expat) reads the whole text: it must be
    well-formed XML in UTF-8 without a document type declaration, nesting at most maxXmlDepth
    elements. A UTF-8 byte order mark and white space before the first markup are allowed (editors
    add them; JUCE's reader skips them too). */
XmlVerdict checkXml (const char* text, size_t size);

/** The gate, then JUCE's reader on the very same text (after a byte order mark). nullptr when the
    gate refuses the text or JUCE's reader does not take it. */
std::unique_ptr<juce::XmlElement> parseCheckedXml (const char* text, size_t size);
} // namespace vorn::files
