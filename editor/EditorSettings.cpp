#include "editor/EditorSettings.h"

#include <cmath>
#include "editor/ScreenFit.h"
#include "files/PropertiesGate.h"
#include "files/Numbers.h"
#include "files/UserFiles.h"

namespace vorn::tarnelo::editorsettings
{
juce::PropertiesFile::Options options()
{
    juce::PropertiesFile::Options o;
    o.applicationName = "VORN TARNELO";
    o.filenameSuffix = "settings";
    o.folderName = "Kelmwright";
    o.osxLibrarySubFolder = "Application Support";
    o.commonToAllUsers = false;
    o.ignoreCaseOfKeyNames = false;
    o.doNotSave = false;
    o.millisecondsBeforeSaving = 3000;
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    o.processLock = nullptr;
    return o;
}

juce::File file()
{
    // On Linux the application-support folder is the user's application-data folder (~/.config).
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Kelmwright")
        .getChildFile ("VORN TARNELO.settings");
}

std::unique_ptr<juce::PropertiesFile> open (juce::String& problem)
{
    const auto f = file();
    // A file that is there but is not a regular file counts as there (exists() alone would
    // miss a dangling link), so that nothing is ever written over it.
    const bool present = f.exists() || f.isSymbolicLink();
    if (present && ! vorn::files::isReadablePropertiesFile (f))
    {
        problem = "SETTINGS  |  " + f.getFileName().toUpperCase() + " CANNOT BE READ  |  SKIN AND SIZE ARE NOT KEPT";
        auto o = options();
        o.doNotSave = true;
        return std::make_unique<juce::PropertiesFile> (juce::File(), o);
    }
    // A link is saved through to its target (JUCE's save would put a file in the link's place).
    return std::make_unique<juce::PropertiesFile> (vorn::files::writeTargetOf (f), options());
}

Skin skin (const juce::PropertySet* settings)
{
    const int stored = settings != nullptr ? settings->getIntValue ("skin", 2) : 2;
    return stored == 0 ? Skin::vorn : stored == 1 ? Skin::paper : Skin::silver;
}

float scale (const juce::PropertySet* settings)
{
    auto s = 1.0f;
    if (settings != nullptr && settings->containsKey ("scale"))
    {
        // Text that is no number, or a number that is not finite, counts as missing.
        s = (float) vorn::files::finiteNumber (settings->getValue ("scale")).value_or (1.0);
        if (! std::isfinite (s))
            s = 1.0f;
    }
    return juce::jlimit (vorn::fit::minScale, vorn::fit::maxScale, s);
}

void storeScale (juce::PropertySet* settings, float scale)
{
    if (settings != nullptr)
        settings->setValue ("scale", vorn::files::numberText ((double) scale));
}

juce::Point<int> frameOffset (const juce::PropertySet* settings)
{
    if (settings == nullptr)
        return {};
    // A frame is a title bar and an edge: anything larger is not one.
    auto read = [settings] (const char* key) { return juce::jlimit (0, 256, settings->getIntValue (key, 0)); };
    return { read ("frameLeft"), read ("frameTop") };
}

void storeFrameOffset (juce::PropertySet* settings, juce::Point<int> offset)
{
    if (settings == nullptr)
        return;
    settings->setValue ("frameLeft", offset.x);
    settings->setValue ("frameTop", offset.y);
}
} // namespace vorn::tarnelo::editorsettings
