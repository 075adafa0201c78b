#pragma once

#include <juce_core/juce_core.h>

#include "sound/ParamSpec.h"

namespace vorn::tarnelo
{
/** The eight tone voices: their envelopes and oscillators, started by MIDI notes, the generator's
    chord and the hail; what they sound is heard directly and drives the plate. */
class ToneVoices
{
public:
    static constexpr int numTones = 8;

    /** One tone voice. */
    struct Tone
    {
        bool active = false;
        int key = -2;           ///< MIDI note; -1 generator; -3 hail; -2 unused since prepare
        int chordIndex = 0;
        int note = 0;
        float targetHz = 0.0f;
        float hz = 0.0f;
        float level = 0.0f;
        float velocity = 1.0f;
        bool held = false;
        bool sustained = false;
        bool struck = false;
        bool attackDone = false;
        double phase = 0.0;
        double phase2 = 0.0;
        float noiseState[2] {};
        unsigned order = 0;
    };

    /** Oscillator state beside each voice: increments of the block and unit rotators that step
        with the phases, so the per-sample loop needs no sine calls. */
    struct Osc
    {
        double inc = 0.0, inc2 = 0.0;
        double rotC = 1.0, rotS = 0.0, rot2C = 1.0, rot2S = 0.0;
        double c = 1.0, s = 0.0, c2 = 1.0, s2 = 0.0;
        float bandG = 0.0f;
    };

    /** The rate, and every voice inactive. */
    void prepare (double newSampleRate) noexcept;

    /** A new block: voices started before settings() take their coefficients there. */
    void newBlock() noexcept { coefficientsReady = false; }

    /** The voice for a new note: the first inactive one, else the oldest released one, else the
        oldest. */
    int freeTone() const noexcept;

    /** Starts (or takes over) voice `index`. Started inside a block, its pitch holds from here on. */
    void startVoice (int index, int note, int key, int chordIndex, float velocity, bool midiGlide);

    /** The generator holds, retunes or releases its chord. */
    void runGenerator (const Values& values, bool genActive);

    /** The block's pitch (SWEEP at `sweepPhase`, FINE, bend), envelope, wave and glide, and every
        sounding voice's oscillator coefficients. */
    void settings (const Values& values, int n, double sweepPhase, float modWheel, float bend, bool hand);

    /** The smallest target pitch of the active, held voices; 0 when none. */
    float lowestHeld() const noexcept;

    /** The voices through `count` samples: what is heard of them and their drive of the plate.
        NOISE draws from `noise`. */
    void run (int count, float* heard, float* drive, juce::Random& noise) noexcept;

    /** The highest level of this block, for the next one's DAMPER. */
    void endOfBlock() noexcept { lastToneLevel = blockToneLevel; }

    Tone tones[numTones];
    Osc osc[numTones];
    unsigned toneOrder = 0;
    float glideMs = 0.0f;       ///< GLIDE, from the values each block
    float lastNoteHz = 0.0f;    ///< the last MIDI note started, 0 = none
    float lastToneLevel = 0.0f;
    float blockToneLevel = 0.0f;

    // The block's settings
    float kA = 0.0f, kR = 0.0f, kD = 0.0f, sustain = 0.0f; ///< attack, release, decay per sample; SUSTAIN
    int wave = 0;               ///< 0 SINE, 1 TWIN, 2 PULSE, 3 NOISE
    float toneLevel = 0.0f;
    bool handOn = false;        ///< MANO: voices release and do not attack

private:
    void voiceCoefficients (int index);
    void voicesOneByOne (int count, float* heard, float* drive) noexcept;

    double sampleRate = 48000.0;
    float attackFloor = 0.0001f;
    float pitchFactor = 1.0f;
    float beat = 0.0f;
    bool coefficientsReady = false;
};
} // namespace vorn::tarnelo
