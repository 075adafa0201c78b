#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <array>

/** The "PAD" child of the parameter tree's state and the names of its properties. */
namespace vorn::pad::settingkeys
{
inline const juce::Identifier padType { "PAD" };

inline const juce::Identifier onKey { "on" };
inline const juce::Identifier cornersKey { "corners" };
inline const juce::Identifier holdKey { "hold" };
inline const juce::Identifier driveKey { "drive" };
inline const juce::Identifier rateKey { "rate" };
inline const juce::Identifier shapeKey { "shape" };
inline const juce::Identifier sizeKey { "size" };
inline const juce::Identifier templateKey { "template" };

/** Target of axis i ("t0".."t3"), target of corner i ("c0".."c3"), corner i pulls down ("d0".."d3"). */
inline const std::array<juce::Identifier, 4> axisKeys { "t0", "t1", "t2", "t3" };
inline const std::array<juce::Identifier, 4> cornerKeys { "c0", "c1", "c2", "c3" };
inline const std::array<juce::Identifier, 4> downKeys { "d0", "d1", "d2", "d3" };

/** Whether `key` names one of the pad's settings (a restored state keeps no other property). */
inline bool isSettingKey (const juce::Identifier& key)
{
    for (const auto* k : { &onKey, &cornersKey, &holdKey, &driveKey, &rateKey, &shapeKey, &sizeKey, &templateKey })
        if (key == *k)
            return true;
    for (size_t i = 0; i < 4; ++i)
        if (key == axisKeys[i] || key == cornerKeys[i] || key == downKeys[i])
            return true;
    return false;
}
} // namespace vorn::pad::settingkeys
