// The XML gate in front of JUCE's reader: what it lets through and what it refuses, and that what
// it lets through reads as JUCE reads it.

#include <gtest/gtest.h>
#include "HostileXml.h"
#include "files/XmlGate.h"

using vorn::files::checkXml;
using vorn::files::maxXmlDepth;
using vorn::files::XmlVerdict;
using hostilexml::nested;

namespace
{
XmlVerdict check (const juce::String& text)
{
    return checkXml (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

XmlVerdict check (const juce::MemoryBlock& bytes)
{
    return checkXml (static_cast<const char*> (bytes.getData()), bytes.getSize());
}
} // namespace

TEST (XmlGate, LetsThroughWhatOurFilesAndStatesHold)
{
    // As JUCE writes them: a declaration, CR LF, attributes in either quote, comments and CDATA
    // that look like markup, siblings by the thousand, text after the root that is only markup.
    juce::XmlElement state ("VORN_TARNELO");
    state.setAttribute ("presetName", juce::CharPointer_UTF8 ("It's \"<odd>\" & \xc3\xa9t\xc3\xa9"));
    for (int i = 0; i < 100; ++i)
    {
        auto* param = state.createNewChildElement ("PARAM");
        param->setAttribute ("id", "p" + juce::String (i));
        param->setAttribute ("value", i * 0.5);
    }
    state.createNewChildElement ("MIDI_MAP")->createNewChildElement ("LINK")->setAttribute ("cc", 7);

    const juce::String cases[] = {
        state.toString(),
        state.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
        "<a/>",
        "  \r\n\t<a/>\r\n",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>", // JUCE reads every text as UTF-8
        "<a x='1' y=\"/>\"><b z='>'/></a>",
        "<a><!--" + juce::String::repeatedString ("<b>", 1000) + "--></a>",
        "<a><![CDATA[" + juce::String::repeatedString ("<b>", 1000) + "]]></a>",
        "<a><?pi <b><b><b> ?></a><!-- after --><?pi after?>",
        "<a>" + juce::String::repeatedString ("<b/>", 100000) + "</a>",
        "<a>&lt;&gt;&amp;&quot;&apos;&#60;&#x3c;</a>",
        nested (maxXmlDepth, "<a>", "</a>"),
    };
    for (auto& text : cases)
        EXPECT_EQ (check (text), XmlVerdict::wellFormed) << text.substring (0, 200);

    EXPECT_EQ (check (hostilexml::withByteOrderMark ("<?xml version=\"1.0\"?>\r\n<a/>")), XmlVerdict::wellFormed);
    EXPECT_EQ (check (hostilexml::withByteOrderMark ("\r\n<a/>")), XmlVerdict::wellFormed);
}

TEST (XmlGate, RefusesWhatJuceWouldRecurseOnOrOpen)
{
    struct Case
    {
        const char* what;
        std::string text; // bytes as they are, valid UTF-8 or not
        XmlVerdict verdict;
    };
    auto bytes = [] (const juce::String& s) { return s.toStdString(); };
    const Case cases[] = {
        { "one level too deep", bytes (nested (maxXmlDepth + 1, "<a>", "</a>")), XmlVerdict::tooDeep },
        { "100,000 levels", bytes (nested (100000, "<a>", "</a>")), XmlVerdict::tooDeep },
        { "100,000 levels, never closed", bytes (juce::String::repeatedString ("<a>", 100000)), XmlVerdict::tooDeep },
        { "nesting behind a stray quote", bytes ("<ROOT><a'>" + juce::String::repeatedString ("<b>", 100000) + "'>"),
          XmlVerdict::malformed },
        { "an internal subset", "<!DOCTYPE a [<!ENTITY x \"&x;\">]><a>&x;</a>", XmlVerdict::hasDtd },
        { "an entity naming an undefined one", "<!DOCTYPE a [<!ENTITY x \"&y;\">]><a>&x;</a>", XmlVerdict::hasDtd },
        { "a DOCTYPE alone", "<!DOCTYPE a><a/>", XmlVerdict::hasDtd },
        { "a DOCTYPE naming a file", "<!DOCTYPE PROPERTIES SYSTEM \"/dev/zero\"><PROPERTIES/>", XmlVerdict::hasDtd },
        { "a public DOCTYPE", "<?xml version=\"1.0\"?>\n<!DOCTYPE a PUBLIC \"-//x//y\" \"z.dtd\"><a/>", XmlVerdict::hasDtd },
        { "an undefined entity", "<a>&x;</a>", XmlVerdict::malformed },
        { "empty", "", XmlVerdict::malformed },
        { "white space only", " \r\n ", XmlVerdict::malformed },
        { "a declaration alone", "<?xml version=\"1.0\"?>", XmlVerdict::malformed },
        { "text", "this is not XML <<<", XmlVerdict::malformed },
        { "cut short", "<a><b x=\"1", XmlVerdict::malformed },
        { "unclosed", "<a><b></b>", XmlVerdict::malformed },
        { "mismatched", "<a><b></a></b>", XmlVerdict::malformed },
        { "a second root", "<a/><b/>", XmlVerdict::malformed },
        { "junk behind the root", "<a/>junk", XmlVerdict::malformed },
        { "a repeated attribute", "<a x=\"1\" x=\"2\"/>", XmlVerdict::malformed },
        { "an unquoted value", "<a x=1/>", XmlVerdict::malformed },
        { "a bare ampersand", "<a>fish & chips</a>", XmlVerdict::malformed },
        { "invalid UTF-8", "<a>\xff\xfe</a>", XmlVerdict::malformed },
        { "a lone surrogate in UTF-8", "<a>\xed\xa0\x80</a>", XmlVerdict::malformed },
        { "a comment before the declaration", "<!-- x --><?xml version=\"1.0\"?><a/>", XmlVerdict::malformed },
    };
    for (auto& c : cases)
        EXPECT_EQ (checkXml (c.text.data(), c.text.size()), c.verdict) << c.what;

    // Bytes a String would not hold.
    EXPECT_EQ (checkXml ("<a>\0</a>", 8), XmlVerdict::malformed) << "a zero byte";
    EXPECT_EQ (checkXml (nullptr, 0), XmlVerdict::malformed);
    EXPECT_EQ (checkXml ("\xff\xfe<\0a\0/\0>\0", 10), XmlVerdict::malformed) << "UTF-16";
    EXPECT_EQ (check (hostilexml::withByteOrderMark ("")), XmlVerdict::malformed) << "a byte order mark alone";

    // Every text of the readers' table, in any case.
    const auto fifo = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("never opened");
    for (auto& c : hostilexml::cases ("ROOT", fifo))
        EXPECT_NE (check (c.bytes), XmlVerdict::wellFormed) << c.what;
    EXPECT_FALSE (fifo.exists()) << "the gate opens nothing";
    const auto value = hostilexml::hostileValue();
    EXPECT_EQ (check (value.bytes), XmlVerdict::wellFormed) << "the outer text is harmless";
}

TEST (XmlGate, WhatPassesReadsAsJuceReadsIt)
{
    const juce::String text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                              "<MIDI_MAP>\r\n  <LINK channel=\"1\" cc=\"7\" param=\"plateSize\"/>\r\n"
                              "  <!-- a note -->\r\n  <LINK channel=\"16\" cc=\"127\" action=\"4\">&lt;x&gt;</LINK>\r\n</MIDI_MAP>\r\n";
    const auto juce = juce::parseXML (text);
    ASSERT_NE (juce, nullptr);

    for (auto& bytes : { hostilexml::bytesOf (text), hostilexml::withByteOrderMark (text) })
    {
        const auto gated = vorn::files::parseCheckedXml (static_cast<const char*> (bytes.getData()), bytes.getSize());
        ASSERT_NE (gated, nullptr);
        EXPECT_TRUE (gated->isEquivalentTo (juce.get(), false));
    }

    EXPECT_EQ (vorn::files::parseCheckedXml ("<a>&x;</a>", 10), nullptr);
    const auto deep = nested (100000, "<a>", "</a>");
    EXPECT_EQ (vorn::files::parseCheckedXml (deep.toRawUTF8(), deep.getNumBytesAsUTF8()), nullptr);
}
