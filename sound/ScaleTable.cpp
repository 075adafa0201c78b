#include "sound/ScaleTable.h"

#include <juce_core/juce_core.h>

namespace vorn::tarnelo
{
const std::vector<int>& getGranScale (int index)
{
    // In the order of the granScale captions; LATCH takes its notes from the held keys.
    static const std::vector<std::vector<int>> scales {
        {},                                          // LATCH
        { 0, 2, 3, 5, 7, 8, 10 },                    // MINOR
        { 0, 2, 3, 5, 7, 9, 10 },                    // DORIAN
        { 0, 1, 3, 5, 7, 8, 10 },                    // PHRYGIAN
        { 0, 3, 5, 7, 10 },                          // PENTA
        { 0, 2, 4, 6, 8, 10 },                       // WHOLE TONE
        { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 },    // CHROMATIC
        { 0 },                                       // OCTAVES
    };
    return scales[(size_t) juce::jlimit (0, (int) scales.size() - 1, index)];
}
} // namespace vorn::tarnelo
