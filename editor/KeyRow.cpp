// The thanks page over the canvas. (UNDO and REDO of the key row step the processor's undo
// manager directly; the panel keys call the side-panel toggles.)

#include "editor/VornTarneloEditor.h"

void VornTarneloEditor::showThanks()
{
    // The page covers the whole canvas: no side panel stays open under it.
    closeSidePanels();

    thanksPage.showOver (content);
}

void VornTarneloEditor::closeThanks()
{
    // Hidden, the page stops its animation; it stays a child of the canvas, ready to show again.
    thanksPage.setVisible (false);
    if (isShowing())
        grabKeyboardFocus();
}
