// The module menu: a popup click on the bare canvas of a module panel (or of the plate panel)
// offers to turn the panel's ON switches off or on and to put the whole panel back to its
// defaults, each as one named undo step. The panel's parameters are the controls that lie in it
// at the moment of the click.

#include "editor/VornTarneloEditor.h"

using namespace vorn::tarnelo;

namespace
{
/** The target a control carries, or the first one found among its own children. */
int targetOf (const juce::Component& c)
{
    if (c.getProperties().contains ("midiTarget"))
        return c.getProperties()["midiTarget"];
    for (auto* child : c.getChildren())
        if (const int t = targetOf (*child); t >= 0)
            return t;
    return -1;
}

/** "SAL ON" is shown as "SAL". */
juce::String switchCaption (int param)
{
    const auto caption = getParamSpec (param).name.toUpperCase();
    return caption.contains (" ON") ? caption.upToLastOccurrenceOf (" ON", false, false) : caption;
}

constexpr int resetItem = 1, switchBase = 100;
} // namespace

void VornTarneloEditor::collectModule (const ModuleZone& zone, std::vector<int>& params, std::vector<int>& switches) const
{
    params.clear();
    switches.clear();
    for (auto* child : content.getChildren())
    {
        if (! child->isVisible())
            continue;
        const auto b = child->getBounds();
        if (! zone.bounds.contains (juce::Point<int> (b.getX() + b.getWidth() / 2, b.getY() + b.getHeight() / 2)))
            continue;

        const int target = targetOf (*child);
        if (target < 0 || target >= numParams || std::find (params.begin(), params.end(), target) != params.end())
            continue;
        params.push_back (target);
        const auto& row = getParamSpec (target);
        if (row.kind == ParamKind::toggle && row.id.endsWith ("On"))
            switches.push_back (target);
    }
    if (! zone.switches.empty())
        switches = zone.switches;
}

juce::PopupMenu VornTarneloEditor::moduleMenu (const juce::String& title, const std::vector<int>& switches) const
{
    juce::PopupMenu menu;
    menu.addSectionHeader (title);
    for (size_t i = 0; i < switches.size(); ++i)
    {
        const auto which = switches.size() <= 1 ? juce::String() : " " + switchCaption (switches[i]);
        menu.addItem (switchBase + (int) i,
                      plain (switches[i]) >= 0.5f ? "TURN OFF" + which + "  (every setting stays)" : "TURN ON" + which);
    }
    menu.addItem (resetItem, "RESET " + title + "  (back to the start; UNDO takes it back)");
    return menu;
}

void VornTarneloEditor::showModuleMenu (const ModuleZone& zone)
{
    std::vector<int> params, switches;
    collectModule (zone, params, switches);
    if (params.empty())
        return;

    juce::Component::SafePointer<VornTarneloEditor> self (this);
    moduleMenu (zone.title, switches)
        .showMenuAsync ({}, [self, title = zone.title, params, switches] (int id) {
            if (self != nullptr)
                self->moduleMenuChosen (id, title, params, switches);
        });
}

void VornTarneloEditor::moduleMenuChosen (int id, const juce::String& title, const std::vector<int>& params,
                                          const std::vector<int>& switches)
{
    const VornTarneloProcessor::Step step (processor); // what a host's calls left comes first
    auto v = currentValues();                           // as they are when the choice is made
    juce::String label;

    if (id == resetItem)
    {
        for (int p : params)
            v[(size_t) p] = getParamSpec (p).defaultValue;
        for (int s : switches)
            v[(size_t) s] = 1.0f; // a panel put back is a panel switched on
        label = "RESET  " + title;
    }
    else if (id >= switchBase && id - switchBase < (int) switches.size())
    {
        const int s = switches[(size_t) (id - switchBase)];
        const bool turnOff = v[(size_t) s] >= 0.5f;
        v[(size_t) s] = turnOff ? 0.0f : 1.0f;
        label = (switches.size() <= 1 ? title : switchCaption (s)) + (turnOff ? "  OFF" : "  ON");
    }
    else
    {
        return;
    }

    processor.setValues (v, ui::HistoryPanel::name (label));
    say (label + (label.endsWith ("OFF") ? "   (EVERY SETTING STAYS)" : "   (UNDO TAKES IT BACK)"));
}
