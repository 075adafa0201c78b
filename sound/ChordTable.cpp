#include "sound/ChordTable.h"

#include <juce_core/juce_core.h>

namespace vorn::tarnelo
{
const std::vector<int>& getChord (int index)
{
    // In the order of the genChord captions.
    static const std::vector<std::vector<int>> chords {
        { 0 },                    // ONE TONE
        { 0, 3, 7, 10 },          // MIN7
        { 0, 3, 7, 10, 14 },      // MIN9
        { 0, 3, 7, 10, 14, 17 },  // MIN11
        { 0, 7, 10, 15 },         // MIN7 OPEN
        { 0, 3, 7, 9, 14 },       // MIN6/9
        { 0, 5, 7, 10 },          // SUS4
        { 0, 7, 12, 19 },         // FIFTHS
        { 0, 5, 10, 15 },         // QUARTAL
        { 0, 12, 24 },            // OCTAVES
    };
    return chords[(size_t) juce::jlimit (0, (int) chords.size() - 1, index)];
}
} // namespace vorn::tarnelo
