#pragma once

#include "processor/ParameterTree.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <memory>
#include <vector>

/** The editor's controls bound to their parameters: each drag, click or pick is a gesture on the
    parameter (through the parameter tree's undo manager), and each change of the parameter shows
    in its control. A whole change sets values without a notice; the parameter tree tells these
    bindings once it has ended, and the controls of those parameters show them then.

    A gesture takes in what a host's calls left as it begins and as it ends (the parameter tree
    does, inside the parameter's notice, where only the editor hears at once). A slider's drag
    takes in just before, outside the notice, so that the host hears at once too. (JUCE calls a
    slider's listeners last added first, so this one, added after the attachment, comes before
    it.)

    A control shows such a value after whatever the message queue holds already: a box's pick and a
    switch's click from the keyboard reach their attachment with a message of their own, and a
    value shown before it would replace the person's choice before it was taken. */
class ControlBindings : private vorn::tarnelo::ParameterTree::HostValuesListener,
                       private juce::Slider::Listener,
                       private juce::AsyncUpdater
{
public:
    explicit ControlBindings (vorn::tarnelo::ParameterTree& tree);
    ~ControlBindings() override;

    void bind (juce::Slider& slider, const juce::String& parameterId);
    void bind (juce::ComboBox& box, const juce::String& parameterId);
    void bind (juce::Button& button, const juce::String& parameterId);

private:
    /** One control's attachment, and what shows the parameter's value in it now. */
    struct Binding
    {
        juce::RangedAudioParameter* param = nullptr;
        std::shared_ptr<void> attachment;
        std::function<void()> show;
        bool toShow = false;
    };

    template <typename Attachment, typename Control>
    void add (Control& control, const juce::String& parameterId);

    void hostSetValue (juce::RangedAudioParameter& param) override;
    void handleAsyncUpdate() override;
    void sliderValueChanged (juce::Slider*) override {}
    void sliderDragStarted (juce::Slider*) override;

    vorn::tarnelo::ParameterTree& tree;
    std::vector<Binding> bindings;
    std::vector<juce::Component::SafePointer<juce::Slider>> sliders;

    JUCE_DECLARE_NON_COPYABLE (ControlBindings)
};
