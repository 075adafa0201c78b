#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <algorithm>
#include <array>
#include <vector>

/** The "PAD" child of the parameter tree's state and the names of its properties. */
namespace vorn::pad::settingkeys
{
inline const juce::Identifier padType { "PAD" };

namespace detail
{
    /** Every key that settingKey() made: the one list of the pad's settings. */
    inline std::vector<juce::Identifier>& madeKeys()
    {
        static std::vector<juce::Identifier> keys;
        return keys;
    }

    /** The key of one of the pad's settings, which joins the list as it is made. */
    inline juce::Identifier settingKey (const char* name)
    {
        return madeKeys().emplace_back (name);
    }
} // namespace detail

// A setting is named here, through settingKey(), and nowhere else: a restored state keeps exactly
// these properties.
inline const juce::Identifier onKey = detail::settingKey ("on");
inline const juce::Identifier cornersKey = detail::settingKey ("corners");
inline const juce::Identifier holdKey = detail::settingKey ("hold");
inline const juce::Identifier driveKey = detail::settingKey ("drive");
inline const juce::Identifier rateKey = detail::settingKey ("rate");
inline const juce::Identifier shapeKey = detail::settingKey ("shape");
inline const juce::Identifier sizeKey = detail::settingKey ("size");
inline const juce::Identifier templateKey = detail::settingKey ("template");

/** Target of axis i ("t0".."t3"), target of corner i ("c0".."c3"), corner i pulls down ("d0".."d3"). */
inline const std::array<juce::Identifier, 4> axisKeys { detail::settingKey ("t0"), detail::settingKey ("t1"),
                                                        detail::settingKey ("t2"), detail::settingKey ("t3") };
inline const std::array<juce::Identifier, 4> cornerKeys { detail::settingKey ("c0"), detail::settingKey ("c1"),
                                                          detail::settingKey ("c2"), detail::settingKey ("c3") };
inline const std::array<juce::Identifier, 4> downKeys { detail::settingKey ("d0"), detail::settingKey ("d1"),
                                                        detail::settingKey ("d2"), detail::settingKey ("d3") };

/** Every setting of the pad. */
inline const std::vector<juce::Identifier>& allKeys()
{
    return detail::madeKeys();
}

/** Whether `key` names one of the pad's settings (a restored state keeps no other property). */
inline bool isSettingKey (const juce::Identifier& key)
{
    const auto& keys = allKeys();
    return std::find (keys.begin(), keys.end(), key) != keys.end();
}
} // namespace vorn::pad::settingkeys
