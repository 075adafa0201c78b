// The preset bar: "<" and ">", the preset-name key and SAVE.
//
// Still to be built here: stepping through the factory presets (wrapping at both ends),
// the grouped preset menu with the user's own presets, loading a preset as one undo step, and
// saving the sound as a ".tarnelo" file. The editor's timer already keeps the preset-name key's
// caption equal to the processor's preset name.

#include "editor/VornTarneloEditor.h"

void VornTarneloEditor::stepPreset (int) {}

void VornTarneloEditor::showPresetMenu() {}

void VornTarneloEditor::savePreset() {}
