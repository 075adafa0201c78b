#include "editor/RandomRoll.h"

#include <cmath>
#include <limits>
#include "sound/ParamParts.h"

namespace vorn::tarnelo::randomroll
{
namespace
{
    constexpr float none = std::numeric_limits<float>::infinity();

    /** A roll's fix-up: when `part` was rolled, `param` is kept within lo..hi. */
    struct Limit
    {
        const char* part;
        int param;
        float lo, hi;
    };

    const Limit limits[] = {
        { "TONE", pid::genOctave, 1.0f, 4.0f },
        { "TONE", pid::toneLevel, 0.45f, 0.9f },
        { "PLATE", pid::plateDecay, 0.6f, none },
        { "PLATE", pid::plateGong, -none, 0.6f },
        { "HAIL", pid::granDensity, 0.15f, 0.8f },
        { "SPACE", pid::spaceMix, -none, 0.45f },
        { "SPACE", pid::spaceDecay, -none, 12.0f },
        { "FX", pid::fxMix, 0.3f, none },
        { "ECO", pid::ecoFeedback, -none, 0.85f },
        { "ECO", pid::outLoss, -none, 0.5f },
    };

    /** Rows of a rolled part that stay: the mix levels a roll never moves, and FINE. */
    bool neverRolled (int i)
    {
        return i == pid::toneDirect || i == pid::saltLevel || i == pid::outPlate || i == pid::genFine;
    }

    float drawChoice (const ParamSpec& spec, float v, double chance, juce::Random& random)
    {
        if (random.nextFloat() > chance)
            return v;
        return (float) random.nextInt ((int) spec.max + 1); // the current choice included
    }

    /** A real or integer value moved around its position on the control's travel. A skewed row
        moves on a doubling scale round its centre and stays within half to twice the centre's
        distance from the minimum. */
    float drawNumber (const ParamSpec& spec, float v, double spread, juce::Random& random)
    {
        const double lo = spec.min, hi = spec.max, c = spec.centre;
        const bool skewed = c > 0.0;

        const double t = skewed ? 0.5 + 0.5 * std::log2 ((v - lo) / (c - lo) + 1.0e-6) : (v - lo) / (hi - lo);
        const double r = random.nextFloat();
        const double x = juce::jlimit (0.0, 1.0, t + (2.0 * r - 1.0) * spread);

        double value = skewed ? lo + (c - lo) * std::exp2 (2.0 * x - 1.0) : lo + x * (hi - lo);
        value = juce::jlimit (lo, hi, value);
        if (spec.kind == ParamKind::integer)
            value = std::round (value);
        return (float) value;
    }

    void fixUp (Values& v, const juce::StringArray& parts)
    {
        for (auto& limit : limits)
            if (parts.contains (limit.part))
                v[(size_t) limit.param] = juce::jlimit (limit.lo, limit.hi, v[(size_t) limit.param]);

        // Two pickups close together hear the same thing: the left one goes to the mirror image
        // of the right one through the plate's centre.
        if (parts.contains ("POINTS")
            && std::abs (v[pid::pickLX] - v[pid::pickRX]) + std::abs (v[pid::pickLY] - v[pid::pickRY]) < 0.3f)
        {
            v[pid::pickLX] = 1.0f - v[pid::pickRX];
            v[pid::pickLY] = 1.0f - v[pid::pickRY];
        }
    }
} // namespace

Values roll (const Values& current, const juce::StringArray& parts, float amount, juce::Random& random)
{
    const double a = std::isfinite (amount) ? juce::jlimit (0.0, 1.0, (double) amount) : 0.0;
    const double spread = 0.12 + 0.88 * a;
    const double chance = 0.3 + 0.6 * a;

    Values v = current;
    for (int i = 0; i < numParams; ++i)
    {
        const auto part = partOf (i);
        const auto& spec = getParamSpec (i);
        if (part.isEmpty() || ! parts.contains (part) || spec.kind == ParamKind::toggle || neverRolled (i))
            continue;

        auto& value = v[(size_t) i];
        value = spec.kind == ParamKind::choice ? drawChoice (spec, value, chance, random)
                                               : drawNumber (spec, value, spread, random);
    }

    fixUp (v, parts);
    return v;
}
} // namespace vorn::tarnelo::randomroll
