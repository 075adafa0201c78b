// The SKIN key's view menu: a skin for the whole editor at once and the window's size, each
// choice kept in the settings file.

#include "editor/ViewMenu.h"

#include <algorithm>
#include <cmath>
#include "editor/EditorSettings.h"
#include "editor/ScreenFit.h"
#include "editor/VornTarneloEditor.h"

using namespace vorn::tarnelo;

namespace vorn::tarnelo::viewmenu
{
float largestSize (juce::Rectangle<int> area)
{
    const int w = area.getWidth(), h = area.getHeight();
    if (w < 1 || h < 1)
        return fit::maxScale;
    const float byHeight = (float) (h - 64) / (float) fit::designHeight;
    const float byWidth = (float) (w - 16) / (float) fit::designWidth;
    return std::max (fit::minScale, std::min ({ byHeight, byWidth, fit::maxScale }));
}

juce::PopupMenu build (Skin current, int windowWidth, juce::Rectangle<int> area)
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("SKIN");
    menu.addItem (silverItem, "SILVER", true, current == Skin::silver);
    menu.addItem (paperItem, "PAPER", true, current == Skin::paper);
    menu.addItem (vornItem, "VORN", true, current == Skin::vorn);

    menu.addSectionHeader ("SIZE  (or drag the bottom-right corner)");
    const float now = (float) windowWidth / (float) fit::designWidth;
    const float limit = largestSize (area) + 0.001f;
    for (size_t i = 0; i < sizes.size(); ++i)
    {
        const float v = sizes[i];
        auto text = juce::String (juce::roundToInt (v * 100.0f)) + " %";
        if (v > limit)
            text << "  (BIGGER THAN THIS SCREEN)";
        menu.addItem (sizeBase + (int) i, text, v <= limit, std::abs (now - v) < 0.02f);
    }
    return menu;
}
} // namespace vorn::tarnelo::viewmenu

void VornTarneloEditor::showViewMenu()
{
    viewmenu::build (currentSkin(), getWidth(), vorn::fit::freeArea (this))
        .showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&skinKey),
                        [safe = SafePointer<VornTarneloEditor> (this)] (int id) {
                            if (safe != nullptr)
                                safe->viewChosen (id, vorn::fit::freeArea (safe.getComponent()));
                        });
}

void VornTarneloEditor::viewChosen (int id, juce::Rectangle<int> area)
{
    switch (id)
    {
        case viewmenu::paperItem: applySkin (Skin::paper, true); return;
        case viewmenu::vornItem: applySkin (Skin::vorn, true); return;
        case viewmenu::silverItem: applySkin (Skin::silver, true); return;
        default: break;
    }

    const int step = id - viewmenu::sizeBase;
    if (step < 0 || step >= (int) viewmenu::sizes.size())
        return;
    const float v = juce::jlimit (vorn::fit::minScale, vorn::fit::maxScale, viewmenu::sizes[(size_t) step]);
    const auto size = vorn::fit::sizeOf (vorn::fit::fitScale (v, area));
    setSize (size.x, size.y);
    keepStandaloneWindowOnScreen();
    if (settings != nullptr)
    {
        // The chosen step, not the fitted size: a bigger screen later gets what was asked for.
        editorsettings::storeScale (settings.get(), v);
        settings->saveIfNeeded();
    }
}

void VornTarneloEditor::applySkin (Skin skin, bool store)
{
    currentSkin() = skin;
    showSkin();

    if (store && settings != nullptr)
    {
        settings->setValue ("skin", (int) skin);
        settings->saveIfNeeded();
    }

    showSkinInOtherEditors();
}

void VornTarneloEditor::showSkin()
{
    lookAndFeel.applyColours();

    // The pad panel is rebuilt, not restyled: its look is fixed when it is made.
    if (padPanel != nullptr)
    {
        togglePad();
        togglePad();
    }

    content.sendLookAndFeelChange();
    layoutContent(); // the title's width depends on the skin's heading font

    std::function<void (juce::Component&)> repaintAll = [&] (juce::Component& c) {
        c.repaint();
        for (auto* child : c.getChildren())
            repaintAll (*child);
    };
    repaintAll (content);
    repaint();
}

void VornTarneloEditor::showSkinInOtherEditors()
{
    // The skin is one for the process: an editor that only repainted would draw some parts
    // from the new palette and the rest from its look-and-feel's old colours.
    const auto stored = juce::String ((int) currentSkin());
    for (auto* other : openEditors())
    {
        if (other == this)
            continue;
        other->showSkin();
        // Its copy of the settings says so too, unwritten (the file already does), so that a
        // later write from that editor does not put the old skin back.
        if (other->settings != nullptr)
            other->settings->getAllProperties().set ("skin", stored);
    }
}
