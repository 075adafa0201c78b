#pragma once

#include <array>
#include <vector>

#include "engine/fx/ReverbLeftovers.h"
#include "engine/fx/WideLanes.h"

namespace vorn
{
/** ESPACIO: a stereo feedback delay network of eight modulated lines behind a predelay and
    four diffusing allpasses, with six rooms (0 HALL, 1 ROOM, 2 PLATE, 3 SPRING, 4 SHIMMER,
    5 CLOUD) and FREEZE. process() adds only the wet signal, times the mix, to the caller's
    outputs. prepare() sizes every buffer for the largest room; process() never allocates. */
class SpaceReverb
{
public:
    /** Filled by the caller for each call. */
    struct Params
    {
        float size = 0.5f;        // 0..1
        float decay = 2.5f;       // seconds to fall by 60 dB
        float damp = 0.5f;        // 0..1
        float predelayMs = 0.0f;  // 0..250
        bool freeze = false;      // hold the tail
        float mix = 0.0f;         // gain of the wet signal added to the outputs
        int type = 0;             // 0..5
    };

    SpaceReverb();
    ~SpaceReverb();

    /** Sizes every buffer for the rate (44100 when not positive), then reset(). The block
        size does not matter. */
    void prepare (double sampleRate, int maxBlockSize = 0);

    /** Silence: positions and filter states to zero, and the buffers read as zeros from then on
        (see leftovers); keeps the smoothed size, the last type and the lengths. Costs the same
        however long the buffers are. */
    void reset();

    /** n samples; a null input counts as silence. Adds mix x wet to outL and outR. */
    void process (const float* inL, const float* inR, float* outL, float* outR, int n, const Params& p);

    /** Runs the network on eight-lane registers; false takes the plain path, which gives the
        same output bit for bit. */
    bool wideLanes = wideLanesAvailable();

    // Running state, in the order of the reverb's data model.
    double sampleRate = 44100.0;
    std::vector<float> predelayBuffer;
    int predelayIndex = 0;
    std::array<std::vector<float>, 4> diffusers;
    int diffuserIndex[4] {};
    int diffuserLength[4] {};
    std::array<std::vector<float>, 8> lines;
    int lineIndex[8] {};
    float lineDamp[8] {};
    double lfoPhase = 0.0;
    float size = 0.5f;
    float springIn[12] {}, springOut[12] {};
    float springLow = 0.0f, springBand = 0.0f;
    std::vector<float> shimmerBuffer;
    int shimmerIndex = 0;
    double shimmerPhase = 0.0;
    float shimmerFeed = 0.0f;
    float shimmerLowCut = 0.0f;
    float shimmerOut = 0.0f;
    int lastType = 0;

    // The gain of each unmodulated line for the length and decay it was last worked out for
    // (a pure function of the two, so it needs no reset).
    float stillGainLength[8] {};
    double stillGainScale[8] {};
    float stillGainValue[8] {};

    /** Which buffers still hold, beyond their write positions, what they held before the last
        reset; process() zeroes those samples only as its reads come near them. */
    reverb::Leftovers leftovers;
};
} // namespace vorn
