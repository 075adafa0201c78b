// The XML gate: what it lets through and what it refuses (also for texts that JUCE's own reader
// reads after it), that what it builds reads as JUCE reads our files, and that the trees it makes
// hold every attribute as text.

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
    // The size is in bytes, not characters; for text with é the two differ, and a character count
    // would cut the end off.
    return checkXml (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

XmlVerdict check (const juce::MemoryBlock& bytes)
{
    // For input that must reach the gate byte for byte, such as a leading byte order mark. The
    // size comes from the block, so no terminating zero is needed.
    return checkXml (static_cast<const char*> (bytes.getData()), bytes.getSize());
}

XmlVerdict checkForJuce (const juce::String& text)
{
    // The same bytes as check() passes, but judged for a text that JUCE's own parser will read
    // next, which brings stricter rules.
    return checkXml (text.toRawUTF8(), text.getNumBytesAsUTF8(), vorn::files::XmlReader::juce);
}

std::unique_ptr<juce::XmlElement> gated (const juce::String& text)
{
    // Gives null when the gate refuses the text; otherwise the caller owns the element.
    return vorn::files::parseCheckedXml (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

/** An element with `count` attributes, named a0, a1, ... */
juce::String attributes (int count)
{
    // The names differ because a repeated attribute is malformed, which would hide the verdict on
    // the count. For a count of 2 the result is <e a0="0" a1="1"/>.
    juce::String element = "<e";
    for (int i = 0; i < count; ++i)
        element << " a" << i << "=\"" << i << "\"";
    return element + "/>";
}

/** Elements of `count` different names. */
juce::String names (int count)
{
    // For a count of 3 this gives <e0/><e1/><e2/>. The callers wrap it in <a>, which is a further
    // name, so maxXmlNames - 1 here lands on the bound and maxXmlNames goes one over.
    juce::String elements;
    for (int i = 0; i < count; ++i)
        elements << "<e" << i << "/>";
    return elements;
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

    // Several cases sit exactly on a bound, to pair with the refusals one past it in the next
    // test. The root counts as an element, hence maxXmlElements - 1 children. The total of
    // attributes is reached in elements of 250, which meets maxXmlAttributes exactly only while
    // that is a multiple of 250, and needs the bound per element to be at least 250.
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
        "<a>" + juce::String::repeatedString ("<b/>", vorn::files::maxXmlElements - 1) + "</a>",
        "<a>&lt;&gt;&amp;&quot;&apos;&#60;&#x3c;</a>",
        nested (maxXmlDepth, "<a>", "</a>"),
        "<a>" + juce::String::repeatedString (attributes (vorn::files::maxXmlAttributesPerElement), 1) + "</a>",
        "<a>" + juce::String::repeatedString (attributes (250), vorn::files::maxXmlAttributes / 250) + "</a>",
        "<a>" + names (vorn::files::maxXmlNames - 1) + "</a>",
    };
    // Some texts are huge, so a failure shows only their first 200 characters.
    for (auto& text : cases)
        EXPECT_EQ (check (text), XmlVerdict::wellFormed) << text.substring (0, 200);

    // As long as a file may be, and a comment to fill it.
    const auto longest = "<a/><!--" + juce::String::repeatedString ("x", (int) vorn::files::maxReadBytes - 11) + "-->";
    // The 11 taken off are the markup around the filling: 4 characters of <a/>, 4 that open the
    // comment and 3 that close it. The text is thus exactly maxReadBytes long, and the one space
    // added next makes it too large although it is still well formed.
    EXPECT_EQ (check (longest), XmlVerdict::wellFormed);
    EXPECT_EQ (check (longest + " "), XmlVerdict::tooLarge);

    // A declaration must stand at the very start of a text; the mark in front of it does not count
    // as something before it.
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
    // Turns the built texts into std::string, the type the table needs because some of its entries
    // are not valid UTF-8.
    auto bytes = [] (const juce::String& s) { return s.toStdString(); };
    // Where a text has two faults, the verdict shows which one is met first. 100,000 levels that
    // are never closed are too deep, not malformed, so the depth is judged before the missing end
    // tags are noticed. Behind the stray quote it is the other way round: the bad tag ends the
    // check before the nesting begins. A DOCTYPE is refused with or without a subset or an outside
    // file. In the case with an attribute too many in all, the root's b="" is the one that goes
    // over the bound.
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
        { "an element too many", bytes ("<a>" + juce::String::repeatedString ("<b/>", vorn::files::maxXmlElements) + "</a>"),
          XmlVerdict::tooLarge },
        { "an attribute too many on one element", bytes ("<a>" + attributes (vorn::files::maxXmlAttributesPerElement + 1) + "</a>"),
          XmlVerdict::tooLarge },
        { "an attribute too many in all",
          bytes ("<a b=\"\">" + juce::String::repeatedString (attributes (250), vorn::files::maxXmlAttributes / 250) + "</a>"),
          XmlVerdict::tooLarge },
        { "a name too many", bytes ("<a>" + names (vorn::files::maxXmlNames) + "</a>"), XmlVerdict::tooLarge },
    };
    // Passes data and size straight on, since a detour through a juce::String could alter the
    // invalid bytes.
    for (auto& c : cases)
        EXPECT_EQ (checkXml (c.text.data(), c.text.size()), c.verdict) << c.what;

    // Bytes a String would not hold.
    EXPECT_EQ (checkXml ("<a>\0</a>", 8), XmlVerdict::malformed) << "a zero byte";
    // No data at all is a permitted call and gets the same verdict as an empty text.
    EXPECT_EQ (checkXml (nullptr, 0), XmlVerdict::malformed);
    // The length is given by hand because the text is full of zero bytes: 2 for the byte order
    // mark and 2 for each of the 4 characters make 10.
    EXPECT_EQ (checkXml ("\xff\xfe<\0a\0/\0>\0", 10), XmlVerdict::malformed) << "UTF-16";
    EXPECT_EQ (check (hostilexml::withByteOrderMark ("")), XmlVerdict::malformed) << "a byte order mark alone";

    // Every text of the readers' table, in any case.
    const auto fifo = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("never opened");
    for (auto& c : hostilexml::cases ("ROOT", fifo))
        if (c.refusedBy (false))
            EXPECT_NE (check (c.bytes), XmlVerdict::wellFormed) << c.what;
    EXPECT_FALSE (fifo.exists()) << "the gate opens nothing";
    // The gate judges markup, not what an attribute's value holds: a text that passes may still
    // carry a harmful one inside a value.
    for (auto& value : hostilexml::hostileValues())
        EXPECT_EQ (check (value.bytes), XmlVerdict::wellFormed) << "the outer text is harmless: " << value.what;
}

// JUCE's parser has limits of its own, so a text can be well formed and still be refused when it
// is meant for that parser. The table pins both sides of these limits.
TEST (XmlGate, RefusesForJucesOwnReaderWhatItReadsOtherwiseOrSlowly)
{
    using vorn::files::maxJuceReferences;
    // Repeats a piece; half of maxJuceReferences in each of two values gives the full number only
    // while that bound is even.
    auto many = [] (const char* piece, int count) { return juce::String::repeatedString (piece, count); };
    struct Case
    {
        const char* what;
        juce::String text;
        XmlVerdict forJuce; // the gate alone takes every one
    };
    // Leading zeros count as digits: 8 hex or 12 decimal digits pass, one more is refused, though
    // the character is still "A". References are counted over the whole text, not per element: the
    // case called "one more" splits them between <a> and <b>. Only attribute values count towards
    // the bound, and a raw line end or tab in a value counts like a reference; between attributes,
    // or as references in element text, four times as many may pass.
    const Case cases[] = {
        { "nine hex digits", "<a x=\"&#x000000041;\"/>", XmlVerdict::readDifferently },
        { "nine hex digits in text", "<a>&#x000000041;</a>", XmlVerdict::readDifferently },
        { "thirteen decimal digits", "<a x=\"&#0000000000065;\"/>", XmlVerdict::readDifferently },
        { "eight hex digits", "<a x=\"&#x00000041;\">&#x00000041;</a>", XmlVerdict::wellFormed },
        { "twelve decimal digits", "<a x=\"&#000000000065;\">&#000000000065;</a>", XmlVerdict::wellFormed },
        { "nine hex digits where JUCE reads text as it stands",
          "<a><![CDATA[&#x000000041;]]><!-- &#x000000041; --><?pi &#x000000041;?></a>", XmlVerdict::wellFormed },
        { "references in attribute values, as many as may be",
          "<a x=\"" + many ("&#65;", maxJuceReferences / 2) + "\" y=\"" + many ("&amp;", maxJuceReferences / 2) + "\"/>",
          XmlVerdict::wellFormed },
        { "one more", "<a x=\"" + many ("&#65;", maxJuceReferences / 2) + "\"><b y=\"" + many ("&lt;", maxJuceReferences / 2 + 1) + "\"/></a>",
          XmlVerdict::tooLarge },
        { "line ends and tabs in values (written back as references)",
          "<a x=\"" + many ("\n", maxJuceReferences / 2) + "\" y='" + many ("\t", maxJuceReferences / 2 + 1) + "'/>",
          XmlVerdict::tooLarge },
        { "line ends between attributes", "<a" + many ("\n", 2 * maxJuceReferences) + " x=\"1\"/>", XmlVerdict::wellFormed },
        { "references in text (cheap for JUCE's reader)", "<a>" + many ("&#65;", 4 * maxJuceReferences) + "</a>", XmlVerdict::wellFormed },
    };
    for (auto& c : cases)
    {
        // The same text goes through both checks, so a different verdict can only come from the
        // reader asked for.
        EXPECT_EQ (check (c.text), XmlVerdict::wellFormed) << c.what;
        EXPECT_EQ (checkForJuce (c.text), c.forJuce) << c.what;
    }

    // What is refused indeed reads otherwise in JUCE's reader: U+0004 and ";" for "A".
    const juce::String differently = "<a x=\"&#x000000041;\"/>";
    EXPECT_EQ (gated (differently)->getStringAttribute ("x"), "A");
    EXPECT_NE (juce::parseXML (differently)->getStringAttribute ("x"), "A");
}

TEST (XmlGate, WhatPassesReadsAsJuceReadsIt)
{
    // A map with a comment and text, a state with links, a templates file and the standalone
    // wrapper's settings, as JUCE writes them; each with a byte order mark too.
    juce::XmlElement state ("VORN_TARNELO");
    // The line end and the tab test a subtle point: XML turns raw ones in an attribute into
    // spaces, so they survive only when written as references and decoded again.
    state.setAttribute ("presetName", juce::CharPointer_UTF8 ("It's \"<odd>\" & \xc3\xa9t\xc3\xa9\nline\ttab"));
    state.createNewChildElement ("PARAM")->setAttribute ("value", 0.25);
    auto* map = state.createNewChildElement ("MIDI_MAP");
    for (int i = 0; i < 10; ++i)
        map->createNewChildElement ("LINK")->setAttribute ("cc", i);
    juce::XmlElement templates ("PADTEMPLATES");
    templates.createNewChildElement ("TEMPLATE")->setAttribute ("name", "A & B <C>");
    juce::XmlElement settings ("PROPERTIES");
    // The two shapes a setting takes here: one VALUE holds a child element, the other holds base64
    // text in its "val" attribute.
    auto* setup = settings.createNewChildElement ("VALUE");
    setup->setAttribute ("name", "audioSetup");
    setup->createNewChildElement ("DEVICESETUP")->setAttribute ("deviceType", "ALSA");
    auto* value = settings.createNewChildElement ("VALUE");
    value->setAttribute ("name", "filterState");
    value->setAttribute ("val", juce::MemoryBlock ("state", 5).toBase64Encoding());

    const juce::String texts[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<MIDI_MAP>\r\n  <LINK channel=\"1\" cc=\"7\" param=\"plateSize\"/>\r\n"
        "  <!-- a note -->\r\n  <LINK channel=\"16\" cc=\"127\" action=\"4\">&lt;x&gt;</LINK>\r\n</MIDI_MAP>\r\n",
        state.toString(), templates.toString(), settings.toString(),
        "<a>\r\n  text &amp; more<!-- c -->text\r\n<b/></a>",
    };
    for (auto& text : texts)
    {
        // JUCE's own reading of the plain text is the measure for both byte forms below, so a byte
        // order mark must leave no trace in what is built.
        const auto juce = juce::parseXML (text);
        ASSERT_NE (juce, nullptr);
        for (auto& bytes : { hostilexml::bytesOf (text), hostilexml::withByteOrderMark (text) })
        {
            const auto built = vorn::files::parseCheckedXml (static_cast<const char*> (bytes.getData()), bytes.getSize());
            ASSERT_NE (built, nullptr) << text;
            // With false, the order of the attributes has to match as well as their names and
            // values.
            EXPECT_TRUE (built->isEquivalentTo (juce.get(), false)) << text;
        }
    }

    // A refused text gives null, not a part of a tree; the undefined entity stands for malformed
    // input and the 100,000 levels below for excessive depth.
    EXPECT_EQ (vorn::files::parseCheckedXml ("<a>&x;</a>", 10), nullptr);
    const auto deep = nested (100000, "<a>", "</a>");
    EXPECT_EQ (vorn::files::parseCheckedXml (deep.toRawUTF8(), deep.getNumBytesAsUTF8()), nullptr);
}

TEST (XmlGate, TreesHoldEveryAttributeAsText)
{
    // ValueTree::fromXml would decode the first two as binary: a std::bad_alloc, then 400 MB.
    const auto xml = gated ("<a base64:x=\"-1.A\" base64:y=\"400000000.\" z=\"1\">"
                            "<b c=\"&#x41;\"/>text<c/></a>");
    // Has to stop the test on failure, because the element is dereferenced next.
    ASSERT_NE (xml, nullptr);
    const auto tree = vorn::files::valueTreeOf (*xml);
    EXPECT_EQ (tree.getType().toString(), "a");
    // Asserted before the first property is asked for by index. Three means that neither odd name
    // was dropped.
    ASSERT_EQ (tree.getNumProperties(), 3);
    // The prefix stays part of the name. JUCE's fromXml would take it off and store the decoded
    // bytes under "x".
    EXPECT_EQ (tree.getPropertyName (0).toString(), "base64:x");
    EXPECT_TRUE (tree["base64:x"].isString());
    EXPECT_EQ (tree["base64:x"].toString(), "-1.A");
    EXPECT_EQ (tree["base64:y"].toString(), "400000000.");
    EXPECT_EQ (tree["z"].toString(), "1");
    // The text between <b> and <c> is skipped without leaving a gap, so <c> is child 1.
    ASSERT_EQ (tree.getNumChildren(), 2) << "text is no child of a tree";
    // References are decoded before the value enters the tree: hex 41 is 65, the letter "A".
    EXPECT_EQ (tree.getChild (0)["c"].toString(), "A");
    EXPECT_TRUE (tree.getChild (1).hasType ("c"));

    // Without such names, the tree that JUCE's fromXml makes.
    juce::XmlElement state ("VORN_TARNELO");
    state.setAttribute ("presetName", "X");
    for (int i = 0; i < 5; ++i)
    {
        auto* param = state.createNewChildElement ("PARAM");
        param->setAttribute ("id", "p" + juce::String (i));
        param->setAttribute ("value", i * 0.5);
        // A third level, so that the comparison covers more than the root and its direct children.
        param->createNewChildElement ("DEEPER")->setAttribute ("v", i);
    }
    const auto text = state.toString();
    // The two trees come by different ways, one through written text and the gate, the other
    // straight from the element in memory. The element that gated returns is a temporary, which
    // lives until the end of this statement and so outlasts the call that reads it.
    EXPECT_TRUE (vorn::files::valueTreeOf (*gated (text)).isEquivalentTo (juce::ValueTree::fromXml (state)));
}
