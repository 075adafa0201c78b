// The MIDI key of the key row.
//
// Still to be built here: a click with a MIDI learn armed cancels it; otherwise
// showMidiLinks opens the overview of learned links, "Forget all MIDI learn", the listening
// channel, program changes and, in the standalone, the audio and MIDI devices. The editor's
// timer already lights the key while a learn is armed.

#include "editor/VornTarneloEditor.h"

void VornTarneloEditor::midiKeyClicked() {}

void VornTarneloEditor::showMidiLinks() {}
