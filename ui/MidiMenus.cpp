/*
 * Builds the MIDI-learn popup menus and carries out the item chosen in them. An item's id encodes
 * the action and, in a list, the position of its target, so building and handling must use the
 * same id arithmetic and the same target list. The menus open asynchronously, so a choice arrives
 * later in a callback and acts on the map as it is by then. In the slot table a target is stored
 * as target + 1, which leaves 0 for a free slot; `learnTarget` is negative while no learn is
 * pending.
 */
#include "ui/MidiMenus.h"

#include "processor/MidiMap.h"
#include "processor/VornTarneloProcessor.h"

namespace vorn::tarnelo::ui
{
namespace midimenu
{
    namespace
    {
        const char* const learnTail = "  -  then move a knob or fader on your controller";

        // A slot number is the zero-based channel times 128 plus the controller: slot 202 gives
        // 202 % 128 = 74 and 202 / 128 + 1 = 2, shown as "(CC 74, channel 2)".
        juce::String linkText (int slot)
        {
            return "(CC " + juce::String (slot % 128) + ", channel " + juce::String (slot / 128 + 1) + ")";
        }

        // Only leaves a request in the map; no slot changes here. There is one `learnTarget`, so
        // arming a second target replaces the first.
        void armLearn (vorn::MidiMap& map, int target, const juce::String& name, const Say& say)
        {
            map.learnTarget.store (target);
            if (say)
                say ("MIDI LEARN  |  " + name + "  |  MOVE A KNOB OR FADER ON YOUR CONTROLLER");
        }

        void forgetTarget (vorn::MidiMap& map, int target, const juce::String& name, const Say& say)
        {
            // Every controller that drives the target goes, not only the one the item named.
            for (auto& slot : map.map)
                if (slot.load() == target + 1)
                    slot.store (0);
            juce::String notSaved;
            // Saving comes after the slots are cleared, so that the saved map lacks the links too.
            // If it fails, the links are still gone from the running map, and the user sees
            // whatever text `saveDefault` left in `notSaved`.
            const bool saved = map.saveDefault (&notSaved);
            if (say)
                say (saved ? "MIDI  |  " + name + "  |  FORGOTTEN" : notSaved);
        }

        // The exchange reads and clears in one atomic step. With a separate load and store, a
        // learn completed between the two would still be reported as cancelled.
        void cancelLearn (vorn::MidiMap& map, const Say& say)
        {
            // The audio thread may have completed the learn while the menu was open; then there
            // is nothing to cancel, and the processor announces the new link itself.
            if (map.learnTarget.exchange (-1) >= 0 && say)
                say ("MIDI LEARN  |  CANCELLED");
        }
    } // namespace

    // With slots 7 and 135 both on one target the result is 7, so the menu names CC 7 on channel
    // 1, although forgetting clears both.
    int slotOf (const vorn::MidiMap& map, int target)
    {
        for (int slot = 0; slot < vorn::MidiMap::numSlots; ++slot)
            if (map.map[(size_t) slot].load() == target + 1)
                return slot;
        return -1;
    }

    juce::PopupMenu build (const vorn::MidiMap& map, int target, const juce::String& name)
    {
        juce::PopupMenu menu;
        menu.addSectionHeader (name + "  |  MIDI");
        menu.addItem (learn, juce::String ("MIDI LEARN") + learnTail);
        const int slot = slotOf (map, target);
        if (slot >= 0)
            menu.addItem (forget, "FORGET MIDI  " + linkText (slot));
        // The pending learn belongs to the whole map, so this item also appears when another
        // target is the one being learnt.
        if (map.learnTarget.load() >= 0)
            menu.addItem (cancel, "CANCEL MIDI LEARN");
        return menu;
    }

    juce::PopupMenu buildFor (const vorn::MidiMap& map, const std::vector<int>& targets, const juce::String& title,
                              const Describe& describe)
    {
        juce::PopupMenu menu;
        menu.addSectionHeader (title + "  |  MIDI");
        for (size_t i = 0; i < targets.size(); ++i)
        {
            const auto name = describe (targets[i]);
            menu.addItem (listBase + 2 * (int) i, "MIDI LEARN " + name + learnTail);
            const int slot = slotOf (map, targets[i]);
            // An unlinked target leaves its forget id unused instead of shifting the later ids, so
            // `handleFor` can work out the index from the id alone.
            if (slot >= 0)
                menu.addItem (listBase + 1 + 2 * (int) i, "FORGET MIDI " + name + "  " + linkText (slot));
        }
        if (map.learnTarget.load() >= 0)
            menu.addItem (cancel, "CANCEL MIDI LEARN");
        return menu;
    }

    void handle (vorn::MidiMap& map, int target, const juce::String& name, int id, const Say& say)
    {
        switch (id)
        {
            case learn: armLearn (map, target, name, say); break;
            case forget: forgetTarget (map, target, name, say); break;
            case cancel: cancelLearn (map, say); break;
            default: break;
        }
    }

    void handleFor (vorn::MidiMap& map, const std::vector<int>& targets, int id, const Describe& describe,
                    const Say& say)
    {
        // Has to come first: `cancel` lies below `listBase` and the next test would drop it.
        if (id == cancel)
        {
            cancelLearn (map, say);
            return;
        }
        // Also keeps the division below from going wrong: id 99 would give -1 / 2 = 0 and pick the
        // first target.
        if (id < listBase)
            return;
        // Id 107 gives 7 / 2 = 3, the fourth target, and the odd remainder means forget; 106 would
        // learn the same target.
        const auto index = (size_t) ((id - listBase) / 2);
        if (index >= targets.size())
            return;
        const int target = targets[index];
        if ((id - listBase) % 2 == 0)
            armLearn (map, target, describe (target), say);
        else
            forgetTarget (map, target, describe (target), say);
    }
} // namespace midimenu

namespace
{
    // Without a component the default options apply, which open the menu at the mouse.
    juce::PopupMenu::Options placedAt (juce::Component* component)
    {
        juce::PopupMenu::Options options;
        return component != nullptr ? options.withTargetComponent (component) : options;
    }
} // namespace

void showMidiMenu (VornTarneloProcessor& processor, int target, juce::Component* component, Say say)
{
    if (processor.midiMap == nullptr)
        return;
    // Worked out once and copied into the callback, so that the message shown later uses the same
    // name as the menu's header.
    const auto name = processor.describeMidiTarget (target);
    midimenu::build (*processor.midiMap, target, name)
        .showMenuAsync (placedAt (component), [&processor, target, name, say = std::move (say)] (int id) {
            // A dismissed menu (id 0) may be reported after the editor, and with a plug-in
            // possibly the processor, has gone: it must not touch the processor at all.
            if (id != 0 && processor.midiMap != nullptr)
                midimenu::handle (*processor.midiMap, target, name, id, say);
        });
}

void showMidiMenuFor (VornTarneloProcessor& processor, std::vector<int> targets, const juce::String& title,
                      juce::Component* component, Say say)
{
    if (processor.midiMap == nullptr)
        return;
    // Runs while the menu is built and again when an item is handled, so it needs the processor
    // alive both times.
    const Describe describe = [&processor] (int t) { return processor.describeMidiTarget (t); };
    // C++17 evaluates `buildFor` before the arguments of `showMenuAsync`, so the menu is built
    // before the capture moves `targets` away.
    midimenu::buildFor (*processor.midiMap, targets, title, describe)
        .showMenuAsync (placedAt (component),
                        [&processor, targets = std::move (targets), describe, say = std::move (say)] (int id) {
                            if (id != 0 && processor.midiMap != nullptr) // see showMidiMenu
                                midimenu::handleFor (*processor.midiMap, targets, id, describe, say);
                        });
}
} // namespace vorn::tarnelo::ui
