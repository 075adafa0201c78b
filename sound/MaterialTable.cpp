#include "sound/MaterialTable.h"

#include <array>
#include <juce_core/juce_core.h>

namespace vorn::tarnelo
{
const Material& getMaterial (int index)
{
    // dispersion, pair split, ring factor, top damping; in the order of the plateMaterial captions.
    static constexpr std::array<Material, 5> materials {{
        { 2.0f, 0.03f, 1.0f, 0.55f },  // GLASS
        { 2.0f, 0.01f, 2.0f, 0.8f },   // STEEL
        { 1.9f, 0.05f, 1.5f, 0.3f },   // BRASS
        { 2.1f, 0.06f, 0.35f, 0.4f },  // PORCELAIN
        { 1.8f, 0.08f, 0.8f, 0.6f },   // TIN
    }};
    return materials[(size_t) juce::jlimit (0, (int) materials.size() - 1, index)];
}
} // namespace vorn::tarnelo
