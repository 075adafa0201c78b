#include "files/PropertiesGate.h"
#include "files/UserFiles.h"
#include "files/XmlGate.h"

namespace vorn::files
{
namespace
{
    /** A value as juce::PropertiesFile reads it from its element: the first child's text as JUCE
        writes it, or else the "val" attribute. */
    juce::String valueOf (const juce::XmlElement& value)
    {
        if (auto* child = value.getFirstChildElement())
            return child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
        return value.getStringAttribute ("val");
    }
} // namespace

bool isReadablePropertiesFile (const juce::File& file, juce::String* whyNot)
{
    const auto xml = readXml (file, whyNot, XmlReader::juce);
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

    int count = 0;
    for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
    {
        if (++count > maxPropertiesValues)
            return refuse();
        const auto text = valueOf (*value);
        if (text.trimStart().startsWithChar ('<')
            && checkXml (text.toRawUTF8(), text.getNumBytesAsUTF8(), XmlReader::juce) != XmlVerdict::wellFormed)
            return refuse();
    }
    return true;
}
} // namespace vorn::files
