#include "files/PropertiesGate.h"
#include "files/UserFiles.h"
#include "files/XmlGate.h"

namespace vorn::files
{
bool isReadablePropertiesFile (const juce::File& file, juce::String* whyNot)
{
    const auto xml = readXml (file, whyNot);
    if (xml == nullptr)
        return false;

    auto refuse = [whyNot]
    {
        if (whyNot != nullptr)
            *whyNot = "NOT A VALID FILE";
        return false;
    };
    if (! xml->hasTagName ("PROPERTIES"))
        return refuse();

    // A value held as a child element is part of the text just checked; one held as text is not.
    for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
    {
        const auto text = value->getStringAttribute ("val");
        if (text.trimStart().startsWithChar ('<')
            && checkXml (text.toRawUTF8(), text.getNumBytesAsUTF8()) != XmlVerdict::wellFormed)
            return refuse();
    }
    return true;
}
} // namespace vorn::files
