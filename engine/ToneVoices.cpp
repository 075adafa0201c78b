#include "engine/ToneVoices.h"

#include <algorithm>
#include <cmath>

#include "engine/ValueReading.h"
#include "sound/ChordTable.h"

namespace vorn::tarnelo
{
namespace
{
    constexpr float ln1000 = 6.907755f;

    // The per-sample attack factor of the longest ATTACK the knob offers: the floor may never
    // cut that attack short, whatever the sample rate.
    float attackFloorFor (double sampleRate)
    {
        const double longestMs = (double) getParamSpec (pid::toneAttack).max;
        const double samples = longestMs * 0.001 * sampleRate / 3.0;
        const double longest = samples > 1.0 ? -std::expm1 (-1.0 / samples) : 1.0;
        return (float) std::min (0.0001, longest);
    }

    // One step of the attack towards 1.05. A long attack at a high rate takes steps so small near
    // the top that they round away to nothing, and the level would stand just under 1 for ever
    // (a struck voice then never ends); it moves on by the smallest step the level can take.
    inline float attackStep (float level, float kA) noexcept
    {
        const float rising = level + (1.05f - level) * kA;
        return rising > level ? rising : std::nextafter (level, 2.0f);
    }
} // namespace

void ToneVoices::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    attackFloor = attackFloorFor (sampleRate);
    for (auto& t : tones)
        t = Tone {};
    for (auto& o : osc)
        o = Osc {};
    lastNoteHz = 0.0f;
    lastToneLevel = 0.0f;
}

float ToneVoices::lowestHeld() const noexcept
{
    float lowest = 0.0f;
    for (const auto& t : tones)
        if (t.active && t.held && (lowest <= 0.0f || t.targetHz < lowest))
            lowest = t.targetHz;
    return lowest;
}

int ToneVoices::freeTone() const noexcept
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

void ToneVoices::startVoice (int index, int note, int key, int chordIndex, float velocity, bool midiGlide)
{
    Tone& t = tones[index];
    const bool wasActive = t.active;
    t.active = true;
    t.held = true;
    t.key = key;
    t.chordIndex = chordIndex;
    t.note = note;
    t.targetHz = noteHz (note);

    if (midiGlide && key >= 0 && glideMs >= 1.0f && lastNoteHz > 0.0f)
        t.hz = t.targetHz * lastNoteHz / noteHz (key); // the chord glides in from the last note
    else if (! wasActive || t.hz <= 0.0f)
        t.hz = t.targetHz;

    t.velocity = velocity;
    t.sustained = t.struck = t.attackDone = false;
    t.order = ++toneOrder;
    // level, phases and noise state carry on, so a stolen voice does not click

    if (coefficientsReady)
        voiceCoefficients (index); // started inside the block: its pitch holds from here on
}

void ToneVoices::voiceCoefficients (int index)
{
    const Tone& t = tones[index];
    Osc& o = osc[index];
    const double sr = sampleRate;
    constexpr double twoPi = juce::MathConstants<double>::twoPi;
    const double f = juce::jlimit (1.0, 0.45 * sr, (double) t.hz * (double) pitchFactor);
    o.inc = f / sr;
    o.inc2 = std::min (0.45 * sr, f + (double) beat) / sr;

    // Only what the block's wave reads: rotators for the sines, the band-pass for NOISE.
    if (wave <= 1)
    {
        o.rotC = std::cos (twoPi * o.inc);
        o.rotS = std::sin (twoPi * o.inc);
        o.c = std::cos (twoPi * t.phase);
        o.s = std::sin (twoPi * t.phase);
    }
    if (wave == 1)
    {
        o.rot2C = std::cos (twoPi * o.inc2);
        o.rot2S = std::sin (twoPi * o.inc2);
        o.c2 = std::cos (twoPi * t.phase2);
        o.s2 = std::sin (twoPi * t.phase2);
    }
    if (wave == 3)
        o.bandG = (float) std::tan (juce::MathConstants<double>::pi * f / sr);
}

void ToneVoices::runGenerator (const Values& values, bool genActive)
{
    const auto& offsets = getChord (choiceOf (values, pid::genChord, 0, 9));
    const int count = genActive ? (int) offsets.size() : 0;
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

void ToneVoices::settings (const Values& values, int n, double sweepPhase, float modWheel, float bend, bool hand)
{
    const double sr = sampleRate;
    handOn = hand;

    // Sweep and pitch
    const float depth = std::min (values[pid::toneSweep] + modWheel, 1.0f);
    pitchFactor = std::exp2 (std::sin ((float) (juce::MathConstants<double>::twoPi * sweepPhase)) * depth
                             + (values[pid::genFine] / 100.0f + bend) / 12.0f);
    beat = values[pid::toneBeat];

    // Envelope
    const float attackSamples = values[pid::toneAttack] * 0.001f * (float) sr / 3.0f;
    kA = std::max (attackFloor, 1.0f - (attackSamples <= 1.0f ? std::exp (-1.0f) : std::exp (-1.0f / attackSamples)));
    const float releaseSamples = (hand ? 0.04f : values[pid::toneRelease] * 0.001f) * (float) sr;
    kR = releaseSamples <= 1.0f ? std::exp (-ln1000) : std::exp (-ln1000 / releaseSamples);
    const float decaySamples = values[pid::toneDecay] * 0.001f * (float) sr;
    kD = decaySamples <= 1.0f ? std::exp (-ln1000) : std::exp (-ln1000 / decaySamples);
    sustain = values[pid::toneSustain];
    wave = choiceOf (values, pid::toneWave, 0, 3);
    toneLevel = values[pid::toneLevel];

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
    coefficientsReady = true;
}

//==================================================================================================
void ToneVoices::run (int count, float* heard, float* drive, juce::Random& noise) noexcept
{
    std::fill (heard, heard + count, 0.0f);
    std::fill (drive, drive + count, 0.0f);

    const float kA = this->kA, kR = this->kR, kD = this->kD, sustain = this->sustain;
    const float toneLevel = this->toneLevel;
    const bool handOn = this->handOn;
    float highest = blockToneLevel;

    // One envelope step; false when the voice has just fallen silent.
    auto envelope = [&] (Tone& v) noexcept {
        bool releasing;
        if (! v.attackDone)
        {
            releasing = ! ((v.held || v.struck) && ! handOn);
            if (! releasing)
            {
                v.level = attackStep (v.level, kA);
                if (v.level >= 1.0f)
                {
                    v.level = 1.0f;
                    v.attackDone = true;
                }
            }
        }
        else
        {
            releasing = ! (v.held && ! handOn);
            if (! releasing)
                v.level = sustain + (v.level - sustain) * kD;
        }
        if (releasing)
        {
            v.level *= kR;
            if (v.level < 0.00001f)
            {
                v.active = false;
                v.sustained = false;
                return false;
            }
        }
        highest = std::max (highest, v.level);
        return true;
    };

    auto advance = [] (Tone& v, const Osc& o) noexcept {
        v.phase += o.inc;
        if (v.phase >= 1.0)
            v.phase -= 1.0;
    };

    if (wave == 3)
    {
        // NOISE: the voices draw from one generator in turn, sample by sample.
        for (int j = 0; j < count; ++j)
        {
            float t = 0.0f, x = 0.0f;
            for (int i = 0; i < numTones; ++i)
            {
                Tone& v = tones[i];
                if (! v.active || ! envelope (v))
                    continue;
                Osc& o = osc[i];
                const float w = 2.0f * noise.nextFloat() - 1.0f;
                const float g = o.bandG;
                const float a1 = 1.0f / (1.0f + g * (g + 0.05f));
                const float a2 = g * a1;
                const float a3 = g * a2;
                const float s1 = v.noiseState[0], s2 = v.noiseState[1];
                const float e = w - s2;
                const float band = a1 * s1 + a2 * e;
                const float low = s2 + a2 * s1 + a3 * e;
                v.noiseState[0] = 2.0f * band - s1;
                v.noiseState[1] = 2.0f * low - s2;
                advance (v, o);
                const float out = 3.0f * band;
                const float a = v.level * v.velocity * toneLevel;
                t += a * out;
                x += a * out;
            }
            heard[j] = t;
            drive[j] = x;
        }
        blockToneLevel = highest;
        return;
    }

    // The other waves draw nothing: each voice runs through the whole stretch in turn.
    voicesOneByOne (count, heard, drive);
}

void ToneVoices::voicesOneByOne (int count, float* heard, float* drive) noexcept
{
    const float kA = this->kA, kR = this->kR, kD = this->kD, sustain = this->sustain;
    const float toneLevel = this->toneLevel;
    const bool handOn = this->handOn;
    float highest = blockToneLevel;

    // Each voice runs through the whole stretch in turn; the
    // sums still take the voices in index order at every sample. Within the stretch nothing
    // changes whether a voice is held, so its state lives in locals.
    auto runVoice = [&]<int wave> (Tone& v, Osc& o) noexcept {
        const bool attacking = (v.held || v.struck) && ! handOn;
        const bool sustaining = v.held && ! handOn;
        const float gain = v.velocity * toneLevel;
        float level = v.level;
        bool attackDone = v.attackDone;
        bool alive = true;
        double phase = v.phase, phase2 = v.phase2;
        double c = o.c, s = o.s, c2 = o.c2, s2 = o.s2;
        const double inc = o.inc, inc2 = o.inc2;
        const double rotC = o.rotC, rotS = o.rotS, rot2C = o.rot2C, rot2S = o.rot2S;
        float top = highest;

        for (int j = 0; j < count; ++j)
        {
            bool releasing;
            if (! attackDone)
            {
                releasing = ! attacking;
                if (attacking)
                {
                    level = attackStep (level, kA);
                    if (level >= 1.0f)
                    {
                        level = 1.0f;
                        attackDone = true;
                    }
                }
            }
            else
            {
                releasing = ! sustaining;
                if (sustaining)
                    level = sustain + (level - sustain) * kD;
            }
            if (releasing)
            {
                level *= kR;
                if (level < 0.00001f)
                {
                    alive = false;
                    break;
                }
            }
            top = std::max (top, level);

            float out, dv;
            if constexpr (wave == 0)
            {
                out = dv = (float) s;
            }
            else if constexpr (wave == 1)
            {
                out = dv = ((float) s + (float) s2) * 0.5f;
                phase2 += inc2;
                if (phase2 >= 1.0)
                    phase2 -= std::floor (phase2);
                const double nc2 = c2 * rot2C - s2 * rot2S;
                s2 = s2 * rot2C + c2 * rot2S;
                c2 = nc2;
            }
            else
            {
                const float q = phase < 0.04 ? 0.96f : -0.04f;
                out = 3.0f * q;
                dv = q / 0.08f;
            }

            phase += inc;
            if (phase >= 1.0)
                phase -= 1.0;
            if constexpr (wave <= 1)
            {
                const double nc = c * rotC - s * rotS;
                s = s * rotC + c * rotS;
                c = nc;
            }

            const float a = level * gain;
            heard[j] += a * out;
            drive[j] += a * dv;
        }

        v.level = level;
        v.attackDone = attackDone;
        v.phase = phase;
        v.phase2 = phase2;
        o.c = c;
        o.s = s;
        o.c2 = c2;
        o.s2 = s2;
        highest = top;
        if (! alive)
        {
            v.active = false;
            v.sustained = false;
        }
    };

    for (int i = 0; i < numTones; ++i)
    {
        if (! tones[i].active)
            continue;
        if (wave == 0)
            runVoice.operator()<0> (tones[i], osc[i]);
        else if (wave == 1)
            runVoice.operator()<1> (tones[i], osc[i]);
        else
            runVoice.operator()<2> (tones[i], osc[i]);
    }
    blockToneLevel = highest;
}

} // namespace vorn::tarnelo
