#pragma once

#include <functional>
#include <vector>
#include <juce_gui_basics/juce_gui_basics.h>
#include "engine/PlatePicture.h"

namespace vorn::tarnelo::ui
{
/** The picture of the plate: its shape, a dithered map of its motion, the grains, strike rings,
    the exciter and pickups, the hand and the MOVIMIENTO markers. It knows neither processor nor
    engine: it draws the copy of the picture the editor writes into `picture`, and acts only
    through the callbacks the editor installs (every one optional). */
class PlateView : public juce::Component, public juce::SettableTooltipClient
{
public:
    struct Ripple
    {
        juce::Point<float> pos; // normalised plate position
        juce::uint32 ms = 0;    // clock() when it began
    };

    PlateView();
    ~PlateView() override;

    /** The point (2 pickup R, 1 pickup L, 0 exciter, tested in that order) whose mark lies
        within 11 px of p, or -1. */
    int pointAt (juce::Point<float> p) const;

    /** The plate's rectangle in the view's pixels, worked out from the size and picture.shape. */
    juce::Rectangle<float> plateBounds() const;
    /** A normalised plate position in the view's pixels. */
    juce::Point<float> toView (juce::Point<float> u) const;
    /** A view position as a normalised plate position, clamped to 0..1 (NaN gives 0). */
    juce::Point<float> toPlate (juce::Point<float> p) const;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;

    std::function<juce::Point<float> (int)> getPoint;
    std::function<void (int, juce::Point<float>)> movePoint;
    std::function<void()> grab;
    std::function<void()> release;
    std::function<void (juce::Point<float>)> strike;
    std::function<void (juce::Point<int>)> menu;
    std::function<void()> doubleClick;
    std::function<void (float)> wheel;
    std::function<float()> orbit;
    std::function<float()> drift;
    PlatePicture picture;
    juce::Image mapImage;
    std::vector<Ripple> ripples;
    /** The millisecond counter that stamps and ages the ripples (tests set their own). */
    std::function<juce::uint32()> clock { &juce::Time::getMillisecondCounter };
    int dragging = -1;
    int hovered = -1;

private:
    bool isRound() const noexcept { return picture.shape == 1; }
    void paintMotionMap (juce::Graphics&, juce::Rectangle<float> plate);
    void paintHand (juce::Graphics&, juce::Rectangle<float> plate);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlateView)
};
} // namespace vorn::tarnelo::ui
