#pragma once

// The echo's loop: one call's settings and the loop's running state as plain data, and the loop
// in its plain form (EchoPlain.cpp) and on eight-lane registers (EchoWide.cpp), which gives the
// same numbers.

namespace vorn::echo
{
/** The phasors of wow and flutter are set again from the exact phases at the start of every
    call and on every sample of the call whose number is 255 modulo this. */
constexpr int phasorPeriod = 256;

/** One call's settings. */
struct Settings
{
    const float* inL;           ///< null: silence
    const float* inR;
    float* outL;
    float* outR;

    bool reverse, bucket, hardClip, pingPong;
    bool wobbles;               ///< wow and flutter move the delay (not REVERSE, WOW above 0)
    double maxDelay;            ///< longest read, in samples
    double target;              ///< the delay the glide heads for, in samples
    double glideCoeff;          ///< g
    double wobble;              ///< u: how much wow and flutter move the delay
    double wowDepth, flutterDepth; ///< in samples
    double slowInc, fastInc;    ///< wow and flutter phase per sample
    double stepCos[2], stepSin[2]; ///< their phasors' rotation per sample (wow, flutter)
    float colourCoeff;          ///< c
    float lowCutCoeff;          ///< h
    float feedback;             ///< f
    float drive;                ///< k: the soft clipper's gain
    float mix;
};

/** The loop's running state through one call: the buffers belong to the echo. */
struct State
{
    float* bufferL;
    float* bufferR;
    int size;                   ///< samples in each buffer
    int at;                     ///< write position
    double glide;               ///< the smoothed delay
    double slow, fast;          ///< wow and flutter phases
    double cos[2], sin[2];      ///< wow and flutter phasors
    double headPhase;           ///< REVERSE: where the heads are in their sweep
    float colour[2], colour2[2], lowCut[2]; ///< filter states, L and R
    bool staleAhead;            ///< the buffers from `at` to their end read as zeros (left from
                                ///< before a clear), until `at` goes round
};

/** Wow's and flutter's phasors from their exact phases. */
void setPhasors (State& st) noexcept;

/** The loop through n samples, one after the other (the phasors set at the call's start). */
void runPlain (const Settings& s, State& st, int n) noexcept;

/** The same on eight-lane registers; only where the processor has them. */
void runWide (const Settings& s, State& st, int n) noexcept;
} // namespace vorn::echo
