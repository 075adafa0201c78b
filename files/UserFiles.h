#pragma once

#include "files/XmlGate.h"

namespace vorn::files
{
/** Files that the user owns are refused above this size when read. */
constexpr juce::int64 maxReadBytes = 4 * 1024 * 1024;

/** Reads and parses an XML file the user owns, through the XML gate's own parse (XmlGate.h).
    Returns nullptr (and a reason in whyNot, when given) for a missing file, something that is not
    a regular file, a file above 4 MiB or text that the gate refuses (not well-formed, nested
    deeper than maxXmlDepth, beyond its bounds, or with a document type declaration; for
    XmlReader::juce also what JUCE's reader would read otherwise or slowly); nothing else is
    touched. */
std::unique_ptr<juce::XmlElement> readXml (const juce::File& file, juce::String* whyNot = nullptr,
                                           XmlReader reader = XmlReader::gate);

/** Writes the text to a temporary file beside the target, renames it into place and syncs the
    folder, so a crash or a power cut never leaves a truncated file; the temporary file is hidden
    (".saving-<hex>.tmp", the same length for every target), so no listing of the user's files
    shows one left behind. A symbolic link is written through to the file it leads to
    (writeTargetOf) and stays a link; the file keeps its permissions. Creates the parent folder
    when missing. Fails, writing nothing, for a link that leads nowhere
    and for something there that is not a regular file (a folder, a pipe). */
bool writeTextAtomically (const juce::File& file, const juce::String& text);

/** Saturating int conversion for numbers read from files: text beyond the int range, NaN or
    non-numbers never overflow. Text is read as juce::String::getIntValue reads it (leading
    whitespace and sign, then digits). */
int toIntSaturated (const juce::var& value, int fallback);

/** The file that a write of `file` replaces: `file` itself, or, when it is a symbolic link, the
    file it leads to through every link on the way. juce::File() for a link that leads nowhere
    (dangling, or a loop). */
juce::File writeTargetOf (const juce::File& file);
} // namespace vorn::files
