#pragma once

#include <juce_core/juce_core.h>

namespace vorn::files
{
/** Whether a settings file in JUCE's XML properties form may be handed to juce::PropertiesFile,
    which reads it with JUCE's recursive XML reader (and, before that, as JUCE's binary form). It
    may when readXml takes it (a regular file of at most 4 MiB whose text passes the XML gate),
    its root is "PROPERTIES", and every value that JUCE would read as XML once more passes the
    gate too: PropertySet::getXmlValue and the saving of the file parse any value whose text
    begins with markup. On false, whyNot (when given) gets readXml's reason or
    "NOT A VALID FILE". */
bool isReadablePropertiesFile (const juce::File& file, juce::String* whyNot = nullptr);
} // namespace vorn::files
