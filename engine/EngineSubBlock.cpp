// The frame's sub-block: its samples run in stretches up to the next MIDI event, the next
// control tick or the next look of the hail; then the mix of tones, plate and clicks, and CAMBIO
// on it.

#include "engine/Engine.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>

#include "engine/TonesWithPlate.h"

namespace vorn::tarnelo
{
void Engine::renderSubBlock (const Values& values, int start, int length,
                             juce::MidiBufferIterator& midiNext, juce::MidiBufferIterator midiEnd)
{
    int nextEvent = midiNext != midiEnd ? (*midiNext).samplePosition : INT_MAX;

    alignas (32) float toneSums[subBlockSize], drives[subBlockSize], plates[2][subBlockSize], clickOut[2][subBlockSize];

    for (int i = 0; i < length;)
    {
        // 1. MIDI at its own sample
        while (nextEvent <= start + i)
        {
            const auto event = *midiNext;
            handleMidi (event.data, event.numBytes, values);
            ++midiNext;
            nextEvent = midiNext != midiEnd ? (*midiNext).samplePosition : INT_MAX;
        }

        // 2. Hail
        if (hailActive && start + i >= hailCheckAt)
            hailAt (start + i, values);

        // The tones run ahead to the next event, the next tick (the picture reads them) or the
        // next hail check; the rest follows sample by sample.
        int runEnd = std::min (length, std::max (i + 1, nextEvent - start));
        runEnd = std::min (runEnd, i + std::max (1, std::min (tickInterval - tickCounter, tickCountdown)));
        if (hailActive)
            runEnd = std::min (runEnd, std::max (i + 1, hailCheckAt - start));

        // 3. Tones
        // 4. The plate over the same stretch: nothing in it touches the modes before the tick
        // at its end.
        tonesAndPlate (runEnd - i, toneSums + i, drives + i, plates[0] + i, plates[1] + i);

        // 5. Clicks over the same stretch: the tick that sets the next ones comes at its end.
        clicks.run (runEnd - i, tickCounter, sampleRate, clickOut[0] + i, clickOut[1] + i, wideLanes);

        // 6. Control tick. The stretch ends at the latest on the sample where the counters
        // reach a tick, so none falls before its last sample: the counters run on over the
        // others at once. The tick touches nothing the mix or CAMBIO read, so both follow
        // over the whole sub-block.
        const int before = runEnd - i - 1;
        tickCounter += before;
        tickCountdown -= before;
        ++tickCounter;
        bool tick = tickCounter >= tickInterval;
        if (! tick)
            tick = tickCountdown-- <= 1;
        if (tick)
        {
            tickCounter = 0;
            tickCountdown = tickInterval;
            salt.tick (values, { plate, tilt, kick, lastHit, tickInterval, sampleRate }, clicks, wideLanes);
            kick = 0.0f; // the kick is spent
            servePicture();
        }
        i = runEnd;
    }

    // 7. Mix into the dry buffers; 8, 9. CAMBIO on them.
    const float* const platesOut[2] = { plates[0], plates[1] };
    const float* const clicksOut[2] = { clickOut[0], clickOut[1] };
    mix (length, toneSums, platesOut, clicksOut);
    effects.insertOn (work[0], work[1], length);
}

void Engine::hailAt (int sample, const Values& values)
{
    Hail::Strike strike;
    bool strikes = false;
    const int ahead = hail.sample (sample, beatsPerSample, position, values, latch, latchCount, strike, strikes);
    if (strikes)
    {
        strikeNote (-3, strike.note, strike.velocity, strike.point, values, false);

        // A hail tone never holds: its attack goes straight into its release.
        for (auto& t : tones)
            if (t.active && t.key == -3 && t.order == toneVoices.toneOrder)
                t.held = false;
    }
    hailCheckAt = sample + std::max (1, ahead);
}

void Engine::tonesAndPlate (int count, float* heard, float* drive, float* plateL, float* plateR) noexcept
{
    // With more than two voices that draw nothing, the voices run side by side through the
    // whole stretch (within it nothing changes whether a voice is held), the plate with them.
    int sounding = 0;
    for (const auto& v : tones)
        sounding += v.active ? 1 : 0;
    if (wideLanes && toneVoices.wave != 3 && sounding > 2)
    {
        runTonesWithPlate (toneVoices, plate, count, heard, drive, plateL, plateR);
        return;
    }
    toneVoices.run (count, heard, drive, noiseRandom);
    plate.run (count, drive, plateL, plateR, wideLanes);
}

void Engine::mix (int length, const float* toneSums, const float* const* plates, const float* const* clickOut)
{
    // Each side: direct x tones + plate x pickup + salt x clicks. A gain whose next step leaves it
    // as it is stays there; otherwise each of the three steps per sample.
    float* dryL = work[0];
    float* dryR = work[1];
    const float smoothing = gainSmoothing;
    const auto settled = [smoothing] (float gain, float target)
    {
        return std::bit_cast<std::uint32_t> (gain + (target - gain) * smoothing) == std::bit_cast<std::uint32_t> (gain);
    };
    const bool steady = settled (plateGain, plateTarget) && settled (saltGain, saltTarget) && settled (directGain, directTarget);

    if (steady)
    {
        // Samples do not depend on each other here; the compiler takes them several at a time.
        const float d = directGain, p = plateGain, s = saltGain;
        for (int i = 0; i < length; ++i)
        {
            dryL[i] = d * toneSums[i] + p * plates[0][i] + s * clickOut[0][i];
            dryR[i] = d * toneSums[i] + p * plates[1][i] + s * clickOut[1][i];
        }
        return;
    }

    float p = plateGain, s = saltGain, d = directGain;
    for (int i = 0; i < length; ++i)
    {
        p += (plateTarget - p) * smoothing;
        s += (saltTarget - s) * smoothing;
        d += (directTarget - d) * smoothing;
        dryL[i] = d * toneSums[i] + p * plates[0][i] + s * clickOut[0][i];
        dryR[i] = d * toneSums[i] + p * plates[1][i] + s * clickOut[1][i];
    }
    plateGain = p;
    saltGain = s;
    directGain = d;
}
} // namespace vorn::tarnelo
