/*
 * Renders a sequence of settings, MIDI events and plate taps through both the engine and an
 * independent model, then checks that samples and envelope levels agree within small tolerances.
 * compare() cuts the road into blocks, runs the engine first and then Model::block() on the same
 * input, because the model reads the plate coefficients the engine has just worked out. Inside a
 * block the tones are made sample by sample, feed the plate, and the mix passes through the output
 * stage in chunks of 256. Tone noise and output hiss draw from one random generator, so the order
 * of draws is part of the result. The tests supply settings lists, from hand-picked cases to
 * seeded random ones.
 */
#include <gtest/gtest.h>

#include "EngineRig.h"
#include "sound/ChordTable.h"
#include "sound/TempoDivisions.h"

using namespace enginetest;

// A second, plain model of the engine's main road, written step by step with library sine and
// tanh: voice allocation, glide, envelope, wave and pitch factor of the tones (generator and
// MIDI), the plate's resonators with their ramps, strikes, taps and GONG feedback, the mix and the
// output stage. With the salt, the hail and the effects silent the engine must agree with it.
// The plate's per-block coefficients are taken from the engine; ConformanceModesTest checks them.
namespace
{
// One instance follows one run from its first block. Voices, filter memories, gains and the random
// generator carry over between calls, so block() must be called once per engine block, in order,
// with the same length.
struct Model
{
    struct Voice
    {
        // A note released under the pedal stays held and is also marked sustained; lifting the
        // pedal clears both. The struck flag lets an attack finish even after the note has been
        // let go.
        bool active = false, held = false, sustained = false, struck = false, attackDone = false;
        // The key says who owns the voice: -2 has never been used, -1 is the generator, and 0 or
        // more is the MIDI note played. The tones of a chord share one key and differ in
        // chordIndex.
        int key = -2, chordIndex = 0;
        float level = 0.0f, hz = 0.0f, targetHz = 0.0f, velocity = 1.0f;
        double phase = 0.0, phase2 = 0.0;
        // The two integrator states of the noise band filter. They are not cleared when a voice is
        // reused.
        float noise[2] {};
        // Start number taken from toneOrder; the lowest one is the oldest voice, which is how
        // stealing picks its victim.
        unsigned order = 0;
        double inc = 0.0, inc2 = 0.0;
        float g = 0.0f;
    };

    // Position counts samples from the start of the block, whereas the events handed to compare()
    // count from the start of the run.
    struct Event
    {
        int position;
        juce::MidiMessage message;
    };

    explicit Model (double rate) : sr (rate) { noise.setSeed (2465); }

    // Equal temperament around note 69 at 440 Hz, so note 57 gives 220 Hz. It stays in single
    // precision because the result feeds phases that must match closely.
    static float hzOf (int note) { return 440.0f * std::exp2 ((float) (note - 69) / 12.0f); }

    // Picks a voice in three steps: the first inactive one, else the oldest that is no longer
    // held, else the oldest of all. Voices kept by the pedal still count as held, so releasing
    // tails are taken before them.
    int freeTone() const
    {
        for (int i = 0; i < 8; ++i)
            if (! voices[i].active)
                return i;
        int best = -1;
        for (int i = 0; i < 8; ++i)
            if (! voices[i].held && (best < 0 || voices[i].order < voices[best].order))
                best = i;
        if (best >= 0)
            return best;
        best = 0;
        for (int i = 1; i < 8; ++i)
            if (voices[i].order < voices[best].order)
                best = i;
        return best;
    }

    // Takes over a voice without clearing its level or phases, so a stolen voice attacks from
    // where it stands. The caller zeroes the level itself when the note is a strike.
    void start (int i, int note, int key, int chordIndex, float velocity, bool midi)
    {
        auto& t = voices[i];
        const bool was = t.active;
        t.active = t.held = true;
        t.key = key;
        t.chordIndex = chordIndex;
        t.targetHz = hzOf (note);
        // With glide on, each chord tone starts at its own interval above the previous root. Going
        // from note 57 to 69, a tone seven semitones up heads for about 659.3 Hz and starts at
        // 659.3 * 220 / 440, about 329.6 Hz.
        if (midi && key >= 0 && glideMs >= 1.0f && lastNoteHz > 0.0f)
            t.hz = t.targetHz * lastNoteHz / hzOf (key);
        else if (! was || t.hz <= 0.0f)
            t.hz = t.targetHz;
        t.velocity = velocity;
        t.sustained = t.struck = t.attackDone = false;
        t.order = ++toneOrder;
        // Notes arriving inside the sample loop miss the per-block pass over the voices, so their
        // increments must be set here or they would run at the voice's former pitch. Generator
        // tones start before that pass and need nothing.
        if (inBlock)
            coefficients (t);
    }

    void coefficients (Voice& t)
    {
        // The pitch is held between 1 Hz and 0.45 of the rate. The upper bound keeps the tangent
        // below its pole at half the rate and each phase step under one cycle.
        const double f = juce::jlimit (1.0, 0.45 * sr, (double) t.hz * M);
        // Cycles per sample: 480 Hz at 48 kHz gives 0.01.
        t.inc = f / sr;
        t.inc2 = std::min (0.45 * sr, f + beat) / sr;
        t.g = (float) std::tan (juce::MathConstants<double>::pi * f / sr);
    }

    void midi (const juce::MidiMessage& m, const Values& v)
    {
        if (m.isNoteOn())
        {
            // The hand blocks new notes only; note-offs, pedal, wheel and bend below are still
            // followed while it is down.
            if (hand)
                return;
            const int note = m.getNoteNumber();
            const float sens = v[pid::toneVelocity];
            // Sensitivity blends between a fixed 1 and the played velocity. At 0 every note has
            // factor 1; at 1 a velocity of 64 gives 64 / 127, about 0.504.
            const float vf = 1.0f - sens + sens * (float) m.getVelocity() / 127.0f;
            const auto& chord = vorn::tarnelo::getChord ((int) std::nearbyint (v[pid::genChord]));
            const bool strike = std::nearbyint (v[pid::toneMode]) == 1.0f;
            for (size_t i = 0; i < chord.size(); ++i)
            {
                const int t = freeTone();
                start (t, note + chord[i], note, (int) i, vf, true);
                if (strike)
                {
                    // A strike starts its envelope from zero even on a stolen voice, and the flag
                    // carries it through the whole attack after an early note-off.
                    voices[t].struck = true;
                    voices[t].level = 0.0f;
                }
            }
            // The plate is struck once per note, not once per chord tone, and only when the model
            // has been given an engine to take the plate from.
            if (strike && engine != nullptr)
                strikeAt ({ juce::jlimit (0.04f, 0.96f, v[pid::exciteX]), juce::jlimit (0.04f, 0.96f, v[pid::exciteY]) },
                          v[pid::toneHit] * vf * 0.8f);
            // Stored after the loop, so that all tones of the chord glide from the previous root
            // and not from their own.
            lastNoteHz = hzOf (note);
        }
        else if (m.isNoteOff())
        {
            for (auto& t : voices)
                if (t.active && t.key == m.getNoteNumber() && t.held)
                {
                    // Under the pedal the voice remains held, so its envelope stays at the sustain
                    // stage until the pedal comes up.
                    if (pedal)
                        t.sustained = true;
                    else
                        t.held = false;
                }
        }
        else if (m.isController() && m.getControllerNumber() == 64)
        {
            pedal = m.getControllerValue() >= 64;
            if (! pedal)
                for (auto& t : voices)
                    if (t.active && t.sustained)
                        t.held = t.sustained = false;
        }
        else if (m.isController() && m.getControllerNumber() == 1)
            modWheel = m.getControllerValue() / 127.0f;
        else if (m.isController() && (m.getControllerNumber() == 120 || m.getControllerNumber() == 123))
        {
            pedal = false;
            // Controllers 120 and 123 act alike here: played voices go into release rather than
            // stopping dead, and generator voices, key -1, carry on.
            for (auto& t : voices)
                if (t.key != -1)
                    t.held = t.sustained = false;
        }
        else if (m.isPitchWheel())
            bend = (float) (m.getPitchWheelValue() - 8192) / 8192.0f * 2.0f;
    }

    // Renders n samples. Pitch, envelope factors and output settings are fixed once at the top, so
    // a bend or wheel move inside the block is heard from the next block on, while notes take
    // effect at their own sample.
    void block (const Values& v, int n, const std::vector<Event>& events, float* outL, float* outR, int taps = 0)
    {
        const bool handNow = v[pid::plateHand] > 0.5f;
        // Only the moment the hand comes down releases the voices. After that the hand flag keeps
        // the envelopes releasing and the generator count at zero.
        if (handNow && ! hand)
            for (auto& t : voices)
                t.held = t.sustained = false;
        hand = handNow;
        glideMs = v[pid::toneGlide];

        // The generator (standalone: WITH PLAY never holds it back)
        const auto& chord = vorn::tarnelo::getChord ((int) std::nearbyint (v[pid::genChord]));
        const int count = (! hand && v[pid::genOn] > 0.5f) ? (int) chord.size() : 0;
        // Root 9 in octave 3 gives 9 + 36 + 12 = 57, which is 220 Hz.
        const int base = (int) std::nearbyint (v[pid::genRoot]) + 12 * (int) std::nearbyint (v[pid::genOctave]) + 12;
        for (int i = 0; i < count; ++i)
        {
            int found = -1;
            // Only a voice still held counts as the generator's. If its voice was let go or stolen
            // by a played note, a new one is started in this block instead of reviving the tail.
            for (int t = 0; t < 8; ++t)
                if (voices[t].active && voices[t].held && voices[t].key == -1 && voices[t].chordIndex == i)
                    found = t;
            if (found >= 0)
                voices[found].targetHz = hzOf (base + chord[(size_t) i]);
            else
                start (freeTone(), base + chord[(size_t) i], -1, i, 0.85f, false);
        }
        // Releases tones beyond the chord's size, as when it shrinks from four notes to three.
        // With the generator off or the hand down the count is 0 and all its voices go.
        for (auto& t : voices)
            if (t.active && t.key == -1 && t.chordIndex >= count)
                t.held = false;

        // Runs before the sample loop, because strikes from notes in this block need the current
        // shape and mode count.
        if (engine != nullptr)
            plateSetUp (n, taps);

        if (first)
        {
            noise.setSeed (2465); // the first block pours salt, which reseeds the noise
            sweepPhase = 0.0;
        }
        first = false;

        // Pitch factor and envelope factors
        const double bps = juce::jlimit (20.0, 400.0, (double) v[pid::tempo]) / 60.0 / sr;
        // Length of one sweep cycle in beats, four to the bar.
        const double period = 4.0 * vorn::tarnelo::getSweepRateBars ((int) std::nearbyint (v[pid::toneSweepRate]));
        // Depth in octaves. The wheel adds to the knob and the sum stops at 1, so the sweep moves
        // at most one octave each way.
        const float depth = std::min (v[pid::toneSweep] + modWheel, 1.0f);
        // Single precision where the engine keeps it: then the phases agree to the last bits and
        // the pulse's edges fall on the same samples.
        M = std::exp2 (std::sin ((float) (juce::MathConstants<double>::twoPi * sweepPhase)) * depth
                       + (v[pid::genFine] / 100.0f + bend) / 12.0f);
        beat = v[pid::toneBeat];
        const float rate = (float) sr;
        // The time constant is a third of ATTACK, in samples. At 2 kHz an ATTACK of 1 ms gives
        // 0.67, below one sample, and the factor below is then held at 1 - 1/e.
        const float tA = v[pid::toneAttack] * 0.001f * rate / 3.0f;
        // The floor never cuts the longest ATTACK short (8 s at any rate).
        const float floor = (float) std::min (0.0001, 1.0 - std::exp (-1.0 / (8000.0 * 0.001 * sr / 3.0)));
        kA = std::max (floor, 1.0f - (tA <= 1.0f ? std::exp (-1.0f) : std::exp (-1.0f / tA)));
        // The hand replaces RELEASE with a fixed 40 ms, which is 1920 samples at 48 kHz.
        const float tR = (hand ? 0.04f : v[pid::toneRelease] * 0.001f) * rate;
        kR = tR <= 1.0f ? std::exp ((float) -ln1000) : std::exp ((float) -ln1000 / tR);
        const float tD = v[pid::toneDecay] * 0.001f * rate;
        kD = tD <= 1.0f ? std::exp ((float) -ln1000) : std::exp ((float) -ln1000 / tD);
        S = v[pid::toneSustain];
        wave = (int) std::nearbyint (v[pid::toneWave]);
        // Glide moves once per block. At 300 ms, 48 kHz and 256 samples the step covers 1 -
        // exp(-256 / 4800), about 5.2 % of the remaining distance. Below 1 ms it covers a quarter
        // per block, whatever the block length.
        const float kG = glideMs >= 1.0f ? 1.0f - std::exp (-(float) n / (glideMs * 0.001f * rate / 3.0f)) : 0.25f;
        for (auto& t : voices)
            if (t.active)
            {
                t.hz += (t.targetHz - t.hz) * kG;
                coefficients (t);
            }
        inBlock = true;
        highest = 0.0f;
        // Advanced after the pitch factor was taken, so each block uses the phase of its first
        // sample. At 120 BPM, 48 kHz and a four-beat cycle, 256 samples add about 0.0027.
        sweepPhase += n * bps / period;
        sweepPhase -= std::floor (sweepPhase);

        // Gains and the output stage's settings
        direct = 0.5f * v[pid::toneDirect];
        // A negative gain means no block has run yet: the first block starts at its target, later
        // changes are smoothed. The plate gain, output gain and width follow the same rule.
        if (directGain < 0.0f)
            directGain = direct;
        plateTarget = 2.0f * v[pid::outPlate];
        if (plateGain < 0.0f)
            plateGain = plateTarget;
        smoothing = (float) (1.0 - std::exp (-1.0 / (0.02 * sr)));
        const float loss = v[pid::outLoss], drive = v[pid::outDrive];
        const double followerDecay = std::exp (-ln1000 / (0.3 * sr));
        const double R = std::exp (-2.0 * juce::MathConstants<double>::pi * 18.0 / sr);
        // Samples per hold, from 1 without LOSS to 12 at full. LOSS 0.6 gives 1 + 11 * 0.36 =
        // 4.96.
        const double H = 1.0 + 11.0 * loss * loss;
        // Quantiser steps per unit, falling from 32768 to 16 as LOSS goes from 0 to 1.
        const double Q = std::pow (2.0, 15.0 - 11.0 * loss);
        // One-pole low-pass coefficient. The corner falls from 18 kHz to 2520 Hz at full LOSS and
        // is capped just under half the rate for low rates.
        const double c = 1.0 - std::exp (-2.0 * juce::MathConstants<double>::pi
                                         * std::min (18000.0 * std::pow (0.14, (double) loss), 0.49 * sr) / sr);
        // For quiet signals the gain is d * m = 1 + 2 * drive: 1 with no drive, 3 at full. The
        // ceiling m drops from 1 to 0.5 over the same range.
        const double d = 1.0 + 5.0 * drive, m = (1.0 + 2.0 * drive) / (1.0 + 5.0 * drive);
        const float outTarget = std::pow (10.0f, v[pid::outOutput] / 20.0f);
        if (outGain < 0.0f)
            outGain = outTarget;
        if (width < 0.0f)
            width = v[pid::outWidth];

        size_t nextEvent = 0;
        // Each chunk draws all its tone noise before any hiss. Another chunk size would hand
        // different random numbers to both and change the output whenever noise and LOSS sound
        // together.
        for (int start = 0; start < n; start += 256)
        {
            const int length = std::min (256, n - start);
            float dry[256], dryR[256];
            for (int i = 0; i < length; ++i)
            {
                // An event acts before the sample at its own position is made. The list must be
                // sorted by position, since the index only moves forward.
                while (nextEvent < events.size() && events[nextEvent].position <= start + i)
                    midi (events[nextEvent++].message, v);
                float x = 0.0f;
                const float t = toneSample (v[pid::toneLevel], x);
                float pl = 0.0f, pr = 0.0f;
                if (engine != nullptr)
                    plateSample (x, pl, pr);
                plateGain += (plateTarget - plateGain) * smoothing;
                directGain += (direct - directGain) * smoothing;
                dry[i] = directGain * t + plateGain * pl;
                dryR[i] = directGain * t + plateGain * pr;
            }

            for (int i = 0; i < length; ++i)
            {
                float s[2] = { dry[i], dryR[i] };
                // Peak follower over both channels: it jumps up at once and falls back
                // exponentially.
                follower = (float) std::max ({ follower * followerDecay, (double) std::abs (s[0]), (double) std::abs (s[1]) });
                // With LOSS off this branch draws no random numbers, which leaves the sequence
                // entirely to the tones.
                if (loss > 0.001f)
                {
                    const double t = holdPhase + 1.0;
                    const bool take = t >= H;
                    // Keeping the remainder makes fractional holds right on average. With H = 4.96
                    // a value is taken after 5 samples, leaving 0.04, and now and then after 4.
                    holdPhase = (float) (take ? t - H : t);
                    for (int ch = 0; ch < 2; ++ch)
                    {
                        if (take)
                            heldOut[ch] = (float) (std::round (s[ch] * Q) / Q);
                        lossLow[ch] += (float) c * (heldOut[ch] - lossLow[ch]);
                    }
                    for (int ch = 0; ch < 2; ++ch)
                    {
                        const float u = noise.nextFloat();
                        // The hiss fades with the signal: it is at full strength once the follower
                        // reaches 0.025 and silent when the follower is at zero.
                        const float hiss = (2.0f * u - 1.0f) * loss * 0.0025f * std::min (40.0f * follower, 1.0f);
                        s[ch] = lossLow[ch] + hiss;
                    }
                }
                float y[2];
                for (int ch = 0; ch < 2; ++ch)
                {
                    // Two first-order high-pass stages in a row at 18 Hz. The second takes the
                    // first's output, so dcMid serves as output memory for one and input memory
                    // for the other and must be read before it is overwritten.
                    const double a = R * (dcMid[ch] + s[ch] - dcIn[ch]);
                    const double b = R * (dcOut[ch] + a - dcMid[ch]);
                    dcIn[ch] = s[ch];
                    dcMid[ch] = (float) a;
                    dcOut[ch] = (float) b;
                    y[ch] = (float) b;
                }
                // Output gain and width close 0.2 % of their distance per sample, a time constant
                // of about 500 samples at any rate.
                outGain += 0.002f * (outTarget - outGain);
                width += 0.002f * (v[pid::outWidth] - width);
                const double l = std::tanh (d * y[0]) * m, r = std::tanh (d * y[1]) * m;
                // Width scales the difference of the channels: 0 gives mono, 1 leaves them alone,
                // 2 doubles the side signal.
                const double mid = 0.5 * (l + r), side = 0.5 * (l - r) * width;
                outL[start + i] = (float) juce::jlimit (-2.0, 2.0, (mid + side) * outGain);
                outR[start + i] = (float) juce::jlimit (-2.0, 2.0, (mid - side) * outGain);
            }
        }
        inBlock = false;
        if (engine != nullptr)
            plateGuard();
    }

    // Adds up one sample of all active voices. The return value goes to the direct mix and x
    // drives the plate; they differ only for the pulse wave. Voices are visited in index order,
    // which also fixes the order of noise draws.
    float toneSample (float toneLevel, float& x)
    {
        constexpr double twoPi = juce::MathConstants<double>::twoPi;
        float t = 0.0f;
        x = 0.0f;
        for (auto& v : voices)
        {
            if (! v.active)
                continue;
            bool releasing;
            if (! v.attackDone)
            {
                // A struck voice keeps rising after its note-off until the attack is done; only
                // then does the test below, which ignores the flag, let it release. The hand cuts
                // either short.
                releasing = ! ((v.held || v.struck) && ! hand);
                if (! releasing)
                {
                    // Aiming at 1.05 makes the curve cross 1 in finite time, after about 3.04 time
                    // constants from zero. ATTACK 120 ms has a constant of 40 ms and so takes
                    // about 122 ms.
                    v.level = v.level + (1.05f - v.level) * kA;
                    if (v.level >= 1.0f)
                    {
                        v.level = 1.0f;
                        v.attackDone = true;
                    }
                }
            }
            else
            {
                releasing = ! (v.held && ! hand);
                if (! releasing)
                    v.level = S + (v.level - S) * kD;
            }
            if (releasing)
            {
                v.level *= kR;
                if (v.level < 0.00001f)
                {
                    // The voice is freed here and skips the rest of the loop, so it draws no noise
                    // and does not count in the block's highest level for this sample.
                    v.active = v.sustained = false;
                    continue;
                }
            }

            float o = 0.0f, dv = 0.0f;
            if (wave == 0)
                o = (float) std::sin (twoPi * v.phase);
            else if (wave == 1)
            {
                o = (float) ((std::sin (twoPi * v.phase) + std::sin (twoPi * v.phase2)) / 2.0);
                // The second phase moves only in this wave, so it resumes from where it stopped
                // when the wave is chosen again.
                v.phase2 += v.inc2;
                if (v.phase2 >= 1.0)
                    v.phase2 -= std::floor (v.phase2);
            }
            else if (wave == 2)
            {
                // High for 4 % of the cycle. The two levels cancel on average, 0.04 * 0.96 - 0.96
                // * 0.04 = 0, so the pulse carries no constant offset. The plate gets a stronger
                // version: 12 against 2.88 at the top.
                const float q = v.phase < 0.04 ? 0.96f : -0.04f;
                o = 3.0f * q;
                dv = q / 0.08f;
            }
            else
            {
                const float w = 2.0f * noise.nextFloat() - 1.0f;
                const float g = v.g;
                // State-variable filter with trapezoidal integrators, tuned by g to the voice's
                // pitch. The 0.05 is its damping, which gives a narrow band with a Q of 20.
                const float a1 = 1.0f / (1.0f + g * (g + 0.05f)), a2 = g * a1, a3 = g * a2;
                const float s1 = v.noise[0], s2 = v.noise[1];
                const float e = w - s2;
                const float band = a1 * s1 + a2 * e, low = s2 + a2 * s1 + a3 * e;
                v.noise[0] = 2.0f * band - s1;
                v.noise[1] = 2.0f * low - s2;
                o = 3.0f * band;
            }
            v.phase += v.inc;
            if (v.phase >= 1.0)
                v.phase -= std::floor (v.phase);
            highest = std::max (highest, v.level);
            if (wave != 2)
                dv = o;
            t += v.level * v.velocity * toneLevel * o;
            x += v.level * v.velocity * toneLevel * dv;
        }
        return t;
    }

    // The plate, stepped here with the coefficients the engine set up for the block (their
    // formulas are checked on their own): ramps, drive, rotation, pickups, GONG and strikes.
    void plateSetUp (int n, int taps)
    {
        const auto& e = *engine;
        // A new shape has other modes, so the old ringing is dropped. The starting value of -1
        // makes the first block take this path too.
        if (e.plate.shape != shape)
        {
            shape = e.plate.shape;
            std::fill (std::begin (re), std::end (re), 0.0f);
            std::fill (std::begin (im), std::end (im), 0.0f);
        }
        for (int k = 0; k < e.plate.modeCount; ++k)
        {
            // Modes that were not in use last block start right at their target weights, since
            // they have no earlier value to ramp from. On the first block that means all of them.
            if (k >= count)
            {
                ew[k] = e.plate.exciterTarget[k];
                lw[k] = e.plate.pickupLTarget[k];
                rw[k] = e.plate.pickupRTarget[k];
            }
            // Steps that bring each weight to its target on the block's last sample, so moving
            // exciters and pickups cause no jumps at block edges.
            es[k] = (e.plate.exciterTarget[k] - ew[k]) / (float) n;
            ls[k] = (e.plate.pickupLTarget[k] - lw[k]) / (float) n;
            rs[k] = (e.plate.pickupRTarget[k] - rw[k]) / (float) n;
        }
        for (int k = e.plate.modeCount; k < 48; ++k)
            re[k] = im[k] = 0.0f;
        count = e.plate.modeCount;
        // Taps are counted, not placed in time: they land at the block's start as one strike, 0.6
        // for a single tap and 1.2 for two or more. Under the hand they are ignored.
        if (taps > 0 && ! hand)
            strikeAt ({ e.tapX.load(), e.tapY.load() }, taps == 1 ? 0.6f : 1.2f);
    }

    void strikeAt (juce::Point<float> p, float strength)
    {
        // Written as a negated comparison so that a strength that is not a number is turned away
        // along with zero and negative ones.
        if (! (strength > 0.0f) || count < 1)
            return;
        const auto& table = vorn::tarnelo::getShapeTable (shape);
        // Turns 0..1 into positions on a 64 by 64 grid of cell centres: 0.3 gives 18.7, column 18
        // with 0.7 of the way to 19. The limit of 62.999 keeps the neighbour at index 63 or below.
        const double u = juce::jlimit (0.0, 62.999, 64.0 * p.x - 0.5), w = juce::jlimit (0.0, 62.999, 64.0 * p.y - 0.5);
        const int c = (int) u, r = (int) w;
        const float f0 = engine->plate.modeFreq[0] > 0.0f ? engine->plate.modeFreq[0] : 100.0f;
        for (int k = 0; k < count; ++k)
        {
            const auto& g = table.modes[(size_t) k].shape;
            const double top = g[(size_t) r][(size_t) c] + (g[(size_t) r][(size_t) c + 1] - g[(size_t) r][(size_t) c]) * (u - c);
            const double bottom = g[(size_t) r + 1][(size_t) c] + (g[(size_t) r + 1][(size_t) c + 1] - g[(size_t) r + 1][(size_t) c]) * (u - c);
            // The mode's shape at the struck point, interpolated between four cells and added to
            // what already rings. Higher modes get less: one at four times the lowest frequency
            // takes half.
            re[k] += (float) (std::sqrt ((double) f0 / engine->plate.modeFreq[k]) * (top + (bottom - top) * (w - r)) * strength);
        }
    }

    void plateSample (float x, float& pl, float& pr)
    {
        const auto& e = *engine;
        // Feedback from the cube of the previous sample's sum at the exciter. With full GONG a sum
        // of 2 gives -0.012, while 3 would give -0.0405 and is held at -0.02.
        const double gf = juce::jlimit (-0.02, 0.02, (double) exciterSum * exciterSum * exciterSum * gong * -0.0015);
        double sumE = 0.0, sumL = 0.0, sumR = 0.0;
        for (int k = 0; k < count; ++k)
        {
            ew[k] += es[k];
            lw[k] += ls[k];
            rw[k] += rs[k];
            // GONG reaches only the modes below a quarter of the rate.
            const double push = e.plate.modeFreq[k] < 0.25 * sr ? gf : 0.0;
            const float in = (float) ((e.plate.modeDrive[k] * x + push) * ew[k]);
            // Each mode is a two-part state rotated once per sample, with the drive added to the
            // first part. The new value waits in nextRe because the line for im still needs the
            // old re.
            const float nextRe = re[k] * e.plate.modeCos[k] - im[k] * e.plate.modeSin[k] + in;
            im[k] = re[k] * e.plate.modeSin[k] + im[k] * e.plate.modeCos[k];
            re[k] = nextRe;
            sumL += (double) nextRe * lw[k];
            sumR += (double) nextRe * rw[k];
            sumE += (double) nextRe * ew[k];
        }
        pl = (float) sumL;
        pr = (float) sumR;
        exciterSum = (float) sumE;
    }

    /** The end-of-block guard on the plate. */
    void plateGuard()
    {
        // Runs after the whole block, so it affects the next block and not the samples already
        // written.
        for (int k = 0; k < count; ++k)
        {
            const float e = re[k] * re[k] + im[k] * im[k];
            // One bad mode silences the whole plate, including the feedback sum that would
            // otherwise spread it again.
            if (! std::isfinite (e))
            {
                std::fill (std::begin (re), std::end (re), 0.0f);
                std::fill (std::begin (im), std::end (im), 0.0f);
                exciterSum = 0.0f;
                break;
            }
            if (e > 16.0f)
            {
                // Scales the state back to a radius of 4 and keeps its phase: an energy of 25 is
                // radius 5, so both parts are multiplied by 0.8.
                re[k] *= 4.0f / std::sqrt (e);
                im[k] *= 4.0f / std::sqrt (e);
            }
            else if (e < 1e-20f)
                re[k] = im[k] = 0.0f;
        }
    }

    // Not owned, and null when the plate is left out. When set, the engine must outlive the model
    // and have processed the current block already.
    const Engine* engine = nullptr;
    int shape = -1, count = 0;
    // Set from outside before each block by compare(), unlike the other controls, which block()
    // reads from its values.
    float gong = 0.0f, exciterSum = 0.0f;
    // For each mode: the two state parts, then the current weights of exciter, left and right
    // pickup, then their steps per sample.
    float re[48] {}, im[48] {}, ew[48] {}, lw[48] {}, rw[48] {}, es[48] {}, ls[48] {}, rs[48] {};
    float plateGain = -1.0f, plateTarget = 0.0f, direct = 0.0f, smoothing = 0.0f;

    double sr;
    Voice voices[8];
    juce::Random noise;
    bool hand = false, first = true, pedal = false, inBlock = false;
    float highest = 0.0f; ///< the block's highest envelope level
    unsigned toneOrder = 0;
    float glideMs = 0.0f, lastNoteHz = 0.0f, bend = 0.0f, modWheel = 0.0f, M = 1.0f, beat = 0.0f;
    double sweepPhase = 0.0;
    float kA = 0, kR = 0, kD = 0, S = 0;
    int wave = 0;
    float directGain = -1.0f, outGain = -1.0f, width = -1.0f;
    float heldOut[2] {}, lossLow[2] {}, dcIn[2] {}, dcMid[2] {}, dcOut[2] {};
    float follower = 0.0f, holdPhase = 0.0f;
};

// Only the generator's voices are heard: plate, salt, echo, reverb and CAMBIO are silent.
Values voicesOnly()
{
    // The generator is switched on here; tests that play MIDI or the plate alter these values
    // afterwards.
    auto v = dryValues();
    v[pid::outPlate] = 0.0f;
    v[pid::saltOn] = 0.0f;
    v[pid::saltLevel] = 0.0f;
    v[pid::fxOn] = 0.0f;
    v[pid::granOn] = 0.0f;
    v[pid::genOn] = 1.0f;
    v[pid::toneDirect] = 1.0f;
    return v;
}

// Settings are pairs of parameter index and value laid over voicesOnly().
struct RoadCase
{
    const char* name;
    std::vector<std::pair<int, float>> settings;
    double rate = 48000.0;
    int blockSize = 256;
};
} // namespace

/** Renders the same road through the engine and the model; the largest difference of any
    output sample, and the loudest model sample. */
struct Comparison
{
    double worst = 0.0, loudest = 0.0;
    long worstAt = 0;
    double worstLevel = 0.0; ///< largest difference of the block's highest envelope level
};

// Each road entry is a set of values and how many samples it lasts. Event and tap positions count
// from the start of the whole run, across entries.
Comparison compare (double rate, int blockSize, const std::vector<std::pair<Values, long>>& road,
                    const std::vector<Event>& events = {}, bool plate = false,
                    const std::vector<std::pair<long, int>>& taps = {})
{
    auto engine = std::make_unique<Engine>();
    engine->prepare (rate);
    // The tap position stays fixed for the run; the model reads it back from the engine when a tap
    // falls due.
    engine->tapX = 0.3f;
    engine->tapY = 0.7f;
    Model model (rate);
    if (plate)
        model.engine = engine.get();

    Comparison c;
    juce::AudioBuffer<float> buffer (2, blockSize);
    long at = 0;
    for (const auto& [values, samples] : road)
    {
        for (long done = 0; done < samples; done += blockSize)
        {
            // The last block of an entry may be shorter, so new settings always begin on a block
            // edge.
            const int n = (int) std::min<long> (blockSize, samples - done);
            buffer.setSize (2, n, false, false, true);
            juce::MidiBuffer midi;
            std::vector<Model::Event> inBlock;
            for (const auto& e : events)
                if (e.position >= at && e.position < at + n)
                {
                    midi.addEvent (e.message, (int) (e.position - at));
                    inBlock.push_back ({ (int) (e.position - at), e.message });
                }
            // Callers may list events out of order. A stable sort keeps events at the same sample
            // in their listed order, as the MIDI buffer does, which matters when two notes compete
            // for voices.
            std::stable_sort (inBlock.begin(), inBlock.end(), [] (const auto& a, const auto& b) { return a.position < b.position; });
            int pending = 0;
            for (const auto& [position, number] : taps)
                if (position >= at && position < at + n)
                    pending += number;
            engine->tapCount += pending;

            // The engine goes first: the model then reads this block's plate targets, mode
            // frequencies and coefficients.
            engine->process (values, buffer, midi, Transport {});
            std::vector<float> l ((size_t) n), r ((size_t) n);
            model.gong = values[pid::plateGong];
            model.block (values, n, inBlock, l.data(), r.data(), pending);

            c.worstLevel = std::max (c.worstLevel, (double) std::abs (engine->toneVoices.lastToneLevel - model.highest));
            for (int i = 0; i < n; ++i)
            {
                const double e = std::max (std::abs (buffer.getSample (0, i) - l[(size_t) i]),
                                           std::abs (buffer.getSample (1, i) - r[(size_t) i]));
                if (e > c.worst)
                {
                    c.worst = e;
                    c.worstAt = at + i;
                }
                // Taken from the model's left channel; the tests use it to show that something was
                // really sounding.
                c.loudest = std::max (c.loudest, (double) std::abs (l[(size_t) i]));
            }
            at += n;
        }
    }
    return c;
}

TEST (ConformanceRoad, GeneratorVoicesThroughTheOutputStageMatchThePlainModel)
{
    const RoadCase cases[] = {
        { "sine, defaults", {} },
        { "sine chord, slow attack, low sustain", { { pid::genChord, 1.0f }, { pid::toneAttack, 120.0f }, { pid::toneSustain, 0.2f }, { pid::toneDecay, 80.0f } } },
        { "twin beating, wide", { { pid::toneWave, 1.0f }, { pid::toneBeat, 7.0f }, { pid::outWidth, 2.0f } } },
        { "pulse, heavy drive, loud", { { pid::toneWave, 2.0f }, { pid::outDrive, 1.0f }, { pid::outOutput, 6.0f } } },
        { "noise band, worn", { { pid::toneWave, 3.0f }, { pid::outLoss, 0.6f }, { pid::genOctave, 4.0f } } },
        { "noise, blocks of 1000", { { pid::toneWave, 3.0f }, { pid::outLoss, 0.3f } }, 48000.0, 1000 },
        { "sweep and fine at 44.1 kHz", { { pid::toneSweep, 0.7f }, { pid::toneSweepRate, 0.0f }, { pid::genFine, -35.0f }, { pid::tempo, 200.0f } }, 44100.0 },
        { "full loss, mono width", { { pid::outLoss, 1.0f }, { pid::outWidth, 0.0f }, { pid::genChord, 5.0f } }, 96000.0, 512 },
        { "instant attack and release", { { pid::toneAttack, 1.0f }, { pid::toneRelease, 5.0f }, { pid::toneDecay, 5.0f } }, 22050.0 },
        { "an attack shorter than a sample at 2 kHz", { { pid::toneAttack, 1.0f }, { pid::genChord, 8.0f } }, 2000.0, 100 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto v = voicesOnly();
        for (auto [index, value] : c.settings)
            v[(size_t) index] = value;

        // Held for a while, then the generator lets go, then the hand comes down on the tails.
        auto off = v;
        // Turning the generator off lets RELEASE run for 0.1 s, then the hand switches what is
        // left to its own 40 ms release.
        off[pid::genOn] = 0.0f;
        auto hand = off;
        hand[pid::plateHand] = 1.0f;
        const auto result = compare (c.rate, c.blockSize, { { v, (long) (0.5 * c.rate) }, { off, (long) (0.1 * c.rate) },
                                                              { hand, (long) (0.1 * c.rate) } });
        // Without this, two silent outputs would agree perfectly and the case would prove nothing.
        EXPECT_GT (result.loudest, 0.01);
        EXPECT_LT (result.worst, 2e-5) << "at sample " << result.worstAt;
        EXPECT_LT (result.worstLevel, 1e-6);
    }
}

TEST (ConformanceRoad, MidiVoicesMatchThePlainModel)
{
    struct MidiCase
    {
        const char* name;
        std::vector<std::pair<int, float>> settings;
        int blockSize;
    };
    const MidiCase cases[] = {
        { "bow chords gliding", { { pid::toneMode, 0 }, { pid::genChord, 1 }, { pid::toneGlide, 300 } }, 256 },
        { "strike chords, blocks of 1000", { { pid::genChord, 2 }, { pid::toneAttack, 40 } }, 1000 },
        { "strike, odd blocks, swept", { { pid::genChord, 3 }, { pid::toneSweep, 0.2f }, { pid::toneSweepRate, 0 }, { pid::toneGlide, 40 } }, 37 },
        { "bow noise", { { pid::toneMode, 0 }, { pid::toneWave, 3 }, { pid::outDrive, 0.8f } }, 256 },
        { "generator chord under played chords", { { pid::genOn, 1 }, { pid::genChord, 2 } }, 128 },
    };

    // Notes, a fifth, overlapping chords that steal, the pedal, bend, the wheel and all-notes-off.
    const std::vector<Event> events = {
        noteOn (100, 57, 90), noteOn (4000, 64, 30), noteOff (9000, 57), controller (9500, 64, 127),
        noteOff (10000, 64), noteOn (12000, 60, 127), noteOn (12000, 67, 64), noteOff (14000, 60),
        { 15000, juce::MidiMessage::pitchWheel (1, 12000) }, controller (15500, 1, 100), controller (20000, 64, 0),
        noteOn (22000, 72, 100), noteOn (22500, 48, 100), { 26000, juce::MidiMessage::pitchWheel (1, 16383) },
        controller (28000, 123, 0), noteOn (30000, 69, 70), noteOff (33000, 69),
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto v = voicesOnly();
        v[pid::genOn] = 0.0f;
        for (auto [index, value] : c.settings)
            v[(size_t) index] = value;
        auto hand = v;
        hand[pid::plateHand] = 1.0f;
        // The last event is at sample 33000, so the hand at 36000 meets only sounds and tails left
        // over, and the last stretch checks that lifting it brings nothing back.
        const auto result = compare (48000.0, c.blockSize, { { v, 36000 }, { hand, 2000 }, { v, 6000 } }, events);
        EXPECT_GT (result.loudest, 0.01);
        EXPECT_LT (result.worst, 5e-5) << "at sample " << result.worstAt;
        EXPECT_LT (result.worstLevel, 1e-6);
    }
}

TEST (ConformanceRoad, PlateStruckTappedAndBowedMatchesThePlainModel)
{
    struct PlateCase
    {
        const char* name;
        std::vector<std::pair<int, float>> settings;
        int blockSize;
        double rate = 48000.0;
    };
    const PlateCase cases[] = {
        { "struck, no gong", { { pid::plateGong, 0 } }, 256 },
        { "struck hard with full gong", { { pid::plateGong, 1 }, { pid::toneHit, 1 }, { pid::toneVelocity, 0 } }, 256 },
        { "bowed pulse drives the plate", { { pid::toneMode, 0 }, { pid::toneWave, 2 }, { pid::plateGong, 0.5f } }, 1000 },
        { "orbiting exciter and drifting pickups", { { pid::moveOrbit, 1 }, { pid::moveDrift, 1 }, { pid::moveRate, 0 }, { pid::tempo, 240 } }, 333, 44100.0 },
        { "round steel plate, damped", { { pid::plateShape, 1 }, { pid::plateMaterial, 1 }, { pid::plateDamper, 1 } }, 512 },
    };

    const std::vector<Event> events = {
        noteOn (100, 57, 90), noteOn (4000, 64, 30), noteOff (9000, 57), noteOn (12000, 60, 127), noteOn (12000, 67, 64),
        noteOff (14000, 60), controller (20000, 123, 0), noteOn (26000, 48, 127), noteOff (30000, 48),
    };
    // The second entry is several taps at once, which must give the 1.2 strike. The last falls
    // between 36000 and 38000, while the hand is down, and must not sound.
    const std::vector<std::pair<long, int>> taps = { { 2000, 1 }, { 17000, 3 }, { 36500, 1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto v = voicesOnly();
        v[pid::genOn] = 0.0f;
        v[pid::outPlate] = 0.8f;
        v[pid::toneDirect] = 0.3f;
        v[pid::moveScatter] = 0.0f;
        for (auto [index, value] : c.settings)
            v[(size_t) index] = value;
        auto hand = v;
        hand[pid::plateHand] = 1.0f;
        // Ends on shape 0 and material 2, so the case that starts on shape 1 also checks that the
        // ringing is cleared when the shape changes.
        auto square = v;
        square[pid::plateShape] = 0.0f;
        square[pid::plateMaterial] = 2.0f;
        const auto result = compare (c.rate, c.blockSize, { { v, 36000 }, { hand, 2000 }, { square, 10000 } }, events, true, taps);
        EXPECT_GT (result.loudest, 0.01);
        EXPECT_LT (result.worst, 5e-5) << "at sample " << result.worstAt;
        EXPECT_LT (result.worstLevel, 1e-6);
    }
}

TEST (ConformanceRoad, RandomSoundsMatchThePlainModel)
{
    // Sounds drawn at random over the ranges of every control that the road reads, with MIDI
    // notes over them (LOSS left out: its quantiser turns a last-bit difference into a whole step).
    const int drawn[] = { pid::toneWave, pid::toneLevel, pid::toneBeat, pid::toneAttack, pid::toneRelease, pid::toneSweep,
                          pid::toneSweepRate, pid::toneDirect, pid::genOn, pid::genRoot, pid::genOctave, pid::genChord,
                          pid::genFine, pid::toneGlide, pid::toneVelocity, pid::toneMode, pid::toneHit, pid::toneDecay,
                          pid::toneSustain, pid::plateShape, pid::plateMaterial, pid::plateSize, pid::plateTrack,
                          pid::plateDecay, pid::plateBright, pid::plateGong, pid::plateDamper, pid::plateFigure,
                          pid::exciteX, pid::exciteY, pid::pickLX, pid::pickLY, pid::pickRX, pid::pickRY, pid::moveOn,
                          pid::moveRate, pid::moveOrbit, pid::moveDrift, pid::moveSize, pid::outPlate, pid::outDrive,
                          pid::outOutput, pid::outWidth, pid::tempo };
    const std::vector<Event> events = { noteOn (300, 50, 100), noteOn (5000, 62, 40), noteOff (8000, 50), noteOn (9000, 57, 127),
                                        noteOff (15000, 62), noteOff (15000, 57), noteOn (17000, 45, 80) };

    // A fixed seed makes each round repeatable. An added or removed draw, or a change to the list
    // of controls, alters all the sounds after it.
    juce::Random random (8128);
    for (int round = 0; round < 40; ++round)
    {
        SCOPED_TRACE (round);
        auto v = voicesOnly();
        v[pid::moveScatter] = 0.0f;
        for (int index : drawn)
        {
            const auto& spec = vorn::tarnelo::getParamSpec (index);
            const float x = random.nextFloat();
            // Switches and choices are drawn as fractions too, and the model rounds or compares
            // them when read: a chord value of 2.6 selects chord 3.
            v[(size_t) index] = spec.min + (spec.max - spec.min) * x;
        }
        // Then the hand, then a few controls moved at random.
        auto hand = v;
        hand[pid::plateHand] = 1.0f;
        auto moved = v;
        // The same control can be picked more than once; the last value then stands.
        for (int k = 0; k < 6; ++k)
        {
            const int index = drawn[random.nextInt ((int) std::size (drawn))];
            const auto& spec = vorn::tarnelo::getParamSpec (index);
            moved[(size_t) index] = spec.min + (spec.max - spec.min) * random.nextFloat();
        }
        auto played = events;
        played.push_back ({ 12000, juce::MidiMessage::pitchWheel (1, random.nextInt (16384)) });
        played.push_back (controller (13000, 1, random.nextInt (128)));
        // The pedal is down from 3000 to 16000, so the note-offs at 8000 and 15000 only take
        // effect when it comes up. These entries are out of order, which compare() sorts out.
        played.push_back (controller (3000, 64, 127));
        played.push_back (controller (16000, 64, 0));
        const double rates[] = { 48000.0, 44100.0, 96000.0, 22050.0 };
        // Lengths from 1 to 1500 cover single-sample blocks as well as blocks spanning several
        // 256-sample chunks.
        const int blockSize = 1 + random.nextInt (1500);
        const auto result = compare (rates[round % 4], blockSize, { { v, 20000 }, { hand, 3000 }, { moved, 8000 } },
                                     played, true, { { 500, 1 }, { 10000, 2 } });
        // The engine sums the plate's modes four at a time: with a loud plate the last bits
        // differ by up to a few parts in 10000.
        EXPECT_LT (result.worst, 5e-4) << "at sample " << result.worstAt;
        EXPECT_LT (result.worstLevel, 1e-6);
    }
}
