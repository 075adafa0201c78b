#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

namespace vorn::files
{
/** Our files and states nest a few elements deep. JUCE's XML reader recurses once per level, so
    text nested far deeper (tens of thousands of levels overflow the stack) is refused unparsed. */
constexpr int maxXmlDepth = 64;

/** What one text may hold, far above what our largest files hold (a host state with all 2048
    MIDI links: 2,147 elements, about 6,400 attributes, 40 names; 999 pad templates: 1,000
    elements, 13,986 attributes; at most 20 attributes on one element, the pad's settings). Every
    element costs memory; JUCE sets each attribute of an element by looking through the ones set
    before, and keeps every element and attribute name in one sorted pool for the whole process,
    so names cost time by their number squared. */
constexpr int maxXmlElements = 100000;
constexpr int maxXmlAttributes = 100000;          ///< on all elements together
constexpr int maxXmlAttributesPerElement = 256;
constexpr int maxXmlNames = 1000;                 ///< different element and attribute names

/** A text that JUCE's own reader reads after the gate (juce::PropertiesFile) holds at most this
    many references in its attribute values: JUCE's reader copies the value read so far for each
    one, so their cost grows with their number times the value's length. A tab or line end in a
    value counts as one too (JUCE writes it back as a reference). Our settings hold a few. */
constexpr int maxJuceReferences = 1000;

/** What the gate found in a text from outside. */
enum class XmlVerdict
{
    wellFormed,     ///< may be used
    malformed,      ///< not well-formed UTF-8 XML (JUCE's reader may still take it, and recurse on it)
    tooDeep,        ///< elements nest deeper than maxXmlDepth
    hasDtd,         ///< a document type declaration: JUCE's reader expands its entities without end
                    ///< and opens the files it names
    tooLarge,       ///< beyond the bounds above, or longer than a file may be (files/UserFiles.h)
    readDifferently ///< for XmlReader::juce: a character reference that JUCE's reader decodes
                    ///< otherwise (more than 8 hex or 12 decimal digits), or an element or
                    ///< attribute name outside ASCII, where JUCE's reader may stop
};

/** Who reads the text once the gate has let it through. */
enum class XmlReader
{
    gate, ///< only the gate: parseCheckedXml builds what the reader uses
    juce  ///< JUCE's own reader as well (a juce::PropertiesFile reads its file itself)
};

/** The gate in front of every read of XML from outside (files, host states, settings): a
    streaming parser that keeps its nesting on the heap (expat) reads the whole text once, in time
    that grows with its length. It must be well-formed XML in UTF-8 without a document type
    declaration, nesting at most maxXmlDepth elements, within the bounds above and no longer than
    maxReadBytes. A UTF-8 byte order mark and white space before the first markup are allowed
    (editors add them; JUCE's reader skips them too). For XmlReader::juce the text must also read
    the same and cheaply in JUCE's reader (maxJuceReferences, XmlVerdict::readDifferently). */
XmlVerdict checkXml (const char* text, size_t size, XmlReader reader = XmlReader::gate);

/** The gate's parse of the text, built as the parse goes: elements, attributes and text as JUCE's
    reader would build them from our files (white space between elements dropped, comments and
    processing instructions skipped; attribute values normalised as XML says, so a literal tab or
    line end in one reads as a space). nullptr when the gate refuses the text. */
std::unique_ptr<juce::XmlElement> parseCheckedXml (const char* text, size_t size, XmlReader reader = XmlReader::gate);

/** The element as a juce::ValueTree, as juce::ValueTree::fromXml makes it (text elements left
    out), except that every attribute is a string property whatever its name: fromXml decodes an
    attribute named "base64:NAME" as binary and trusts its size prefix. Recurses once per level, so
    for elements that the gate built. */
juce::ValueTree valueTreeOf (const juce::XmlElement& element);
} // namespace vorn::files
