// The keyboard's way back to the editor after a menu or a dialog of the standalone.

#include "editor/KeysAfterPopups.h"

#include <algorithm>
#include <utility>

namespace vorn::tarnelo
{
KeysAfterPopups::KeysAfterPopups (juce::Component& e, std::function<void()> give)
    : editor (&e), giveKeysBack (std::move (give))
{
}

KeysAfterPopups::~KeysAfterPopups()
{
    if (started)
        juce::Desktop::getInstance().removeGlobalMouseListener (this);
    for (auto& popup : watched)
        if (popup != nullptr)
            popup->removeComponentListener (this);
}

void KeysAfterPopups::start()
{
    if (! std::exchange (started, true))
        juce::Desktop::getInstance().addGlobalMouseListener (this);
}

void KeysAfterPopups::watch (juce::Component& popup)
{
    watched.erase (std::remove (watched.begin(), watched.end(), nullptr), watched.end());
    if (std::find (watched.begin(), watched.end(), &popup) != watched.end())
        return;
    watched.emplace_back (&popup);
    popup.addComponentListener (this);
}

void KeysAfterPopups::mouseDown (const juce::MouseEvent& e)
{
    // The window clicked takes the keyboard: the open menu or dialog must give it back. (A
    // submenu's window is not the modal one; the whole menu closes at once.)
    auto* modal = juce::Component::getCurrentlyModalComponent();
    auto* clicked = e.eventComponent != nullptr ? e.eventComponent->getTopLevelComponent() : nullptr;
    auto* window = editor != nullptr ? editor->getTopLevelComponent() : nullptr;
    if (modal != nullptr && clicked != nullptr && window != nullptr && clicked != window && modal->getTopLevelComponent() != window)
        watch (*modal);
}

void KeysAfterPopups::componentVisibilityChanged (juce::Component& popup)
{
    if (! popup.isVisible())
        closing (popup);
}

void KeysAfterPopups::componentBeingDeleted (juce::Component& popup)
{
    closing (popup);
}

void KeysAfterPopups::closing (juce::Component& popup)
{
    popup.removeComponentListener (this);
    watched.erase (std::remove (watched.begin(), watched.end(), &popup), watched.end());

    auto& modal = *juce::ModalComponentManager::getInstance();
    for (int i = 0; i < modal.getNumModalComponents(); ++i)
        if (modal.getModalComponent (i) != &popup)
            return; // another menu or dialog has the keyboard now
    if (editor != nullptr && editor->isShowing() && juce::Process::isForegroundProcess())
        giveKeysBack();
}
} // namespace vorn::tarnelo
