// The pad panel's mouse and keys: a press on the pad grabs the dot (the hand's touch), a drag
// moves X and Y (in AXES mode alt moves Z and Shift moves W), the release lets go, the wheel
// turns Z or W, a popup click opens the MIDI-learn menu of the four axes, Escape closes.

#include "pad/PadPanel.h"

#include <cmath>

namespace vorn::pad
{
void Panel::setAxis (int axis, float value)
{
    if (auto* p = engine.axisParams[(size_t) juce::jlimit (0, 3, axis)])
        p->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, value));
}

void Panel::mouseDown (const juce::MouseEvent& e)
{
    if (! padArea.contains (e.getPosition()))
        return;

    // A popup click (right button, or ctrl as a one-button mouse gives it) never moves the dot.
    if (e.mods.isRightButtonDown() || e.mods.isCtrlDown())
    {
        if (midiMenu)
            midiMenu ({ 0, 1, 2, 3 }, "THE PAD", this);
        return;
    }

    if (! engine.isOn())
    {
        tell ("PAD IS OFF  |  PRESS ON");
        return;
    }

    engine.grab(); // the drive stands still while the hand holds the dot

    const bool corners = engine.isCorners();
    dragAxis = -1;
    if (! corners && e.mods.isAltDown())
        dragAxis = 2;
    else if (! corners && e.mods.isShiftDown())
        dragAxis = 3;

    if (dragAxis >= 0)
    {
        dragStartValue = engine.axisValue (dragAxis);
        dragStartY = e.y;
        return;
    }
    const auto value = padValueAt (e.position);
    setAxis (0, value.x);
    setAxis (1, value.y);
}

void Panel::mouseDrag (const juce::MouseEvent& e)
{
    if (! engine.grabbed)
        return;
    if (dragAxis < 0)
    {
        const auto value = padValueAt (e.position);
        setAxis (0, value.x);
        setAxis (1, value.y);
        return;
    }
    // Dragging up by the pad's height adds 1.
    const float moved = (float) (dragStartY - e.y) / (float) juce::jmax (padArea.getHeight(), 1);
    setAxis (dragAxis, dragStartValue + moved);
}

void Panel::mouseUp (const juce::MouseEvent&)
{
    endDrag();
}

void Panel::endDrag()
{
    dragAxis = -1;
    if (engine.grabbed)
        engine.release();
}

void Panel::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! padArea.contains (e.getPosition()) || engine.isCorners())
        return;
    const int axis = e.mods.isShiftDown() ? 3 : 2;
    const float delta = std::abs (wheel.deltaX) >= std::abs (wheel.deltaY) ? wheel.deltaX : wheel.deltaY;
    // No gesture: a turn of the wheel moves the axis as a controller would, on or off.
    if (engine.axisParams[(size_t) axis] != nullptr)
        setAxis (axis, engine.axisValue (axis) + 0.5f * delta);
}

bool Panel::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const bool bare = ! (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown());
    if (key.getKeyCode() == juce::KeyPress::escapeKey && bare && onClose)
    {
        onClose();
        return true;
    }
    return false;
}
} // namespace vorn::pad
