// The pad panel's keys: where they lie at the editor's size in both modes, what they read, and
// how they follow changes made elsewhere (undo, templates, the host) at the next timer tick.

#include "PanelFixture.h"

using padtest::PanelFixture;
using Rect = juce::Rectangle<int>;

namespace
{
// The tests change the engine, a setting or a key and then read bounds, texts and visibility
// straight from the panel's members. Changes made behind the panel's back need a timerCallback()
// before the keys show them, while a click on a key shows its effect at once.
struct PadPanelLayout : PanelFixture
{
};

TEST_F (PadPanelLayout, RectanglesAt700x300InAxesAndCorners)
{
    auto& p = *panel;
    // Run once in each mode: switching to CORNERS may narrow the target keys, but nothing listed
    // here may move.
    const auto common = [&] {
        // The pad ends at x = 218 + 332 = 550, 10 pixels before the right column at 560, and at y
        // = 42 + 246 = 288, 12 above the panel's bottom edge.
        EXPECT_EQ (p.getPadArea(), Rect (218, 42, 332, 246));
        EXPECT_EQ (p.onKey.getBounds(), Rect (13, 164, 47, 22));
        EXPECT_EQ (p.modeKey.getBounds(), Rect (62, 164, 47, 22));
        EXPECT_EQ (p.holdKey.getBounds(), Rect (111, 164, 47, 22));
        EXPECT_EQ (p.resetKey.getBounds(), Rect (160, 164, 47, 22));
        EXPECT_EQ (p.templatesKey.getBounds(), Rect (13, 190, 96, 22));
        EXPECT_EQ (p.randomKey.getBounds(), Rect (111, 190, 96, 22));
        EXPECT_EQ (p.closeKey.getBounds(), Rect (624, 13, 64, 22));
        EXPECT_EQ (p.driveKey.getBounds(), Rect (560, 42, 128, 30));
        EXPECT_EQ (p.shapeKey.getBounds(), Rect (560, 78, 128, 24));
        EXPECT_EQ (p.rateKey.getBounds(), Rect (560, 106, 128, 24));
        EXPECT_EQ (p.sizeSlider.getBounds(), Rect (560, 152, 128, 22));
    };

    // AXES: each target key takes its whole row; no corner keys.
    common();
    // The rows are 28 apart: a key 24 high and a gap of 4.
    const int rows[] = { 44, 72, 100, 128 };
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (p.targetKeys[i].getBounds(), Rect (12, rows[i], 196, 24));
        EXPECT_FALSE (p.cornerKeys[i].isVisible());
    }

    // CORNERS, from anywhere (here a template): the next tick lays the keys out again.
    pad.applyTemplate (pad.setup.templates[8], true);
    p.timerCallback();
    common();
    for (size_t i = 0; i < 4; ++i)
    {
        // The target key now ends at 12 + 168 = 180. After a gap of 3 the corner key runs from 183
        // to 208, the same right edge as the full row of 12 + 196 in AXES.
        EXPECT_EQ (p.targetKeys[i].getBounds(), Rect (12, rows[i], 168, 24));
        EXPECT_EQ (p.cornerKeys[i].getBounds(), Rect (183, rows[i], 25, 24));
        EXPECT_TRUE (p.cornerKeys[i].isVisible());
    }
    EXPECT_EQ (p.modeKey.getButtonText(), "CORNERS");
    EXPECT_EQ (p.targetKeys[0].getButtonText(), "W   " + nameOf ("saltJump"));
    EXPECT_EQ (p.cornerKeys[3].getButtonText(), "-");
    EXPECT_EQ (p.cornerKeys[0].getButtonText(), "+");

    processor.undoManager.undo();
    // Undo changes the settings without telling the panel, so the tick has to notice the mode and
    // lay the keys out again.
    p.timerCallback();
    EXPECT_FALSE (p.cornerKeys[0].isVisible());
    EXPECT_EQ (p.targetKeys[0].getBounds().getWidth(), 196);
}

TEST_F (PadPanelLayout, WithoutRandomTemplatesTakesTheRow)
{
    // The copy keeps the fixture's engine as it is; the second engine differs in this one flag and
    // works on the same parameters and state.
    auto setup = pad.setup;
    setup.allowRandom = false;
    vorn::pad::Engine other (processor.apvts, std::move (setup));
    auto p = makePanel (other);
    EXPECT_FALSE (p->randomKey.isVisible());
    // 13 + 194 = 207, the right edge RANDOM has when it is shown (111 + 96).
    EXPECT_EQ (p->templatesKey.getBounds(), Rect (13, 190, 194, 22));

    // Its RANDOM changes nothing and says nothing.
    const auto before = processor.apvts.state.getChildWithName ("PAD").createCopy();
    // Called directly because the hidden key cannot be clicked; the method itself has to respect
    // the flag.
    p->randomTargets();
    EXPECT_TRUE (processor.apvts.state.getChildWithName ("PAD").isEquivalentTo (before));
    EXPECT_TRUE (said.isEmpty());
}

TEST_F (PadPanelLayout, KeysReadTheEngine)
{
    auto& p = *panel;
    EXPECT_EQ (p.targetKeys[0].getButtonText(), "X   " + nameOf ("exciteX"));
    EXPECT_EQ (p.targetKeys[3].getButtonText(), "W   " + nameOf ("toneBeat"));
    EXPECT_EQ (p.targetKeys[1].getTooltip(), "What Y moves (click to choose; MIDI LEARN is in the same menu)");
    EXPECT_EQ (p.onKey.getButtonText(), "ON");
    EXPECT_TRUE (p.onKey.getToggleState());
    EXPECT_EQ (p.driveKey.getButtonText(), "DRIVE");
    EXPECT_EQ (p.shapeKey.getButtonText(), "CIRCLE");
    EXPECT_EQ (p.rateKey.getButtonText(), "1 BAR");
    // The size is stored as a float, and 0.7f widened to double is not the double 0.7, so the
    // expected value takes the same way.
    EXPECT_DOUBLE_EQ (p.sizeSlider.getValue(), (double) 0.7f);

    // Settings changed elsewhere show at the next tick, out-of-range ones clamped on the keys.
    setPad ("on", false);
    setPad ("drive", true);
    setPad ("hold", true);
    // Shape 9 lies past the end of the list and reads as its last entry, DRIFT; rate -3 below
    // reads as the first entry, 1/4.
    setPad ("shape", 9);
    setPad ("rate", -3);
    setPad ("size", 0.3);
    setPad ("t1", "");
    p.timerCallback();
    EXPECT_EQ (p.onKey.getButtonText(), "OFF");
    EXPECT_FALSE (p.onKey.getToggleState());
    EXPECT_EQ (p.driveKey.getButtonText(), "DRIVE ON");
    EXPECT_TRUE (p.driveKey.getToggleState());
    EXPECT_TRUE (p.holdKey.getToggleState());
    EXPECT_EQ (p.shapeKey.getButtonText(), "DRIFT");
    EXPECT_EQ (p.rateKey.getButtonText(), "1/4");
    EXPECT_DOUBLE_EQ (p.sizeSlider.getValue(), (double) 0.3f);
    EXPECT_EQ (p.targetKeys[1].getButtonText(), "Y   -");
}

TEST_F (PadPanelLayout, SimpleKeysWriteSettingsThatUndoTakesBack)
{
    auto& p = *panel;
    // Opens the transaction that the single undo at the end takes back, so the three clicks below
    // are undone together.
    processor.undoManager.beginNewTransaction();
    // The handlers are called without a mouse event. No timer tick follows, so the texts and
    // visibility checked below come from the handlers themselves.
    p.onKey.onClick();
    p.modeKey.onClick();
    p.holdKey.onClick();
    EXPECT_FALSE (pad.isOn());
    EXPECT_TRUE (pad.isCorners());
    EXPECT_TRUE (pad.isHold());
    EXPECT_EQ (p.onKey.getButtonText(), "OFF");
    EXPECT_TRUE (p.cornerKeys[2].isVisible());

    // A corner's polarity: the pad no longer matches a template.
    pad.applyTemplate (pad.setup.templates[8], false);
    p.cornerKeys[1].onClick();
    EXPECT_TRUE (pad.cornerDown (1));
    EXPECT_EQ (pad.templateName(), "");
    EXPECT_EQ (p.cornerKeys[1].getButtonText(), "-");

    processor.undoManager.undo();
    EXPECT_TRUE (pad.isOn());
    EXPECT_FALSE (pad.isHold());
}

TEST_F (PadPanelLayout, TheSizeSliderStoresTheSize)
{
    // The synchronous notification runs the slider's handler before setValue returns, so the
    // setting can be read on the next line.
    panel->sizeSlider.setValue (0.45, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ ((double) pad.setting ("size", 0.0), (double) 0.45f) << "stored as the float it is used as";
    EXPECT_FLOAT_EQ (pad.driveSize(), 0.45f);
}

TEST_F (PadPanelLayout, TheTrailStartsEmptyAndFades)
{
    auto& p = *panel;
    // Age 1 marks a point that is spent or was never used; anything below 1 is still visible.
    for (auto& point : p.getTrail())
        EXPECT_EQ (point.age, 1.0f);

    p.timerCallback(); // the first tick adds where the dot stands
    int fresh = 0;
    // The comparison counts as 0 or 1, so the sum is the number of points still alive.
    for (auto& point : p.getTrail())
        fresh += point.age < 1.0f;
    EXPECT_EQ (fresh, 1);

    for (int i = 0; i < 30; ++i)
        p.timerCallback(); // the dot stays put: nothing new, the point fades out
    for (auto& point : p.getTrail())
        EXPECT_EQ (point.age, 1.0f);

    moveAxis (0, 0.2f);
    p.timerCallback();
    moveAxis (0, 0.3f);
    p.timerCallback();
    fresh = 0;
    for (auto& point : p.getTrail())
        fresh += point.age < 1.0f;
    // Both ticks found the dot in a new place, and the first point has not yet aged to 1 by the
    // second tick.
    EXPECT_EQ (fresh, 2);
}
} // namespace
