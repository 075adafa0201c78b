#pragma once

#include "pad/PadEngine.h"
#include "pad/PadStyle.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <array>
#include <functional>
#include <vector>

namespace vorn::pad
{
/** The pad on screen: the dot at X and Y inside a square, the four target keys, ON, AXES /
    CORNERS, HOLD, RESET, TEMPLATES, RANDOM, CLOSE and the DRIVE column.

    The panel owns no pad state: it reads everything from the engine and writes every setting
    through Engine::set and Engine::setDrive and the dot through the pad parameters, so closing it
    changes nothing and the pad keeps working. It notices changes made elsewhere (undo, MIDI, the
    host, templates) by polling the engine's change counter on its own 33 ms timer. It reaches its
    host only through midiMenu, say and onClose; it never destroys itself.

    The files: PadPanel.cpp (keys, layout, timer), PadPanelInput.cpp (mouse and keys),
    PadPanelMenus.cpp (targets, drive lists, RESET, RANDOM), PadPanelTemplates.cpp (the templates
    menu and the save dialog), PadPanelDrawing.cpp. Every menu is built by one function and
    answered by another, so the answers can be given without showing the menu. */
class Panel : public juce::Component, private juce::Timer
{
public:
    /** Opens the MIDI-learn menu of the given pad axes (0 X .. 3 W) under a title at a component. */
    using MidiMenu = std::function<void (std::vector<int> axes, const juce::String& title, juce::Component* anchor)>;
    using Say = std::function<void (const juce::String&)>;

    /** A place the dot has been: pad values 0..1 and an age from 0 (new) to 1 (gone). */
    struct TrailPoint
    {
        float x = 0.0f, y = 0.0f, age = 1.0f;
    };

    static constexpr int timerIntervalMs = 33;
    /** The pad's values lie this far inside its square. */
    static constexpr int inset = 8;

    /** Target-menu ids besides the targets' own (position + 1). */
    static constexpr int midiLearnItem = 90000;
    static constexpr int nothingItem = 90001;

    /** Templates-menu ids: factory templates from 1, yours from 1000, deleting yours from 2000. */
    static constexpr int yoursBase = 1000;
    static constexpr int deleteBase = 2000;
    static constexpr int saveItem = 3000;

    /** The hint drawn beside the title, after the template's name; it names the keys of this
        platform (alt, as JUCE names the option key here). */
    static constexpr const char* hintText = "DRAG X / Y   ALT-DRAG Z   SHIFT-DRAG W   RIGHT-CLICK: MIDI LEARN";

    Panel (Engine& engine, Style style, MidiMenu midiMenu, Say say);
    /** An open drag ends exactly as a mouse release would, so no gesture or touch stays open. */
    ~Panel() override;

    /** Brings every key up to date with the engine and repaints. */
    void refresh();

    /** Called by CLOSE and by Escape; the owner closes the panel (later, never inside the call). */
    std::function<void()> onClose;

    // Pad coordinates -----------------------------------------------------------------------
    juce::Rectangle<int> getPadArea() const noexcept { return padArea; }
    /** The pad values (x right, y up, each 0..1) at a position in panel pixels. */
    juce::Point<float> padValueAt (juce::Point<float> position) const noexcept;

    // Target menus, drive lists, RESET, RANDOM ---------------------------------------------
    juce::PopupMenu targetMenu (int i) const;
    void targetChosen (int i, int result);
    void showTargetMenu (int i);

    static juce::PopupMenu choiceMenu (const juce::String& title, int current, int count, const char* (*nameOf) (int));
    void showChoice (juce::Button& key, const juce::String& title, int current, int count, const char* (*nameOf) (int),
                     std::function<void (int)> onPick);
    void pickRate (int rate);
    void pickShape (int shape);

    /** The dot to the middle, Z and W to 0, DRIVE off; the targets stay where they are. */
    void resetPad();
    /** Four distinct new targets (with random polarities in CORNERS mode). */
    void randomTargets();

    // Templates ---------------------------------------------------------------------------------
    juce::PopupMenu templatesMenu (const std::vector<Template>& yours) const;
    void templateChosen (int result, const std::vector<Template>& yours);
    void showTemplates();
    void askTemplateName();
    /** The name dialog's answer: result 1 saves the pad under the typed name. */
    void templateNamed (int result, const juce::String& typed);

    // Component ----------------------------------------------------------------------------------
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    // Members --------------------------------------------------------------------------------
    Engine& engine;
    const Style style;
    const MidiMenu midiMenu;
    const Say say;
    std::array<juce::TextButton, 4> targetKeys;
    std::array<juce::TextButton, 4> cornerKeys;
    juce::TextButton onKey { "ON" };
    juce::TextButton modeKey { "AXES" };
    juce::TextButton holdKey { "HOLD" };
    juce::TextButton resetKey { "RESET" };
    juce::TextButton templatesKey { "TEMPLATES" };
    juce::TextButton randomKey { "RANDOM" };
    juce::TextButton closeKey { "CLOSE" };
    juce::TextButton driveKey { "DRIVE" };
    juce::TextButton shapeKey;
    juce::TextButton rateKey;
    juce::Slider sizeSlider;

    const std::array<TrailPoint, 32>& getTrail() const noexcept { return trail; }

    /** One tick of the 33 ms timer (tests call it directly). */
    void timerCallback() override;

private:
    void installKeys();
    void paintPad (juce::Graphics&);
    void paintCorners (juce::Graphics&, juce::Point<float> dot);
    void paintAxes (juce::Graphics&, juce::Point<float> dot);
    juce::String targetName (int t) const;
    void setAxis (int axis, float value);
    void endDrag();
    void tell (const juce::String& text) const;

    juce::Rectangle<int> padArea;
    juce::Random random;
    int dragAxis = -1;
    int dragStartY = 0;
    int seenCount = -1;
    float dragStartValue = 0.0f;
    bool laidOutCorners = false;
    std::array<TrailPoint, 32> trail {};
    int trailHead = 0;
    juce::Point<float> lastDot { -1.0f, -1.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Panel)
};
} // namespace vorn::pad
