// The ten modules: every row of the module table made through the control factory and put on
// its line of its panel.

#include "editor/VornTarneloEditor.h"

#include "editor/ModuleTable.h"

using namespace vorn::tarnelo;

void VornTarneloEditor::buildModules()
{
    // Used for the switches made through onSwitch only; those rows always get the label "ON" and
    // the style "lamp", whatever caption or style the table gives.
    const juce::String suffix (" (OFF keeps every setting)");
    auto onSwitch = [this, suffix] (int param, const juce::String& tip) { return toggle (param, "ON", tip + suffix, "lamp"); };

    for (const auto& row : modules::table())
    {
        Module module;
        module.title = row.title;

        for (const auto& c : row.controls)
        {
            // madeKnob stays null unless the row is made as a knob. Lines row1 and row2 store
            // madeKnob, and the layout dereferences it, so a table row placed there must use
            // Make::knob.
            juce::Component* made = nullptr;
            Knob* madeKnob = nullptr;
            switch (c.make)
            {
                case modules::Make::onSwitch: made = onSwitch (c.param, c.tip); break;
                case modules::Make::choice:   made = choice (c.param, c.tip); break;
                case modules::Make::knob:     made = madeKnob = knob (c.param, c.caption, c.tip, c.bipolar); break;
                case modules::Make::toggle:   made = toggle (c.param, c.caption, c.tip, c.style); break;
            }

            switch (c.line)
            {
                case modules::Line::head: module.head.emplace_back (made, c.width); break;
                case modules::Line::row1: module.row1.push_back (madeKnob); break;
                case modules::Line::row2: module.row2.push_back (madeKnob); break;
                case modules::Line::tail: module.tail.emplace_back (made, c.width); break;
            }

            if (c.param == pid::fxA)
                fxKnobA = madeKnob;
            else if (c.param == pid::fxB)
                fxKnobB = madeKnob;
            else if (c.param == pid::spaceFreeze)
                freezeSwitch = dynamic_cast<Switch*> (made);
        }

        // The module's pointers don't own the controls; knobs, boxes and toggles do. Position in
        // this list sets the grid cell: index 4 lands in column 4 % 3 = 1, row 4 / 3 = 1.
        modules.push_back (module);
    }
}
