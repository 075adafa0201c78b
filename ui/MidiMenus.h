#pragma once

#include <functional>
#include <vector>
#include <juce_gui_basics/juce_gui_basics.h>

class VornTarneloProcessor;

namespace vorn
{
class MidiMap;
}

namespace vorn::tarnelo::ui
{
using Say = std::function<void (const juce::String&)>;
using Describe = std::function<juce::String (int target)>;

/** Menu item ids: 1 learn, 2 forget, 3 cancel; for a list of targets 100 + 2i learn target i
    and 101 + 2i forget it. */
namespace midimenu
{
    enum : int
    {
        learn = 1,
        forget = 2,
        cancel = 3,
        listBase = 100
    };

    /** The first slot, in slot order, that drives the target, or -1 when it is not linked. */
    int slotOf (const vorn::MidiMap& map, int target);

    /** The menu of one target (NAME is its description). */
    juce::PopupMenu build (const vorn::MidiMap& map, int target, const juce::String& name);
    /** The menu of several targets under one title. */
    juce::PopupMenu buildFor (const vorn::MidiMap& map, const std::vector<int>& targets, const juce::String& title,
                              const Describe& describe);

    /** Carries out item `id` of the one-target menu; any other id (0: dismissed) does nothing. */
    void handle (vorn::MidiMap& map, int target, const juce::String& name, int id, const Say& say);
    /** Carries out item `id` of the menu of several targets; ids naming no target do nothing. */
    void handleFor (vorn::MidiMap& map, const std::vector<int>& targets, int id, const Describe& describe,
                    const Say& say);
} // namespace midimenu

/** Opens, asynchronously, the MIDI-learn menu of one target at `component`. `say` may be empty. */
void showMidiMenu (VornTarneloProcessor& processor, int target, juce::Component* component, Say say);

/** Opens, asynchronously, the MIDI-learn menu of several targets under one title. */
void showMidiMenuFor (VornTarneloProcessor& processor, std::vector<int> targets, const juce::String& title,
                      juce::Component* component, Say say);
} // namespace vorn::tarnelo::ui
