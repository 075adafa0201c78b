// The MIDI key of the key row: a click with a MIDI learn armed cancels it; otherwise the menu of
// learned links, "Forget all MIDI learn", the listening channel, program changes and, in the
// standalone, the way to the audio and MIDI devices.

#include "editor/VornTarneloEditor.h"

#include "editor/DeviceSettings.h"

namespace
{
// A click on the MIDI key runs through a short chain: it either cancels an armed learn or has a
// popup built from the present links and settings, shown without blocking, and the chosen id comes
// back later to one handler. The builder and the handler agree only through the ids below, so an
// entry needs the same id in both. The choices work directly on the processor's MIDI map and
// settings, which are shared atomics, and the settings are read afresh when a choice arrives.
// Nothing here goes through the editor's undo steps.
constexpr int maxLinkLines = 48;

namespace item
{
    // JUCE reports 0 when a popup is dismissed, so no entry may use 0. A channel's id is omni plus
    // its number, so 1001 to 1016 are taken and any new id has to stay clear of that range.
    enum : int
    {
        line = -1, // informative, never chosen
        forgetAll = 1,
        omni = 1000, // 1001..1016: that channel
        programChange = 1020,
        ports = 1041,
        hostPorts = 1063
    };
}
} // namespace

// A learnTarget of -1 means that no learn is armed; 0 or above is the target waiting for a
// controller. The exchange disarms and reads the old value in one step, so the click that cancels
// a learn opens no menu.
void VornTarneloEditor::midiKeyClicked()
{
    // Exchanged, so that a learn the audio thread completes meanwhile is not cancelled twice.
    if (processor.midiMap->learnTarget.exchange (-1) >= 0)
    {
        say ("MIDI LEARN  |  CANCELLED");
        return;
    }
    showMidiLinks();
}

// Builds the menu from a snapshot and changes nothing. The informative lines share one id, which
// does no harm because they are added disabled and can't be chosen.
juce::PopupMenu VornTarneloEditor::midiLinksMenu() const
{
    const auto links = processor.midiMap->getLinks();
    const auto& settings = processor.midiSettings;
    // Loaded once, so the tick in the submenu and the channel in its title agree even if the
    // setting changes while the menu is being built.
    const int channel = settings.channel.load();

    juce::PopupMenu menu;
    menu.addSectionHeader ("Right-click any knob or switch > MIDI LEARN");
    for (size_t i = 0; i < links.size() && i < (size_t) maxLinkLines; ++i)
    {
        const auto& link = links[i];
        menu.addItem (item::line, "CC " + juce::String (link.cc) + "  ch " + juce::String (link.channel) + "   >   "
                                      + processor.describeMidiTarget (link.target), false);
    }
    // The lines stop at the cap so that the menu stays a usable height, and the rest are only
    // counted: 50 links give 48 lines and "... and 2 more".
    if (links.size() > (size_t) maxLinkLines)
        menu.addItem (item::line, "... and " + juce::String ((int) links.size() - maxLinkLines) + " more", false);
    if (links.empty())
        menu.addItem (item::line, "Nothing learned yet", false);
    menu.addSeparator();
    menu.addItem (item::line, "PROGRAM CHANGE picks a factory preset", false);
    menu.addItem (item::forgetAll, "Forget all MIDI learn", ! links.empty());
    menu.addSeparator();

    menu.addSectionHeader ("MIDI SETTINGS  (kept with the project)");
    juce::PopupMenu channels;
    channels.addItem (item::omni, "OMNI  (every channel)", true, channel == 0);
    for (int n = 1; n <= 16; ++n)
        channels.addItem (item::omni + n, "CHANNEL " + juce::String (n), true, channel == n);
    // Both arms of the choice are made juce::String because the conditional needs one common type.
    // Channel 0 stands for OMNI here, as it does in the stored setting.
    menu.addSubMenu ("LISTENS ON:  " + (channel == 0 ? juce::String ("OMNI") : juce::String (channel)), channels);
    menu.addItem (item::programChange, "PROGRAM CHANGE PICKS PRESETS", true, settings.programChange.load());
    if (isStandalone())
        menu.addItem (item::ports, "PORTS ...  (the standalone's audio and MIDI devices)");
    else
        menu.addItem (item::hostPorts, "PORTS: the host's (in a DAW or BRIMOLA, the host routes MIDI)", false);
    return menu;
}

void VornTarneloEditor::showMidiLinks()
{
    // The menu outlives this call and the editor may be closed while it is open. The safe pointer
    // turns null then, and the choice is dropped.
    juce::Component::SafePointer<VornTarneloEditor> self (this);
    midiLinksMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&midiKey), [self] (int id) {
        if (self != nullptr)
            self->midiLinksChosen (id);
    });
}

// Acts on the id chosen in the menu. A dismissed menu arrives as 0, matches no branch and changes
// nothing.
void VornTarneloEditor::midiLinksChosen (int id)
{
    auto& settings = processor.midiSettings;
    // Reads the settings when it is called, not when it is defined, so the branches below store
    // first and then show the new state.
    auto settingsText = [&settings] {
        const int channel = settings.channel.load();
        return "MIDI  |  CHANNEL " + (channel == 0 ? juce::String ("OMNI") : juce::String (channel))
               + "  |  PROGRAM CHANGE " + (settings.programChange.load() ? "ON" : "OFF");
    };

    if (id == item::forgetAll)
    {
        // The slots are emptied one by one before saveDefault runs, so the links are gone from the
        // running map even when the save fails; the status line then shows the text returned in
        // notSaved.
        for (auto& slot : processor.midiMap->map)
            slot.store (0);
        juce::String notSaved;
        say (processor.midiMap->saveDefault (&notSaved) ? "MIDI LEARN  |  ALL LINKS FORGOTTEN" : notSaved);
    }
    else if (id >= item::omni && id <= item::omni + 16)
    {
        // The id carries the channel as its distance from omni: 1005 stores 5, and 1000 stores 0,
        // which is OMNI.
        settings.channel.store (id - item::omni);
        say (settingsText());
    }
    else if (id == item::programChange)
    {
        settings.programChange.store (! settings.programChange.load());
        say (settingsText());
    }
    else if (id == item::ports)
    {
        // The opener is a callable that may be empty, so it is tested before it is called.
        if (auto& open = vorn::standalone::deviceSettings())
        {
            open();
            // The dialog takes the keyboard as it opens; it gives it back as it closes.
            if (auto* dialog = juce::Component::getCurrentlyModalComponent())
                keysAfterPopups.watch (*dialog);
        }
        say ("MIDI  |  PORTS");
    }
}
