#pragma once

#include <vector>

#include "engine/fx/WideLanes.h"

namespace vorn
{
/** ECO: a stereo echo of up to four seconds with four characters (0 TAPE, 1 DIGITAL,
    2 BUCKET, 3 REVERSE), a colour low-pass, a low cut and a soft clipper in the feedback loop,
    wow and flutter, and ping-pong. process() adds only the wet signal, times the mix, to the
    caller's outputs. prepare() sizes the buffers; process() never allocates. */
class TapeEcho
{
public:
    /** Filled by the caller for each call. */
    struct Params
    {
        double delaySamples = 0.0; // target delay in samples
        float feedback = 0.0f;     // 0..1.05
        float colourHz = 9000.0f;  // corner of the colour low-pass
        float wow = 0.0f;          // pitch wobble, 0..1
        bool pingPong = false;     // cross the feedback between the channels
        float mix = 0.0f;          // gain of the wet signal added to the outputs
        int type = 0;              // 0 TAPE, 1 DIGITAL, 2 BUCKET, 3 REVERSE
    };

    TapeEcho();
    ~TapeEcho();

    /** Two buffers of four seconds plus 16 samples at the rate (44100 when not positive),
        then reset(). */
    void prepare (double sampleRate);

    /** Silence: write position, delay, phases and filter states to zero, and the buffers read as
        zeros from then on. Costs the same however long the buffers are (see staleAhead). */
    void reset();

    /** n samples; a null input counts as silence. Adds mix x wet to outL and outR. */
    void process (const float* inL, const float* inR, float* outL, float* outR, int n, const Params& p);

    /** Runs the fast loop; false takes the plain path, which gives the same output bit for bit. */
    bool wideLanes = wideLanesAvailable();

    // Running state, in the order of the echo's data model.
    double sampleRate = 44100.0;
    std::vector<float> bufferL, bufferR;
    int writeIndex = 0;
    double delay = 0.0; // smoothed delay in samples; 0 or less = not set since the last clear
    double wowPhase = 0.0, flutterPhase = 0.0;
    float colourL = 0.0f, colourR = 0.0f;
    float lowCutL = 0.0f, lowCutR = 0.0f;
    float colour2L = 0.0f, colour2R = 0.0f;
    double reversePhase = 0.0;
    int lastType = 0;

    /** Set by a clear until the write position has gone once round the buffers: from writeIndex
        to their end they still hold what they held before it, and the reads take that as
        silence. A clear thus leaves the four seconds of memory alone (zeroing them would cost
        an audio block several times its length at high rates); the writes replace them. */
    bool staleAhead = false;
};
} // namespace vorn
