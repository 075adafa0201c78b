#include "files/XmlText.h"

namespace vorn::files
{
namespace
{
    bool isXmlChar (juce::juce_wchar c)
    {
        const auto u = (juce::uint32) c;
        return u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u <= 0xD7FF) || (u >= 0xE000 && u <= 0xFFFD)
               || (u >= 0x10000 && u <= 0x10FFFF);
    }
} // namespace

juce::String textXmlCanHold (const juce::String& text)
{
    juce::String kept;
    kept.preallocateBytes (text.getNumBytesAsUTF8());
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        if (const auto c = p.getAndAdvance(); isXmlChar (c))
            kept += c;
    return kept;
}
} // namespace vorn::files
