#pragma once

#include <juce_core/juce_core.h>

namespace testsupport
{
/** A fresh folder under the test's HOME, removed when the fixture goes. */
struct TempFolder
{
    TempFolder() : folder (juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                               .getNonexistentChildFile ("tmp", "", false))
    {
        folder.createDirectory();
    }
    ~TempFolder() { folder.deleteRecursively(); }
    juce::File folder;
};
} // namespace testsupport
