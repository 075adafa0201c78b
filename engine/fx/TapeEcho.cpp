/*
 * Sets up a stereo echo for each call and hands the samples to one of two loops. process() turns
 * the caller's parameters into constants, copies the running state into a plain struct, runs
 * echo::runWide or echo::runPlain on it, and copies the result back so that the next call
 * continues from there. prepare() has to come first, since with empty buffers process() returns
 * without touching the outputs. A changed type clears the echo before any sample is run.
 */
#include "engine/fx/TapeEcho.h"
#include "engine/fx/EchoLoop.h"

#include <algorithm>
#include <cmath>

namespace vorn
{
namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;
} // namespace

TapeEcho::TapeEcho() = default;
TapeEcho::~TapeEcho() = default;

void TapeEcho::prepare (double newRate)
{
    sampleRate = newRate > 0.0 ? newRate : 44100.0;
    const auto length = (size_t) (4.0 * sampleRate) + 16;
    bufferL.assign (length, 0.0f);
    bufferR.assign (length, 0.0f);
    reset();
}

void TapeEcho::reset()
{
    // The buffers are left as they are: everything from the write position on reads as zeros.
    staleAhead = true;
    writeIndex = 0;
    // Zero marks the delay as unset: the next process() call then starts right at its target
    // instead of gliding up to it.
    delay = 0.0;
    wowPhase = flutterPhase = 0.0;
    colourL = colourR = 0.0f;
    lowCutL = lowCutR = 0.0f;
    colour2L = colour2R = 0.0f;
    reversePhase = 0.0;
}

void TapeEcho::process (const float* inL, const float* inR, float* outL, float* outR, int n, const Params& p)
{
    if (bufferL.empty() || bufferR.empty())
        return;

    const int t = std::clamp (p.type, 0, 3);
    if (t != lastType)
    {
        lastType = t;
        reset();
    }

    const int size = (int) bufferL.size();
    const bool reverse = t == 3;
    const bool bucket = t == 2;
    const bool digital = t == 1;

    echo::Settings s {};
    s.inL = inL;
    s.inR = inR;
    s.outL = outL;
    s.outR = outR;
    s.reverse = reverse;
    s.bucket = bucket;
    s.pingPong = p.pingPong;
    s.maxDelay = size - 8;
    // Reverse gets only half the buffer: at 44100 Hz size is 176416, so its limit is 88200
    // samples, about two seconds, against 176408 for the other types.
    s.target = std::min (p.delaySamples, reverse ? size / 2 - 8.0 : s.maxDelay);
    if (! (s.target >= 1.0)) // also catches a target that is not a number
        s.target = 1.0;
    if (delay <= 0.0)
        delay = s.target;

    const double sr = sampleRate;
    const double glideTime = digital ? 0.01 : 0.12;
    float corner = bucket ? std::min (p.colourHz, 3000.0f) : p.colourHz;
    corner = std::clamp (corner, 200.0f, 16000.0f);
    const double lowCutHz = digital ? 30.0 : (bucket ? 140.0 : 90.0);
    const float wowAmount = std::clamp (p.wow, 0.0f, 1.0f);
    // Type 0 takes the wow in full and type 2 takes 35 % of it; the other two get zero, which also
    // skips the phasor setup below.
    s.wobble = t == 0 ? wowAmount : (bucket ? 0.35 * wowAmount : 0.0);
    s.wobbles = ! reverse && s.wobble != 0.0;
    s.drive = bucket ? 1.8f : 1.1f;
    // One-pole coefficient for a time constant of glideTime: 0.12 s at 44100 Hz gives about
    // 0.00019 per sample.
    s.glideCoeff = 1.0 - std::exp (-1.0 / (glideTime * sr));
    s.colourCoeff = (float) (1.0 - std::exp (-twoPi * corner / sr));
    s.lowCutCoeff = (float) (1.0 - std::exp (-twoPi * lowCutHz / sr));
    s.feedback = std::clamp (p.feedback, 0.0f, 1.05f);
    // The feedback was clamped to 1.05 just above, so type 1 goes without the hard clip only
    // between 1 and 1.05.
    s.hardClip = digital && s.feedback <= 1.0f;
    s.wowDepth = 0.0035 * sr;
    s.flutterDepth = 0.0006 * sr;
    s.slowInc = (bucket ? 0.9 : 0.55) / sr;
    s.fastInc = 6.3 / sr;
    s.mix = p.mix;

    echo::State st {};
    st.bufferL = bufferL.data();
    st.bufferR = bufferR.data();
    st.size = size;
    st.at = writeIndex;
    st.glide = delay;
    st.slow = wowPhase;
    st.fast = flutterPhase;
    st.headPhase = reversePhase;
    st.colour[0] = colourL;
    st.colour[1] = colourR;
    st.colour2[0] = colour2L;
    st.colour2[1] = colour2R;
    st.lowCut[0] = lowCutL;
    st.lowCut[1] = lowCutR;
    st.staleAhead = staleAhead;

    // Wow and flutter as rotating phasors, set from the exact phases at the start of each call
    // and every 256 samples after; the steps are set once per call.
    if (s.wobbles)
    {
        const double step[2] = { twoPi * s.slowInc, twoPi * s.fastInc };
        for (int j = 0; j < 2; ++j)
        {
            s.stepCos[j] = std::cos (step[j]);
            s.stepSin[j] = std::sin (step[j]);
        }
        echo::setPhasors (st);
    }

    if (wideLanes)
        echo::runWide (s, st, n);
    else
        echo::runPlain (s, st, n);

    // Each running value copied into st has to come back here; one left out would start the next
    // call from its old value.
    writeIndex = st.at;
    delay = st.glide;
    wowPhase = st.slow;
    flutterPhase = st.fast;
    reversePhase = st.headPhase;
    colourL = st.colour[0];
    colourR = st.colour[1];
    colour2L = st.colour2[0];
    colour2R = st.colour2[1];
    lowCutL = st.lowCut[0];
    lowCutR = st.lowCut[1];
    staleAhead = st.staleAhead;
}
} // namespace vorn
