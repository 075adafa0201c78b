#pragma once

#include <functional>
#include <vector>
#include <juce_gui_basics/juce_gui_basics.h>

namespace vorn::thanks
{
/** A full-window page of thanks over the editor: lettering engraved into a dark plate under a
    slowly drifting light. Lines fade in one after another, names brighten under the mouse, and
    the page scrolls when it is taller than the window. Built once, shown by showOver. */
class Page : public juce::Component, private juce::Timer
{
public:
    enum Style : int
    {
        large = 1,   // the dedication, the closing line
        small = 2,   // the product line, the notes
        heading = 3, // the title and the group headings, with rules
        name = 4     // the only style that reacts to the mouse
    };

    struct Item
    {
        juce::String text;
        juce::Font font;
        float x = 0, y = 0, width = 0, height = 0; // page coordinates before scrolling
        Style style = small;
        float order = 0; // position in the order of creation; sets when it fades in
    };

    explicit Page (juce::String product);
    ~Page() override;

    /** Adds the page to `parent` if needed, covers it, replays the fade-in from the top. */
    void showOver (juce::Component& parent);

    /** The line at the foot of the page: it mentions scrolling only when the content overflows. */
    juce::String hint() const;

    /** The page's lettering: the default typeface, plain, at this size and extra kerning. */
    static juce::Font engraved (float size, float kerning);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    void visibilityChanged() override;
    void timerCallback() override;

    std::function<void()> onClose;
    juce::String product;
    std::vector<Item> items;
    float scroll = 0;
    float time = 0;
    float contentHeight = 0;
    int hover = -1;

private:
    /** Lays every item out for one base size S (names at S, rows 1.75 S high). */
    void build (float S);
    void clampScroll();
    void scrollBy (float delta);
    void close();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Page)
};
} // namespace vorn::thanks
