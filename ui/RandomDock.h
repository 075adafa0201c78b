#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>
#include <juce_gui_basics/juce_gui_basics.h>

namespace vorn::tarnelo::ui
{
/** A small panel of chips (parts of the sound), quick sets and an amount, with an action key.
    It changes no parameter itself: `roll` hands the ticked keys and the amount to `onRoll`.
    The editor builds two from it: RANDOM (rolls) and RESET (defaults, without the amount). */
class RandomDock : public juce::Component
{
public:
    struct Chip
    {
        juce::String key; // the part's key, also the caption
        juce::String tip;
    };

    struct Quick
    {
        juce::String label;
        juce::StringArray keys;
    };

    struct Words
    {
        juce::String title = "RANDOM";
        juce::String action = "ROLL";
        juce::String close = "CLOSE";
        juce::String actionTip = "ROLL (RETURN): roll again. Every roll is one undo step";
        juce::String closeTip = "Close RANDOM (ESC; the RANDOM key opens it again)";
        juce::String hint = "TICK WHAT CHANGES, THEN ROLL";
        bool withAmount = true;
    };

    struct ChipButton : public juce::TextButton
    {
        juce::String key;
    };

    /** `chips` must hold at least one chip; `ticked` are the keys ticked at first. */
    RandomDock (std::vector<Chip> chips, std::vector<Quick> quicks, const juce::StringArray& ticked, Words words);
    ~RandomDock() override;

    /** Calls `onRoll` with the ticked keys in chip order and the amount 0..1; nothing when no
        chip is ticked. */
    void roll();
    /** Ticks exactly the chips whose key is in `keys`. */
    void pick (const juce::StringArray& keys);
    /** Shows or hides the ORIGINAL / BACK TO RANDOM key. */
    void setOriginal (bool visible, bool flipped);
    /** The amount and the ticked keys as text, e.g. "60|PLATE POINTS". */
    juce::String getState() const;
    /** Reads a text made by getState; ignores text without "|", clamps the amount. */
    void setState (const juce::String& state);

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    std::function<void (const juce::StringArray& keys, float amount)> onRoll;
    std::function<void()> onClose;
    std::function<void()> onOriginal;

    std::vector<std::unique_ptr<ChipButton>> chips;
    std::vector<std::pair<std::unique_ptr<juce::TextButton>, juce::StringArray>> quicks;
    juce::TextButton actionKey { "ROLL" };
    juce::TextButton closeKey { "CLOSE" };
    juce::TextButton originalKey { "ORIGINAL" };
    juce::Slider amount;
    juce::String note;
    Words words;
    bool amountLabel = true;
    int originalState = -1;

private:
    void chipsChanged();
    juce::StringArray tickedKeys() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RandomDock)
};
} // namespace vorn::tarnelo::ui
