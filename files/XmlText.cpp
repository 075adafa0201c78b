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

juce::String textXmlCanHold (const juce::String& text, int maxCharacters)
{
    // One pass that copies the runs of characters kept between those dropped, whole: appending
    // them one by one onto a juce::String looked for its end each time, and a pasted megabyte
    // took seconds.
    juce::MemoryOutputStream kept;
    auto keep = [&kept] (juce::String::CharPointerType from, juce::String::CharPointerType to)
    { kept.write (from.getAddress(), (size_t) (to.getAddress() - from.getAddress())); };

    auto run = text.getCharPointer(), p = run;
    bool dropped = false;
    for (int count = 0; count < maxCharacters && ! p.isEmpty();)
    {
        auto next = p;
        if (isXmlChar (next.getAndAdvance()))
        {
            ++count;
        }
        else
        {
            keep (run, p);
            run = next;
            dropped = true;
        }
        p = next;
    }
    if (! dropped && p.isEmpty())
        return text; // the whole text, shared rather than copied
    keep (run, p);
    return kept.toUTF8();
}
} // namespace vorn::files
