// The editor's own mouse and keys. The editor hears the mouse of every child (its constructor
// listens to itself with nested children), after the pressed component's own handler.
//
// Still to be built here: a popup click opens the MIDI-learn menu of the control under it (or
// the module menu over a bare panel); every other press grabs a gesture that the release names
// after what moved; Escape, ctrl+Z, ctrl+shift+Z and ctrl+Y. Until then a gesture on a control
// is still one undo step: its attachment opens an unnamed transaction, which the history shows
// as "CHANGE".

#include "editor/VornTarneloEditor.h"

void VornTarneloEditor::mouseDown (const juce::MouseEvent&) {}

void VornTarneloEditor::mouseUp (const juce::MouseEvent&) {}

bool VornTarneloEditor::keyPressed (const juce::KeyPress&)
{
    return false;
}

void VornTarneloEditor::grabGesture() {}

void VornTarneloEditor::nameGesture() {}
