// The thanks page over the canvas. (UNDO and REDO of the key row step the processor's undo
// manager directly; the panel keys call the side-panel toggles.)
//
// Still to be built here: the title's click spot closes any open side panel and shows
// the page over the canvas; the page's close stops it, hides it and gives the keyboard focus
// back to the editor.

#include "editor/VornTarneloEditor.h"

void VornTarneloEditor::showThanks() {}

void VornTarneloEditor::closeThanks() {}
