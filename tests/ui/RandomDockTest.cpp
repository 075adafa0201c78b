/*
 * Drives a RandomDock directly, without a window, and checks its choices, keys, layout and
 * painting. The Dock fixture gives it nine chips, two quick keys and callbacks that record each
 * roll and close. Choices come in through chips, quick keys, pick or setState; they leave through
 * getState as text, or through roll as keys plus an amount from 0 to 1. The slider counts in
 * percent, so 60 is handed over as 0.6.
 */
#include "UiTestSupport.h"
#include "ui/RandomDock.h"

using vorn::tarnelo::ui::RandomDock;
using namespace uitest;

namespace
{
// The chip order the tests rely on: index 3 is SALT, and ticked keys are expected in this order.
const juce::StringArray nine { "PLATE", "POINTS", "TONE", "SALT", "MOVE", "FX", "ECO", "SPACE", "GRANIZO" };

struct Dock
{
    // dock is declared before rolls and closes and so is constructed before them; setting the
    // callbacks in the body means both exist by the time they can be called.
    explicit Dock (juce::StringArray ticked = { "PLATE", "POINTS" }, RandomDock::Words words = {}, int width = 600)
        : dock (chips(), { { "ALL", nine }, { "SOUND", { "TONE", "ECO" } } }, ticked, std::move (words))
    {
        dock.setBounds (0, 0, width, 200);
        dock.onRoll = [this] (const juce::StringArray& keys, float amount) {
            rolls.push_back ({ keys, amount });
        };
        dock.onClose = [this] { ++closes; };
    }

    static std::vector<RandomDock::Chip> chips()
    {
        std::vector<RandomDock::Chip> list;
        for (auto& key : nine)
            list.push_back ({ key, "Roll the " + key.toLowerCase() });
        return list;
    }

    // Reads the chips themselves rather than getState(), so the tests of the text form have an
    // independent source to compare with.
    juce::StringArray ticked() const
    {
        juce::StringArray keys;
        for (auto& chip : dock.chips)
            if (chip->getToggleState())
                keys.add (chip->key);
        return keys;
    }

    RandomDock dock;
    std::vector<std::pair<juce::StringArray, float>> rolls;
    int closes = 0;
};

// Calls the handler directly, so no keyboard focus is needed; the result tells whether the dock
// consumed the key.
bool press (RandomDock& dock, int code, juce::ModifierKeys mods = {})
{
    return dock.keyPressed (juce::KeyPress (code, mods, 0));
}
} // namespace

TEST (RandomDock, StateRoundTripsAndMalformedTextIsHarmless)
{
    Dock d;
    EXPECT_EQ (d.dock.getState(), "60|PLATE POINTS");

    struct Case
    {
        const char* text;
        int amount;
        juce::StringArray ticked;
    };
    // Amounts are held to 0 to 100, and text without a leading number gives 0. Keys are
    // case-sensitive, unknown ones are dropped and repeats tick once. In "5|PLATE|POINTS" only the
    // first bar separates, so the rest is the single unknown key "PLATE|POINTS" and nothing is
    // ticked.
    for (auto c : { Case { "250|TONE ECO", 100, { "TONE", "ECO" } },
                    Case { "-3|", 0, {} },
                    Case { "  42abc|SALT  SALT", 42, { "SALT" } },
                    Case { "x|GRANIZO", 0, { "GRANIZO" } },
                    Case { "7|tone ECO BOGUS", 7, { "ECO" } },
                    Case { "99999999999999999999999|FX", 100, { "FX" } },
                    Case { "5|PLATE|POINTS", 5, {} },
                    Case { "|", 0, {} } })
    {
        SCOPED_TRACE (c.text);
        d.dock.setState (c.text);
        EXPECT_EQ ((int) d.dock.amount.getValue(), c.amount);
        EXPECT_EQ (d.ticked(), c.ticked);
        // Whatever was read, what the dock writes reads back to the same choices.
        const auto state = d.dock.getState();
        // Wipes the choices first, so that the comparison below depends on what the second
        // setState reads.
        d.dock.setState ("0|");
        d.dock.setState (state);
        EXPECT_EQ (d.dock.getState(), state);
    }

    d.dock.setState ("33|TONE");
    // "33|TONE" differs from what each of these texts would give if it were read, so a partial
    // read would show.
    for (auto text : { "", "TONE ECO", "60 PLATE" })
    {
        d.dock.setState (text); // no "|": nothing changes
        EXPECT_EQ (d.dock.getState(), "33|TONE");
    }
}

TEST (RandomDock, RollHandsOverTheTickedKeysInChipOrder)
{
    Dock d ({ "SPACE", "PLATE", "ECO" });
    d.dock.amount.setValue (25);
    d.dock.roll();
    ASSERT_EQ (d.rolls.size(), 1u);
    // Ticked as SPACE, PLATE, ECO, but handed over in the order of the chips.
    EXPECT_EQ (d.rolls[0].first, juce::StringArray ({ "PLATE", "ECO", "SPACE" }));
    EXPECT_FLOAT_EQ (d.rolls[0].second, 0.25f);

    EXPECT_TRUE (press (d.dock, juce::KeyPress::returnKey));
    EXPECT_EQ (d.rolls.size(), 2u);

    // An empty pick unticks every chip, which also disables the action key.
    d.dock.pick ({});
    EXPECT_FALSE (d.dock.actionKey.isEnabled());
    EXPECT_TRUE (press (d.dock, juce::KeyPress::returnKey)); // consumed, but rolls nothing
    // Calling roll() directly goes past the disabled key, so roll() itself has to refuse an empty
    // choice.
    d.dock.roll();
    EXPECT_EQ (d.rolls.size(), 2u);
}

TEST (RandomDock, ChipsAndQuickKeysTickAndEnableTheAction)
{
    // An explicit empty list, since the default argument ticks PLATE and POINTS.
    Dock d (juce::StringArray {});
    EXPECT_FALSE (d.dock.actionKey.isEnabled());
    EXPECT_TRUE (d.dock.actionKey.getToggleState()); // drawn as the lit key

    // Taken as a juce::Component because the mouse handlers are public there. A juce::Button
    // registers a press only while visible, so the chip is shown before the click.
    juce::Component& salt = *d.dock.chips[3];
    salt.setVisible (true);
    salt.mouseDown (mouse (salt, { 5, 5 }, leftButton));
    salt.mouseUp (mouse (salt, { 5, 5 }, leftButton));
    EXPECT_EQ (d.ticked(), juce::StringArray ({ "SALT" }));
    EXPECT_TRUE (d.dock.actionKey.isEnabled());

    ASSERT_EQ (d.dock.quicks.size(), 2u);
    EXPECT_EQ (d.dock.quicks[0].first->getTooltip(), "Tick everything");
    EXPECT_EQ (d.dock.quicks[1].first->getTooltip(), "Tick TONE, ECO");
    // SALT is still ticked from the click above, which is what tells replacing from adding.
    d.dock.quicks[1].first->onClick();
    EXPECT_EQ (d.ticked(), juce::StringArray ({ "TONE", "ECO" })); // replaced, not added
    d.dock.quicks[0].first->onClick();
    EXPECT_EQ (d.ticked(), nine);
}

TEST (RandomDock, EscapeClosesAndModifiedKeysAreLeftToTheParent)
{
    Dock d;
    EXPECT_TRUE (press (d.dock, juce::KeyPress::escapeKey));
    EXPECT_EQ (d.closes, 1);
    // Only the bare keys belong to the dock. Returning false lets the parent see Shift, Ctrl or
    // Alt combinations.
    for (auto mods : { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::altModifier })
    {
        EXPECT_FALSE (press (d.dock, juce::KeyPress::escapeKey, juce::ModifierKeys (mods)));
        EXPECT_FALSE (press (d.dock, juce::KeyPress::returnKey, juce::ModifierKeys (mods)));
    }
    EXPECT_FALSE (press (d.dock, 'a'));
    EXPECT_EQ (d.closes, 1);
    EXPECT_TRUE (d.rolls.empty());

    // Without a callback Escape is still consumed, and the empty function must not be called.
    d.dock.onClose = nullptr;
    EXPECT_TRUE (press (d.dock, juce::KeyPress::escapeKey));
}

TEST (RandomDock, OriginalKeyShowsFlipsAndWidens)
{
    Dock d;
    int originals = 0;
    d.dock.onOriginal = [&] { ++originals; };
    EXPECT_FALSE (d.dock.originalKey.isVisible());
    EXPECT_EQ (d.dock.originalState, 0);

    d.dock.setOriginal (true, false);
    EXPECT_TRUE (d.dock.originalKey.isVisible());
    EXPECT_EQ (d.dock.originalKey.getButtonText(), "ORIGINAL");
    EXPECT_EQ (d.dock.originalKey.getWidth(), 92);
    // At width 600 the close key starts at 600 - 16 - 88 - 6 - 76 = 414, so this key ends at 408
    // and starts at 316.
    EXPECT_EQ (d.dock.originalKey.getRight(), d.dock.closeKey.getX() - 6);

    d.dock.setOriginal (true, true);
    EXPECT_EQ (d.dock.originalKey.getButtonText(), "BACK TO RANDOM");
    EXPECT_TRUE (d.dock.originalKey.getToggleState());
    EXPECT_EQ (d.dock.originalKey.getWidth(), 128);
    // Both flags set give 3; the hidden key at the start of the test had 0.
    EXPECT_EQ (d.dock.originalState, 3);
    EXPECT_TRUE (d.dock.originalKey.getTooltip().startsWith ("BACK TO RANDOM"));

    d.dock.originalKey.onClick();
    EXPECT_EQ (originals, 1);

    d.dock.setOriginal (false, false);
    EXPECT_FALSE (d.dock.originalKey.isVisible());
}

TEST (RandomDock, LayoutAdaptsToTheWidth)
{
    for (int width : { 400, 539, 540, 700 })
    {
        SCOPED_TRACE (width);
        Dock d (juce::StringArray {}, {}, width);
        const bool wide = width >= 540;
        EXPECT_EQ (d.dock.amountLabel, wide);

        // Chips in a grid inside 16 px margins, first row under the title band.
        const int W = width - 32, columns = std::min (9, (W + 6) / 78), cell = (W + 6 - 6 * columns) / columns;
        // Each column takes at least 72 px plus a 6 px gap. At width 400, W is 368, so 374 / 78
        // gives 4 columns and (374 - 24) / 4 gives cells of 87; at 700 there are 8 columns of 78.
        EXPECT_EQ (d.dock.chips[0]->getBounds(), juce::Rectangle<int> (16, 38, cell, 24));
        // Chip number columns opens the second row, at y 68. Nine columns need a dock 728 px wide,
        // so all four widths wrap.
        if (columns < 9)
            EXPECT_EQ (d.dock.chips[(size_t) columns]->getY(), 38 + 24 + 6);

        const auto& all = *d.dock.quicks[0].first;
        const auto& sound = *d.dock.quicks[1].first;
        EXPECT_GE (all.getWidth(), wide ? 66 : 56);
        EXPECT_EQ (sound.getX(), all.getRight() + 6);
        // From 540 px up, 70 px are kept between the quick keys and the slider, and amountLabel is
        // set; below that the gap is 4 px.
        EXPECT_EQ (d.dock.amount.getX(), sound.getRight() + 6 + (wide ? 70 : 4));
        EXPECT_EQ (d.dock.amount.getY(), sound.getY());
        EXPECT_LE (d.dock.amount.getWidth(), 160);

        // The keys are placed from the right edge inwards: at width 400 the action key starts at
        // 296 and the close key at 214, both at y 164.
        EXPECT_EQ (d.dock.actionKey.getBounds(), juce::Rectangle<int> (width - 16 - 88, 200 - 36, 88, 24));
        EXPECT_EQ (d.dock.closeKey.getBounds(), juce::Rectangle<int> (width - 16 - 88 - 6 - 76, 200 - 36, 76, 24));
    }
}

// Hiding the slider does not take the amount out of play: roll() still passes the initial 60 as
// 0.6, and setState still changes it.
TEST (RandomDock, WithoutAmountStillPassesTheStoredAmount)
{
    RandomDock::Words words;
    words.title = "RESET";
    words.action = "RESET";
    words.withAmount = false;
    Dock d ({ "FX" }, words);
    EXPECT_FALSE (d.dock.amount.isVisible());
    EXPECT_EQ (d.dock.actionKey.getButtonText(), "RESET");
    d.dock.roll();
    ASSERT_EQ (d.rolls.size(), 1u);
    EXPECT_FLOAT_EQ (d.rolls[0].second, 0.6f);
    d.dock.setState ("10|FX");
    d.dock.roll();
    EXPECT_FLOAT_EQ (d.rolls[1].second, 0.1f);
}

TEST (RandomDock, SliderStartsAt60AndDoubleClickReturnsThere)
{
    Dock d;
    EXPECT_EQ (d.dock.amount.getValue(), 60);
    EXPECT_EQ (d.dock.amount.getMinimum(), 0);
    EXPECT_EQ (d.dock.amount.getMaximum(), 100);
    EXPECT_EQ (d.dock.amount.getInterval(), 1);
    EXPECT_TRUE (d.dock.amount.isDoubleClickReturnEnabled());
    EXPECT_EQ (d.dock.amount.getDoubleClickReturnValue(), 60);
}

TEST (RandomDock, PaintsItsGroundAndTheBottomLine)
{
    ScopedLook look;
    for (auto s : allSkins())
    {
        SCOPED_TRACE (skinName (s));
        ScopedSkin skin (s);
        Dock d;
        d.dock.setVisible (true);
        const auto before = snapshot (d.dock);
        d.dock.note = "RANDOM  PLATE POINTS";
        const auto after = snapshot (d.dock);
        // The bottom line changes with the note; the panel face elsewhere does not.
        bool changed = false;
        // These columns end well left of the close key at 414, and the rows are those of the 24 px
        // key row, so a difference here comes from the note.
        for (int x = 16; x < 200 && ! changed; ++x)
            for (int y = 200 - 36; y < 200 - 12; ++y)
                changed = changed || before.getPixelAt (x, y) != after.getPixelAt (x, y);
        EXPECT_TRUE (changed);
        // With 7 columns at width 600 the second chip row ends at y 92, so this point lies between
        // the chips and the key row.
        EXPECT_EQ (before.getPixelAt (300, 120), after.getPixelAt (300, 120));
    }
}
