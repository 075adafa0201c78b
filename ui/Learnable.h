#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorn::tarnelo::ui
{
/** Makes a control MIDI-learnable: it ignores popup clicks (right button or ctrl), so that such
    a click never moves, toggles or fires it, nor opens a choice box's list, and is left to the
    editor's mouse listener, which opens the MIDI-learn menu for the control's "midiTarget"
    property. On Linux ctrl is no popup key to JUCE, so a box would open its list as well. */
template <typename T>
class Learnable : public T
{
public:
    using T::T;
    ~Learnable() override = default;

    static bool isPopupClick (const juce::MouseEvent& e) noexcept
    {
        return e.mods.isCtrlDown() || e.mods.isRightButtonDown();
    }

    void mouseDown (const juce::MouseEvent& e) override
    {
        if (! isPopupClick (e))
            T::mouseDown (e);
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (! isPopupClick (e))
            T::mouseDrag (e);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        if (! isPopupClick (e))
            T::mouseUp (e);
    }
};
} // namespace vorn::tarnelo::ui
