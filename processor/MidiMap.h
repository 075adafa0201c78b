#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace vorn
{
/** MIDI learn: links a controller on a channel to a MIDI target (a parameter index into
    `params`, or an action numbered from actionBase). The audio thread reads the slots and, while
    a learn is armed, writes them; the message thread saves the map and carries out what the
    audio thread left in the mailboxes (learnedSlot, pendingAction, pendingProgram). */
class MidiMap
{
public:
    static constexpr int actionBase = 100000;
    static constexpr int numSlots = 16 * 128;

    struct Link
    {
        int channel = 1; // 1..16
        int cc = 0;      // 0..127
        int target = 0;
    };

    /** params: what targets 0.. name; productName: the product folder's name; numActions: how
        many actions exist (action numbers outside 0..numActions-1 are dropped). */
    MidiMap (std::vector<juce::RangedAudioParameter*> params, juce::String productName, int numActions);

    std::vector<Link> getLinks() const;
    juce::ValueTree toTree() const;

    /** Replaces every link with the tree's; a tree of another type changes nothing. */
    void fromTree (const juce::ValueTree& tree, bool save);

    juce::File defaultFile() const;

    /** Writes the map to defaultFile() (temporary file, then rename); a failure is silent. */
    void saveDefault() const;

    /** Reads defaultFile() into the map without writing it back. A missing, oversized, odd or
        unparseable file leaves the map as it is; returns whether links were read. */
    bool loadDefault();

    // Audio thread -------------------------------------------------------------------------
    /** One raw MIDI message: controller changes and program changes act, the rest is ignored.
        Lengths are checked and data bytes masked before anything is indexed. */
    void handleMessage (const std::uint8_t* data, int size) noexcept;
    void handleController (int channel, int cc, int value) noexcept;
    void handleProgram (int program) noexcept;

    const std::vector<juce::RangedAudioParameter*> params;
    const juce::String name;
    const int actionCount;

    std::array<std::atomic<int>, numSlots> map;
    std::array<std::uint8_t, numSlots> last {};
    std::atomic<int> learnTarget { -1 };
    std::atomic<int> learnedSlot { 0 };
    std::atomic<int> pendingAction { -1 };
    std::atomic<int> pendingProgram { -1 };

private:
    int targetOfLink (const juce::ValueTree& link) const;

    JUCE_DECLARE_NON_COPYABLE (MidiMap)
};
} // namespace vorn
