/*
 * Builds a real processor and editor in the test's process and reads from them where a user would
 * click. It finds the keys first, opens the RANDOM dock through its key, and only then picks a
 * knob, a choice box and a bare spot that the open dock leaves free. If a part is missing it
 * returns a default layout, whose empty knob makes isComplete false.
 */
#include "EditorLayout.h"

#include "WindowHarness.h"
#include "editor/ViewMenu.h"
#include "sound/ParamSpec.h"
#include "ui/IconKey.h"
#include "ui/RandomDock.h"

namespace standalonetest
{
EditorLayout readEditorLayout()
{
    using Editor = VornTarneloEditor;
    VornTarneloProcessor p;
    Editor e (p);
    EditorLayout l;
    // Gives a component's area in the editor's coordinates, however deeply it is nested.
    auto area = [&] (juce::Component& c) { return e.getLocalArea (&c, c.getLocalBounds()); };
    auto* save = windowtest::find<juce::Button> (e, [] (juce::Button& b) { return b.getButtonText() == "SAVE"; });
    auto* random = windowtest::find<juce::Button> (e, [] (juce::Button& b) { return b.getName().startsWith ("RANDOM:"); });
    auto* midi = windowtest::find<vorn::tarnelo::ui::IconKey> (e, [] (auto& k) { return k.getName() == "MIDI"; });
    auto* skin = windowtest::find<juce::Button> (e, [] (juce::Button& b) { return b.getName() == "skin"; });
    auto* content = windowtest::find<Editor::Content> (e, [] (auto&) { return true; });
    if (e.getWidth() != 1180 || save == nullptr || random == nullptr || ! random->onClick || midi == nullptr || skin == nullptr
        || content == nullptr)
        return {};
    l.saveKey = area (*save);
    l.randomKey = area (*random);
    l.midiKey = area (*midi);
    l.skinKey = area (*skin);

    random->onClick();
    auto* dock = windowtest::find<vorn::tarnelo::ui::RandomDock> (e, [] (auto&) { return true; });
    if (dock == nullptr)
        return {};
    l.dock = area (*dock);
    auto isFree = [&] (juce::Component& c) { return c.isVisible() && ! area (c).intersects (l.dock); };

    auto* knob = windowtest::find<juce::Slider> (e, [&] (juce::Slider& s) {
        // Sliders without the property read as -1 and are passed over.
        const auto target = s.getProperties().getWithDefault ("midiTarget", -1);
        return (int) target >= 0 && (int) target < vorn::tarnelo::numParams && (int) target != vorn::tarnelo::pid::tempo && isFree (s);
    });
    auto* box = windowtest::find<juce::ComboBox> (e, [&] (juce::ComboBox& b) { return b.getNumItems() > 1 && isFree (b); });
    if (knob == nullptr || box == nullptr)
        return {};
    const int param = knob->getProperties()["midiTarget"];
    l.knob = area (*knob);
    l.knobId = vorn::tarnelo::getParamSpec (param).id;
    // The drag goes away from the nearer end, so it has at least half the range to move in.
    l.knobUp = p.params[(size_t) param]->getValue() < 0.5f;
    l.choiceBox = area (*box);
    l.choices = box->getNumItems();
    // Wraps round: with 5 items and the last selected, (4 + 1) % 5 picks item 0.
    l.choicePick = (box->getSelectedItemIndex() + 1) % l.choices;

    // The bare canvas nearest the top of the knob's panel, so that the menu opened there lies
    // over the window.
    const auto knobOnCanvas = content->getLocalArea (knob, knob->getLocalBounds()).getCentre();
    // Tries points 4 pixels apart. A spot still at the origin means none was found yet, and
    // setting it ends both loops.
    if (const auto zone = e.moduleZoneAt (knobOnCanvas))
        for (int y = zone->bounds.getY() + 4; y < zone->bounds.getBottom() && l.panelSpot.isOrigin(); y += 4)
            for (int x = zone->bounds.getX() + 4; x < zone->bounds.getRight() && l.panelSpot.isOrigin(); x += 4)
            {
                const juce::Point<int> at (x, y);
                const auto onEditor = e.getLocalPoint (content, at);
                // The spot must hit the canvas itself, lie in the knob's own panel and keep 8
                // pixels clear of the dock.
                if (content->getComponentAt (at) == content && e.moduleZoneAt (at).has_value()
                    && e.moduleZoneAt (at)->title == zone->title && ! l.dock.expanded (8).contains (onEditor))
                    l.panelSpot = onEditor;
            }
    if (l.panelSpot.isOrigin())
        return {};

    const auto view = vorn::tarnelo::viewmenu::build (vorn::tarnelo::Skin::silver, e.getWidth(), {});
    for (juce::PopupMenu::MenuItemIterator item (view); item.next(); ++l.viewItems)
    {
        if (item.getItem().isSeparator)
            return {}; // the items would not all be as tall
        // viewItems is raised after the body, so here it is still this item's index from 0.
        if (item.getItem().text == "100 %")
            l.viewPick = l.viewItems;
    }
    if (l.viewPick < 0)
        return {};
    l.menuBorder = e.getLookAndFeel().getPopupMenuBorderSize();
    return l;
}
} // namespace standalonetest
