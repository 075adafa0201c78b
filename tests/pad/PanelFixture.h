#pragma once

#include "PadFixture.h"
#include "pad/PadPanel.h"
#include <memory>

namespace padtest
{
/** One line of a popup menu as the user would see it. */
struct MenuLine
{
    int id = 0;
    juce::String text;
    bool ticked = false, enabled = true, header = false, separator = false;
    std::vector<MenuLine> sub;
};

inline std::vector<MenuLine> linesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuLine> lines;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        MenuLine line { item.itemID, item.text, item.isTicked, item.isEnabled, item.isSectionHeader, item.isSeparator, {} };
        if (item.subMenu != nullptr)
            line.sub = linesOf (*item.subMenu);
        lines.push_back (std::move (line));
    }
    return lines;
}

/** The lines of a menu that carry an id (items, not headers or separators). */
inline std::vector<MenuLine> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<MenuLine> items;
    for (auto& line : linesOf (menu))
        if (line.id != 0)
            items.push_back (line);
    return items;
}

/** A pad panel at the editor's size of 700 x 300 on the processor's pad, with its messages and
    MIDI-menu requests recorded. The templates file starts and ends absent. */
struct PanelFixture : PadFixture
{
    PanelFixture() { pad.setup.templatesFile.deleteFile(); }
    ~PanelFixture() override
    {
        panel.reset();
        pad.setup.templatesFile.deleteFile();
    }

    struct MidiRequest
    {
        std::vector<int> axes;
        juce::String title;
        juce::Component* anchor;
    };

    juce::StringArray said;
    std::vector<MidiRequest> midiRequests;

    std::unique_ptr<vorn::pad::Panel> makePanel (vorn::pad::Engine& engine)
    {
        auto p = std::make_unique<vorn::pad::Panel> (
            engine, vorn::pad::Style(),
            [this] (std::vector<int> axes, const juce::String& title, juce::Component* anchor) {
                midiRequests.push_back ({ std::move (axes), title, anchor });
            },
            [this] (const juce::String& text) { said.add (text); });
        p->setSize (700, 300);
        return p;
    }

    std::unique_ptr<vorn::pad::Panel> panel = makePanel (pad);

    /** Panel pixels of the pad values (u right, v up). */
    juce::Point<float> pixelOf (float u, float v) const
    {
        const auto a = panel->getPadArea().toFloat();
        return { a.getX() + 8 + u * (a.getWidth() - 16), a.getBottom() - 8 - v * (a.getHeight() - 16) };
    }

    static juce::MouseEvent mouse (juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods = {})
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY, &c, &c, now, p, now, 1, false);
    }

    void press (juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        panel->mouseDown (mouse (*panel, p, mods));
    }
    void drag (juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        panel->mouseDrag (mouse (*panel, p, mods));
    }
    void release (juce::Point<float> p) { panel->mouseUp (mouse (*panel, p)); }
    void wheel (juce::Point<float> p, float dx, float dy, juce::ModifierKeys mods = {})
    {
        juce::MouseWheelDetails w { dx, dy, false, false, false };
        panel->mouseWheelMove (mouse (*panel, p, mods), w);
    }

    float axisValue (int a) { return axis (a).getValue(); }

    /** The name a key or label shows for a parameter. */
    juce::String nameOf (const juce::String& id) { return param (id).getName (40).toUpperCase(); }

    /** A parameter's id at target index t. */
    juce::String idOf (int t) const { return pad.setup.params[(size_t) t]->getParameterID(); }

    /** A panel's own face (no keys), as paint draws it. */
    static juce::Image faceOf (vorn::pad::Panel& p)
    {
        juce::Image image (juce::Image::ARGB, p.getWidth(), p.getHeight(), true);
        juce::Graphics g (image);
        p.paint (g);
        return image;
    }

    /** The bounds of the pixels that differ between two pictures within an area (empty for none). */
    static juce::Rectangle<int> changedPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        juce::Rectangle<int> drawn;
        area = area.getIntersection (a.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    drawn = drawn.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : drawn.getUnion ({ x, y, 1, 1 });
        return drawn;
    }

    /** A panel's face with the X and Y targets set, and with them unset (no readout beside the
        dot, other labels in the pad's corners); the targets are set back after. */
    std::pair<juce::Image, juce::Image> facesWithAndWithoutTargets (vorn::pad::Panel& p)
    {
        const auto with = faceOf (p);
        const auto targets = std::pair { pad.setting ("t0", {}), pad.setting ("t1", {}) };
        setPad ("t0", juce::String());
        setPad ("t1", juce::String());
        const auto without = faceOf (p);
        setPad ("t0", targets.first);
        setPad ("t1", targets.second);
        return { with, without };
    }
};
} // namespace padtest
