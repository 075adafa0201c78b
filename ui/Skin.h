#pragma once

namespace vorn::tarnelo
{
/** The three looks of the interface, stored as numbers in the editor's settings. */
enum class Skin : int
{
    vorn = 0,   // dark
    paper = 1,  // light, flat
    silver = 2  // light, bevelled (the default)
};

/** The one process-wide skin. Only the editor writes it; everything that draws reads it. */
Skin& currentSkin();
} // namespace vorn::tarnelo
