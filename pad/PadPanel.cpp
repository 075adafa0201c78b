// The pad panel's keys, what the simple ones do, its layout and its timer.

#include "pad/PadPanel.h"
#include "pad/DriveFigures.h"

#include <cmath>

namespace vorn::pad
{
namespace
{
    const char* const cornerTip = "+ pulls this corner's control up as the dot comes near, - pulls it down";
    const char* const onTip = "The pad ON / OFF (OFF: moving it changes nothing; every setting stays)";
    const char* const modeTip = "AXES: X, Y, Z and W each move one control.  CORNERS: W X Y Z are four corners; "
                                "the dot blends them";
    const char* const holdTip = "HOLD off: let go and the controls spring back.  On: they stay where you leave them";
    const char* const resetTip = "RESET: the dot back to the middle, Z and W to 0, DRIVE off (the targets stay; "
                                 "UNDO takes it back)";
    const char* const templatesTip = "TEMPLATES: ready-made pad setups, and yours (SAVE THIS PAD AS A TEMPLATE)";
    const char* const randomTip = "RANDOM: four new targets for the pad (UNDO takes them back)";
    const char* const closeTip = "Close the pad (ESC). It keeps working: MIDI and the DAW still move it";
    const char* const driveTip = "DRIVE: the dot moves by itself in a shape, in time with the song. Touch the pad: "
                                 "your hand takes over; let go and the drive carries on from there";
    const char* const shapeTip = "The shape the dot draws: CIRCLE, FIGURE 8, SWEEP, BOUNCE, SQUARE (corner to "
                                 "corner), DRIFT (wanders)";
    const char* const rateTip = "How long one turn of the shape takes, in time with the tempo: 1/4 note .. 8 bars";
    const char* const sizeTip = "DRIVE SIZE: how far the shape reaches from where the dot was";

    juce::String targetTip (const juce::String& letter)
    {
        return "What " + letter + " moves (click to choose; MIDI LEARN is in the same menu)";
    }

    void setCaption (juce::Button& key, const juce::String& text)
    {
        if (key.getButtonText() != text)
            key.setButtonText (text);
    }
} // namespace

Panel::Panel (Engine& e, Style s, MidiMenu m, Say sayFn)
    : engine (e), style (std::move (s)), midiMenu (std::move (m)), say (std::move (sayFn))
{
    random.setSeedRandomly();
    // Sets the slider's range before refresh gives it a value, because a slider limits a value to
    // the range it has at that moment.
    installKeys();
    setWantsKeyboardFocus (true);
    refresh();
    startTimer (timerIntervalMs);
}

Panel::~Panel()
{
    stopTimer();
    // A panel that goes away in the middle of a drag gets no mouse up, so the drag is ended here.
    endDrag();
}

void Panel::installKeys()
{
    for (int i = 0; i < 4; ++i)
    {
        targetKeys[(size_t) i].onClick = [this, i] { showTargetMenu (i); };
        addAndMakeVisible (targetKeys[(size_t) i]);

        auto& corner = cornerKeys[(size_t) i];
        corner.onClick = [this, i] {
            const bool down = engine.cornerDown (i);
            engine.endTouch();
            // The name built here, "d0" to "d3", has to be the property that cornerDown reads, or
            // a click would not change the sign shown. The touch is closed first, so that it ends
            // under the polarity it was played with.
            engine.set ("d" + juce::String (i), ! down);
            engine.set ("template", juce::String()); // the pad no longer matches a template
            refresh();
        };
        corner.setTooltip (cornerTip);
        addChildComponent (corner);
    }

    onKey.setTooltip (onTip);
    onKey.onClick = [this] {
        const bool on = engine.isOn();
        // Closes the touch while the pad is still in its old state, so that no gesture stays open
        // across the switch.
        engine.endTouch();
        engine.set ("on", ! on);
        refresh();
    };
    modeKey.setTooltip (modeTip);
    modeKey.onClick = [this] {
        const bool corners = engine.isCorners();
        // After the switch, target(i) reads the other mode's list, so a touch on the present
        // targets has to end before it.
        engine.endTouch();
        engine.set ("corners", ! corners);
        refresh();
    };
    holdKey.setTooltip (holdTip);
    // Unlike ON and the mode, HOLD leaves the targets as they are, so an open touch goes on; its
    // release follows the setting in force by then.
    holdKey.onClick = [this] {
        engine.set ("hold", ! engine.isHold());
        refresh();
    };
    resetKey.setTooltip (resetTip);
    resetKey.onClick = [this] { resetPad(); };
    templatesKey.setTooltip (templatesTip);
    templatesKey.onClick = [this] { showTemplates(); };
    randomKey.setTooltip (randomTip);
    randomKey.onClick = [this] { randomTargets(); };
    closeKey.setTooltip (closeTip);
    closeKey.onClick = [this] {
        // The owner may have set no handler, and calling an empty std::function throws.
        if (onClose)
            onClose();
    };
    driveKey.setTooltip (driveTip);
    driveKey.onClick = [this] {
        // Goes through setDrive rather than a plain set, because switching on also takes the dot
        // as the new home and restarts the phase, and switching off ends the touch.
        engine.setDrive (! engine.isDriveOn());
        refresh();
    };
    shapeKey.setTooltip (shapeTip);
    shapeKey.onClick = [this] {
        // The menu takes its texts from the same function as the key's caption, so the two cannot
        // differ.
        showChoice (shapeKey, "DRIVE SHAPE", engine.driveShape(), numDriveShapes, driveShapeName,
                    [this] (int v) { pickShape (v); });
    };
    rateKey.setTooltip (rateTip);
    rateKey.onClick = [this] {
        showChoice (rateKey, "ONE TURN TAKES", engine.driveRate(), numDriveRates, driveRateName,
                    [this] (int v) { pickRate (v); });
    };

    sizeSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    sizeSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    sizeSlider.setRange (0.1, 1.0, 0.0);
    sizeSlider.onValueChange = [this] {
        engine.set ("size", (double) juce::jlimit (0.1f, 1.0f, (float) sizeSlider.getValue()));
        repaint();
    };
    sizeSlider.setTooltip (sizeTip);

    for (auto* key : { &onKey, &modeKey, &holdKey, &resetKey, &templatesKey, &closeKey, &driveKey, &shapeKey, &rateKey })
        addAndMakeVisible (key);
    addChildComponent (randomKey);
    randomKey.setVisible (engine.setup.allowRandom);
    addAndMakeVisible (sizeSlider);
}

// Reads everything afresh from the engine rather than following single changes, so a click, an
// undo and a restored state can all be shown by the same call. The clicks call it directly, and
// the timer calls it when the change count has moved.
void Panel::refresh()
{
    const bool corners = engine.isCorners();
    for (int i = 0; i < 4; ++i)
    {
        // The same row stands for X in AXES mode and for W in CORNERS mode, as corner 0 is W.
        const juce::String letter = corners ? cornerLetter (i) : axisLetter (i);
        auto& key = targetKeys[(size_t) i];
        setCaption (key, letter + "   " + targetName (engine.target (i)));
        const auto tip = targetTip (letter);
        if (key.getTooltip() != tip)
            key.setTooltip (tip);

        auto& corner = cornerKeys[(size_t) i];
        corner.setVisible (corners);
        setCaption (corner, engine.cornerDown (i) ? "-" : "+");
    }

    const bool on = engine.isOn();
    setCaption (onKey, on ? "ON" : "OFF");
    onKey.setToggleState (on, juce::dontSendNotification);
    setCaption (modeKey, corners ? "CORNERS" : "AXES");
    holdKey.setToggleState (engine.isHold(), juce::dontSendNotification);
    const bool drive = engine.isDriveOn();
    setCaption (driveKey, drive ? "DRIVE ON" : "DRIVE");
    driveKey.setToggleState (drive, juce::dontSendNotification);
    setCaption (shapeKey, driveShapeName (engine.driveShape()));
    setCaption (rateKey, driveRateName (engine.driveRate()));
    // Without a notification: otherwise showing the engine's size would run onValueChange and
    // write it back as a new undoable setting.
    sizeSlider.setValue (engine.driveSize(), juce::dontSendNotification);

    // The mode changes the layout only by the column of corner keys, so resized runs only when the
    // mode flips. The field is set first because resized reads it.
    if (corners != laidOutCorners)
    {
        laidOutCorners = corners;
        resized();
    }
    repaint();
}

// Cuts strips off the remaining area one after another, so the order of the calls is the layout.
// The pad gets what is left: a panel 600 wide has 576 inside its margins, loses 196 on the left
// and 128 on the right, and 252 less 10 on each side makes a pad area 232 wide.
void Panel::resized()
{
    auto area = getLocalBounds().reduced (12);

    auto top = area.removeFromTop (24);
    closeKey.setBounds (top.removeFromRight (64).reduced (0, 1));
    area.removeFromTop (6);

    auto left = area.removeFromLeft (196);
    for (size_t i = 0; i < 4; ++i)
    {
        auto row = left.removeFromTop (28).reduced (0, 2);
        // In CORNERS mode the polarity key takes 28 of the row's 196, and 3 of those are the gap;
        // in AXES mode the target key has the whole row.
        if (laidOutCorners)
            cornerKeys[i].setBounds (row.removeFromRight (28).withTrimmedLeft (3));
        targetKeys[i].setBounds (row);
    }

    left.removeFromTop (8);
    auto keys = left.removeFromTop (26);
    const int quarter = 196 / 4;
    // Three keys take 49 each, and RESET gets what remains of the row.
    for (auto* key : { &onKey, &modeKey, &holdKey })
        key->setBounds (keys.removeFromLeft (quarter).reduced (1, 2));
    resetKey.setBounds (keys.reduced (1, 2));

    auto second = left.removeFromTop (26);
    // Follows the same setting as the visibility of RANDOM, so no empty half is left beside
    // TEMPLATES.
    if (engine.setup.allowRandom)
    {
        templatesKey.setBounds (second.removeFromLeft (second.getWidth() / 2).reduced (1, 2));
        randomKey.setBounds (second.reduced (1, 2));
    }
    else
    {
        templatesKey.setBounds (second.reduced (1, 2));
    }

    auto right = area.removeFromRight (128);
    driveKey.setBounds (right.removeFromTop (30));
    right.removeFromTop (6);
    shapeKey.setBounds (right.removeFromTop (24));
    right.removeFromTop (4);
    rateKey.setBounds (right.removeFromTop (24));
    right.removeFromTop (22);
    sizeSlider.setBounds (right.removeFromTop (22));

    padArea = area.reduced (10, 0);
}

// Maps a position in the panel to pad values, with y turned round: the bottom of the inset area is
// 0 and the top is 1, so a point a quarter of the way down reads 0.75. Positions outside are
// clamped, so a drag may leave the pad and keeps following its edge.
juce::Point<float> Panel::padValueAt (juce::Point<float> position) const noexcept
{
    // Not below zero: a negative width, from a pad narrower than its two insets, would turn left
    // and right round. A division by zero then gives an infinity, which is clamped to an edge, or
    // NaN, handled below.
    const float w = (float) juce::jmax (padArea.getWidth() - 2 * inset, 0);
    const float h = (float) juce::jmax (padArea.getHeight() - 2 * inset, 0);
    const float x = (position.x - (float) (padArea.getX() + inset)) / w;
    const float y = ((float) (padArea.getY() + inset) + h - position.y) / h;
    // A pad of no size gives NaN, which jlimit would pass through: it counts as the near edge.
    auto clamp = [] (float v) { return std::isnan (v) ? 0.0f : juce::jlimit (0.0f, 1.0f, v); };
    return { clamp (x), clamp (y) };
}

void Panel::timerCallback()
{
    const juce::Point<float> dot { engine.axisValue (0), engine.axisValue (1) };
    // A new point enters the trail only when the dot has moved, so a resting dot lets its trail
    // fade out. trailHead is the slot to be written next, so the oldest point is the one replaced.
    if (dot != lastDot)
    {
        lastDot = dot;
        trail[(size_t) trailHead] = { dot.x, dot.y, 0.0f };
        trailHead = (trailHead + 1) % (int) trail.size();
    }
    for (auto& point : trail)
        point.age = juce::jmin (point.age + 0.04f, 1.0f); // a point fades over 25 ticks

    const int count = engine.changeCount.load (std::memory_order_relaxed);
    // Tested for a difference, not for growth, so a count that wraps round still shows. Several
    // changes between two ticks cost one refresh, which repaints the whole panel, hence the early
    // return.
    if (count != seenCount)
    {
        seenCount = count;
        refresh();
        return;
    }
    // Repainted on each tick even when the dot rests, because the trail goes on fading.
    repaint (padArea.expanded (4));
}

juce::String Panel::targetName (int t) const
{
    // Covers -1, the index of an axis or corner without a target, as well as a null entry in the
    // list.
    if (t < 0 || t >= (int) engine.setup.params.size() || engine.setup.params[(size_t) t] == nullptr)
        return "-";
    return engine.setup.params[(size_t) t]->getName (40).toUpperCase();
}

void Panel::tell (const juce::String& text) const
{
    if (say)
        say (text);
}
} // namespace vorn::pad
