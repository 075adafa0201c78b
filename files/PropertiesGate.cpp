#include "files/PropertiesGate.h"
#include "files/UserFiles.h"
#include "files/XmlGate.h"

#include <charconv>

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

    /** What MemoryBlock::fromBase64Encoding reads without trusting anything: no dot (it reads
        nothing), or "<size>.<characters>" as MemoryBlock::toBase64Encoding writes it. */
    bool isWholeBlock (const juce::String& value)
    {
        const auto text = value.toStdString();
        const auto dot = text.find ('.');
        if (dot == std::string::npos)
            return true;

        juce::int64 size = -1; // plain decimal digits, whatever the locale
        const auto [end, error] = std::from_chars (text.data(), text.data() + dot, size);
        if (dot == 0 || error != std::errc() || end != text.data() + dot || size < 0 || size > maxReadBytes)
            return false;

        const auto characters = std::string_view (text).substr (dot + 1);
        constexpr std::string_view alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
        return characters.size() == (size_t) ((size * 8 + 5) / 6)
               && characters.find_first_not_of (alphabet) == std::string_view::npos;
    }
} // namespace

bool isReadablePropertiesFile (const juce::File& file, juce::String* whyNot, const juce::StringArray& blockKeys)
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
    juce::StringPairArray blocks (false); // the last value of each key counts, as in JUCE's reader
    for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
    {
        if (++count > maxPropertiesValues)
            return refuse();
        const auto text = valueOf (*value);
        if (text.trimStart().startsWithChar ('<')
            && checkXml (text.toRawUTF8(), text.getNumBytesAsUTF8(), XmlReader::juce) != XmlVerdict::wellFormed)
            return refuse();
        if (const auto name = value->getStringAttribute ("name"); blockKeys.contains (name))
            blocks.set (name, text);
    }
    for (const auto& text : blocks.getAllValues())
        if (! isWholeBlock (text))
            return refuse();
    return true;
}
} // namespace vorn::files
