#pragma once

#include <juce_core/juce_core.h>

namespace vorn::files
{
/** Files that the user owns are refused above this size when read. */
constexpr juce::int64 maxReadBytes = 4 * 1024 * 1024;

/** Reads and parses an XML file the user owns. Returns nullptr (and a reason in whyNot, when
    given) for a missing file, something that is not a regular file, a file above 4 MiB or text
    that the XML gate refuses (XmlGate.h: not well-formed, nested deeper than maxXmlDepth, or with a
    document type declaration) or that does not parse; nothing else is touched. */
std::unique_ptr<juce::XmlElement> readXml (const juce::File& file, juce::String* whyNot = nullptr);

/** Writes the text to a temporary file beside the target and renames it into place, so a crash
    mid-write never leaves a truncated file. Creates the parent folder when missing. */
bool writeTextAtomically (const juce::File& file, const juce::String& text);

/** Saturating int conversion for numbers read from files: text beyond the int range, NaN or
    non-numbers never overflow. Text is read as juce::String::getIntValue reads it (leading
    whitespace and sign, then digits). */
int toIntSaturated (const juce::var& value, int fallback);
} // namespace vorn::files
