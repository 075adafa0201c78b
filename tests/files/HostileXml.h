#pragma once

// Hostile texts that every reader of XML from outside must survive, for the tests of each reader:
// no crash, no hang, the user told where there is a status line, nothing the user made lost, the
// file left as it is.

#include <cstring>
#include <sys/stat.h>
#include <juce_core/juce_core.h>
#include "files/Names.h"
#include <vector>

namespace hostilexml
{
/** What the readers make of a case. */
enum class Outcome
{
    refused,   ///< every reader refuses it
    readByGate,///< the readers that the gate builds for read it; the settings, which JUCE's own
               ///< reader reads after the gate, are refused (JUCE would read them otherwise or slowly)
    read       ///< every reader reads it
};

struct Case
{
    const char* what;
    juce::MemoryBlock bytes;
    bool aboveReadLimit = false; // files this large are refused before they are read
    Outcome outcome = Outcome::refused;
    juce::String presetName {}; // for cases that are read: the root's "presetName" as it reads (cut to
                                // the bound of names, as every name is where it enters)

    /** Whether a reader refuses it; `juceReads`: JUCE's own reader reads the text after the gate. */
    bool refusedBy (bool juceReads) const
    {
        return outcome == Outcome::refused || (juceReads && outcome == Outcome::readByGate);
    }
};

inline juce::MemoryBlock bytesOf (const juce::String& text)
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

inline juce::MemoryBlock withByteOrderMark (const juce::String& text)
{
    juce::MemoryBlock block ("\xEF\xBB\xBF", 3);
    block.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
    return block;
}

inline juce::String nested (int depth, const juce::String& open, const juce::String& close)
{
    return juce::String::repeatedString (open, depth) + juce::String::repeatedString (close, depth);
}

/** The bytes as a host hands back a state (JUCE's wrapper of XML text). */
inline juce::MemoryBlock hostBlob (const juce::MemoryBlock& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) text.getSize() + 1);
    out.write (text.getData(), text.getSize());
    out.writeByte (0);
    return block;
}

/** A FIFO that nothing writes to: whoever opens it for reading waits for ever. */
inline juce::File makeFifo (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    ::mkfifo (file.getFullPathName().toRawUTF8(), 0600);
    return file;
}

inline juce::MemoryBlock repeated (const juce::String& before, const char* piece, size_t times, const juce::String& after)
{
    const auto length = std::strlen (piece);
    juce::MemoryBlock block (before.getNumBytesAsUTF8() + length * times + after.getNumBytesAsUTF8());
    auto* at = static_cast<char*> (block.getData());
    auto put = [&at] (const char* bytes, size_t count)
    {
        std::memcpy (at, bytes, count);
        at += count;
    };
    put (before.toRawUTF8(), before.getNumBytesAsUTF8());
    for (size_t i = 0; i < times; ++i)
        put (piece, length);
    put (after.toRawUTF8(), after.getNumBytesAsUTF8());
    return block;
}

/** The texts for a reader whose documents have the root element `root`; `fifo` is a FIFO that the
    declarations name. */
inline std::vector<Case> cases (const juce::String& root, const juce::File& fifo)
{
    const auto open = "<" + root + ">", close = "</" + root + ">";
    const auto named = "<" + root + " presetName=\"";
    constexpr size_t fileLimit = 4 * 1024 * 1024;
    const auto fifoPath = fifo.getFullPathName();

    juce::MemoryBlock junk;
    {
        juce::Random random (26);
        juce::MemoryOutputStream out (junk, false);
        for (int i = 0; i < 10 * 1024 * 1024 / 4; ++i)
            out.writeInt (random.nextInt());
    }
    auto junkBehindRoot = bytesOf (open);
    junkBehindRoot.append (junk.getData(), 100000);

    juce::String laughs = "<!DOCTYPE " + root + " [<!ENTITY l0 \"ha\">";
    for (int i = 1; i < 10; ++i)
        laughs << "<!ENTITY l" << i << " \"" << juce::String::repeatedString ("&l" + juce::String (i - 1) + ";", 10) << "\">";
    laughs << "]>" << open << "&l9;" << close;

    return {
        // JUCE's reader recurses on the first until the stack overflows, and never ends the second.
        { "an entity that refers to itself",
          bytesOf ("<?xml version=\"1.0\"?><!DOCTYPE " + root + " [<!ENTITY a \"x&a;\">]>" + open + "&a;" + close) },
        { "an entity that refers to an undefined one",
          bytesOf ("<!DOCTYPE " + root + " [<!ENTITY a \"xx&x;;&\">]>" + open + "&a;" + close) },
        { "an undefined entity", bytesOf (open + "&nothing;" + close) },
        // JUCE's reader opens the file that the DOCTYPE names to look for the entity.
        { "a DOCTYPE naming a FIFO", bytesOf ("<!DOCTYPE " + root + " SYSTEM \"" + fifoPath + "\">" + open + "&e;" + close) },
        { "a DOCTYPE naming /dev/zero", bytesOf ("<!DOCTYPE " + root + " SYSTEM \"/dev/zero\">" + open + "&e;" + close) },
        { "an external entity naming a FIFO",
          bytesOf ("<!DOCTYPE " + root + " [<!ENTITY e SYSTEM \"" + fifoPath + "\">]>" + open + "&e;" + close) },
        { "entities that multiply", bytesOf (laughs) },
        { "nesting hidden behind a stray quote",
          bytesOf (open + "<a'>" + juce::String::repeatedString ("<b>", 100000) + "'>") },
        { "100,000 levels deep", bytesOf (open + nested (100000, "<b>", "</b>") + close) },
        { "one level too deep", bytesOf (nested (65, open, close)) },
        { "cut short", bytesOf (open + "<a x=\"1") },
        { "a zero byte", [&] { auto b = bytesOf (open); b.append ("\0", 1); b.append (close.toRawUTF8(), close.length()); return b; }() },
        { "junk behind the root", junkBehindRoot },
        { "10 MB of junk", junk, true },

        // Beyond the gate's bounds on elements, attributes and names.
        { "a million tiny elements", repeated (open, "<a/>", (fileLimit - 100) / 4, close) },
        { "257 attributes on one element",
          bytesOf (open + "<a" + [] { juce::String a; for (int i = 0; i < 257; ++i) a << " a" << i << "=\"\""; return a; }()
                   + "/>" + close) },
        { "1001 names", bytesOf (open + [] { juce::String e; for (int i = 0; i < 1000; ++i) e << "<e" << i << "/>"; return e; }() + close) },

        // JUCE's ValueTree::fromXml decodes an attribute named "base64:NAME" as binary, trusting its size.
        { "a base64 attribute of size -1", bytesOf (named + "BASE\" base64:x=\"-1.A\"/>"), false, Outcome::read, "BASE" },
        { "a base64 attribute of 400,000,000 bytes", bytesOf (named + "BASE\" base64:x=\"400000000.\"/>"), false,
          Outcome::read, "BASE" },
        // JUCE's reader decodes this as U+0004, expat as "A".
        { "a reference of nine hex digits", bytesOf (named + "&#x000000041;\"/>"), false, Outcome::readByGate, "A" },
        { "a reference of thirteen decimal digits", bytesOf (named + "&#0000000000065;\"/>"), false, Outcome::readByGate, "A" },
        // JUCE's reader copies the value read so far for each reference in it: minutes for this.
        { "4 MiB of character references", repeated (named, "&#65;", (fileLimit - 100) / 5, "\"/>"), false,
          Outcome::readByGate, juce::String::repeatedString ("A", vorn::files::maxNameLength) },
        { "8 MB of character references", repeated (named, "&#65;", 1600000, "\"/>"), true },
        // JUCE's reader stops at a name character outside ASCII unless the process's locale calls
        // it a letter or a digit (in the C locale none is; "·" is none in any), and gives nothing.
        { "an attribute named x\u00b7y", bytesOf (named + "N\" " + juce::String (juce::CharPointer_UTF8 ("x\xc2\xb7y")) + "=\"1\"/>"),
          false, Outcome::readByGate, "N" },
        { "an element named \u00c9L\u00c9MENT",
          bytesOf (named + "N\"><" + juce::String (juce::CharPointer_UTF8 ("\xc3\x89L\xc3\x89MENT")) + "/>" + close), false,
          Outcome::readByGate, "N" },
        { "an attribute named \u540d\u524d",
          bytesOf (named + "N\" " + juce::String (juce::CharPointer_UTF8 ("\xe5\x90\x8d\xe5\x89\x8d")) + "=\"1\"/>"), false,
          Outcome::readByGate, "N" },
        // JUCE's properties reader looks each value up among those read before it.
        { "1001 values", bytesOf (named + "V\">" + [] { juce::String v; for (int i = 0; i < 1001; ++i) v << "<VALUE name=\"k" << i << "\" val=\"1\"/>"; return v; }() + close),
          false, Outcome::readByGate, "V" },
    };
}

/** Properties files whose text passes the gate for JUCE's reader, each with a value that holds a
    hostile document: JUCE's properties reader parses such a value once more (getXmlValue, and
    every value as it saves the file); a value held as an element, as JUCE writes it. */
inline std::vector<Case> hostileValues()
{
    auto properties = [] (const juce::String& value)
    {
        juce::XmlElement file ("PROPERTIES");
        auto* element = file.createNewChildElement ("VALUE");
        element->setAttribute ("name", "audioSetup");
        element->setAttribute ("val", value);
        return bytesOf (file.toString());
    };
    auto asElement = [] (const juce::String& value)
    {
        return bytesOf ("<PROPERTIES><VALUE name=\"audioSetup\"><x a=\"" + value + "\"/></VALUE></PROPERTIES>");
    };
    return {
        { "a value that holds an entity that refers to itself", properties ("<!DOCTYPE x [<!ENTITY a \"x&a;\">]><x>&a;</x>") },
        { "a value that holds a reference of nine hex digits", properties ("<x a=\"&#x000000041;\"/>") },
        { "a value that holds an element named \u540d\u524d", properties (juce::CharPointer_UTF8 ("<\xe5\x90\x8d\xe5\x89\x8d/>")) },
        { "a value that holds 2000 references", properties ("<x a=\"" + juce::String::repeatedString ("&amp;", 2000) + "\"/>") },
        // JUCE writes the element back as text with these as references, then reads that.
        { "a value held as an element with 2000 '>'", asElement (juce::String::repeatedString (">", 2000)) },
        { "a value held as an element with 2000 line ends", asElement (juce::String::repeatedString ("\n", 2000)) },
    };
}
} // namespace hostilexml
