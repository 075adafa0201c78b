/*
 * Adds dry and effect signals and takes them through hold-and-hiss wear, DC removal, soft
 * clipping, width and gain, one run at a time. settings() turns the block's values into
 * coefficients and targets, and has to come before run(), above all after reset(). run() either
 * goes sample by sample through runPlain() or packs a copy of the state into an OutputRun for the
 * eight-lane kernel. The members and the noise seed are written back only if the kernel succeeds,
 * so runPlain() can otherwise repeat the run from the same start.
 */
#include "engine/OutputStage.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/OutputRun.h"
#include "engine/RandomDraws.h"
#include "engine/ValueReading.h"

namespace vorn::tarnelo
{
void OutputStage::reset() noexcept
{
    std::fill (std::begin (heldOut), std::end (heldOut), 0.0f);
    std::fill (std::begin (lossLow), std::end (lossLow), 0.0f);
    std::fill (std::begin (dcIn), std::end (dcIn), 0.0f);
    std::fill (std::begin (dcMid), std::end (dcMid), 0.0f);
    std::fill (std::begin (dcOut), std::end (dcOut), 0.0f);
    follower = 0.0f;
    // Negative means not set: settings() then jumps to the targets, whereas a run before it would
    // ramp up from -1.
    width = outGain = -1.0f;
}

void OutputStage::settings (const Values& values, double sampleRate)
{
    const double sr = sampleRate;
    loss = values[pid::outLoss];
    const float drive = values[pid::outDrive];
    lossOn = loss > 0.001f;
    // 6.907755 is ln 1000, so the follower falls to a thousandth in 0.3 s, which is 14400 samples
    // at 48 kHz.
    followerDecay = (float) std::exp (-6.907755 / (0.3 * sr));
    dcR = std::exp (-juce::MathConstants<float>::twoPi * 18.0f / (float) sr);
    // Samples per held value, from 1 to 12; a loss of 0.5 gives 3.75.
    holdLength = 1.0f + 11.0f * loss * loss;
    quant = std::exp2 (15.0f - 11.0f * loss);
    // The cutoff falls from 18 kHz to 2520 Hz at full loss, and is kept below half the rate: at 32
    // kHz it stops at 15680 Hz.
    lossCoeff = (float) (1.0 - std::exp (-juce::MathConstants<double>::twoPi
                                         * std::min (18000.0 * std::pow (0.14, (double) loss), 0.49 * sr) / sr));
    driveGain = 1.0f + 5.0f * drive;
    // Quiet signals gain driveGain * makeUp = 1 + 2 * drive. At full drive that is 6 * 0.5 = 3,
    // while the clipped peak sits near 0.5.
    makeUp = (1.0f + 2.0f * drive) / (1.0f + 5.0f * drive);
    outTarget = std::pow (10.0f, values[pid::outOutput] / 20.0f);
    widthTarget = values[pid::outWidth];
    if (outGain < 0.0f)
        outGain = outTarget;
    if (width < 0.0f)
        width = widthTarget;
}

// LOSS: sample and hold, coarse steps, a closing low-pass and a hiss that follows the signal.
inline void OutputStage::lossSample (float (&s)[2], float follow, juce::Random& noise) noexcept
{
    const float t = holdPhase + 1.0f;
    // The remainder is carried over, so fractional lengths hold on average: from phase 0, a length
    // of 3.75 takes new values after 4, 4, 4 and 3 samples.
    if (t >= holdLength)
    {
        holdPhase = t - holdLength;
        for (int c = 0; c < 2; ++c)
            heldOut[c] = std::round (s[c] * quant) / quant;
    }
    else
    {
        holdPhase = t;
    }

    const float gate = std::min (40.0f * follow, 1.0f);
    for (int c = 0; c < 2; ++c)
    {
        // The hiss joins after the low-pass and stays out of its state. Its gate is fully open
        // once the follower reaches 0.025.
        lossLow[c] += lossCoeff * (heldOut[c] - lossLow[c]);
        const float hiss = (2.0f * noise.nextFloat() - 1.0f) * loss * 0.0025f * gate;
        s[c] = lossLow[c] + hiss;
    }
}

float OutputStage::run (int length, const float* dryL, const float* dryR, const float* fxL, const float* fxR,
                        float* outL, float* outR, float* mono, juce::Random& noise, bool wide)
{
    if (! wide)
        return runPlain (length, dryL, dryR, fxL, fxR, outL, outR, mono, noise);

    // The kernel takes the hiss drawn ahead (two draws a sample, L then R) and the ramps of the
    // output gain and the width (a ramp whose next step leaves it as it is stays there). A sample
    // that comes out as not a number restarts the filters from that sample on: then the run is
    // done again on the plain path from the state it started with.
    alignas (32) float hiss[2 * longestRun + 4];
    juce::uint64 raised = RandomDraws::raise ((juce::uint64) noise.getSeed());
    if (lossOn)
    {
        for (int k = 0; k < 2 * length; k += 2)
        {
            // Both draws are worked out from the same state, one and two steps ahead; the second
            // becomes the state for the next sample.
            const juce::uint64 first = RandomDraws::aheadRaised<1> (raised);
            raised = RandomDraws::aheadRaised<2> (raised);
            for (int side = 0; side < 2; ++side)
            {
                float u = (float) (juce::uint32) ((side == 0 ? first : raised) >> 32) / 4294967296.0f; // nextFloat()
                // The largest draws round up to 1.0 as floats, so they are pulled just below it.
                u = u == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : u;
                hiss[k + side] = (2.0f * u - 1.0f) * loss * 0.0025f;
            }
        }
        std::fill (hiss + 2 * length, hiss + 2 * length + 4, 0.0f);
    }

    // Local copies, so that a failed kernel run leaves the members at their starting values.
    float gain = outGain, spread = width;
    // Compares bits: a ramp can stall by rounding just short of its target, and that counts as
    // settled too. One flag serves both ramps, so both must stand still.
    const bool steady = std::bit_cast<std::uint32_t> (gain + 0.002f * (outTarget - gain)) == std::bit_cast<std::uint32_t> (gain)
                        && std::bit_cast<std::uint32_t> (spread + 0.002f * (widthTarget - spread)) == std::bit_cast<std::uint32_t> (spread);
    alignas (32) float gains[longestRun], widths[longestRun];
    if (! steady)
    {
        for (int i = 0; i < length; ++i)
        {
            gain += 0.002f * (outTarget - gain);
            spread += 0.002f * (widthTarget - spread);
            gains[i] = gain;
            widths[i] = spread;
        }
    }

    OutputRun o {};
    o.length = length;
    o.dryL = dryL;
    o.dryR = dryR;
    o.fxL = fxL;
    o.fxR = fxR;
    o.hiss = hiss;
    o.gains = steady ? nullptr : gains;
    o.widths = steady ? nullptr : widths;
    o.outL = outL;
    o.outR = outR;
    o.mono = mono;
    std::copy (dcIn, dcIn + 2, o.dcIn);
    std::copy (dcMid, dcMid + 2, o.dcMid);
    std::copy (dcOut, dcOut + 2, o.dcOut);
    std::copy (heldOut, heldOut + 2, o.held);
    std::copy (lossLow, lossLow + 2, o.low);
    o.follower = follower;
    o.holdPhase = holdPhase;
    o.gain = gain;
    o.width = spread;
    o.lossOn = lossOn;
    o.followerDecay = followerDecay;
    o.dcR = dcR;
    o.holdLength = holdLength;
    o.quant = quant;
    o.lossCoeff = lossCoeff;
    o.driveGain = driveGain;
    o.makeUp = makeUp;
    // The kernel may already have written output by the time it fails, so the inputs must not
    // overlap the output buffers. The seed is still the old one, and the same hiss is drawn again.
    if (! outputWide (o))
        return runPlain (length, dryL, dryR, fxL, fxR, outL, outR, mono, noise);

    std::copy (o.dcIn, o.dcIn + 2, dcIn);
    std::copy (o.dcMid, o.dcMid + 2, dcMid);
    std::copy (o.dcOut, o.dcOut + 2, dcOut);
    follower = o.follower;
    // With LOSS off the plain form neither touches these states nor draws noise, so the generator
    // must not move here either.
    if (lossOn)
    {
        holdPhase = o.holdPhase;
        std::copy (o.held, o.held + 2, heldOut);
        std::copy (o.low, o.low + 2, lossLow);
        noise.setSeed ((juce::int64) RandomDraws::lower (raised));
    }
    outGain = gain;
    width = spread;
    return o.largest;
}

float OutputStage::runPlain (int length, const float* dryL, const float* dryR, const float* fxL, const float* fxR,
                              float* outL, float* outR, float* mono, juce::Random& noise)
{
    float largest = 0.0f;

    for (int i = 0; i < length; ++i)
    {
        float s[2] = { dryL[i] + fxL[i], dryR[i] + fxR[i] };
        // The running value comes first in each std::max, which keeps its first argument against a
        // NaN, so a bad sample does not enter the follower.
        follower = std::max (std::max (follower * followerDecay, std::abs (s[0])), std::abs (s[1]));

        if (lossOn)
            lossSample (s, follower, noise);

        // Two first-order high-passes near 18 Hz take out any DC
        float y[2];
        for (int c = 0; c < 2; ++c)
        {
            // For a constant input s - dcIn is zero, and the stage shrinks by dcR each sample.
            // Both lines need the previous dcMid, so the states are stored only afterwards.
            const float first = dcR * (dcMid[c] + s[c] - dcIn[c]);
            const float second = dcR * (dcOut[c] + first - dcMid[c]);
            dcIn[c] = s[c];
            dcMid[c] = first;
            dcOut[c] = second;
            y[c] = second;
        }

        outGain += 0.002f * (outTarget - outGain);
        width += 0.002f * (widthTarget - width);

        const float l = softClip (driveGain * y[0]) * makeUp;
        const float r = softClip (driveGain * y[1]) * makeUp;
        const float mid = 0.5f * (l + r);
        // With l = 0.8 and r = 0.2, mid is 0.5 and side 0.3 at width 1, giving both back; width 0
        // leaves 0.5 on each side.
        const float side = 0.5f * (l - r) * width;
        float outLeft = juce::jlimit (-2.0f, 2.0f, (mid + side) * outGain);
        float outRight = juce::jlimit (-2.0f, 2.0f, (mid - side) * outGain);

        // jlimit lets a NaN through, since both its comparisons fail, so the test still works
        // after the limits.
        if (std::isnan (outLeft) || std::isnan (outRight))
        {
            // One bad sample must not latch the instrument into silence: the filters start
            // again from rest.
            outLeft = outRight = 0.0f;
            for (int c = 0; c < 2; ++c)
                heldOut[c] = lossLow[c] = dcIn[c] = dcMid[c] = dcOut[c] = 0.0f;
            follower = 0.0f;
        }

        if (mono != nullptr)
        {
            // outL and outR are left untouched when mono is given.
            mono[i] = 0.5f * (outLeft + outRight);
        }
        else
        {
            outL[i] = outLeft;
            outR[i] = outRight;
        }
        largest = std::max (largest, std::max (std::abs (outLeft), std::abs (outRight)));
    }

    return largest;
}
} // namespace vorn::tarnelo
