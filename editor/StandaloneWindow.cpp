// In the standalone application the editor takes charge of the wrapper's window once: the
// platform's own title bar with all three buttons, resizable edges, and bounds that fit the free
// area of its screen, where the window was when it last closed. VORN_WINDOW_CHECK asks for one
// line on standard output saying what it got.

#include "editor/VornTarneloEditor.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include "editor/EditorSettings.h"
#include "editor/ScreenFit.h"
#include "editor/StandaloneWindow.h"
#include "editor/WindowEvents.h"
#include "processor/StandaloneSettings.h"

using namespace vorn::tarnelo;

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

void VornTarneloEditor::keepStandaloneFrameOffset()
{
    if (auto* window = standaloneWindow(); window != nullptr && window->isUsingNativeTitleBar())
        if (auto* peer = window->getPeer())
            editorsettings::storeFrameOffset (settings.get(), frameOffset (*peer));
}

void VornTarneloEditor::setUpStandaloneWindow()
{
    auto* window = standaloneWindow();
    // Once the window uses the native title bar this has been done.
    if (window == nullptr || window->isUsingNativeTitleBar())
        return;

    // Where the window stands, at the size of the editor's stored scale: JUCE's own title bar and
    // edges go with the native title bar. (Not the size the editor has now: the wrapper's first
    // window may have been resized on its way, and the editor with it.) Its place is the one the
    // wrapper kept as the window last closed: a window manager that frames even the wrapper's
    // first window (twm) has moved that window down by its frame by now.
    const auto area = vorn::fit::freeArea (window);
    const auto size = vorn::fit::sizeOf (vorn::fit::fitScale (editorsettings::scale (settings.get()), area));
    auto before = window->getBounds().withSize (size.x, size.y);
    if (auto* application = juce::JUCEApplicationBase::getInstance())
        if (const auto kept = vorn::standalone::keptWindowPlace (vorn::standalone::wrapperSettingsFile (application->getApplicationName())))
            before.setPosition (*kept);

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

    // The window manager puts its frame where the window asks to be, and the window inside it
    // lower by its title bar: the window asks for a place as far up and left as the frame had it
    // when it last closed, so that it opens where it was.
    const auto bounds = vorn::fit::fitWindow (before, area);
    window->setBounds (bounds - editorsettings::frameOffset (settings.get()));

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
