// The control factory: every control that stands for one sound parameter is made here, tagged
// for MIDI learn and the look-and-feel, bound through an attachment and put on the canvas.

#include "editor/VornTarneloEditor.h"

using namespace vorn::tarnelo;

VornTarneloEditor::Knob* VornTarneloEditor::knob (int param, const juce::String& label, const juce::String& tip,
                                                  bool bipolar)
{
    auto* k = knobs.emplace_back (std::make_unique<Knob>()).get();
    k->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    k->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    k->setPopupDisplayEnabled (true, true, nullptr, 2000);
    k->setTooltip (tip);
    k->getProperties().set ("bipolar", bipolar);
    k->getProperties().set ("midiTarget", param);
    // Through the attachment the knob takes the parameter's range, skew, step, value text and
    // default (double click), and each drag is one gesture on the parameter.
    bindings.bind (*k, getParamSpec (param).id);
    content.addAndMakeVisible (k);
    labels.emplace_back (k, label);
    return k;
}

juce::ComboBox* VornTarneloEditor::choice (int param, const juce::String& tip)
{
    auto* box = boxes.emplace_back (std::make_unique<Choice>()).get();
    box->addItemList (getParamSpec (param).choices, 1);
    box->setTooltip (tip);
    box->getProperties().set ("midiTarget", param);
    // Made after the items, so that its first update selects the parameter's current value.
    bindings.bind (*box, getParamSpec (param).id);
    // Called after the attachment has set the parameter.
    box->onChange = [this, box] { choicePicked (*box); };
    content.addAndMakeVisible (box);
    return box;
}

VornTarneloEditor::Switch* VornTarneloEditor::toggle (int param, const juce::String& label, const juce::String& tip,
                                                      const juce::String& style)
{
    auto* s = toggles.emplace_back (std::make_unique<Switch> (label)).get();
    s->setClickingTogglesState (true);
    s->getProperties().set ("style", style);
    s->setTooltip (tip);
    s->getProperties().set ("midiTarget", param);
    bindings.bind (*s, getParamSpec (param).id);
    content.addAndMakeVisible (s);
    return s;
}
