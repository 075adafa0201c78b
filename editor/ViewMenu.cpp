// The SKIN key's view menu.
//
// Still to be built here: the three skins and the nine window sizes, each choice stored
// in the settings file; applySkin sets the skin, recolours the look-and-feel, rebuilds an open
// pad panel, lays the canvas out again (the title's width depends on the skin) and repaints.

#include "editor/VornTarneloEditor.h"

void VornTarneloEditor::showViewMenu() {}

void VornTarneloEditor::applySkin (vorn::tarnelo::Skin, bool) {}
