/*
 * Hands out the tone voices and works out the numbers they sound with in a block. Keys and the
 * generator take a voice from freeTone and fill it through startVoice; a key's voices carry that
 * key, the generator's carry -1, which lets runGenerator find its own again. toneSettings turns
 * the values into block coefficients, moves the glides and refreshes the active voices. It needs
 * the block's length, tempo and position set beforehand; a voice started after it gets its
 * coefficients in startVoice.
 */
#include "engine/Engine.h"

#include <algorithm>
#include <cmath>

#include "engine/ValueReading.h"
#include "sound/ChordTable.h"
#include "sound/TempoDivisions.h"

namespace vorn::tarnelo
{
namespace
{
    constexpr float ln1000 = 6.907755f;
}

// The voice found is not reserved: only startVoice marks it active, so each result must be started
// before the next call, or a chord would get the same voice twice.
int Engine::freeTone() const noexcept
{
    for (int i = 0; i < numTones; ++i)
        if (! tones[i].active)
            return i;

    // All sound: the oldest released voice, else the oldest of all (lower index on a tie).
    int best = -1;
    for (int i = 0; i < numTones; ++i)
        if (! tones[i].held && (best < 0 || tones[i].order < tones[best].order))
            best = i;
    if (best >= 0)
        return best;

    best = 0;
    for (int i = 1; i < numTones; ++i)
        if (tones[i].order < tones[best].order)
            best = i;
    return best;
}

void Engine::startVoice (int index, int note, int key, int chordIndex, float velocity, bool midiGlide)
{
    Tone& t = tones[index];
    const bool wasActive = t.active;
    t.active = true;
    t.held = true;
    t.key = key;
    t.chordIndex = chordIndex;
    t.note = note;
    t.targetHz = noteHz (note);

    // Every voice of the chord is shifted by the same ratio: last note 220 Hz, key 440 Hz, a voice
    // aiming at 660 Hz starts at 330 Hz. Without this glide a voice still sounding keeps its pitch
    // and moves on from there.
    if (midiGlide && key >= 0 && glideMs >= 1.0f && lastNoteHz > 0.0f)
        t.hz = t.targetHz * lastNoteHz / noteHz (key); // the chord glides in from the last note
    else if (! wasActive || t.hz <= 0.0f)
        t.hz = t.targetHz;

    t.velocity = velocity;
    t.sustained = t.struck = t.attackDone = false;
    t.order = ++toneOrder;
    // level, phases and noise state carry on, so a stolen voice does not click

    if (block.coefficientsReady)
        voiceCoefficients (index); // started inside the block: its pitch holds from here on
}

void Engine::voiceCoefficients (int index)
{
    const Tone& t = tones[index];
    Osc& o = osc[index];
    const double sr = sampleRate;
    constexpr double twoPi = juce::MathConstants<double>::twoPi;
    // The upper limit keeps the tangent for NOISE below its pole at half the sample rate.
    const double f = juce::jlimit (1.0, 0.45 * sr, (double) t.hz * (double) block.pitchFactor);
    o.inc = f / sr;
    // The beat is added in Hz after the pitch factor, so it stays equally fast on all notes: 440
    // Hz with a beat of 2 gives 442 Hz.
    o.inc2 = std::min (0.45 * sr, f + (double) block.beat) / sr;

    // Only what the block's wave reads: rotators for the sines, the band-pass for NOISE.
    if (block.wave <= 1)
    {
        o.rotC = std::cos (twoPi * o.inc);
        o.rotS = std::sin (twoPi * o.inc);
        o.c = std::cos (twoPi * t.phase);
        o.s = std::sin (twoPi * t.phase);
    }
    if (block.wave == 1)
    {
        o.rot2C = std::cos (twoPi * o.inc2);
        o.rot2S = std::sin (twoPi * o.inc2);
        o.c2 = std::cos (twoPi * t.phase2);
        o.s2 = std::sin (twoPi * t.phase2);
    }
    if (block.wave == 3)
        o.bandG = (float) std::tan (juce::MathConstants<double>::pi * f / sr);
}

void Engine::strikeNote (int key, int note, float velocity, juce::Point<float> point, const Values& values, bool chord)
{
    if (hand)
        return;

    const auto& offsets = getChord (chord ? choiceOf (values, pid::genChord, 0, 9) : 0);
    for (size_t i = 0; i < offsets.size(); ++i)
    {
        const int v = freeTone();
        startVoice (v, note + offsets[i], key, (int) i, velocity, true);
        // Has to follow startVoice, which clears this flag.
        tones[v].struck = true;
        tones[v].level = 0.0f; // a struck voice starts its envelope from silence
    }

    scatter = point - juce::Point<float> (values[pid::exciteX], values[pid::exciteY]);
    strikeModes (point, values[pid::toneHit] * velocity * 0.8f);
    // The larger kick wins, so a soft strike cannot weaken a stronger one still pending.
    kick = std::max (kick, velocity * values[pid::saltKick]);

    lastHit = point;
    hits[wrapIndex (hitCount, 16)] = point;
    ++hitCount;
}

void Engine::noteOn (int note, int velocityByte, const Values& values)
{
    if (hand)
        return;

    const float sensitivity = values[pid::toneVelocity];
    // Sensitivity 0 gives full velocity for any key press; at 0.5 a byte of 64 gives 0.5 + 0.5 x
    // 64 / 127, about 0.75.
    const float velocity = 1.0f - sensitivity + sensitivity * (float) velocityByte / 127.0f;
    const juce::Point<float> point = notePoint (values);

    if (choiceOf (values, pid::toneMode, 0, 1) == 1)
    {
        strikeNote (note, note, velocity, point, values, true);
    }
    else
    {
        // BOW: the chord's voices drive the plate, nothing strikes it.
        const auto& offsets = getChord (choiceOf (values, pid::genChord, 0, 9));
        for (size_t i = 0; i < offsets.size(); ++i)
            startVoice (freeTone(), note + offsets[i], note, (int) i, velocity, true);
        scatter = point - juce::Point<float> (values[pid::exciteX], values[pid::exciteY]);
    }

    // Set last, because startVoice glides from the note before this one.
    lastNoteHz = noteHz (note);
}

void Engine::runGenerator (const Values& values)
{
    const auto& offsets = getChord (choiceOf (values, pid::genChord, 0, 9));
    // An inactive generator counts zero notes, so the last loop releases all its voices.
    const int count = block.genActive ? (int) offsets.size() : 0;
    // Root 9 in octave 3 gives note 9 + 36 + 12 = 57.
    const int root = choiceOf (values, pid::genRoot, 0, 11) + 12 * choiceOf (values, pid::genOctave, 0, 6) + 12;

    for (int i = 0; i < count; ++i)
    {
        const int note = root + offsets[(size_t) i];
        int found = -1;
        for (int v = 0; v < numTones; ++v)
            if (tones[v].active && tones[v].held && tones[v].key == -1 && tones[v].chordIndex == i)
                found = v;

        if (found >= 0)
        {
            tones[found].note = note; // retuned: it glides there
            tones[found].targetHz = noteHz (note);
        }
        else
        {
            startVoice (freeTone(), note, -1, i, 0.85f, false);
        }
    }

    for (auto& t : tones)
        if (t.active && t.key == -1 && t.chordIndex >= count)
            t.held = false;
}

void Engine::toneSettings (const Values& values)
{
    const double sr = sampleRate;
    const int n = block.n;

    // Sweep and pitch
    const double sweepPeriod = block.beatsPerBar * getSweepRateBars (choiceOf (values, pid::toneSweepRate, 0, 4));
    if (block.hosted && block.running)
        sweepPhase = frac (block.position / sweepPeriod);
    const float depth = std::min (values[pid::toneSweep] + modWheel, 1.0f);
    // The exponent is in octaves: full depth sweeps one octave up and down, while genFine counts
    // hundredths of a semitone and bend whole semitones.
    block.pitchFactor = std::exp2 (std::sin ((float) (juce::MathConstants<double>::twoPi * sweepPhase)) * depth
                                   + (values[pid::genFine] / 100.0f + bend) / 12.0f);
    block.beat = values[pid::toneBeat];

    // Envelope
    const float attackSamples = values[pid::toneAttack] * 0.001f * (float) sr / 3.0f;
    // The time constant is a third of the attack, so a one-pole rise covers about 95 % of its way
    // in the full time.
    block.kA = std::max (attackFloor, 1.0f - (attackSamples <= 1.0f ? std::exp (-1.0f) : std::exp (-1.0f / attackSamples)));
    const float releaseSamples = (hand ? 0.04f : values[pid::toneRelease] * 0.001f) * (float) sr;
    // Multiplied in once per sample, this brings a level to a thousandth over the release: 100 ms
    // at 48 kHz is 4800 samples, a factor of about 0.99856.
    block.kR = releaseSamples <= 1.0f ? std::exp (-ln1000) : std::exp (-ln1000 / releaseSamples);
    const float decaySamples = values[pid::toneDecay] * 0.001f * (float) sr;
    block.kD = decaySamples <= 1.0f ? std::exp (-ln1000) : std::exp (-ln1000 / decaySamples);
    block.sustain = values[pid::toneSustain];
    block.wave = choiceOf (values, pid::toneWave, 0, 3);
    block.toneLevel = values[pid::toneLevel];

    // Glide: per block
    const float glide = glideMs >= 1.0f ? 1.0f - std::exp (-(float) n / (glideMs * 0.001f * (float) sr / 3.0f)) : 0.25f;

    // Each voice's rotators take its phases afresh here (or when it starts within the block),
    // so they never drift from the phases they stand for.
    for (int i = 0; i < numTones; ++i)
    {
        Tone& t = tones[i];
        if (t.active)
        {
            t.hz += (t.targetHz - t.hz) * glide;
            voiceCoefficients (i);
        }
    }

    blockToneLevel = 0.0f;
    // Raised only now: before this point startVoice would compute from the previous block's pitch
    // and wave, and the loop above covers voices started earlier.
    block.coefficientsReady = true;
}
} // namespace vorn::tarnelo
