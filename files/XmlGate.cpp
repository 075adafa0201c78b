#include "files/XmlGate.h"

#include <climits>
#include <cstring>
#include <expat.h>

namespace vorn::files
{
namespace
{
    struct Reading
    {
        XML_Parser parser;
        int depth = 0;
        XmlVerdict found = XmlVerdict::wellFormed;
    };

    void refuse (void* data, XmlVerdict why)
    {
        auto& reading = *static_cast<Reading*> (data);
        reading.found = why;
        XML_StopParser (reading.parser, XML_FALSE);
    }

    void XMLCALL opened (void* data, const XML_Char*, const XML_Char**)
    {
        if (++static_cast<Reading*> (data)->depth > maxXmlDepth)
            refuse (data, XmlVerdict::tooDeep);
    }

    void XMLCALL closed (void* data, const XML_Char*)
    {
        --static_cast<Reading*> (data)->depth;
    }

    // Refused as soon as it begins, before any of its declarations is read.
    void XMLCALL doctype (void* data, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        refuse (data, XmlVerdict::hasDtd);
    }

    size_t byteOrderMark (const char* text, size_t size)
    {
        return size >= 3 && std::memcmp (text, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
    }

    /** Where the markup begins: after a byte order mark and white space. */
    size_t markupStart (const char* text, size_t size)
    {
        auto i = byteOrderMark (text, size);
        while (i < size && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
            ++i;
        return i;
    }
} // namespace

XmlVerdict checkXml (const char* text, size_t size)
{
    if (text == nullptr)
        return XmlVerdict::malformed;
    const auto start = markupStart (text, size);
    text += start;
    size -= start;
    if (size == 0 || size > (size_t) INT_MAX)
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
    Reading reading { parser };
    XML_SetUserData (parser, &reading);
    XML_SetElementHandler (parser, opened, closed);
    XML_SetStartDoctypeDeclHandler (parser, doctype);
    // The whole text in one call: expat's time then grows with the text's length alone.
    const auto status = XML_Parse (parser, text, (int) size, XML_TRUE);
    XML_ParserFree (parser);

    if (reading.found != XmlVerdict::wellFormed)
        return reading.found;
    return status == XML_STATUS_OK ? XmlVerdict::wellFormed : XmlVerdict::malformed;
}

std::unique_ptr<juce::XmlElement> parseCheckedXml (const char* text, size_t size)
{
    if (checkXml (text, size) != XmlVerdict::wellFormed)
        return {};
    const auto mark = byteOrderMark (text, size);
    return juce::parseXML (juce::String::fromUTF8 (text + mark, (int) (size - mark)));
}
} // namespace vorn::files
