#pragma once

#include "processor/ParameterTree.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <memory>
#include <vector>

/** The editor's controls bound to their parameters: each drag, click or pick is a gesture on the
    parameter (through the parameter tree's undo manager), and each change of the parameter shows
    in its control. A host's call on its own thread sets values that no parameter listener hears
    of; the parameter tree tells these bindings at the message thread's next turn, and the controls
    of those parameters show them then. */
class ControlBindings : private vorn::tarnelo::ParameterTree::HostValuesListener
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
    };

    template <typename Attachment, typename Control>
    void add (Control& control, const juce::String& parameterId);

    void hostSetValue (juce::RangedAudioParameter& param) override;

    vorn::tarnelo::ParameterTree& tree;
    std::vector<Binding> bindings;

    JUCE_DECLARE_NON_COPYABLE (ControlBindings)
};
