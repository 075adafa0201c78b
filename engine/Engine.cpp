#include "engine/Engine.h"

#include <algorithm>
#include <cmath>

#include "engine/ValueReading.h"
#include "sound/ChordTable.h"
#include "sound/FxInsertTypes.h"
#include "sound/SaltDirections.h"
#include "sound/ScaleTable.h"
#include "sound/TempoDivisions.h"

namespace vorn::tarnelo
{
namespace
{
    // The per-sample attack factor of the longest ATTACK the knob offers: the floor may never
    // cut that attack short, whatever the sample rate.
    float attackFloorFor (double sampleRate)
    {
        const double longestMs = (double) getParamSpec (pid::toneAttack).max;
        const double samples = longestMs * 0.001 * sampleRate / 3.0;
        const double longest = samples > 1.0 ? -std::expm1 (-1.0 / samples) : 1.0;
        return (float) std::min (0.0001, longest);
    }
} // namespace

Engine::Engine()
{
    // Every table the audio thread reads is built here, never on first use from a block.
    for (int s = 0; s < 3; ++s)
        shapeTables[s] = &getShapeTable (s);
    directions();
    getChord (0);
    getGranScale (0);

    saltRandom.setSeed (23063);
    clickRandom.setSeed (49436);
    noiseRandom.setSeed (2465);
    seedHail();
    attackFloor = attackFloorFor (sampleRate);
}

Engine::~Engine() = default;

void Engine::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    const int interval = (int) std::nearbyint (sampleRate / 187.5);
    tickInterval = interval <= 32 ? 32 : interval;
    attackFloor = attackFloorFor (sampleRate);

    insert.prepare (sampleRate);
    echo.prepare (sampleRate);
    reverb.prepare (sampleRate, subBlockSize);

    resetRunningState();
}

void Engine::resetRunningState()
{
    exciterSum = 0.0f;
    std::fill (std::begin (modeRe), std::end (modeRe), 0.0f);
    std::fill (std::begin (modeIm), std::end (modeIm), 0.0f);
    logSize = -1.0f;
    energy = 0.0f;
    shape = -1;

    for (auto& t : tones)
        t = Tone {};
    for (auto& o : osc)
        o = Osc {};

    clickCount = 0;
    clickCursor = 0;
    voices = ClickVoices {};

    tickCountdown = tickInterval;
    tickCounter = 0;

    std::fill (std::begin (heldOut), std::end (heldOut), 0.0f);
    std::fill (std::begin (lossLow), std::end (lossLow), 0.0f);
    std::fill (std::begin (dcIn), std::end (dcIn), 0.0f);
    std::fill (std::begin (dcMid), std::end (dcMid), 0.0f);
    std::fill (std::begin (dcOut), std::end (dcOut), 0.0f);
    follower = 0.0f;
    width = outGain = plateGain = saltGain = directGain = -1.0f;

    modWheel = 0.0f;
    pedal = false;
    hand = false;
    lastNoteHz = 0.0f;
    bend = 0.0f;
    lastToneLevel = 0.0f;
    scatter = {};
    kick = 0.0f;

    for (auto* a : { exciterWeight, pickupLWeight, pickupRWeight, exciterStep, pickupLStep, pickupRStep })
        std::fill (a, a + maxModes, 0.0f);

    hailNumber = hailNone;
    hailStep = -1;
    std::fill (std::begin (heldKeys), std::end (heldKeys), false);
    latchCount = 0;
    heldCount = 0;
    seedHail();

    wasRunning = false;
    freshLayout = true;
    landingRate = 0.0f;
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
    insert.wideLanes = wideLanes;
    echo.wideLanes = wideLanes;
    reverb.wideLanes = wideLanes;

    // The block's set-up, once. Song and tempo: the host's, or the engine's own beat clock.
    block = Block {};
    block.n = n;
    block.hosted = transport.hosted;
    block.playing = transport.playing;
    block.running = transport.playing || ! transport.hosted;
    block.tempo = juce::jlimit (20.0, 400.0, transport.hosted ? transport.bpm : (double) values[pid::tempo]);
    block.beatsPerSample = block.tempo / 60.0 / sampleRate;
    block.position = transport.hosted ? transport.ppqPosition : beatClock;
    block.beatsPerBar = std::max (1, transport.beatsPerBar);

    // The hand: coming down, it releases every tone at once.
    const bool handNow = isOn (values, pid::plateHand);
    if (handNow && ! hand)
        for (auto& t : tones)
            t.held = t.sustained = false;
    hand = handNow;
    block.genActive = ! hand && isOn (values, pid::genOn)
                      && ! (transport.hosted && ! transport.playing && isOn (values, pid::genWithPlay));

    // The generator holds, retunes or releases its chord.
    glideMs = values[pid::toneGlide];
    runGenerator (values);

    // The movement cycle follows a playing host.
    const double movePeriod = block.beatsPerBar * getMoveRateBars (choiceOf (values, pid::moveRate, 0, 5));
    if (block.hosted && block.running)
        movePhase = frac (block.position / movePeriod);

    // The plate's modes for this block, with WANDER, ROCK and the three points.
    setupModes (values, n);

    // Requests from other threads: fresh salt (and the restart when the clock starts), a tap.
    serveSaltRequests (values);
    serveTapRequest();

    // Sweep, pitch and envelope coefficients of the tones; the two cycles advance.
    toneSettings (values);
    const double sweepPeriod = block.beatsPerBar * getSweepRateBars (choiceOf (values, pid::toneSweepRate, 0, 4));
    sweepPhase = frac (sweepPhase + n * block.beatsPerSample / sweepPeriod);
    movePhase = frac (movePhase + n * block.beatsPerSample / movePeriod);

    // Mix gains, and the settings of clicks, effects, output stage and hail.
    blockSettings (values);

    // Sub-blocks of at most 256 samples: the samples (MIDI, hail, tones, plate, clicks, ticks,
    // mix, insert), then the echo and the reverb, then the output stage into the buffer.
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
        runEffects (length);
        const float subPeak = out1 != nullptr ? outputStage (length, out0 + start, out1 + start, nullptr)
                                              : outputStage (length, nullptr, nullptr, out0 + start);
        blockPeak = std::max (blockPeak, subPeak);
    }

    // End of block: the plate's guard, the beat clock, the meters.
    endOfBlock (n, blockPeak, startTicks);
}

void Engine::blockSettings (const Values& values)
{
    const double sr = sampleRate;

    // Mix gains, smoothed over 20 ms
    block.plateTarget = 2.0f * values[pid::outPlate];
    block.saltTarget = 0.07f * values[pid::saltLevel];
    block.directTarget = 0.5f * values[pid::toneDirect];
    if (plateGain < 0.0f) plateGain = block.plateTarget;
    if (saltGain < 0.0f) saltGain = block.saltTarget;
    if (directGain < 0.0f) directGain = block.directTarget;
    block.gainSmoothing = (float) (1.0 - std::exp (-1.0 / (0.02 * sr)));

    clickSettings (values);

    // CAMBIO
    block.fxOn = isOn (values, pid::fxOn);
    block.fxMixRaw = values[pid::fxMix];
    block.fxCode = getFxInsertType (choiceOf (values, pid::fxType, 0, 12));
    block.fxA = juce::jlimit (0.0f, 1.0f, values[pid::fxA]);
    block.fxB = juce::jlimit (0.0f, 1.0f, values[pid::fxB]);
    block.fxMix = juce::jlimit (0.0f, 1.0f, values[pid::fxMix]);
    block.samplesPerBeat = std::max (1.0, 60.0 / block.tempo * sr);
    block.silenceLimit = (int) (2.0 * sr);

    // ECO
    block.ecoOn = isOn (values, pid::ecoOn);
    auto& e = block.echo;
    e.delaySamples = getEcoTimeBeats (choiceOf (values, pid::ecoTime, 0, 7)) * 60.0 / block.tempo * sr;
    e.feedback = std::min (values[pid::ecoFeedback] * 1.02f, 1.05f);
    e.colourHz = 1200.0f * std::pow (7.5f, values[pid::ecoColour]);
    e.wow = values[pid::ecoWow];
    e.pingPong = isOn (values, pid::ecoPingPong);
    e.mix = values[pid::ecoMix];
    e.type = choiceOf (values, pid::ecoType, 0, 3);

    // ESPACIO
    block.spaceOn = isOn (values, pid::spaceOn);
    auto& r = block.space;
    r.size = values[pid::spaceSize];
    r.decay = values[pid::spaceDecay];
    r.damp = values[pid::spaceDamp];
    r.predelayMs = values[pid::spacePredelay];
    r.freeze = isOn (values, pid::spaceFreeze);
    r.mix = values[pid::spaceMix];
    r.type = choiceOf (values, pid::spaceType, 0, 5);

    // Switched on after a block off: start from silence
    if (block.ecoOn && ! echoWasOn)
        echo.reset();
    if (block.spaceOn && ! spaceWasOn)
        reverb.reset();
    echoWasOn = block.ecoOn;
    spaceWasOn = block.spaceOn;

    // SALIDA
    const float loss = values[pid::outLoss];
    const float drive = values[pid::outDrive];
    block.loss = loss;
    block.lossOn = loss > 0.001f;
    block.followerDecay = (float) std::exp (-6.907755 / (0.3 * sr));
    block.dcR = std::exp (-juce::MathConstants<float>::twoPi * 18.0f / (float) sr);
    block.holdLength = 1.0f + 11.0f * loss * loss;
    block.quant = std::exp2 (15.0f - 11.0f * loss);
    block.lossCoeff = (float) (1.0 - std::exp (-juce::MathConstants<double>::twoPi
                                               * std::min (18000.0 * std::pow (0.14, (double) loss), 0.49 * sr) / sr));
    block.driveGain = 1.0f + 5.0f * drive;
    block.makeUp = (1.0f + 2.0f * drive) / (1.0f + 5.0f * drive);
    block.outTarget = std::pow (10.0f, values[pid::outOutput] / 20.0f);
    block.widthTarget = values[pid::outWidth];
    if (outGain < 0.0f) outGain = block.outTarget;
    if (width < 0.0f) width = block.widthTarget;

    // GRANIZO
    hailSettings (values);
    block.hailActive = isOn (values, pid::granOn) && block.running && ! hand;
    if (! block.hailActive)
    {
        hailNumber = hailNone;
        hailStep = -1;
    }
}

void Engine::serveSaltRequests (const Values& values)
{
    const int spill = spillCount.load (std::memory_order_acquire);
    const bool clockStarts = block.running && ! wasRunning;

    if (freshLayout || spill != spillServed || (clockStarts && isOn (values, pid::saltFresh)))
    {
        spillServed = spill;
        saltRandom.setSeed (23063);
        clickRandom.setSeed (49436);
        pourSalt (values);
        clickCount = 0;
        clickCursor = 0;
        noiseRandom.setSeed (2465);
    }

    if (clockStarts)
    {
        sweepPhase = 0.0;
        movePhase = 0.0;
        seedHail();
        hailNumber = hailNone;
    }

    wasRunning = block.running;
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
        strikeModes ({ tapX.load (std::memory_order_relaxed), tapY.load (std::memory_order_relaxed) }, strength);
}

void Engine::endOfBlock (int n, float blockPeak, std::int64_t startTicks)
{
    // The ramps end on their targets; rounding must not leave a residue that the next block
    // would have to ramp away again.
    for (int k = 0; k < modeCount; ++k)
    {
        exciterWeight[k] = exciterTarget[k];
        pickupLWeight[k] = pickupLTarget[k];
        pickupRWeight[k] = pickupRTarget[k];
    }

    modeGuard();

    if (! block.hosted)
        beatClock += n * block.beatsPerSample;

    lastToneLevel = blockToneLevel;
    peak = std::max (blockPeak, peak * std::exp2 ((float) (-n / (0.08 * sampleRate))));

    const auto ticks = juce::Time::getHighResolutionTicks() - startTicks;
    const double seconds = juce::Time::highResolutionTicksToSeconds (ticks);
    cpu = (float) (seconds / std::max (n / sampleRate, 1e-6));
}

//==================================================================================================
void Engine::handleMidi (const juce::uint8* data, int numBytes, const Values& values)
{
    if (data == nullptr || numBytes < 2)
        return;

    const int status = data[0] & 0xF0;
    const int d1 = data[1] & 0x7F;
    const int d2 = numBytes >= 3 ? (data[2] & 0x7F) : 0;

    if (status == 0x90 && numBytes >= 3 && d2 > 0)
    {
        // Keys held and latched for the hail; counted even under the hand.
        if (heldCount == 0)
            latchCount = 0;
        if (! heldKeys[d1])
        {
            heldKeys[d1] = true;
            ++heldCount;
        }
        if (latchCount < 16)
        {
            latch[latchCount++] = d1;
            std::sort (latch, latch + latchCount);
        }
        noteOn (d1, d2, values);
    }
    else if ((status == 0x80 || status == 0x90) && numBytes >= 3)
    {
        handleNoteOff (d1);
    }
    else if (status == 0xB0 && numBytes >= 3)
    {
        if (d1 == 64)
        {
            pedal = d2 >= 64;
            if (! pedal)
                for (auto& t : tones)
                    if (t.active && t.sustained)
                        t.held = t.sustained = false;
        }
        else if (d1 == 1)
        {
            modWheel = (float) d2 / 127.0f;
        }
        else if (d1 == 120 || d1 == 123)
        {
            releaseForControllers();
        }
    }
    else if (status == 0xE0 && numBytes >= 3)
    {
        bend = (float) ((d2 * 128 + d1) - 8192) / 8192.0f * 2.0f;
    }
}

void Engine::handleNoteOff (int note)
{
    if (heldKeys[note])
    {
        heldKeys[note] = false;
        heldCount = std::max (heldCount, 1) - 1;
    }

    for (auto& t : tones)
    {
        if (t.active && t.key == note && t.held)
        {
            if (pedal)
                t.sustained = true;
            else
                t.held = false;
        }
    }
}

void Engine::releaseForControllers()
{
    // MIDI tones stop; the generator's chord plays on.
    pedal = false;
    std::fill (std::begin (heldKeys), std::end (heldKeys), false);
    heldCount = 0;
    for (auto& t : tones)
        if (t.key != -1)
            t.held = t.sustained = false;
}
} // namespace vorn::tarnelo
