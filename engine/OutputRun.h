#pragma once

// The output stage through one run on eight-lane registers, as plain data, and the soft clipper
// both paths share: the kernel (OutputStageWide.cpp) includes nothing else.

namespace vorn::tarnelo
{
/** tanh as a rational function of x (odd degree 13 over even degree 6) on -limit..limit, within
    5e-7 of the true value everywhere; below `tiny` in magnitude, x itself. The coefficients of
    p (from x^12 down) and q (from x^6 down), both in x^2. */
struct SoftClipCurve
{
    static constexpr float limit = 7.90531110763549805f;
    static constexpr float tiny = 0.0004f;
    static constexpr float p[7] = { -2.76076847742355e-16f, 2.00018790482477e-13f, -8.60467152213735e-11f,
                                    5.12229709037114e-08f, 1.48572235717979e-05f, 6.37261928875436e-04f,
                                    4.89352455891786e-03f };
    static constexpr float q[4] = { 1.19825839466702e-06f, 1.18534705686654e-04f, 2.26843463243900e-03f,
                                    4.89352518554385e-03f };
};

namespace
{
    /** The curve for one sample, inline so that the stage makes no library calls per sample. (In
        an unnamed namespace: each file keeps its own copy, built for its own instruction set.) */
    inline float softClip (float x) noexcept
    {
        using C = SoftClipCurve;
        if ((x < 0.0f ? -x : x) < C::tiny)
            return x;
        const float c = x < -C::limit ? -C::limit : (x > C::limit ? C::limit : x);
        const float x2 = c * c;
        float p = C::p[0];
        for (int k = 1; k < 7; ++k)
            p = x2 * p + C::p[k];
        float q = C::q[0];
        for (int k = 1; k < 4; ++k)
            q = x2 * q + C::q[k];
        return c * p / q;
    }
} // namespace

/** One run: what it reads and writes, the state it starts from (the kernel updates it only when
    the run succeeds) and the block's settings. */
struct OutputRun
{
    int length;
    const float *dryL, *dryR, *fxL, *fxR;
    /** LOSS: each sample's hiss before the follower's gate, L then R (and four zeros past the end). */
    const float* hiss;
    /** Per sample, or null where the ramp has settled on `gain` or `width`. */
    const float *gains, *widths;
    float *outL, *outR, *mono;

    float dcIn[2], dcMid[2], dcOut[2];
    float held[2], low[2];
    float follower, holdPhase, gain, width;

    bool lossOn;
    float followerDecay, dcR, holdLength, quant, lossCoeff, driveGain, makeUp;

    float largest;               ///< the largest absolute output, after the run
};

/** false when a sample came out as not a number: then nothing of the state was changed. */
bool outputWide (OutputRun& run) noexcept;
} // namespace vorn::tarnelo
