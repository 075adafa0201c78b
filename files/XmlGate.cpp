#include "files/XmlGate.h"
#include "files/UserFiles.h"

#include <algorithm>
#include <cstring>
#include <expat.h>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace vorn::files
{
namespace
{
    /** An element being read, with its children so far: they are attached once it ends, because
        JUCE appends a child by walking the list of those before it. */
    struct Open
    {
        std::unique_ptr<juce::XmlElement> element;
        std::vector<std::unique_ptr<juce::XmlElement>> children;
    };

    struct Reading
    {
        Reading (XML_Parser p, const char* t, XmlReader r, bool b) : parser (p), text (t), reader (r), build (b) {}

        XML_Parser parser;
        const char* text; ///< where expat's byte indexes count from
        XmlReader reader;
        bool build;
        XmlVerdict found = XmlVerdict::wellFormed;

        int depth = 0, elements = 0, attributes = 0, references = 0;
        std::unordered_set<std::string> names;
        bool inCdata = false;

        std::vector<Open> open;
        std::string pendingText;
        std::unique_ptr<juce::XmlElement> root;
    };

    Reading& readingOf (void* data)
    {
        return *static_cast<Reading*> (data);
    }

    void refuse (Reading& reading, XmlVerdict why)
    {
        if (reading.found == XmlVerdict::wellFormed)
            reading.found = why;
        XML_StopParser (reading.parser, XML_FALSE);
    }

    bool isXmlSpace (char c)
    {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n';
    }

    /** Text between elements becomes a text element, unless it is only white space (JUCE's reader
        drops that too). */
    void endText (Reading& reading)
    {
        auto& text = reading.pendingText;
        if (text.empty())
            return;
        if (! std::all_of (text.begin(), text.end(), isXmlSpace) && ! reading.open.empty())
        {
            const auto content = juce::String::fromUTF8 (text.data(), (int) text.size());
            if (content.containsNonWhitespaceChars())
                reading.open.back().children.emplace_back (juce::XmlElement::createTextElement (content));
        }
        text.clear();
    }

    bool isNewName (Reading& reading, const XML_Char* name)
    {
        return reading.names.insert (name).second;
    }

    /** The raw bytes of the event expat reports now. */
    std::string_view rawEvent (const Reading& reading)
    {
        const auto at = XML_GetCurrentByteIndex (reading.parser);
        const auto count = XML_GetCurrentByteCount (reading.parser);
        if (at < 0 || count <= 0)
            return {};
        return { reading.text + at, (size_t) count };
    }

    /** For JUCE's reader: a character reference must decode as JUCE decodes it, which it does for
        at most 8 hex or 12 decimal digits (expat takes any number of leading zeros). `at` is the
        '&' of a reference. */
    bool readsAlikeInJuce (std::string_view raw, size_t at)
    {
        if (at + 1 >= raw.size() || raw[at + 1] != '#')
            return true;
        const bool hex = at + 2 < raw.size() && raw[at + 2] == 'x';
        const auto digits = raw.find (';', at) - (at + (hex ? 3 : 2));
        return digits <= (hex ? 8u : 12u);
    }

    /** For JUCE's reader: a name it reads as written. It takes ASCII letters, digits, '_', '-',
        ':' and '.' (of which expat lets through every name XML allows), and another character only
        where the C library's locale counts it a letter or a digit: none in the C locale, which the
        standalone keeps; letters in a host's UTF-8 locale. A name it does not take ends its read
        there, and it gives nothing; so no character outside ASCII, in whichever process the file
        is read next. */
    bool readsWholeInJuce (const XML_Char* name)
    {
        for (auto* c = name; *c != 0; ++c)
            if ((unsigned char) *c >= 0x80)
                return false;
        return true;
    }

    /** For JUCE's reader: the references in the raw bytes of a start tag or of text; in a start tag
        also the tabs and line ends inside attribute values. */
    void countForJuce (Reading& reading, std::string_view raw, bool isStartTag)
    {
        char quote = 0;
        for (size_t i = 0; i < raw.size(); ++i)
        {
            const char c = raw[i];
            if (isStartTag && quote == 0)
            {
                if (c == '"' || c == '\'')
                    quote = c;
                continue;
            }
            if (isStartTag && c == quote)
            {
                quote = 0;
                continue;
            }
            if (c == '&' && ! readsAlikeInJuce (raw, i))
                return refuse (reading, XmlVerdict::readDifferently);
            // References in text are cheap for JUCE's reader, those in attribute values are not.
            if (isStartTag && (c == '&' || c == '\t' || c == '\n' || c == '\r') && ++reading.references > maxJuceReferences)
                return refuse (reading, XmlVerdict::tooLarge);
        }
    }

    void XMLCALL opened (void* data, const XML_Char* name, const XML_Char** attributes)
    {
        auto& reading = readingOf (data);
        if (reading.found != XmlVerdict::wellFormed)
            return;
        if (++reading.depth > maxXmlDepth)
            return refuse (reading, XmlVerdict::tooDeep);
        if (++reading.elements > maxXmlElements)
            return refuse (reading, XmlVerdict::tooLarge);

        int count = 0;
        while (attributes[2 * count] != nullptr)
            ++count;
        reading.attributes += count;
        if (count > maxXmlAttributesPerElement || reading.attributes > maxXmlAttributes)
            return refuse (reading, XmlVerdict::tooLarge);
        if (isNewName (reading, name) && (int) reading.names.size() > maxXmlNames)
            return refuse (reading, XmlVerdict::tooLarge);
        for (int i = 0; i < count; ++i)
            if (isNewName (reading, attributes[2 * i]) && (int) reading.names.size() > maxXmlNames)
                return refuse (reading, XmlVerdict::tooLarge);

        if (reading.reader == XmlReader::juce)
        {
            bool namesRead = readsWholeInJuce (name);
            for (int i = 0; i < count; ++i)
                namesRead = namesRead && readsWholeInJuce (attributes[2 * i]);
            if (! namesRead)
                return refuse (reading, XmlVerdict::readDifferently);
            countForJuce (reading, rawEvent (reading), true);
            if (reading.found != XmlVerdict::wellFormed)
                return;
        }

        if (! reading.build)
            return;
        endText (reading);
        auto element = std::make_unique<juce::XmlElement> (juce::String::fromUTF8 (name));
        for (int i = 0; i < count; ++i)
            element->setAttribute (juce::Identifier (juce::String::fromUTF8 (attributes[2 * i])),
                                   juce::String::fromUTF8 (attributes[2 * i + 1]));
        reading.open.push_back ({ std::move (element), {} });
    }

    void XMLCALL closed (void* data, const XML_Char*)
    {
        // expat may still report the end of an empty element that was refused as it began.
        auto& reading = readingOf (data);
        --reading.depth;
        if (! reading.build || reading.found != XmlVerdict::wellFormed)
            return;
        endText (reading);

        auto done = std::move (reading.open.back());
        reading.open.pop_back();
        for (auto child = done.children.rbegin(); child != done.children.rend(); ++child)
            done.element->prependChildElement (child->release());
        if (reading.open.empty())
            reading.root = std::move (done.element);
        else
            reading.open.back().children.push_back (std::move (done.element));
    }

    void XMLCALL characters (void* data, const XML_Char* text, int length)
    {
        auto& reading = readingOf (data);
        if (reading.found != XmlVerdict::wellFormed)
            return;
        if (reading.reader == XmlReader::juce && ! reading.inCdata)
            countForJuce (reading, rawEvent (reading), false);
        if (reading.build)
            reading.pendingText.append (text, (size_t) length);
    }

    void XMLCALL cdataStarts (void* data)
    {
        readingOf (data).inCdata = true;
    }

    void XMLCALL cdataEnds (void* data)
    {
        readingOf (data).inCdata = false;
    }

    // Refused as soon as it begins, before any of its declarations is read.
    void XMLCALL doctype (void* data, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        refuse (readingOf (data), XmlVerdict::hasDtd);
    }

    size_t byteOrderMark (const char* text, size_t size)
    {
        return size >= 3 && std::memcmp (text, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
    }

    /** Where the markup begins: after a byte order mark and white space. */
    size_t markupStart (const char* text, size_t size)
    {
        auto i = byteOrderMark (text, size);
        while (i < size && isXmlSpace (text[i]))
            ++i;
        return i;
    }

    XmlVerdict read (const char* text, size_t size, XmlReader reader, std::unique_ptr<juce::XmlElement>* built)
    {
        if (text == nullptr)
            return XmlVerdict::malformed;
        if (size > (size_t) maxReadBytes)
            return XmlVerdict::tooLarge;
        const auto start = markupStart (text, size);
        text += start;
        size -= start;
        if (size == 0)
            return XmlVerdict::malformed;
        // JUCE's reader ends a text at its first zero byte, so a text that holds one is not the text
        // it would read. (Without zero bytes no UTF-16 or UTF-32 text has markup in it either, so a
        // byte order mark of theirs, which expat would follow, leaves it malformed.)
        if (std::memchr (text, 0, size) != nullptr)
            return XmlVerdict::malformed;

        // JUCE's reader takes every text as UTF-8 whatever it declares, so the gate does too.
        auto* parser = XML_ParserCreate ("UTF-8");
        if (parser == nullptr)
            return XmlVerdict::malformed;
        Reading reading (parser, text, reader, built != nullptr);
        XML_SetUserData (parser, &reading);
        XML_SetElementHandler (parser, opened, closed);
        XML_SetStartDoctypeDeclHandler (parser, doctype);
        if (reading.build || reader == XmlReader::juce)
            XML_SetCharacterDataHandler (parser, characters);
        if (reader == XmlReader::juce)
            XML_SetCdataSectionHandler (parser, cdataStarts, cdataEnds);
        // The whole text in one call: expat's time then grows with the text's length alone.
        const auto status = XML_Parse (parser, text, (int) size, XML_TRUE);
        XML_ParserFree (parser);

        if (reading.found != XmlVerdict::wellFormed)
            return reading.found;
        if (status != XML_STATUS_OK || (built != nullptr && reading.root == nullptr))
            return XmlVerdict::malformed;
        if (built != nullptr)
            *built = std::move (reading.root);
        return XmlVerdict::wellFormed;
    }
} // namespace

XmlVerdict checkXml (const char* text, size_t size, XmlReader reader)
{
    return read (text, size, reader, nullptr);
}

std::unique_ptr<juce::XmlElement> parseCheckedXml (const char* text, size_t size, XmlReader reader)
{
    std::unique_ptr<juce::XmlElement> built;
    read (text, size, reader, &built);
    return built;
}

juce::ValueTree valueTreeOf (const juce::XmlElement& element)
{
    juce::ValueTree tree (element.getTagName());
    for (int i = 0; i < element.getNumAttributes(); ++i)
        tree.setProperty (element.getAttributeName (i), element.getAttributeValue (i), nullptr);
    for (auto* child : element.getChildIterator())
        if (! child->isTextElement())
            tree.appendChild (valueTreeOf (*child), nullptr);
    return tree;
}
} // namespace vorn::files
