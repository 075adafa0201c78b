#pragma once

#include <functional>
#include <vector>
#include <juce_gui_basics/juce_gui_basics.h>

namespace vorn::tarnelo
{
/** Gives the keyboard back to the editor when a popup menu or a dialog that took it from the
    standalone's window closes.

    JUCE gives the window system's keyboard focus to any of its windows that is clicked: a menu
    whose item is picked with the mouse has it when it goes, and a dialog takes it as it opens.
    Their windows stand alone on the screen, so when one goes X hands the keyboard to the screen
    itself, not back to the window below; without a window manager to step in, and under one
    that follows the pointer while the pointer is elsewhere, no key reaches the editor until a
    click. A watched menu or dialog hands the keyboard back as it hides or goes (before its window
    does), unless another menu or dialog has taken over meanwhile or the user has gone to another
    application. */
class KeysAfterPopups : private juce::MouseListener, private juce::ComponentListener
{
public:
    /** `giveKeysBack` hands the keyboard to the editor, which must outlive this object. */
    KeysAfterPopups (juce::Component& editor, std::function<void()> giveKeysBack);
    ~KeysAfterPopups() override;

    /** From now on a click in any other window of the process while a menu or dialog is open
        watches that menu or dialog. Called once the editor sits in the standalone's window. */
    void start();

    /** Watches a menu or dialog (one that the editor has just opened). */
    void watch (juce::Component& popup);

private:
    void mouseDown (const juce::MouseEvent&) override;
    void componentVisibilityChanged (juce::Component&) override;
    void componentBeingDeleted (juce::Component&) override;
    void closing (juce::Component& popup);

    juce::Component::SafePointer<juce::Component> editor;
    std::function<void()> giveKeysBack;
    std::vector<juce::Component::SafePointer<juce::Component>> watched;
    bool started = false;

    JUCE_DECLARE_NON_COPYABLE (KeysAfterPopups)
};
} // namespace vorn::tarnelo
