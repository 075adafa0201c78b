// The host parameters: layout, value texts, the pad's section names and plain-value writes.

#include "processor/VornTarneloProcessor.h"
#include "pad/PadAxes.h"
#include <cmath>

using vorn::tarnelo::ParamKind;
using vorn::tarnelo::ParamSpec;
using vorn::tarnelo::getParamSpec;
using vorn::tarnelo::numParams;

namespace
{
// Nearest integer, halves to the even neighbour (the default rounding mode).
juce::String whole (double v)
{
    // The cast to an integer drops the decimal point, and also the sign of a negative zero: -0.4
    // rounds to -0.0 and prints as 0. Halves go to the even side, so 2.5 gives 2 and 3.5 gives 4.
    return juce::String ((juce::int64) std::nearbyint (v));
}

juce::String signedWhole (double v)
{
    // Only the plus is added here, because a negative number's text already carries its minus;
    // exactly 0 gets neither.
    return (v > 0 ? "+" : "") + whole (v);
}

// A centre of 0 marks a linear row (outOutput runs -24..6 with centre 0 and stays linear).
float skewOf (const ParamSpec& row)
{
    // JUCE raises the proportion of the range to the skew, so this exponent puts the centre at
    // 0.5. For 0..100 with centre 25 it is log 0.5 / log 0.25 = 0.5, and 0.25 to the power 0.5 is
    // 0.5. The strict bounds keep the fraction between 0 and 1, so neither logarithm's argument
    // nor the divisor can be 0.
    if (row.centre != 0.0f && row.min < row.centre && row.centre < row.max)
        return std::log (0.5f) / std::log ((row.centre - row.min) / (row.max - row.min));
    return 1.0f;
}
} // namespace

// The unit picks the format first; a row whose unit matches none of the tests falls through to the
// choice by range at the end. textToValue reads these texts back, so a change of scale here needs
// the same change there.
juce::String VornTarneloProcessor::valueToText (const ParamSpec& row, float value, int)
{
    const double v = value;
    const auto& unit = row.unit;

    if (unit == "BPM")
        return juce::String (v, 1) + " BPM";
    if (unit == "ms")
        return (v < 10 ? juce::String (v, 1) : whole (v)) + " ms";
    if (unit == "Hz")
    {
        if (v >= 1000)
            return juce::String (v / 1000, 2) + " kHz";
        return (v < 10 ? juce::String (v, 2) : juce::String (v)) + " Hz";
    }
    if (unit == "dB")
        return juce::String (v, 1) + " dB";
    if (unit == "oct")
        return juce::String (v, 1) + " oct";
    if (unit == "ct")
        return signedWhole (v) + " ct";
    if (unit == "s")
        return (v < 10 ? juce::String (v, 1) : juce::String (v)) + " s";

    // The range decides how the rest is shown: 0.25 reads "+25" on a -1..1 row, "25%" on a 0..1
    // row and "0.25" on a 0..4 row.
    const float percent = value * 100.0f;
    if (row.min < 0)
        return signedWhole (percent);
    if (row.max <= 1)
        return whole (percent) + "%";
    return juce::String (v, 2);
}

// The number at the start of the text counts and what follows it is ignored, except for kHz. Text
// that starts with no number reads as 0, not as the default.
float VornTarneloProcessor::textToValue (const ParamSpec& row, const juce::String& text)
{
    auto t = text.trim();
    auto v = t.getFloatValue();
    if (! std::isfinite (v))
        return row.defaultValue;

    // Undoes the kHz form of valueToText: "2.50 kHz" gives 2500, while a bare "800" stays 800.
    if (row.unit == "Hz")
        return t.containsIgnoreCase ("khz") ? v * 1000.0f : v;
    if (row.unit.isNotEmpty())
        return v;
    // Unitless real rows are shown in hundredths (bipolar rows and percentages).
    if (row.min < 0 || row.max <= 1)
        return v / 100.0f;
    return v;
}

std::vector<int> VornTarneloProcessor::padTargetRows()
{
    std::vector<int> rows;
    for (int i = 0; i < numParams; ++i)
        if (getParamSpec (i).kind == ParamKind::real && i != vorn::tarnelo::pid::tempo)
            rows.push_back (i);
    return rows;
}

// The first prefix that fits wins, with case respected. None of them begins another, so their
// order is free; a longer prefix that starts with a shorter one would have to stand before it. An
// id that fits none, such as the pad's, gives an empty string.
juce::String VornTarneloProcessor::sectionOfId (const juce::String& id)
{
    static const std::pair<const char*, const char*> prefixes[] = {
        { "gen", "GENERADOR" }, { "tone", "TONO" },     { "plate", "CUERPO" },    { "excite", "LA PLACA" },
        { "pick", "LA PLACA" }, { "salt", "SAL" },      { "move", "MOVIMIENTO" }, { "fx", "CAMBIO" },
        { "eco", "ECO" },       { "space", "ESPACIO" }, { "out", "SALIDA" },      { "gran", "GRANIZO" },
    };
    for (auto& [prefix, section] : prefixes)
        if (id.startsWith (prefix))
            return section;
    return {};
}

// Rows go in by table order and the four pad axes after them, so a row's index is also its place
// in the layout.
juce::AudioProcessorValueTreeState::ParameterLayout VornTarneloProcessor::createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (int i = 0; i < numParams; ++i)
    {
        const auto& row = getParamSpec (i);
        const juce::ParameterID id { row.id, 1 };

        switch (row.kind)
        {
            case ParamKind::integer:
                layout.add (std::make_unique<juce::AudioParameterInt> (
                    id, row.name, (int) row.min, (int) row.max, (int) row.defaultValue,
                    juce::AudioParameterIntAttributes().withLabel (row.unit)));
                break;

            case ParamKind::toggle:
                layout.add (std::make_unique<juce::AudioParameterBool> (id, row.name, row.defaultValue >= 0.5f));
                break;

            case ParamKind::choice:
                layout.add (std::make_unique<juce::AudioParameterChoice> (id, row.name, row.choices,
                                                                          (int) row.defaultValue));
                break;

            default:
            {
                const ParamSpec* spec = &row; // the table lives for the whole program
                // The interval of 0 means no snapping to steps, and the final false measures the
                // skew from the minimum, as skewOf assumes.
                juce::NormalisableRange<float> range (row.min, row.max, 0.0f, skewOf (row), false);
                layout.add (std::make_unique<juce::AudioParameterFloat> (
                    id, row.name, range, row.defaultValue,
                    juce::AudioParameterFloatAttributes()
                        .withLabel (row.unit)
                        .withStringFromValueFunction ([spec] (float v, int n) { return valueToText (*spec, v, n); })
                        .withValueFromStringFunction ([spec] (const juce::String& t) { return textToValue (*spec, t); })));
                break;
            }
        }
    }

    static constexpr float padDefaults[4] = { 0.5f, 0.5f, 0.0f, 0.0f };
    for (int a = 0; a < 4; ++a)
    {
        const juce::String letter (vorn::pad::axisLetter (a));
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "pad" + letter, 1 },
                                                                 "PAD " + letter,
                                                                 juce::NormalisableRange<float> (0.0f, 1.0f),
                                                                 padDefaults[a]));
    }
    return layout;
}

void VornTarneloProcessor::setParameterPlain (int index, float plain)
{
    jassert (index >= 0 && index < numParams);
    // The assertion vanishes in release builds, so the test is repeated; the pad's axes lie beyond
    // this range.
    if (index < 0 || index >= numParams)
        return;
    auto* p = params[(size_t) index];
    apvts.catchUp(); // what a host's calls left comes before this change, outside its notices
    // The end of the gesture is what brings the value into the undo history; without it the next
    // flush would write the value past the history.
    p->beginChangeGesture();
    p->setValueNotifyingHost (p->convertTo0to1 (plain));
    p->endChangeGesture();
}
