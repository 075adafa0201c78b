// The pad panel in the editor.
//
// Still to be built here: togglePad opens the pad panel in the current skin's
// colours (closing any other side panel) or closes it; padWorksAlone reads from the pad engine
// whether the pad is on and its drive runs or it holds, so that the timer lights the PAD key
// while the pad moves the sound by itself.

#include "editor/VornTarneloEditor.h"

void VornTarneloEditor::togglePad() {}

bool VornTarneloEditor::padWorksAlone() const
{
    return false;
}
