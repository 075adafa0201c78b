#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <algorithm>
#include <array>
#include <string_view>
#include "files/Names.h"

/** The "PAD" child of the parameter tree's state and the names of its properties. */
namespace vorn::pad::settingkeys
{
/** Every setting of the pad: the one list, which a restored state keeps exactly. A constant, so
    that code which runs before main (a static initialiser of any file) finds it whole. */
inline constexpr std::array<std::string_view, 20> settingNames {
    "on", "corners", "hold", "drive", "rate", "shape", "size", "template",
    "t0", "t1", "t2", "t3", "c0", "c1", "c2", "c3", "d0", "d1", "d2", "d3",
};

namespace detail
{
    /** The name of a setting, which must be one of settingNames: a name the list lacks does not
        compile. */
    consteval const char* settingName (std::string_view name)
    {
        for (auto listed : settingNames)
            if (listed == name)
                return listed.data();
        throw "not one of the pad's settings";
    }
} // namespace detail

inline const juce::Identifier padType { "PAD" };

inline const juce::Identifier onKey { detail::settingName ("on") };
inline const juce::Identifier cornersKey { detail::settingName ("corners") };
inline const juce::Identifier holdKey { detail::settingName ("hold") };
inline const juce::Identifier driveKey { detail::settingName ("drive") };
inline const juce::Identifier rateKey { detail::settingName ("rate") };
inline const juce::Identifier shapeKey { detail::settingName ("shape") };
inline const juce::Identifier sizeKey { detail::settingName ("size") };
inline const juce::Identifier templateKey { detail::settingName ("template") };

/** Target of axis i ("t0".."t3"), target of corner i ("c0".."c3"), corner i pulls down ("d0".."d3"). */
inline const std::array<juce::Identifier, 4> axisKeys { detail::settingName ("t0"), detail::settingName ("t1"),
                                                        detail::settingName ("t2"), detail::settingName ("t3") };
inline const std::array<juce::Identifier, 4> cornerKeys { detail::settingName ("c0"), detail::settingName ("c1"),
                                                          detail::settingName ("c2"), detail::settingName ("c3") };
inline const std::array<juce::Identifier, 4> downKeys { detail::settingName ("d0"), detail::settingName ("d1"),
                                                        detail::settingName ("d2"), detail::settingName ("d3") };

/** Whether `key` names one of the pad's settings (a restored state keeps no other property). */
inline bool isSettingKey (const juce::Identifier& key)
{
    return std::any_of (settingNames.begin(), settingNames.end(),
                        [&key] (std::string_view name) { return key == juce::StringRef (name.data()); });
}

/** A setting from outside (a host's state) as the pad keeps it: a target's id cut as ids are,
    any other text (the template's name, a number or a switch written as text) as names are. */
inline juce::var keptSetting (const juce::Identifier& key, const juce::var& value)
{
    if (! value.isString())
        return value;
    const bool isTarget = std::find (axisKeys.begin(), axisKeys.end(), key) != axisKeys.end()
                          || std::find (cornerKeys.begin(), cornerKeys.end(), key) != cornerKeys.end();
    return isTarget ? vorn::files::keptId (value.toString()) : vorn::files::keptName (value.toString());
}
} // namespace vorn::pad::settingkeys
