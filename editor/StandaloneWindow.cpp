// In the standalone application the editor takes charge of the wrapper's window once: the
// platform's own title bar with all three buttons, resizable edges, and bounds that fit the free
// area of its screen. VORN_WINDOW_CHECK asks for one line on standard output saying what it got.

#include "editor/VornTarneloEditor.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include "editor/ScreenFit.h"
#include "editor/StandaloneWindow.h"

namespace vorn::fit
{
juce::Rectangle<int> placeWindow (juce::Rectangle<int> bounds, juce::Rectangle<int> area)
{
    // The top 32 units stay free (a menu bar, or a title bar drawn above the window).
    if (area.getWidth() <= 0 || area.getHeight() - 32 <= 0)
        return bounds;
    const int x = juce::jlimit (area.getX(), area.getX() + std::max (0, area.getWidth() - bounds.getWidth()), bounds.getX());
    const int y = juce::jlimit (area.getY() + 32, area.getY() + 32 + std::max (0, area.getHeight() - 32 - bounds.getHeight()),
                                bounds.getY());
    return bounds.withPosition (x, y);
}

juce::Rectangle<int> fitWindow (juce::Rectangle<int> bounds, juce::Rectangle<int> area)
{
    if (area.getWidth() <= 0 || area.getHeight() - 32 <= 0)
        return bounds;
    const int w = std::min (bounds.getWidth(), area.getWidth());
    const int h = std::min (bounds.getHeight(), area.getHeight() - 32);
    return placeWindow (bounds.withSize (w, h), area);
}

juce::String windowCheckLine (const WindowState& s)
{
    auto yes = [] (bool b) { return juce::String (b ? "yes" : "no"); };
    const auto& b = s.bounds;
    return "VORN WINDOW  native " + yes (s.native) + "  close " + yes (s.close) + "  minimise " + yes (s.minimise)
           + "  zoom " + yes (s.zoom) + "  edges resize " + yes (s.resizable) + "  bounds " + juce::String (b.getX())
           + " " + juce::String (b.getY()) + " " + juce::String (b.getWidth()) + " " + juce::String (b.getHeight());
}
} // namespace vorn::fit

juce::DocumentWindow* VornTarneloEditor::standaloneWindow()
{
    if (! juce::JUCEApplicationBase::isStandaloneApp())
        return nullptr;
    auto* window = dynamic_cast<juce::DocumentWindow*> (getTopLevelComponent());
    if (window == nullptr || window == static_cast<juce::Component*> (this) || ! window->isOnDesktop())
        return nullptr;
    return window;
}

void VornTarneloEditor::keepStandaloneWindowOnScreen()
{
    // The window grows from its top-left corner; a size the screen holds is no use if the
    // window then reaches past the screen's edge.
    if (auto* window = standaloneWindow())
        window->setBounds (vorn::fit::placeWindow (window->getBounds(), vorn::fit::freeArea (window)));
}

void VornTarneloEditor::setUpStandaloneWindow()
{
    auto* window = standaloneWindow();
    // Once the window uses the native title bar this has been done.
    if (window == nullptr || window->isUsingNativeTitleBar())
        return;

    // Where the window stands, at the size of what it shows: JUCE's own title bar and edges go
    // with the native title bar, and the editor keeps the size of its stored scale.
    auto before = window->getBounds();
    if (auto* shown = window->getContentComponent())
        before.setSize (shown->getWidth(), shown->getHeight());

    window->setTitleBarButtonsRequired (juce::DocumentWindow::allButtons, true);
    window->setUsingNativeTitleBar (true);
    window->setResizable (true, false);

    // The window has no keys of its own. Wanting the keyboard, it would keep it for itself each
    // time X gives the window the focus (at start, and when a dialog closes), and no key would
    // reach the editor until a click. Not wanting it, it hands it on to the editor.
    window->setWantsKeyboardFocus (false);
    if (window->hasKeyboardFocus (false) && isShowing())
        grabKeyboardFocus();
    // Nor do the keys stay with a menu or dialog that took them once it has gone.
    keysAfterPopups.start();

    const auto bounds = vorn::fit::fitWindow (before, vorn::fit::freeArea (window));
    window->setBounds (bounds);

    auto* peer = window->getPeer();
    const auto* wanted = std::getenv ("VORN_WINDOW_CHECK");
    if (peer == nullptr || wanted == nullptr || *wanted == 0)
        return;

    const int flags = peer->getStyleFlags();
    const auto line = vorn::fit::windowCheckLine ({ window->isUsingNativeTitleBar(),
                                                    (flags & juce::ComponentPeer::windowHasCloseButton) != 0,
                                                    (flags & juce::ComponentPeer::windowHasMinimiseButton) != 0,
                                                    (flags & juce::ComponentPeer::windowHasMaximiseButton) != 0,
                                                    (flags & juce::ComponentPeer::windowIsResizable) != 0, bounds });
    std::fputs ((line + "\n").toRawUTF8(), stdout);
    std::fflush (stdout);
}
