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

    /** Writes the map to defaultFile() (temporary file, then rename; a link is written through).
        Refuses, writing nothing, when this map could not read its file at start or when what is
        there now cannot be read as a map: those links would be lost. Returns whether the map was
        saved; on false, whyNot (when given) gets the status line's text, e.g.
        "MIDI MAP NOT SAVED  |  NOT A VALID FILE  |  THE FILE IS LEFT AS IT IS". */
    bool saveDefault (juce::String* whyNot = nullptr) const;

    /** Reads defaultFile() into the map without writing it back; returns whether a map was read.
        No file (or an empty one) leaves the map empty. A file that is there but cannot be read as
        a map (not a regular file, a link that leads nowhere, above 4 MiB, unparseable, another
        root) leaves the map as it is and keeps this map from ever writing the file; what to tell
        the user is then waiting in takeUntoldProblem(). */
    bool loadDefault();

    /** Message thread: the status line's text about a map file that could not be read, once;
        empty when there is nothing (more) to tell. */
    juce::String takeUntoldProblem();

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

    // Why the file could not be read at start (empty when it could, or was not there); set once
    // by loadDefault, before the map is shared with another thread.
    juce::String unreadable;
    std::atomic<bool> problemTold { true };

    JUCE_DECLARE_NON_COPYABLE (MidiMap)
};
} // namespace vorn
