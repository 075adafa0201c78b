#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "ui/Palette.h"

namespace vorn::tarnelo
{
/** The one look-and-feel of the interface. It keeps no colours of its own: every override and
    helper reads the current skin's palette when it draws, so a skin change shows at the next
    repaint. The static helpers serve code that holds no look-and-feel (canvas, docks, pad). */
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    LookAndFeel() = default;
    ~LookAndFeel() override;

    /** Copies the current palette into the colour ids through which JUCE's own components
        (menus, tooltips, alert windows, text editors, combo boxes, and the labels, lists and
        file browser of the windows JUCE draws for the instrument) are coloured. */
    void applyColours();

    /** Caption font: the default sans-serif face, at least 14 high. */
    static juce::Font font (float h);
    /** Title font: Syncopate on PAPER, else the caption font enlarged below 16. */
    static juce::Font heading (float h);
    /** Font for numbers and readouts: "Monaco" on SILVER when installed, else monospaced. */
    static juce::Font data (float h);
    /** Whether a typeface named "Monaco" is installed; decided once per process. */
    static bool hasMonaco();
    /** A tooltip's text laid out in balanced lines at the given width. */
    static juce::TextLayout tooltipLayout (const juce::String& text, float width);
    /** A sunken readout field filling the area. */
    static void drawField (juce::Graphics&, juce::Rectangle<float> area, bool highlighted);
    /** A module panel filling the area, with its title ("02  GENERADOR": badge and name on the
        flat skins, an engraved band on SILVER). The float does not change the drawing. */
    static void drawPanel (juce::Graphics&, juce::Rectangle<float> area, float, const juce::String& title);

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override;
    int getPopupMenuBorderSize() override;
    void drawComboBox (juce::Graphics&, int width, int height, bool down, int, int, int, int, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minPos,
                           float maxPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float position, float startAngle,
                           float endAngle, juce::Slider&) override;
    juce::Rectangle<int> getTooltipBounds (const juce::String& text, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    /** Menus grow with a window shown larger than its design size, but never draw below full size. */
    bool shouldPopupMenuScaleWithTargetComponent (const juce::PopupMenu::Options&) override;
    /** JUCE's file row, with the file's size and date in a colour that reads on the list. */
    void drawFileBrowserRow (juce::Graphics&, int width, int height, const juce::File&, const juce::String& filename,
                             juce::Image* icon, const juce::String& size, const juce::String& time, bool isDirectory,
                             bool selected, int index, juce::DirectoryContentsDisplayComponent&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel)
};
} // namespace vorn::tarnelo
