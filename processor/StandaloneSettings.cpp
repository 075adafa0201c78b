#include "processor/StandaloneSettings.h"
#include "files/PropertiesGate.h"

#include <cstdio>
#include <juce_data_structures/juce_data_structures.h>

namespace vorn::standalone
{
juce::File wrapperSettingsFile (const juce::String& applicationName)
{
    // As juce::StandaloneFilterApp sets them.
    juce::PropertiesFile::Options options;
    options.applicationName = applicationName;
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    options.folderName = "~/.config";
    return options.getDefaultFile();
}

juce::File setAsideIfUnreadable (const juce::File& settings, juce::String& problem)
{
    // A dangling link counts as there: it is kept too.
    if (! (settings.exists() || settings.isSymbolicLink()))
        return {};
    juce::String why;
    // The wrapper reads the last state it kept as a memory block.
    if (vorn::files::isReadablePropertiesFile (settings, &why, { "filterState" }))
        return {};

    auto aside = settings.getSiblingFile (settings.getFileName() + ".unreadable");
    if (aside.exists() || aside.isSymbolicLink())
        aside = aside.getNonexistentSibling();
    // rename moves whatever is there (a FIFO, a folder, a link) without opening it.
    if (std::rename (settings.getFullPathName().toRawUTF8(), aside.getFullPathName().toRawUTF8()) != 0)
    {
        problem = why + "  |  CANNOT BE MOVED ASIDE";
        return {};
    }
    problem = why;
    return aside;
}

std::optional<juce::Point<int>> keptWindowPlace (const juce::File& settings)
{
    if (! settings.existsAsFile() || ! vorn::files::isReadablePropertiesFile (settings, nullptr, { "filterState" }))
        return {};
    juce::PropertiesFile::Options options;
    options.doNotSave = true;
    const juce::PropertiesFile props (settings, options);
    // As juce::StandaloneFilterWindow reads them.
    constexpr int none = -100;
    const int x = props.getIntValue ("windowX", none), y = props.getIntValue ("windowY", none);
    if (x == none || y == none)
        return {};
    return juce::Point<int> (x, y);
}
} // namespace vorn::standalone
