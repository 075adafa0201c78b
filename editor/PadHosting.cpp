// The pad panel in the editor.
//
// Still to be built here: togglePad opens the pad panel in the current skin's
// colours (closing any other side panel) or closes it.

#include "editor/VornTarneloEditor.h"

void VornTarneloEditor::togglePad() {}

// The timer lights the PAD key while the pad moves the sound by itself.
bool VornTarneloEditor::padWorksAlone() const
{
    const auto& pad = *processor.padEngine;
    return pad.isOn() && (pad.isDriveOn() || pad.isHold());
}
