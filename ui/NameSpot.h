#pragma once

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

namespace vorn::thanks
{
/** An invisible click spot laid over the product's title; a plain click opens the thanks page.
    It shows the pointing hand and the tooltip "THANK YOU: the people behind this". */
class NameSpot : public juce::Component, public juce::SettableTooltipClient
{
public:
    NameSpot();
    ~NameSpot() override;

    void mouseUp (const juce::MouseEvent&) override;

    std::function<void()> onClick;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NameSpot)
};
} // namespace vorn::thanks
