#pragma once

#include "engine/fx/ReverbRooms.h"
#include "engine/fx/ReverbStretch.h"

namespace vorn::reverb
{
// The network's stages in their plain form, each over the stretch's `count` samples. In order:
// clock, lengths, reads, sums; the input side; the writes; the outputs (the input side comes
// after the sums because SHIMMER's buffer takes the output of the sample before).

/** The two sines from the exact phase. */
void setSines (const Settings& s, Clock& clock) noexcept;

/** The size's glide and the modulation sines of every sample (the sines set from the exact
    phase at the start). */
void clockPlain (const Settings& s, Clock& clock, Stretch& st) noexcept;

/** Every line's read length per sample, and their range. */
void lengthsPlain (const Settings& s, const Network& net, Stretch& st) noexcept;

/** The interpolated reads, through the damping filters. */
void readPlain (const Settings& s, Network& net, Stretch& st) noexcept;

/** The line outputs (damped taps times the gains), their Hadamard sums and the wet sums. */
void sumsPlain (Stretch& st) noexcept;

/** SPRING, SHIMMER, the predelay and the diffusers: the input each line takes. */
void inputPlain (const Settings& s, Network& net, const float* inL, const float* inR, Stretch& st) noexcept;

/** The lines take their sums and the input. */
void writePlain (Network& net, const Stretch& st) noexcept;

/** SPRING's band and width, SHIMMER's octave, and the mix added to the outputs. */
void outputPlain (const Settings& s, Network& net, const Stretch& st, float* outL, float* outR) noexcept;

namespace
{
    // (In an unnamed namespace: each file keeps its own copy, built for its own instruction set.)

    /** The lines' size factor at `size`, held to the largest room's. */
    inline double sizeFactor (const Settings& s, float size) noexcept
    {
        const double factor = s.sizeBase + s.sizeScale * size;
        return reverbLargestSizeFactor < factor ? reverbLargestSizeFactor : factor;
    }

    /** Line k's length in samples at size factor `factor`, before its modulation. */
    inline float baseLength (const Settings& s, int k, double factor) noexcept
    {
        return (float) (s.lineMs[k] * factor * s.sampleRate / 1000.0);
    }

    /** One sample through SPRING's twelve first-order allpasses. */
    inline float springStages (Network& net, float x) noexcept
    {
        for (int k = 0; k < numSpringStages; ++k)
        {
            const float y = -0.62f * x + net.springIn[k] + 0.62f * net.springOut[k];
            net.springIn[k] = x;
            net.springOut[k] = y;
            x = y;
        }
        return x;
    }

    /** SHIMMER's two heads read at the write place `now`, the phase stepped and the low cut
        applied: one sample of the octave. The buffer's write and index belong to the caller. */
    inline float shimmerOctave (const Settings& s, Network& net, int now) noexcept
    {
        // Two heads read an octave up, each `(1 - q) X + 2` samples behind, q running from 0 to 1
        // and the heads half a cycle apart.
        const int length = net.shimmerLength;
        const float* const data = net.shimmerData;
        float v = 0.0f;
        for (int head = 0; head < 2; ++head)
        {
            double q = net.shimmerPhase + head * 0.5;
            if (q >= 1.0)
                q -= 1.0;
            double position = now - ((1.0 - q) * s.shimmerSpan + 2.0);
            if (position < 0.0)
                position += length;
            int from = (int) position;
            const float fraction = (float) (position - from);
            if (from >= length)
                from -= length;
            const int after = from + 1 >= length ? 0 : from + 1;
            const float read = data[from] + (data[after] - data[from]) * fraction;
            const double e = 2.0 * q - 1.0;
            v += (float) (1.0 - (e < 0.0 ? -e : e)) * read;
        }
        net.shimmerPhase += s.shimmerStep;
        if (net.shimmerPhase >= 1.0)
            net.shimmerPhase -= 1.0;

        // A low cut keeps the octaves from piling up at the bottom.
        net.shimmerLowCut += (v - net.shimmerLowCut) * s.shimmerCutCoeff;
        return v - net.shimmerLowCut;
    }
} // namespace
} // namespace vorn::reverb
