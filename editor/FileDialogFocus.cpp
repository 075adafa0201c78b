// The file dialog's name field and the keyboard.

#include "editor/FileDialogFocus.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorn::tarnelo
{
namespace
{
/** The first component of type T at or below c, depth first. */
template <typename T>
T* findIn (juce::Component& c)
{
    if (auto* t = dynamic_cast<T*> (&c))
        return t;
    for (auto* child : c.getChildren())
        if (auto* found = findIn<T> (*child))
            return found;
    return nullptr;
}
} // namespace

void focusFileNameField()
{
    auto& modal = *juce::ModalComponentManager::getInstance();
    for (int i = modal.getNumModalComponents(); --i >= 0;)
    {
        auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (modal.getModalComponent (i));
        auto* browser = dialog != nullptr ? findIn<juce::FileBrowserComponent> (*dialog) : nullptr;
        // The browser's one text field is its file name.
        auto* field = browser != nullptr ? findIn<juce::TextEditor> (*browser) : nullptr;
        if (field == nullptr)
            continue;

        // Whenever the window gets the keyboard (the window system may give it late), it hands
        // it on to its first child, the field, instead of keeping it.
        dialog->setWantsKeyboardFocus (false);
        field->setExplicitFocusOrder (1);
        field->onEscapeKey = [safe = juce::Component::SafePointer<juce::Component> (dialog)] {
            if (safe != nullptr)
                safe->exitModalState (0);
        };
        field->grabKeyboardFocus();
        return;
    }
}
} // namespace vorn::tarnelo
