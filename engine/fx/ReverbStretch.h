#pragma once

// The reverb's network as plain data: what one call's settings make of the room, the network's
// running state while a call runs, and the working arrays of one stretch of samples. The plain
// stages (ReverbPlain.cpp) and the eight-lane kernels (ReverbLinesWide.cpp, ReverbMixWide.cpp)
// share them; nothing here but numbers and pointers, so the kernels can include it.

namespace vorn::reverb
{
constexpr int numLines = 8;
constexpr int numDiffusers = 4;
constexpr int numSpringStages = 12;

/** The network runs a stretch of at most this many samples at a time. */
constexpr int longestStretch = 128;

/** Room for whole registers of eight past a stretch's last sample. */
constexpr int stretchRoom = longestStretch + 8;

/** 1 / sqrt (8): the Hadamard matrix scaled so that it neither adds nor removes energy. */
constexpr float hadamardScale = 0.35355338f;

/** One call's settings (the block constants of the room and the controls). */
struct Settings
{
    bool spring, shimmer, cloud, frozen;
    double sampleRate;
    double sizeBase, sizeScale; ///< size factor = min (base + scale x size, largest)
    float sizeCoeff;            ///< the size's 2 Hz glide
    float targetSize;
    float dampCoeff;            ///< G: 1 passes everything
    float diffusion;
    float springLowCoeff, springBandCoeff, shimmerCutCoeff; ///< c1, c2, c3
    float mix;
    int predelay;               ///< P, in samples
    double lfoInc;              ///< modulation phase per sample
    double stepCos[2], stepSin[2]; ///< the two sines' rotation per sample
    double shimmerSpan, shimmerStep; ///< X, and 1 / X
    double gainScale;           ///< ln of a line's gain per sample of its length: -3 ln 10 / (sr T)

    // Line k's length at size factor f and sine value m: lineMs[k] f sr / 1000 + (modA m) modB,
    // m being the first sine (source 1), the second (source 2) or none (source 0).
    double lineMs[numLines];
    int source[numLines];
    float modA[numLines], modB[numLines];
};

/** The modulation: its phase and the two sines as rotating phasors (cos, sin). */
struct Clock
{
    double phase;
    double c[2], s[2];
    float size;                 ///< the smoothed SIZE
};

/** The network's running state through one call: the buffers belong to the reverb. */
struct Network
{
    float* line[numLines];
    int lineSize[numLines];
    int index[numLines];        ///< write positions
    float longest[numLines];    ///< longest read length: the buffer's length less four
    float damp[numLines];       ///< damping filter states

    float* predelayData;
    int predelayLength, predelayIndex;
    float* diffuser[numDiffusers];
    int diffuserLength[numDiffusers], diffuserIndex[numDiffusers];

    float springIn[numSpringStages], springOut[numSpringStages];
    float springLow, springBand;

    float* shimmerData;
    int shimmerLength, shimmerIndex;
    double shimmerPhase;
    float shimmerLowCut, shimmerFeed, shimmerOut;
};

/** How a line's gain 10^(-3 L / (sr T)) is had over a stretch: one value for the whole of it
    (a still line, or frozen), the exact gain at the middle of the lengths it reads times a short
    series for the rest, or (rarely) the exact gain of every sample. */
struct LineGain
{
    enum Kind { one, series, each };
    Kind kind;
    float value;                ///< the gain (one), or the gain at the middle length (series)
    float middle, scale;        ///< series: gain = value x exp ((length - middle) x scale)
};

/** The working arrays of one stretch, sample i of the stretch at place i. */
struct Stretch
{
    int count;                  ///< samples, 1..longestStretch
    bool sizeHeld;              ///< SIZE stands still through the stretch
    bool still[numLines];       ///< the line reads one length throughout (size held, no sine)

    alignas (32) double factor[stretchRoom];       ///< the size factor of each sample
    alignas (32) float mod1[stretchRoom], mod2[stretchRoom]; ///< the two sines
    alignas (32) float length[numLines][longestStretch];     ///< each line's read length
    float lowest[numLines], highest[numLines];     ///< the range of each line's lengths

    LineGain gain[numLines];
    alignas (32) float exactGain[numLines][longestStretch];  ///< LineGain::each

    /** The reads, then damped, then times the gains: the line outputs y. */
    alignas (32) float tap[numLines][longestStretch];
    /** The Hadamard matrix's sums of the line outputs, per line. */
    alignas (32) float sum[numLines][longestStretch];
    alignas (32) float wetL[stretchRoom], wetR[stretchRoom];
    /** SHIMMER's buffer takes the output of the sample before: feed[i] for sample i. */
    alignas (32) float feed[stretchRoom + 1];
    /** The input: after SPRING and SHIMMER, then predelayed and diffused (z). */
    alignas (32) float input[stretchRoom];
    alignas (32) float shimmerOut[stretchRoom];
};
} // namespace vorn::reverb
