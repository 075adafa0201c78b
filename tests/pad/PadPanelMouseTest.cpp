// The pad panel under the mouse: presses and drags with each modifier, the release rules, the
// wheel, popup clicks, Escape, and closing the panel in the middle of a drag.

#include "PanelFixture.h"

using padtest::GestureCount;
using padtest::PanelFixture;
using Mods = juce::ModifierKeys;

namespace
{
// Mouse and wheel events are sent to the panel with pad values turned into pixels, and the effect
// is read from the axes, the targets and the engine's state. A press or drag moves the axes at
// once; the targets follow at the next tick(), and the release or the closing of the panel settles
// both. The modifier sets are fixed here so that press and drag of one case use the same keys.
struct PadPanelMouse : PanelFixture
{
    const Mods left { Mods::leftButtonModifier };
    const Mods alt { Mods::leftButtonModifier | Mods::altModifier };
    const Mods shift { Mods::leftButtonModifier | Mods::shiftModifier };
    const Mods altShift { Mods::leftButtonModifier | Mods::altModifier | Mods::shiftModifier };

    // The four axes and the target parameters on which GestureCount checks that begun gestures are
    // also ended.
    std::vector<juce::AudioProcessorParameter*> watched()
    {
        std::vector<juce::AudioProcessorParameter*> list;
        for (auto* p : pad.axisParams)
            list.push_back (p);
        for (auto* id : { "exciteX", "exciteY", "toneLevel", "toneBeat", "pickLX", "pickLY" })
            list.push_back (&param (id));
        return list;
    }
};

TEST_F (PadPanelMouse, PressesAndDragsOverModifiers)
{
    struct Case
    {
        const char* what;
        bool corners;
        Mods mods;
        int movedAxis; // -1: X and Y follow the mouse
    };
    // Alt picks Z and Shift picks W, with alt first when both are down. CORNERS has no Z or W
    // drag, so there the modifiers change nothing and the dot follows the mouse.
    const Case cases[] = {
        { "plain drag, AXES", false, left, -1 },         { "alt-drag, AXES", false, alt, 2 },
        { "Shift-drag, AXES", false, shift, 3 },         { "alt wins over Shift", false, altShift, 2 },
        { "plain drag, CORNERS", true, left, -1 },       { "alt-drag, CORNERS", true, alt, -1 },
        { "Shift-drag, CORNERS", true, shift, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        setPad ("corners", c.corners);
        // With HOLD off the release would spring the dot back; here just the movement under the
        // hand is of interest.
        setPad ("hold", true);
        for (int a = 0; a < 4; ++a)
            moveAxis (a, 0.5f);
        panel->refresh();

        // A Z or W drag counts whole pixels up from the press.
        const auto start = pixelOf (0.25f, 0.75f);
        // A press for X and Y needs the exact position to hit 0.25 and 0.75. A Z or W drag starts
        // on a whole pixel, so the distances below come out exact.
        press (c.movedAxis < 0 ? start : start.roundToInt().toFloat(), c.mods);
        ASSERT_TRUE (pad.grabbed);
        if (c.movedAxis < 0)
        {
            EXPECT_NEAR (axisValue (0), 0.25f, 1e-5f);
            EXPECT_NEAR (axisValue (1), 0.75f, 1e-5f);
            drag (pixelOf (0.6f, 0.1f), c.mods);
            EXPECT_NEAR (axisValue (0), 0.6f, 1e-5f);
            EXPECT_NEAR (axisValue (1), 0.1f, 1e-5f);
            // Past the edge: held at 0 and 1.
            drag ({ -50.0f, 400.0f }, c.mods);
            EXPECT_EQ (axisValue (0), 0.0f);
            EXPECT_EQ (axisValue (1), 0.0f);
            // x = 699 lies right of the pad and y = 0 above it, so both axes stop at 1.
            drag ({ 699.0f, 0.0f }, c.mods);
            EXPECT_EQ (axisValue (0), 1.0f);
            EXPECT_EQ (axisValue (1), 1.0f);
        }
        else
        {
            // The press itself leaves the dot; dragging up by the pad's height adds 1.
            EXPECT_EQ (axisValue (0), 0.5f);
            EXPECT_EQ (axisValue (1), 0.5f);
            const float height = (float) panel->getPadArea().getHeight();
            const auto from = start.roundToInt().toFloat();
            drag (from.translated (30.0f, -61.0f), c.mods);
            // At a height of 246, 61 pixels up add about 0.248, giving 0.748. The 30 pixels
            // sideways count for nothing.
            EXPECT_NEAR (axisValue (c.movedAxis), 0.5f + 61.0f / height, 1e-5f);
            EXPECT_EQ (axisValue (0), 0.5f) << "a Z or W drag leaves X where it was";
            // Two heights down would take 0.5 to -1.5, so the value stops at 0; the drag up below
            // stops at 1 in the same way.
            drag (from.translated (0.0f, 2.0f * height), c.mods);
            EXPECT_EQ (axisValue (c.movedAxis), 0.0f);
            drag (from.translated (0.0f, -2.0f * height), c.mods);
            EXPECT_EQ (axisValue (c.movedAxis), 1.0f);
        }
        release (pixelOf (0.5f, 0.5f));
        EXPECT_FALSE (pad.grabbed);
    }
}

TEST_F (PadPanelMouse, ReleaseRules)
{
    pad.applyTemplate (linearTemplate (false), false);
    struct Case
    {
        const char* what;
        bool drive, hold, springsBack;
    };
    // The dot springs back only when neither HOLD nor DRIVE is on.
    const Case cases[] = { { "HOLD off, DRIVE off", false, false, true },
                           { "HOLD on", false, true, false },
                           { "DRIVE on", true, false, false },
                           { "DRIVE and HOLD on", true, true, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        setPad ("drive", c.drive);
        setPad ("hold", c.hold);
        setTargets ({ 0.1f, 0.2f, 0.3f, 0.4f });
        moveAxis (0, 0.4f);
        moveAxis (1, 0.6f);
        moveAxis (2, 0.3f);
        // The axes were moved without the mouse, and this tick may carry them to the targets and
        // open a touch. Ending it and setting the targets once more gives the press a known start.
        tick();
        pad.endTouch();
        setTargets ({ 0.1f, 0.2f, 0.3f, 0.4f });
        // Created after the preparation, so it counts only what the press, the drag and the
        // release do.
        GestureCount gestures (watched());

        press (pixelOf (0.9f, 0.8f));
        tick();
        // The targets take the dot's position at the tick after the press, and this must have
        // happened before the release can show a spring back.
        EXPECT_NEAR (targets()[0], 0.9f, 1e-5f);
        EXPECT_NEAR (targets()[1], 0.8f, 1e-5f);
        release (pixelOf (0.9f, 0.8f));

        EXPECT_FALSE (pad.touching);
        EXPECT_TRUE (gestures.balanced());
        if (c.springsBack)
        {
            // The targets return to what they were before the press, while the dot returns to its
            // own old place at (0.4, 0.6). The two are restored separately.
            EXPECT_NEAR (targets()[0], 0.1f, 1e-5f);
            EXPECT_NEAR (targets()[1], 0.2f, 1e-5f);
            EXPECT_NEAR (axisValue (0), 0.4f, 1e-5f);
            EXPECT_NEAR (axisValue (1), 0.6f, 1e-5f);
            tick();
            EXPECT_NEAR (targets()[0], 0.1f, 1e-5f) << "the pad does not act on the spring back";
        }
        else
        {
            EXPECT_NEAR (targets()[0], 0.9f, 1e-5f);
            EXPECT_NEAR (targets()[1], 0.8f, 1e-5f);
        }
        if (c.drive)
        {
            EXPECT_NEAR (pad.home.x, 0.9f, 1e-5f) << "the figure carries on from where the dot was let go";
            EXPECT_NEAR (pad.home.y, 0.8f, 1e-5f);
            EXPECT_EQ (pad.drivePhase, 0.0);
        }

        // Z (and W) stay where the hand leaves them, whatever the rule for X and Y.
        const auto start = pixelOf (0.5f, 0.5f);
        press (start, alt);
        // A tenth of the height upwards adds 0.1, so Z goes from 0.3 to about 0.4.
        drag (start.translated (0.0f, -0.1f * (float) panel->getPadArea().getHeight()), alt);
        const float z = axisValue (2);
        EXPECT_GT (z, 0.3f);
        release (start);
        // Compared exactly: the release must not write Z again, not even a nearly equal value.
        EXPECT_EQ (axisValue (2), z);
        EXPECT_TRUE (gestures.balanced());
    }
}

TEST_F (PadPanelMouse, PressesThatMoveNothing)
{
    const float x = axisValue (0), y = axisValue (1);

    // Outside the pad.
    press ({ 100.0f, 100.0f });
    // x = 100 lies left of the pad, which begins at 218.
    EXPECT_FALSE (pad.grabbed);

    // A popup click (right button or ctrl) opens the MIDI menu of the four axes, on or off.
    for (bool on : { true, false })
    {
        setPad ("on", on);
        for (auto mods : { Mods (Mods::rightButtonModifier), Mods (Mods::leftButtonModifier | Mods::ctrlModifier) })
        {
            // Cleared for each click, so a size of 1 means this click sent one request.
            midiRequests.clear();
            press (pixelOf (0.1f, 0.1f), mods);
            ASSERT_EQ (midiRequests.size(), 1u);
            EXPECT_EQ (midiRequests[0].axes, (std::vector<int> { 0, 1, 2, 3 }));
            EXPECT_EQ (midiRequests[0].title, "THE PAD");
            // The request is for four axes at once, so it is anchored at the panel and not at a
            // single target's key.
            EXPECT_EQ (midiRequests[0].anchor, panel.get());
            EXPECT_FALSE (pad.grabbed);
        }
    }
    EXPECT_EQ (axisValue (0), x);
    EXPECT_EQ (axisValue (1), y);

    // The pad off: a press says so and moves nothing; a drag after it neither.
    said.clear();
    press (pixelOf (0.1f, 0.1f));
    drag (pixelOf (0.9f, 0.9f));
    // Comparing the whole list also shows that the drag after the press does not repeat the
    // message.
    EXPECT_EQ (said, juce::StringArray ("PAD IS OFF  |  PRESS ON"));
    EXPECT_FALSE (pad.grabbed);
    EXPECT_EQ (axisValue (0), x);
}

TEST_F (PadPanelMouse, TheWheelTurnsZOrW)
{
    struct Case
    {
        const char* what;
        bool corners, on, insidePad;
        Mods mods;
        float dx, dy;
        int axis;    // -1: nothing moves
        float moved; // change of that axis
    };
    // Half the wheel's movement is added to the axis: 0.2 gives 0.1. Of the two directions the one
    // with the larger size counts, so -0.3 beats 0.1 and gives -0.15.
    const Case cases[] = {
        { "down the wheel", false, true, true, {}, 0.0f, 0.2f, 2, 0.1f },
        { "Shift: W", false, true, true, Mods::shiftModifier, 0.0f, 0.2f, 3, 0.1f },
        { "sideways wins when larger", false, true, true, {}, -0.3f, 0.1f, 2, -0.15f },
        { "the pad off still turns", false, false, true, {}, 0.0f, 0.4f, 2, 0.2f },
        { "CORNERS: nothing", true, true, true, {}, 0.0f, 0.2f, -1, 0.0f },
        { "outside the pad: nothing", false, true, false, {}, 0.0f, 0.2f, -1, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        setPad ("corners", c.corners);
        setPad ("on", c.on);
        moveAxis (2, 0.5f);
        moveAxis (3, 0.5f);
        GestureCount gestures (watched());
        // (100, 250) is inside the panel but left of the pad.
        wheel (c.insidePad ? pixelOf (0.5f, 0.5f) : juce::Point<float> (100.0f, 250.0f), c.dx, c.dy, c.mods);
        // Both axes are checked in each case, so a turn of Z that also moved W would fail.
        for (int a : { 2, 3 })
            EXPECT_NEAR (axisValue (a), 0.5f + (a == c.axis ? c.moved : 0.0f), 1e-5f);
        EXPECT_TRUE (gestures.begins.empty()) << "the wheel opens no gesture";
    }

    setPad ("corners", false);
    setPad ("on", true);
    // Half of 5 is 2.5, far past the end from 0.5, so Z stops at 1.
    wheel (pixelOf (0.5f, 0.5f), 0.0f, 5.0f);
    EXPECT_EQ (axisValue (2), 1.0f);
}

TEST_F (PadPanelMouse, EscapeClosesOnlyWithoutModifiers)
{
    int closes = 0;
    // An unconsumed key goes on to the parent component, which may have its own use for Escape.
    EXPECT_FALSE (panel->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey))) << "not consumed without onClose";
    panel->onClose = [&] { ++closes; };
    for (auto mods : { Mods::shiftModifier, Mods::ctrlModifier, Mods::altModifier })
        EXPECT_FALSE (panel->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, Mods (mods), 0)));
    EXPECT_FALSE (panel->keyPressed (juce::KeyPress ('a')));
    EXPECT_EQ (closes, 0);
    EXPECT_TRUE (panel->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    panel->closeKey.onClick();
    // One close came from the plain Escape and one from the close key; the Escapes with modifiers
    // and the letter added none.
    EXPECT_EQ (closes, 2);
}

TEST_F (PadPanelMouse, ClosingInTheMiddleOfADragEndsItAsAReleaseWould)
{
    // HOLD off: the targets and the dot spring back, every gesture ends.
    pad.applyTemplate (linearTemplate (false), false);
    // The same preparation as in ReleaseRules: known targets, the dot at (0.4, 0.6) and no touch
    // left open by the tick.
    setTargets ({ 0.1f, 0.2f, 0.3f, 0.4f });
    moveAxis (0, 0.4f);
    moveAxis (1, 0.6f);
    tick();
    pad.endTouch();
    setTargets ({ 0.1f, 0.2f, 0.3f, 0.4f });
    {
        GestureCount gestures (watched());
        press (pixelOf (0.9f, 0.9f));
        tick();
        EXPECT_NEAR (targets()[0], 0.9f, 1e-5f);
        // Destroys the panel while the button is still down. No mouse-up will reach it, so its
        // destructor has to do what the release would have done.
        panel.reset();
        EXPECT_FALSE (pad.grabbed);
        EXPECT_FALSE (pad.touching);
        EXPECT_TRUE (gestures.balanced());
        // The engine and the parameters outlive the panel, so the spring back can be read after it
        // is gone.
        EXPECT_NEAR (targets()[0], 0.1f, 1e-5f);
        EXPECT_NEAR (axisValue (0), 0.4f, 1e-5f);
    }

    // DRIVE on: no touch stays open and the drive runs again from where the dot was.
    panel = makePanel (pad);
    pad.setDrive (true);
    press (pixelOf (0.2f, 0.3f));
    tick();
    // A second tick gives the drive a chance to move the dot; it must stay at 0.2 while the press
    // lasts.
    tick();
    EXPECT_NEAR (axisValue (0), 0.2f, 1e-5f) << "the drive stands still under the hand";
    {
        GestureCount gestures (watched());
        panel.reset();
        EXPECT_FALSE (pad.grabbed);
        EXPECT_FALSE (pad.touching);
        // The drive's figure is based on where the dot was when the panel went away, so it carries
        // on without a jump.
        EXPECT_NEAR (pad.home.x, 0.2f, 1e-5f);
    }
    tick();
    tick(100.0);
    // Only the distance is checked, because the test is about the drive running again and not
    // about which way the figure goes first.
    EXPECT_GT (std::abs (axisValue (0) - 0.2f), 1e-3f) << "the drive moves the dot again";
}
} // namespace
