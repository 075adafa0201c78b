#pragma once

// Hostile texts that every reader of XML from outside must survive, for the tests of each reader:
// no crash, no hang, the user told where there is a status line, nothing the user made lost, the
// file left as it is.

#include <sys/stat.h>
#include <juce_core/juce_core.h>
#include <vector>

namespace hostilexml
{
struct Case
{
    const char* what;
    juce::MemoryBlock bytes;
    bool aboveReadLimit = false; // files this large are refused before they are read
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

/** A FIFO that nothing writes to: whoever opens it for reading waits for ever. */
inline juce::File makeFifo (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    ::mkfifo (file.getFullPathName().toRawUTF8(), 0600);
    return file;
}

/** The texts for a reader whose documents have the root element `root`; `fifo` is a FIFO that the
    declarations name. */
inline std::vector<Case> cases (const juce::String& root, const juce::File& fifo)
{
    const auto open = "<" + root + ">", close = "</" + root + ">";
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
    };
}

/** A properties file whose text passes the gate, with a value that holds a hostile document:
    JUCE's properties reader parses such a value once more (getXmlValue, and every value as it
    saves the file). */
inline Case hostileValue()
{
    juce::XmlElement properties ("PROPERTIES");
    auto* value = properties.createNewChildElement ("VALUE");
    value->setAttribute ("name", "audioSetup");
    value->setAttribute ("val", "<!DOCTYPE x [<!ENTITY a \"x&a;\">]><x>&a;</x>");
    return { "a value that holds an entity that refers to itself", bytesOf (properties.toString()) };
}
} // namespace hostilexml
