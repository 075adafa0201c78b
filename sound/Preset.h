#pragma once

#include "sound/ParamSpec.h"

namespace vorn::tarnelo
{
/** One factory preset: its name, its group and all 91 plain values. */
struct Preset
{
    juce::String name;     ///< upper case, e.g. "THE BENCH"
    juce::String category; ///< "INIT", "FIGURES", "DUB", "DATA", "TONES", "WORN" or "GRANIZO"
    Values values {};      ///< every parameter in its own units, by table row
};
} // namespace vorn::tarnelo
