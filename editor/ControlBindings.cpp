/*
 * Ties sliders, boxes and buttons to parameters through JUCE attachments, and delays showing
 * values that the host set. Each bind call stores an attachment with its parameter; hostSetValue
 * marks the matching entries, and handleAsyncUpdate later refreshes the marked ones on the message
 * thread.
 */
#include "editor/ControlBindings.h"

ControlBindings::ControlBindings (vorn::tarnelo::ParameterTree& t) : tree (t)
{
    tree.addHostValuesListener (this);
}

ControlBindings::~ControlBindings()
{
    cancelPendingUpdate();
    tree.removeHostValuesListener (this);
    // A SafePointer turns null when its slider is deleted, so sliders that went first are skipped.
    for (auto& slider : sliders)
        if (slider != nullptr)
            slider->removeListener (this);
    // Attachments go in the reverse order of their making, as members would.
    while (! bindings.empty())
        bindings.pop_back();
}

template <typename Attachment, typename Control>
void ControlBindings::add (Control& control, const juce::String& parameterId)
{
    auto* param = tree.getParameter (parameterId);
    if (param == nullptr)
        return;
    // JUCE's own attachments, with the tree's undo manager, as the tree's attachment classes make
    // them; their first update shows the parameter's value.
    auto attachment = std::make_shared<Attachment> (*param, control, tree.undoManager);
    // The lambda's raw pointer stays valid because the same entry holds the attachment's
    // shared_ptr.
    bindings.push_back ({ param, attachment, [a = attachment.get()] { a->sendInitialUpdate(); } });
}

void ControlBindings::bind (juce::Slider& slider, const juce::String& parameterId)
{
    add<juce::SliderParameterAttachment> (slider, parameterId);
    slider.addListener (this);
    sliders.emplace_back (&slider);
}

void ControlBindings::bind (juce::ComboBox& box, const juce::String& parameterId)
{
    add<juce::ComboBoxParameterAttachment> (box, parameterId);
}

void ControlBindings::bind (juce::Button& button, const juce::String& parameterId)
{
    add<juce::ButtonParameterAttachment> (button, parameterId);
}

// There is no early exit, so several controls on one parameter are all marked. Repeated calls
// before the update runs share one refresh.
void ControlBindings::hostSetValue (juce::RangedAudioParameter& param)
{
    for (auto& binding : bindings)
        if (binding.param == &param)
            binding.toShow = true;
    triggerAsyncUpdate();
}

void ControlBindings::handleAsyncUpdate()
{
    // The flag is cleared before show runs, so a mark set meanwhile survives for the next update.
    for (auto& binding : bindings)
        if (std::exchange (binding.toShow, false))
            binding.show();
}

void ControlBindings::sliderDragStarted (juce::Slider*)
{
    tree.catchUp();
}
