#include "files/Names.h"
#include "files/XmlText.h"

namespace vorn::files
{
juce::String keptName (const juce::String& name)
{
    return textXmlCanHold (name, maxNameLength);
}

juce::String keptId (const juce::String& id)
{
    return textXmlCanHold (id, maxIdLength);
}

juce::String safeFileName (const juce::String& name)
{
    // Cut first, as every name is: what follows is then short however long the paste was.
    juce::String kept;
    for (auto c : keptName (name))
        if (c >= 32 && c != 127)
            kept << juce::String::charToString (c);
    kept = kept.replace ("..", "");
    return juce::File::createLegalFileName (kept).trim();
}
} // namespace vorn::files
