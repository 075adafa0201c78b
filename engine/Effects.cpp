#include "engine/Effects.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/ValueReading.h"
#include "sound/FxInsertTypes.h"
#include "sound/TempoDivisions.h"

namespace vorn::tarnelo
{
void Effects::prepare (double sampleRate, int maxBlock)
{
    insert.prepare (sampleRate);
    echo.prepare (sampleRate);
    reverb.prepare (sampleRate, maxBlock);
}

void Effects::setWide (bool wide) noexcept
{
    insert.wideLanes = wide;
    echo.wideLanes = wide;
    reverb.wideLanes = wide;
}

void Effects::settings (const Values& values, double tempo, double sampleRate)
{
    const double sr = sampleRate;

    // CAMBIO
    fxOn = isOn (values, pid::fxOn);
    fxMixRaw = values[pid::fxMix];
    fxCode = getFxInsertType (choiceOf (values, pid::fxType, 0, 12));
    fxA = juce::jlimit (0.0f, 1.0f, values[pid::fxA]);
    fxB = juce::jlimit (0.0f, 1.0f, values[pid::fxB]);
    fxMix = juce::jlimit (0.0f, 1.0f, values[pid::fxMix]);
    samplesPerBeat = std::max (1.0, 60.0 / tempo * sr);
    silenceLimit = (int) (2.0 * sr);

    // ECO
    ecoOn = isOn (values, pid::ecoOn);
    auto& e = echoParams;
    e.delaySamples = getEcoTimeBeats (choiceOf (values, pid::ecoTime, 0, 7)) * 60.0 / tempo * sr;
    e.feedback = std::min (values[pid::ecoFeedback] * 1.02f, 1.05f);
    e.colourHz = 1200.0f * std::pow (7.5f, values[pid::ecoColour]);
    e.wow = values[pid::ecoWow];
    e.pingPong = isOn (values, pid::ecoPingPong);
    e.mix = values[pid::ecoMix];
    e.type = choiceOf (values, pid::ecoType, 0, 3);

    // ESPACIO
    spaceOn = isOn (values, pid::spaceOn);
    auto& r = spaceParams;
    r.size = values[pid::spaceSize];
    r.decay = values[pid::spaceDecay];
    r.damp = values[pid::spaceDamp];
    r.predelayMs = values[pid::spacePredelay];
    r.freeze = isOn (values, pid::spaceFreeze);
    r.mix = values[pid::spaceMix];
    r.type = choiceOf (values, pid::spaceType, 0, 5);

    // Switched on after a block off: start from silence
    if (ecoOn && ! echoWasOn)
        echo.reset();
    if (spaceOn && ! spaceWasOn)
        reverb.reset();
    echoWasOn = ecoOn;
    spaceWasOn = spaceOn;
}

void Effects::insertOn (float* dryL, float* dryR, int length)
{
    // CAMBIO rests after two seconds of silence: the count looks at the mix before the insert.
    const auto quiet = [] (float l, float r) { return std::abs (l) < 1e-6f && std::abs (r) < 1e-6f; };
    const int limit = silenceLimit;
    const bool inserting = fxMixRaw > 0.0f;
    if (fxOn && ! (inserting && silentSamples < limit - length))
    {
        // The count may reach the limit in this sub-block: sample by sample.
        for (int i = 0; i < length; ++i)
        {
            if (quiet (dryL[i], dryR[i]))
            {
                if (silentSamples < INT_MAX)
                    ++silentSamples;
            }
            else
            {
                silentSamples = 0;
            }

            if (silentSamples < limit && inserting)
                insert.process (dryL[i], dryR[i], fxCode, fxA, fxB, fxMix, samplesPerBeat);
            else if (silentSamples == limit)
                insert.reset();
        }
        return;
    }

    // The count stays below the limit (or CAMBIO is off): it ends as the quiet samples at the
    // sub-block's end say.
    int loud = length;
    while (loud > 0 && quiet (dryL[loud - 1], dryR[loud - 1]))
        --loud;
    if (loud > 0)
        silentSamples = length - loud;
    else
        silentSamples = silentSamples > INT_MAX - length ? INT_MAX : silentSamples + length;

    // Every sample with the same arguments, in one run.
    if (fxOn)
        insert.process (dryL, dryR, length, fxCode, fxA, fxB, fxMix, samplesPerBeat);
}

void Effects::returns (const float* dryL, const float* dryR, float* fxL, float* fxR, float* reverbInL, float* reverbInR,
                       int length)
{
    std::fill (fxL, fxL + length, 0.0f);
    std::fill (fxR, fxR + length, 0.0f);

    if (ecoOn)
        echo.process (dryL, dryR, fxL, fxR, length, echoParams);

    if (spaceOn)
    {
        // The reverb hears the dry signal and the echo.
        for (int i = 0; i < length; ++i)
        {
            reverbInL[i] = dryL[i] + fxL[i];
            reverbInR[i] = dryR[i] + fxR[i];
        }
        reverb.process (reverbInL, reverbInR, fxL, fxR, length, spaceParams);
    }
}
} // namespace vorn::tarnelo
