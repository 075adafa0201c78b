/*
 * Builds a panel of toggle chips, quick buttons that tick a group of chips, an optional amount
 * slider and three keys, then lays it out and paints the texts around them. The chips' toggle
 * states are the only record of what is ticked: the constructor, the quick buttons and setState go
 * through pick, while a click on a chip goes straight to chipsChanged. Both paths end there, where
 * the action key is enabled or disabled. roll hands the choice to a callback, and paint relies on
 * positions and flags that resized has stored.
 */
#include "ui/RandomDock.h"

#include <cctype>
#include "ui/FontHelper.h"
#include "ui/Legible.h"
#include "ui/LookAndFeel.h"

namespace vorn::tarnelo::ui
{
namespace
{
    /** Reads a leading integer the way C's atoi does (spaces, an optional sign, digits), but
        saturates instead of overflowing on absurdly long numbers. */
    long readLeadingInt (const juce::String& text)
    {
        auto s = text.toStdString();
        size_t i = 0;
        // The cast matters: isspace and isdigit are undefined for negative char values, which
        // UTF-8 bytes can be.
        while (i < s.size() && std::isspace ((unsigned char) s[i]))
            ++i;
        bool negative = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            negative = s[i++] == '-';
        long value = 0;
        // Capping at every digit keeps the next step small: at most 1000000 * 10 + 9, which fits a
        // 32-bit long. Text without digits gives 0.
        for (; i < s.size() && std::isdigit ((unsigned char) s[i]); ++i)
            value = std::min (1000000L, value * 10 + (s[i] - '0'));
        return negative ? -value : value;
    }

    const char* amountWord (double v)
    {
        // Each limit belongs to the band above it: 25 is MILD, 50 is BOLD and 80 is WILD.
        return v < 25 ? "SUBTLE" : v < 50 ? "MILD" : v < 80 ? "BOLD" : "WILD";
    }
} // namespace

RandomDock::RandomDock (std::vector<Chip> chipList, std::vector<Quick> quickList, const juce::StringArray& ticked,
                        Words wordsIn)
    : words (std::move (wordsIn))
{
    setWantsKeyboardFocus (true);

    for (auto& chip : chipList)
    {
        auto button = std::make_unique<ChipButton>();
        button->key = chip.key;
        button->setButtonText (chip.key);
        button->setTooltip (chip.tip);
        // The state flips before onClick runs, so chipsChanged already sees the new tick.
        button->setClickingTogglesState (true);
        button->getProperties().set ("style", "pill");
        button->onClick = [this] { chipsChanged(); };
        addAndMakeVisible (*button);
        chips.push_back (std::move (button));
    }

    for (auto& quick : quickList)
    {
        auto button = std::make_unique<juce::TextButton> (quick.label);
        button->getProperties().set ("style", "pill");
        // Only the counts are compared, so the chips must be built before this loop: with 8 chips,
        // a set of 8 keys reads "Tick everything" and a shorter one lists its keys.
        button->setTooltip ("Tick " + (quick.keys.size() == (int) chips.size() ? juce::String ("everything")
                                                                               : quick.keys.joinIntoString (", ")));
        // The handler needs its own copy, because quickList is gone once the constructor returns.
        const auto keys = quick.keys;
        button->onClick = [this, keys] { pick (keys); };
        addAndMakeVisible (*button);
        quicks.emplace_back (std::move (button), quick.keys);
    }

    amount.setSliderStyle (juce::Slider::LinearHorizontal);
    amount.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    amount.setRange (0.0, 100.0, 1.0);
    amount.setValue (60.0, juce::dontSendNotification);
    amount.setDoubleClickReturnValue (true, 60.0);
    amount.setTooltip ("AMOUNT: subtle (a nudge from where it is) .. wild (anything goes). Double-click = 60%");
    amount.onValueChange = [this] { repaint(); };
    // Without the amount the slider is not shown, but it keeps its value, and roll and getState
    // still read it.
    if (words.withAmount)
        addAndMakeVisible (amount);

    actionKey.getProperties().set ("style", "pill");
    actionKey.setToggleState (true, juce::dontSendNotification); // drawn as the lit key
    actionKey.setButtonText (words.action);
    actionKey.setTooltip (words.actionTip);
    actionKey.onClick = [this] { roll(); };

    closeKey.getProperties().set ("style", "pill");
    closeKey.setButtonText (words.close);
    closeKey.setTooltip (words.closeTip);
    closeKey.onClick = [this] {
        if (onClose)
            onClose();
    };

    addAndMakeVisible (actionKey);
    addAndMakeVisible (closeKey);

    originalKey.getProperties().set ("style", "pill");
    originalKey.onClick = [this] {
        if (onOriginal)
            onOriginal();
    };
    // Added without being shown; setOriginal decides when it appears.
    addChildComponent (originalKey);

    // originalState starts at -1, which matches no real state, so this first call always sets the
    // caption and tooltip.
    setOriginal (false, false);
    // Comes after the chips exist, and also sets the action key's first enabled state.
    pick (ticked);
}

RandomDock::~RandomDock() = default;

juce::StringArray RandomDock::tickedKeys() const
{
    juce::StringArray keys;
    for (auto& chip : chips)
        if (chip->getToggleState())
            keys.add (chip->key);
    return keys;
}

void RandomDock::chipsChanged()
{
    actionKey.setEnabled (! tickedKeys().isEmpty());
    repaint();
}

void RandomDock::roll()
{
    const auto keys = tickedKeys();
    // The disabled action key does not cover this case, since RETURN calls roll directly.
    if (keys.isEmpty())
        return;
    if (onRoll)
        onRoll (keys, (float) (amount.getValue() / 100.0));
}

void RandomDock::pick (const juce::StringArray& keys)
{
    // Silent, so that the chips' click handlers do not run one by one; chipsChanged follows once
    // for the whole set. Keys that match no chip have no effect.
    for (auto& chip : chips)
        chip->setToggleState (keys.contains (chip->key), juce::dontSendNotification);
    chipsChanged();
}

void RandomDock::setOriginal (bool visible, bool flipped)
{
    // Packs both flags into one number, flipped as 1 and visible as 2, so a shown and flipped key
    // is 3. An unchanged pair skips the layout and repaint.
    const int state = (flipped ? 1 : 0) + 2 * (visible ? 1 : 0);
    if (state == originalState)
        return;
    originalState = state;
    originalKey.setVisible (visible);
    originalKey.setButtonText (flipped ? "BACK TO RANDOM" : "ORIGINAL");
    originalKey.setToggleState (flipped, juce::dontSendNotification);
    originalKey.setTooltip (flipped ? "BACK TO RANDOM: the last roll again (one undo step)"
                                    : "ORIGINAL: the sound you had before you rolled (one undo step). "
                                      "Click again: back to the roll");
    // Must follow setToggleState, because resized picks the key's width from its toggle state.
    resized();
    repaint();
}

juce::String RandomDock::getState() const
{
    // setState splits the keys at spaces, so a chip key must not contain one.
    return juce::String ((int) amount.getValue()) + "|" + tickedKeys().joinIntoString (" ");
}

void RandomDock::setState (const juce::String& state)
{
    const int bar = state.indexOfChar ('|');
    if (bar < 0)
        return;
    // "250|A B" gives 100 and ticks A and B; "|A" gives 0, as there are no digits before the bar.
    const auto value = juce::jlimit (0L, 100L, readLeadingInt (state.substring (0, bar)));
    amount.setValue ((double) value, juce::dontSendNotification);
    // Nothing after the bar unticks every chip. The repaint in chipsChanged also refreshes the
    // amount text, which the silent setValue above did not.
    pick (juce::StringArray::fromTokens (state.substring (bar + 1), " ", ""));
}

bool RandomDock::keyPressed (const juce::KeyPress& key)
{
    // Combinations with a modifier are left unhandled, so they can reach a parent component.
    if (key.getModifiers().isAnyModifierKeyDown())
        return false;
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        if (onClose)
            onClose();
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        roll();
        return true;
    }
    return false;
}

void RandomDock::resized()
{
    const int w = getWidth(), h = getHeight();
    const int top = std::min (h, 38);
    juce::Rectangle<int> area (16, top, std::max (w - 32, 0), h - top);
    const int W = area.getWidth();

    const int n = (int) chips.size();
    // A column takes at least 72 plus a gap of 6, and the added 6 makes up for the last column,
    // which needs no gap. A dock 540 wide has W = 508, so 514 / 78 gives 6 columns; 8 chips then
    // fill 2 rows with cells 79 wide.
    const int columns = juce::jlimit (1, std::max (1, n), (W + 6) / 78);
    const int rows = (n + columns - 1) / columns;
    const int cell = (W + 6 - 6 * columns) / columns;
    size_t next = 0;
    for (int r = 0; r < rows; ++r)
    {
        auto row = area.removeFromTop (24);
        for (int c = 0; c < columns && next < chips.size(); ++c)
        {
            chips[next++]->setBounds (row.removeFromLeft (cell));
            row.removeFromLeft (6);
        }
        area.removeFromTop (6);
    }

    area.removeFromTop (4);
    auto quickRow = area.removeFromTop (24);
    const int minimum = w >= 540 ? 66 : 56;
    const auto captionFont = LookAndFeel::font (12.5f);
    for (auto& [key, keys] : quicks)
    {
        const int wanted = std::max (minimum, juce::roundToInt (fonthelper::width (captionFont, key->getButtonText())) + 22);
        // Cutting from what is left of the row means that keys shrink, down to zero width, when
        // space runs out, instead of overlapping.
        key->setBounds (quickRow.removeFromLeft (wanted));
        quickRow.removeFromLeft (6);
    }

    // Stored for paint, which must leave out the AMOUNT caption when the slider sits close to the
    // quick keys.
    amountLabel = w >= 540;
    const int left = quickRow.getX() + (amountLabel ? 70 : 4);
    // Holds back 96 on the right for the word and percentage. With w = 540 and left = 300 the
    // slider is 144 wide, not 160.
    amount.setBounds (left, quickRow.getY(), std::max (0, std::min (160, w - left - 96)), quickRow.getHeight());

    const int band = std::min (h, 36);
    juce::Rectangle<int> bottom (16, h - band, std::max (w - 32, 0), std::max (band - 12, 0));
    // Placed from the right edge inwards, with the original key last, so its change between 92 and
    // 128 never moves the other two.
    actionKey.setBounds (bottom.removeFromRight (88));
    bottom.removeFromRight (6);
    closeKey.setBounds (bottom.removeFromRight (76));
    bottom.removeFromRight (6);
    originalKey.setBounds (bottom.removeFromRight (originalKey.getToggleState() ? 128 : 92));
}

void RandomDock::paint (juce::Graphics& g)
{
    const auto& p = currentPalette();
    const auto idle = legible::reach (p.colours[7], p.colours[1], 5.0f);
    const int h = getHeight();

    g.setColour (p.colours[0].withAlpha ((juce::uint8) 0xf0));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 3.0f);
    LookAndFeel::drawPanel (g, getLocalBounds().toFloat(), 0.0f, words.title);

    const auto f = LookAndFeel::font (12.5f);
    if (words.withAmount)
    {
        const auto s = amount.getBounds();
        g.setFont (f);
        if (amountLabel)
        {
            g.setColour (idle);
            g.drawText ("AMOUNT", s.getX() - 64, s.getY(), 58, s.getHeight(), juce::Justification::centredRight, true);
        }
        const double v = amount.getValue();
        g.setColour (p.colours[8]);
        g.drawText (juce::String (amountWord (v)) + "  " + juce::String ((int) v) + "%", s.getRight() + 8, s.getY(), 90,
                    s.getHeight(), juce::Justification::centredLeft, true);
    }

    // The text at the bottom ends 12 before the leftmost visible key: it starts at 16 and is X -
    // 28 wide. A non-empty note takes the hint's place.
    const int X = originalKey.isVisible() ? originalKey.getX() : closeKey.getX();
    g.setFont (LookAndFeel::font (13.0f));
    g.setColour (note.isNotEmpty() ? p.colours[8].withAlpha ((juce::uint8) 0xcc) : idle);
    g.drawText (note.isNotEmpty() ? note : words.hint, 16, h - 36, std::max (0, X - 28), 24,
                juce::Justification::centredLeft, true);
}
} // namespace vorn::tarnelo::ui
