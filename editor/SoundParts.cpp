/*
 * Holds one table of sound parts and derives from it the chips, their tooltips and the check on
 * stored dock states. That check takes its known keys from the same table, so what the chips offer
 * and what a stored state may name stay in step.
 */
#include "editor/SoundParts.h"

namespace vorn::tarnelo::soundparts
{
namespace
{
    struct Part
    {
        const char* key;
        const char* tip; // nullptr: the key itself
    };

    // The order here is the order of keys() and chips(). Renaming a key makes isDockState turn
    // down stored states that name the old one.
    const Part parts[] = {
        { "TONE", "TONE: GENERADOR's ROOT, OCTAVE and CHORD, and TONO: the wave, its level, BEAT, ATTACK, RELEASE, "
                  "SWEEP (DIRECT never changes)" },
        { "PLATE", "PLATE: CUERPO: the shape, the material, SIZE, TRACK, DECAY, BRIGHT, GONG" },
        { "POINTS", "POINTS: where the exciter and the two pickups sit on the plate" },
        { "SALT", "SALT: AMOUNT, GRIP, JUMP, TILT, PITCH (ON, FRESH, RIM and its LEVEL never change)" },
        { "MOVE", nullptr },
        { "HAIL", nullptr },
        { "FX", nullptr },
        { "ECO", "ECO: the echo's time, feedback, colour, wow and mix, and SALIDA's DRIVE and LOSS (PLATE and OUTPUT "
                 "never change)" },
        { "SPACE", nullptr },
    };

    /** An optional sign and at most nine digits: what a dock writes, read without overflow. */
    bool isWholeNumber (const juce::String& text)
    {
        const auto digits = text.startsWithChar ('-') || text.startsWithChar ('+') ? text.substring (1) : text;
        // Nine digits reach 999999999 at most, which fits a 32-bit int. A lone sign leaves no
        // digits and fails.
        return digits.isNotEmpty() && digits.length() <= 9 && digits.containsOnly ("0123456789");
    }
} // namespace

juce::StringArray keys()
{
    juce::StringArray list;
    for (auto& part : parts)
        list.add (part.key);
    return list;
}

juce::String partTip (const juce::String& part)
{
    for (auto& p : parts)
        if (part == p.key && p.tip != nullptr)
            return p.tip;
    return part;
}

std::vector<ui::RandomDock::Chip> chips()
{
    std::vector<ui::RandomDock::Chip> list;
    for (auto& part : parts)
        list.push_back ({ part.key, partTip (part.key) });
    return list;
}

bool isDockState (const juce::String& stored)
{
    const int bar = stored.indexOfChar ('|');
    if (bar < 0 || ! isWholeNumber (stored.substring (0, bar).trim()))
        return false;

    const auto known = keys();
    // "40|TONE FX" passes, while "40|TONE fx" fails because the match is case-sensitive. Doubled
    // spaces give empty tokens, which are skipped; a second bar stays inside a token and fails.
    for (auto& key : juce::StringArray::fromTokens (stored.substring (bar + 1), " ", ""))
        if (key.isNotEmpty() && ! known.contains (key))
            return false;
    return true;
}
} // namespace vorn::tarnelo::soundparts
