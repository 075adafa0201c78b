// The side panels that lie over the canvas one at a time: the RANDOM dock, the RESET panel and
// the history panel (the pad panel is PadHosting.cpp's).
//
// Still to be built here: each toggle opens its panel (closing any other, building it,
// restoring its remembered state, wiring it, laying it out) or closes it (storing its state in
// the settings file); wayBack cancels an armed learn and hands the focus back. The layout places
// an open panel already, and the timer keeps the RANDOM dock's ORIGINAL key in step, rolls it on
// a MIDI RANDOM action and keeps MANO and FREEZE visible above the panels.

#include "editor/VornTarneloEditor.h"

void VornTarneloEditor::toggleRandomDock() {}

void VornTarneloEditor::toggleResetPanel() {}

void VornTarneloEditor::toggleHistory() {}

void VornTarneloEditor::wayBack (bool) {}
