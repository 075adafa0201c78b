#pragma once

#include <juce_core/juce_core.h>

namespace vorn::files
{
/** JUCE's properties reader looks each value up among those read before, so a file of many
    values costs time by their number squared (100,000 take 20 s). Our settings hold a few. */
constexpr int maxPropertiesValues = 1000;

/** Whether a settings file in JUCE's XML properties form may be handed to juce::PropertiesFile,
    which reads it with JUCE's own XML reader (and, before that, as JUCE's binary form). It may
    when readXml takes it for JUCE's reader (a regular file of at most 4 MiB whose text passes the
    XML gate, and reads the same and cheaply in JUCE's reader), its root is "PROPERTIES" with at
    most maxPropertiesValues values, and every value that JUCE would read as XML once more passes
    the gate for JUCE's reader too: PropertySet::getXmlValue and the saving of the file parse any
    value whose text begins with markup (a value held as an element is its text as JUCE writes
    it). The values of `blockKeys` are read by JUCE as memory blocks (MemoryBlock::
    fromBase64Encoding, which takes the size before the dot on trust): each must be empty, hold no
    dot, or be such a block whole: a size of decimal digits up to 4 MiB and exactly the characters
    that JUCE writes for that many bytes. On false, whyNot (when given) gets readXml's reason or
    "NOT A VALID FILE". */
bool isReadablePropertiesFile (const juce::File& file, juce::String* whyNot = nullptr,
                               const juce::StringArray& blockKeys = {});
} // namespace vorn::files
