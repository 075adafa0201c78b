#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The SKIN key: a half-filled square. The editor gives it its tooltip and click handler. */
class SkinButton : public juce::Button
{
public:
    explicit SkinButton (const juce::String& name);
    ~SkinButton() override;

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SkinButton)
};
