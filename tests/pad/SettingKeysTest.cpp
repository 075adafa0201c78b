// The pad's one list of settings is whole for code that runs before main: a static initialiser
// of a file that is initialised before any file that defines the setting keys asks for them.

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace
{
bool isPadSettingBeforeMain (const char* name);

// Defined, and so initialised, before anything the header below defines: as a static initialiser
// in another file would be.
const bool templateIsASettingBeforeMain = isPadSettingBeforeMain ("template");
const bool d3IsASettingBeforeMain = isPadSettingBeforeMain ("d3");
} // namespace

#include "pad/PadSettingKeys.h"

namespace
{
bool isPadSettingBeforeMain (const char* name)
{
    return vorn::pad::settingkeys::isSettingKey (juce::Identifier (name));
}
} // namespace

TEST (PadSettingKeys, AreKnownToStaticInitialisers)
{
    EXPECT_TRUE (templateIsASettingBeforeMain);
    EXPECT_TRUE (d3IsASettingBeforeMain);
    EXPECT_TRUE (isPadSettingBeforeMain ("c0"));
    EXPECT_FALSE (isPadSettingBeforeMain ("d4"));
}
