#pragma once

namespace vorn::tarnelo
{
/** Gives the keyboard to the name field of the file dialog that has just opened, when it is
    JUCE's own (on a system without a dialog of its own): a name typed at once lands in the field
    and Return saves it, where the dialog's window would keep the keyboard to itself. Escape in
    the field still cancels. Does nothing when no such dialog is open. */
void focusFileNameField();
} // namespace vorn::tarnelo
