#include "engine/Engine.h"

#include <algorithm>
#include <cmath>

#include "engine/ValueReading.h"
#include "sound/ChordTable.h"
#include "sound/SaltDirections.h"
#include "sound/ScaleTable.h"
#include "sound/TempoDivisions.h"

namespace vorn::tarnelo
{
Engine::Engine()
{
    // Every table the audio thread reads is built here, never on first use from a block (the
    // plate builds its shape tables).
    directions();
    getChord (0);
    getGranScale (0);

    salt.random.setSeed (23063);
    clicks.random.setSeed (49436);
    noiseRandom.setSeed (2465);

    // Ready to render whole at the default rate before any prepare (a host may never give a rate
    // the processor takes): the effects' delay lines are sized for it too.
    prepare (sampleRate);
}

Engine::~Engine() = default;

void Engine::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    const int interval = (int) std::nearbyint (sampleRate / 187.5);
    tickInterval = interval <= 32 ? 32 : interval;
    effects.prepare (sampleRate, subBlockSize);
    resetRunningState();
}

void Engine::resetRunningState()
{
    plate.reset();
    toneVoices.prepare (sampleRate);
    clicks.reset();
    output.reset();

    tickCountdown = tickInterval;
    tickCounter = 0;
    plateGain = saltGain = directGain = -1.0f;

    modWheel = 0.0f;
    pedal = false;
    hand = false;
    bend = 0.0f;
    scatter = {};
    kick = 0.0f;

    hail.stop();
    std::fill (std::begin (heldKeys), std::end (heldKeys), false);
    latchCount = 0;
    heldCount = 0;
    hail.seed();

    wasRunning = false;
    freshLayout = true;
    salt.landingRate = 0.0f;
}

//==================================================================================================
void Engine::process (const Values& values, juce::AudioBuffer<float>& buffer,
                      const juce::MidiBuffer& midi, const Transport& transport)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto startTicks = juce::Time::getHighResolutionTicks();

    const int numChannels = buffer.getNumChannels();
    const int n = buffer.getNumSamples();
    if (numChannels <= 0)
        return;

    buffer.clear();
    if (n <= 0)
        return;

    // The effects take the engine's choice of lanes, so one switch covers the whole sound.
    effects.setWide (wideLanes);

    // 1. The song and tempo (the host's, or the engine's own beat clock); the hand, coming
    // down, releases every tone at once.
    songOfBlock (values, transport);

    // 2. The generator holds, retunes or releases its chord.
    toneVoices.newBlock();
    toneVoices.glideMs = values[pid::toneGlide];
    toneVoices.runGenerator (values, genActive);

    // 3. The movement cycle follows a playing host; the plate's modes for this block, with
    // WANDER, ROCK and the three points.
    const double movePeriod = beatsPerBar * getMoveRateBars (choiceOf (values, pid::moveRate, 0, 5));
    if (hosted && running)
        movePhase = frac (position / movePeriod);
    setupPlate (values, n);

    // 4. Requests from other threads: fresh salt (and the restart when the clock starts), a tap.
    serveSaltRequests (values);
    serveTapRequest();

    // 5. Sweep, pitch and envelope coefficients of the tones; the two cycles advance.
    const double sweepPeriod = beatsPerBar * getSweepRateBars (choiceOf (values, pid::toneSweepRate, 0, 4));
    if (hosted && running)
        sweepPhase = frac (position / sweepPeriod);
    toneVoices.settings (values, n, sweepPhase, modWheel, bend, hand);
    sweepPhase = frac (sweepPhase + n * beatsPerSample / sweepPeriod);
    movePhase = frac (movePhase + n * beatsPerSample / movePeriod);

    // 6. The settings of the mix, the clicks, the effects, the output stage and the hail.
    mixSettings (values);
    clicks.settings (values, sampleRate);
    effects.settings (values, tempo, sampleRate);
    output.settings (values, sampleRate);
    hail.settings (values);
    hailActive = isOn (values, pid::granOn) && running && ! hand;
    if (! hailActive)
        hail.stop();

    // 7. Sub-blocks of at most 256 samples: the samples (MIDI, hail, tones, plate, clicks,
    // ticks), the mix and CAMBIO; then the echo and the reverb; then the output stage into the
    // buffer.
    hailCheckAt = 0;
    auto midiNext = midi.cbegin();
    const auto midiEnd = midi.cend();
    float* out0 = buffer.getWritePointer (0);
    float* out1 = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;
    float blockPeak = 0.0f;

    for (int start = 0; start < n; start += subBlockSize)
    {
        const int length = std::min (subBlockSize, n - start);
        renderSubBlock (values, start, length, midiNext, midiEnd);
        effects.returns (work[0], work[1], work[2], work[3], work[4], work[5], length);
        const float subPeak = output.run (length, work[0], work[1], work[2], work[3],
                                          out1 != nullptr ? out0 + start : nullptr, out1 != nullptr ? out1 + start : nullptr,
                                          out1 != nullptr ? nullptr : out0 + start, noiseRandom, wideLanes);
        blockPeak = std::max (blockPeak, subPeak);
    }

    // 8. End of block: the plate's guard, the beat clock, the meters.
    endOfBlock (n, blockPeak, startTicks);
}

void Engine::songOfBlock (const Values& values, const Transport& transport)
{
    hosted = transport.hosted;
    running = transport.playing || ! transport.hosted;
    tempo = juce::jlimit (20.0, 400.0, transport.hosted ? transport.bpm : (double) values[pid::tempo]);
    beatsPerSample = tempo / 60.0 / sampleRate;
    position = transport.hosted ? transport.ppqPosition : beatClock;
    beatsPerBar = std::max (1, transport.beatsPerBar);

    const bool handNow = isOn (values, pid::plateHand);
    if (handNow && ! hand)
        for (auto& t : tones)
            t.held = t.sustained = false;
    hand = handNow;
    genActive = ! hand && isOn (values, pid::genOn)
                && ! (transport.hosted && ! transport.playing && isOn (values, pid::genWithPlay));
}

void Engine::mixSettings (const Values& values)
{
    // The mix's gains glide over 20 ms.
    plateTarget = 2.0f * values[pid::outPlate];
    saltTarget = 0.07f * values[pid::saltLevel];
    directTarget = 0.5f * values[pid::toneDirect];
    if (plateGain < 0.0f) plateGain = plateTarget;
    if (saltGain < 0.0f) saltGain = saltTarget;
    if (directGain < 0.0f) directGain = directTarget;
    gainSmoothing = (float) (1.0 - std::exp (-1.0 / (0.02 * sampleRate)));
}

void Engine::serveSaltRequests (const Values& values)
{
    const int spill = spillCount.load (std::memory_order_acquire);
    const bool clockStarts = running && ! wasRunning;

    if (freshLayout || spill != spillServed || (clockStarts && isOn (values, pid::saltFresh)))
    {
        spillServed = spill;
        salt.random.setSeed (23063);
        clicks.random.setSeed (49436);
        salt.pour (values, plate.shape);
        clicks.clearPending();
        noiseRandom.setSeed (2465);
    }

    if (clockStarts)
    {
        sweepPhase = 0.0;
        movePhase = 0.0;
        hail.seed();
        hail.number = Hail::none;
    }

    wasRunning = running;
    freshLayout = false;
}

void Engine::serveTapRequest()
{
    const int taps = tapCount.load (std::memory_order_acquire);
    if (taps == tapServed)
        return;

    const auto pending = (unsigned) taps - (unsigned) tapServed;
    const float strength = pending == 1u ? 0.6f : 1.2f;
    tapServed = taps;
    if (! hand)
        plate.strike ({ tapX.load (std::memory_order_relaxed), tapY.load (std::memory_order_relaxed) }, strength);
}

void Engine::endOfBlock (int n, float blockPeak, std::int64_t startTicks)
{
    plate.endOfBlock();

    if (! hosted)
        beatClock += n * beatsPerSample;

    toneVoices.endOfBlock();
    peak = std::max (blockPeak, peak * std::exp2 ((float) (-n / (0.08 * sampleRate))));

    const auto ticks = juce::Time::getHighResolutionTicks() - startTicks;
    const double seconds = juce::Time::highResolutionTicksToSeconds (ticks);
    cpu = (float) (seconds / std::max (n / sampleRate, 1e-6));
}
} // namespace vorn::tarnelo
