#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorn::tarnelo::ui
{
/** A square key that draws one small figure instead of a caption: 0 die (RANDOM), 1 undo,
    2 redo, 3 clock (HISTORY), 4 knob at its start (RESET), 5 MIDI socket, 7 pad. The accent
    lozenge behind it shows while it is toggled on or pressed. */
class IconKey : public juce::Button
{
public:
    IconKey (const juce::String& text, int icon);
    ~IconKey() override;

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    const int icon;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconKey)
};
} // namespace vorn::tarnelo::ui
