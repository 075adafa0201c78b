#include "sound/FxInsertTypes.h"

#include <array>
#include <juce_core/juce_core.h>

namespace vorn::tarnelo
{
int getFxInsertType (int index)
{
    // The insert effect knows 12, 13 and 16..25 too; no choice of this instrument selects them.
    static constexpr std::array<int, 13> types { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 15 };
    return types[(size_t) juce::jlimit (0, (int) types.size() - 1, index)];
}
} // namespace vorn::tarnelo
