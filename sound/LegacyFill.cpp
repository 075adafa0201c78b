#include "sound/LegacyFill.h"

#include <cmath>

namespace vorn::tarnelo
{
void fillLegacy (Values& values, const ValueMask& present)
{
    ValueMask has = present;
    for (int i = 0; i < numParams; ++i)
        if (! std::isfinite (values[(size_t) i]))
            has[(size_t) i] = false;

    // Rows added after the first stored sounds: when missing they stay off (BOW, no hit,
    // kick, tune, scatter, hail or damper), so an old sound plays as it did.
    for (int i = 0; i < numParams; ++i)
        if (! has[(size_t) i])
            values[(size_t) i] = ((i >= pid::toneMode && i <= pid::granOn) || i == pid::plateDamper)
                                     ? 0.0f
                                     : getParamSpec (i).defaultValue;

    // BOW held its level; STRIKE lets it die away.
    if (! has[pid::toneSustain])
        values[pid::toneSustain] = std::nearbyint (values[pid::toneMode]) == 1.0f ? 0.0f : 1.0f;

    // The release time used to double as the decay time.
    if (! has[pid::toneDecay])
    {
        const auto& decay = getParamSpec (pid::toneDecay);
        values[pid::toneDecay] = juce::jlimit (decay.min, decay.max, values[pid::toneRelease]);
    }
}
} // namespace vorn::tarnelo
