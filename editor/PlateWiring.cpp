// The plate view's ten callbacks, the SPILL key and the plate menu: a click strikes the plate
// (the engine's tap request), a drag of the exciter or a pickup moves its two parameters as one
// named undo step, the wheel turns SIZE, a double click lays MANO on the plate or lifts it, SPILL
// pours fresh salt, and the menu puts the points back.

#include "editor/VornTarneloEditor.h"

#include <cmath>

using namespace vorn::tarnelo;

namespace
{
/** The x and y parameters of the exciter, pickup L and pickup R. */
constexpr int pointParams[3][2] = { { pid::exciteX, pid::exciteY }, { pid::pickLX, pid::pickLY }, { pid::pickRX, pid::pickRY } };
} // namespace

// Connects the view to the editor in both directions: getPoint, orbit and drift let the view read
// the present state, and the others carry its gestures out. The view stores no parameter through
// these callbacks itself; it asks the editor to. They capture this without a guard, so none may be
// called once the editor is gone. For a drag, grab has to come before the movePoint calls and
// release after them, because the undo step is named at the release.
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

// Index 0 is the exciter, 1 pickup L and 2 pickup R. Anything outside is held to the nearest of
// these, so the table is never read past its ends.
juce::Point<float> VornTarneloEditor::platePoint (int index) const
{
    const auto& row = pointParams[juce::jlimit (0, 2, index)];
    return { plain (row[0]), plain (row[1]) };
}

// The radius is ORBIT scaled by 0.22, so ORBIT at 0.5 gives 0.11. With MOVIMIENTO switched off it
// is 0 whatever the knob says, and the knob's own setting is left alone.
float VornTarneloEditor::orbitRadius() const
{
    return plain (pid::moveOn) > 0.5f ? plain (pid::moveOrbit) * 0.22f : 0.0f;
}

// Follows the same switch as the orbit, but hands DRIFT over unscaled.
float VornTarneloEditor::driftAmount() const
{
    return plain (pid::moveOn) > 0.5f ? plain (pid::moveDrift) : 0.0f;
}

// Uses the same index order and limits as platePoint, so the point the view reads back is the one
// it moved. The two coordinates are separate parameter writes; what makes them one undo step is
// the grab and release around the drag, not this method.
void VornTarneloEditor::movePlatePoint (int index, juce::Point<float> p)
{
    const auto& row = pointParams[juce::jlimit (0, 2, index)];
    processor.setParameterPlain (row[0], p.x);
    processor.setParameterPlain (row[1], p.y);
}

// Passes the strike to the engine through atomics, with no lock. The count only goes up, so
// nothing has to be reset between strikes. A strike changes no parameter and so leaves nothing to
// undo.
void VornTarneloEditor::strikePlate (juce::Point<float> p)
{
    auto& engine = processor.engine;
    engine.tapX.store (p.x);
    engine.tapY.store (p.y);
    engine.tapCount.fetch_add (1); // after both, so the block that sees it reads this point
}

void VornTarneloEditor::toggleMano()
{
    // Decided before the write, so the value, the step's name and the status text all describe the
    // state the hand is going to.
    const bool lay = plain (pid::plateHand) < 0.5f;
    setInNamedStep (pid::plateHand, lay ? 1.0f : 0.0f, lay ? "MANO ON THE PLATE" : "MANO LIFTED");
    say (lay ? "MANO  |  THE HAND IS ON THE PLATE: IT STOPS  |  DOUBLE-CLICK AGAIN TO LIFT IT"
             : "MANO  |  LIFTED: THE PLATE RINGS AGAIN");
}

// The turn multiplies SIZE, so the same turn is the same musical interval at any pitch: a deltaY
// of 2 takes 110 Hz to 220 Hz, -2 takes it to 55 Hz, and 1 is half an octave.
void VornTarneloEditor::wheelPlateSize (float deltaY)
{
    const auto& row = getParamSpec (pid::plateSize);
    const float v = plain (pid::plateSize) * std::pow (2.0f, deltaY * 0.5f);
    // The check has to come before the limits, because a NaN compares false with both of them and
    // would pass through jlimit unchanged. A result that isn't finite leaves SIZE as it was.
    if (std::isfinite (v))
        processor.setParameterPlain (pid::plateSize, juce::jlimit (row.min, row.max, v));
}

// Serves the menu entry as well. It raises a counter in the engine and touches no parameter, so
// pouring salt makes no undo step.
void VornTarneloEditor::spillSalt()
{
    processor.engine.spillCount.fetch_add (1);
    say ("SAL  |  FRESH SALT, EVENLY  |  THE PLATE FINDS ITS FIGURE AGAIN");
}

namespace
{
namespace plateItem
{
    enum : int
    {
        // Starts at 1 because 0 is what JUCE reports for a dismissed menu; the others count up
        // from here.
        spill = 1,
        exciterBack,
        exciterCentre,
        pickupsBack,
        pickupsTogether
    };
}
} // namespace

juce::PopupMenu VornTarneloEditor::plateMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("THE PLATE");
    menu.addItem (plateItem::spill, "SPILL  (fresh salt, evenly)");
    menu.addSeparator();
    menu.addItem (plateItem::exciterBack, "THE EXCITER BACK");
    menu.addItem (plateItem::exciterCentre, "THE EXCITER TO THE CENTRE  (only the modes that do not turn)");
    menu.addItem (plateItem::pickupsBack, "THE PICKUPS BACK");
    menu.addItem (plateItem::pickupsTogether, "THE PICKUPS TOGETHER  (mono)");
    return menu;
}

void VornTarneloEditor::showPlateMenu (juce::Point<int> at)
{
    // The click arrives in the plate view's own coordinates, while the menu wants a screen area.
    // An area of one pixel opens it at the point clicked, not along the edge of the view.
    const auto screen = plateView.localPointToGlobal (at);
    juce::Component::SafePointer<VornTarneloEditor> self (this);
    plateMenu().showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ screen.x, screen.y, 1, 1 }),
                               [self] (int id) {
                                   if (self != nullptr)
                                       self->plateMenuChosen (id);
                               });
}

// Moves points by editing a copy of all the current values and handing the whole set back at the
// end, so an entry that changes two or four parameters is still one named undo step.
void VornTarneloEditor::plateMenuChosen (int id)
{
    // Leaves before the Step below is made, because spilling changes no parameter.
    if (id == plateItem::spill)
        return spillSalt();

    const VornTarneloProcessor::Step step (processor); // what a host's calls left comes first
    auto v = currentValues();
    auto fromTable = [&v] (int param) { v[(size_t) param] = getParamSpec (param).defaultValue; };
    juce::String label;
    switch (id)
    {
        case plateItem::exciterBack:
            fromTable (pid::exciteX);
            fromTable (pid::exciteY);
            label = "THE EXCITER BACK";
            break;
        case plateItem::exciterCentre:
            // The coordinates run across the plate with 0.5 in the middle, so both get the same
            // value.
            v[pid::exciteX] = v[pid::exciteY] = 0.5f;
            label = "THE EXCITER TO THE CENTRE";
            break;
        case plateItem::pickupsBack:
            for (int p : { pid::pickLX, pid::pickLY, pid::pickRX, pid::pickRY })
                fromTable (p);
            label = "THE PICKUPS BACK";
            break;
        case plateItem::pickupsTogether:
            // Pickup L stays and R is brought to it. Both then stand at one spot, which is what
            // makes the pair mono.
            v[pid::pickRX] = v[pid::pickLX];
            v[pid::pickRY] = v[pid::pickLY];
            label = "THE PICKUPS TOGETHER";
            break;
        // A dismissed menu ends up here with id 0 and returns before any value is set or any
        // status shown.
        default: return;
    }
    processor.setValues (v, ui::HistoryPanel::name (label));
    say (label + "  |  UNDO TAKES IT BACK");
}
