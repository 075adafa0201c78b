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
    kept = juce::File::createLegalFileName (kept).trim();
    return kept.containsOnly (".") ? juce::String() : kept;
}

juce::String fileNameOf (const juce::String& safeName, const juce::String& extension)
{
    const auto room = (size_t) maxFileNameBytes - extension.getNumBytesAsUTF8();
    const auto start = safeName.getCharPointer();
    auto end = start;
    size_t bytes = 0;
    for (auto next = start; ! next.isEmpty();)
    {
        bytes += juce::CharPointer_UTF8::getBytesRequiredFor (next.getAndAdvance());
        if (bytes > room)
            break;
        end = next;
    }
    // A cut may end on a space; a safe name never does.
    return juce::String (start, end).trimEnd() + extension;
}

juce::File childFile (const juce::File& folder, const juce::String& fileName)
{
    const auto path = folder.getFullPathName();
    if (! path.startsWithChar ('/') || fileName.isEmpty() || fileName == "." || fileName == ".."
        || fileName.containsChar ('/'))
        return {};
    // A path from the root: the constructor expands no '~' inside it.
    return juce::File (juce::File::addTrailingSeparator (path) + fileName);
}
} // namespace vorn::files
