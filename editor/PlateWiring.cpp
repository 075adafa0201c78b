// The plate view's ten callbacks, the SPILL key and the plate menu.
//
// Still to be built here: a click strikes the plate (the engine's tap request), a drag of
// the exciter or a pickup moves its two parameters as one named undo step, the wheel turns SIZE,
// a double click lays MANO on the plate or lifts it, SPILL pours fresh salt, and the plate menu.
// What the view needs to paint (the points and the MOVIMIENTO ring) is here already.

#include "editor/VornTarneloEditor.h"

using namespace vorn::tarnelo;

namespace
{
/** The x and y parameters of the exciter, pickup L and pickup R. */
constexpr int pointParams[3][2] = { { pid::exciteX, pid::exciteY }, { pid::pickLX, pid::pickLY }, { pid::pickRX, pid::pickRY } };
} // namespace

void VornTarneloEditor::wirePlateView()
{
    plateView.getPoint = [this] (int i) { return platePoint (i); };
    plateView.movePoint = [this] (int i, juce::Point<float> p) { movePlatePoint (i, p); };
    plateView.grab = [this] { grabGesture(); };
    plateView.release = [this] { nameGesture(); };
    plateView.strike = [this] (juce::Point<float> p) { strikePlate (p); };
    plateView.menu = [this] (juce::Point<int> at) { showPlateMenu (at); };
    plateView.doubleClick = [this] { toggleMano(); };
    plateView.wheel = [this] (float deltaY) { wheelPlateSize (deltaY); };
    plateView.orbit = [this] { return orbitRadius(); };
    plateView.drift = [this] { return driftAmount(); };
}

juce::Point<float> VornTarneloEditor::platePoint (int index) const
{
    const auto& row = pointParams[juce::jlimit (0, 2, index)];
    return { plain (row[0]), plain (row[1]) };
}

float VornTarneloEditor::orbitRadius() const
{
    return plain (pid::moveOn) > 0.5f ? plain (pid::moveOrbit) * 0.22f : 0.0f;
}

float VornTarneloEditor::driftAmount() const
{
    return plain (pid::moveOn) > 0.5f ? plain (pid::moveDrift) : 0.0f;
}

void VornTarneloEditor::movePlatePoint (int, juce::Point<float>) {}

void VornTarneloEditor::strikePlate (juce::Point<float>) {}

void VornTarneloEditor::toggleMano() {}

void VornTarneloEditor::wheelPlateSize (float) {}

void VornTarneloEditor::spillSalt() {}

void VornTarneloEditor::showPlateMenu (juce::Point<int>) {}
