#include "engine/fx/SpaceReverb.h"
#include "engine/fx/ReverbPlain.h"
#include "engine/fx/ReverbRooms.h"
#include "engine/fx/ReverbWide.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The network runs a stretch of samples at a time, stage after stage (ReverbStretch.h): the
// plain stages (ReverbPlain.cpp) or, where the processor has eight-lane registers, the kernels
// beside them (Reverb*Wide.cpp), which give the same numbers.

namespace vorn
{
namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;
} // namespace

SpaceReverb::SpaceReverb() = default;
SpaceReverb::~SpaceReverb() = default;

void SpaceReverb::prepare (double newRate, int)
{
    sampleRate = newRate > 0.0 ? newRate : 44100.0;
    predelayBuffer.assign ((size_t) (0.26 * sampleRate) + 8, 0.0f);
    for (int d = 0; d < 4; ++d)
    {
        diffuserLength[d] = std::max (1, (int) std::lrint (sampleRate * reverbDiffuserMs[d] / 1000.0));
        diffusers[(size_t) d].assign ((size_t) diffuserLength[d], 0.0f);
    }
    for (int k = 0; k < 8; ++k)
        lines[(size_t) k].assign ((size_t) (sampleRate * reverbLineMs[k] * reverbLargestSizeFactor / 1000.0) + 64, 0.0f);
    shimmerBuffer.assign ((size_t) (0.1 * sampleRate) + 8, 0.0f);
    reset();
}

void SpaceReverb::reset()
{
    // The buffers are left as they are: process() zeroes their old samples ahead of its reads.
    leftovers.everywhere();
    predelayIndex = 0;
    std::fill (std::begin (diffuserIndex), std::end (diffuserIndex), 0);
    for (int k = 0; k < 8; ++k)
    {
        lineIndex[k] = 0;
        lineDamp[k] = 0.0f;
    }
    lfoPhase = 0.0;
    std::fill (std::begin (springIn), std::end (springIn), 0.0f);
    std::fill (std::begin (springOut), std::end (springOut), 0.0f);
    springLow = springBand = 0.0f;
    shimmerIndex = 0;
    shimmerPhase = 0.0;
    shimmerFeed = 0.0f;
    shimmerLowCut = 0.0f;
    shimmerOut = 0.0f;
}

//==================================================================================================
namespace
{
    using namespace reverb;

    // 2. The block constants of the room for one call.
    Settings settingsFor (const SpaceReverb& r, const SpaceReverb::Params& p, int type) noexcept
    {
        const ReverbRoom& room = reverbRooms[type];
        const double sr = r.sampleRate;
        Settings s {};
        s.spring = type == 3;
        s.shimmer = type == 4;
        s.cloud = type == 5;
        s.frozen = p.freeze;
        s.sampleRate = sr;
        s.sizeBase = room.sizeBase;
        s.sizeScale = room.sizeScale;
        s.sizeCoeff = (float) (1.0 - std::exp (-2.0 * twoPi / sr));
        s.targetSize = std::clamp (p.size, 0.0f, 1.0f);
        const float decayTime = std::max (std::min (p.decay, room.longestDecay), 0.2f);
        s.dampCoeff = s.frozen ? 1.0f : 1.0f - 0.85f * std::clamp (std::clamp (p.damp, 0.0f, 1.0f) * room.dampScale, 0.0f, 1.0f);
        s.diffusion = room.diffusion;
        s.springLowCoeff = (float) (1.0 - std::exp (-twoPi * 4200.0 / sr));
        s.springBandCoeff = (float) (1.0 - std::exp (-twoPi * 180.0 / sr));
        s.shimmerCutCoeff = (float) (1.0 - std::exp (-twoPi * 300.0 / sr));
        s.mix = p.mix;
        const int predelayLength = (int) r.predelayBuffer.size();
        s.predelay = std::clamp ((int) (std::clamp (p.predelayMs, 0.0f, 250.0f) * sr / 1000.0), 0, std::max (0, predelayLength - 2));
        s.lfoInc = (s.cloud ? 0.17 : 0.31) / sr;
        const double stepAngle[2] = { twoPi * s.lfoInc, twoPi * 1.53 * s.lfoInc };
        for (int j = 0; j < 2; ++j)
        {
            s.stepCos[j] = std::cos (stepAngle[j]);
            s.stepSin[j] = std::sin (stepAngle[j]);
        }
        s.shimmerSpan = 0.045 * sr;
        s.shimmerStep = 1.0 / s.shimmerSpan;
        // 10^(-3 L / (sr T)) = exp (L x gainScale): a line of L samples falls 60 dB in T seconds.
        s.gainScale = -3.0 * std::log (10.0) / (sr * decayTime);

        for (int k = 0; k < numLines; ++k)
        {
            s.lineMs[k] = reverbLineMs[k];
            s.source[k] = 0;
            s.modA[k] = s.modB[k] = 0.0f;
            if (s.cloud)
            {
                // CLOUD moves every line, the odd ones on the first sine, the even on the second.
                s.source[k] = (k & 1) != 0 ? 1 : 2;
                s.modA[k] = 0.6f + 0.08f * (float) k;
                s.modB[k] = room.modulation;
            }
        }
        if (! s.cloud)
        {
            s.source[0] = 1;
            s.source[5] = 2;
            s.modA[0] = s.modA[5] = room.modulation;
            s.modB[0] = s.modB[5] = 1.0f;
        }
        return s;
    }

    Network networkOf (SpaceReverb& r) noexcept
    {
        Network net {};
        for (int k = 0; k < numLines; ++k)
        {
            net.line[k] = r.lines[(size_t) k].data();
            net.lineSize[k] = (int) r.lines[(size_t) k].size();
            net.index[k] = r.lineIndex[k];
            net.longest[k] = (float) net.lineSize[k] - 4.0f;
            net.damp[k] = r.lineDamp[k];
        }
        net.predelayData = r.predelayBuffer.data();
        net.predelayLength = (int) r.predelayBuffer.size();
        net.predelayIndex = r.predelayIndex;
        for (int d = 0; d < numDiffusers; ++d)
        {
            net.diffuser[d] = r.diffusers[(size_t) d].data();
            net.diffuserLength[d] = r.diffuserLength[d];
            net.diffuserIndex[d] = r.diffuserIndex[d];
        }
        std::copy (std::begin (r.springIn), std::end (r.springIn), net.springIn);
        std::copy (std::begin (r.springOut), std::end (r.springOut), net.springOut);
        net.springLow = r.springLow;
        net.springBand = r.springBand;
        net.shimmerData = r.shimmerBuffer.data();
        net.shimmerLength = (int) r.shimmerBuffer.size();
        net.shimmerIndex = r.shimmerIndex;
        net.shimmerPhase = r.shimmerPhase;
        net.shimmerLowCut = r.shimmerLowCut;
        net.shimmerFeed = r.shimmerFeed;
        net.shimmerOut = r.shimmerOut;
        return net;
    }

    void keep (SpaceReverb& r, const Network& net, const Clock& clock) noexcept
    {
        for (int k = 0; k < numLines; ++k)
        {
            r.lineIndex[k] = net.index[k];
            r.lineDamp[k] = net.damp[k];
        }
        r.predelayIndex = net.predelayIndex;
        for (int d = 0; d < numDiffusers; ++d)
            r.diffuserIndex[d] = net.diffuserIndex[d];
        std::copy (std::begin (net.springIn), std::end (net.springIn), r.springIn);
        std::copy (std::begin (net.springOut), std::end (net.springOut), r.springOut);
        r.springLow = net.springLow;
        r.springBand = net.springBand;
        r.shimmerIndex = net.shimmerIndex;
        r.shimmerPhase = net.shimmerPhase;
        r.shimmerLowCut = net.shimmerLowCut;
        r.shimmerFeed = net.shimmerFeed;
        r.shimmerOut = net.shimmerOut;
        r.lfoPhase = clock.phase;
        r.size = clock.size;
    }

    /** The longest stretch whose reads all reach samples written before it: two samples
        shorter than the shortest length any line can take in it. The size glides from where it
        is towards its target, and the sines move a length by at most their weights. */
    int stretchLength (const Settings& s, const Network& net, float size, int left) noexcept
    {
        float shortest = 1.0e30f;
        for (int k = 0; k < numLines; ++k)
        {
            const float from = baseLength (s, k, sizeFactor (s, size));
            const float to = baseLength (s, k, sizeFactor (s, s.targetSize));
            const float swing = s.source[k] != 0 ? std::abs (s.modA[k] * s.modB[k]) : 0.0f;
            float reach = std::min (from, to) - swing;
            reach = std::max (std::min (reach, net.longest[k]), 2.0f);
            shortest = std::min (shortest, reach);
        }
        return std::min ({ reverb::longestStretch, left, std::max (1, (int) shortest - 2) });
    }

    /** How each line's gain is had over the stretch (see LineGain). A still line's gain is
        kept from one stretch to the next while its length and the decay stay. */
    void planGains (const Settings& s, SpaceReverb& r, Stretch& st) noexcept
    {
        for (int k = 0; k < numLines; ++k)
        {
            LineGain& g = st.gain[k];
            g = { LineGain::one, 1.0f, 0.0f, 0.0f };
            if (s.frozen)
                continue;
            if (st.still[k])
            {
                const float length = st.length[k][0];
                if (length != r.stillGainLength[k] || s.gainScale != r.stillGainScale[k])
                {
                    r.stillGainLength[k] = length;
                    r.stillGainScale[k] = s.gainScale;
                    r.stillGainValue[k] = (float) std::exp (length * s.gainScale);
                }
                g.value = r.stillGainValue[k];
            }
            else if ((st.highest[k] - st.lowest[k]) * std::abs (s.gainScale) <= 0.25)
            {
                const float middle = st.lowest[k] + (st.highest[k] - st.lowest[k]) * 0.5f;
                g = { LineGain::series, (float) std::exp (middle * s.gainScale), middle, (float) s.gainScale };
            }
            else
            {
                g.kind = LineGain::each;
                for (int i = 0; i < st.count; ++i)
                    st.exactGain[k][i] = (float) std::exp (st.length[k][i] * s.gainScale);
                for (int i = st.count; i < longestStretch && i % 8 != 0; ++i)
                    st.exactGain[k][i] = 1.0f; // past the end, in the last register
            }
        }
    }

    /** The mean of the two sides (a missing side is silence). */
    void meanOf (const float* inL, const float* inR, float* x, int count) noexcept
    {
        if (inL != nullptr && inR != nullptr)
            for (int i = 0; i < count; ++i)
                x[i] = (inL[i] + inR[i]) * 0.5f;
        else if (inL != nullptr)
            for (int i = 0; i < count; ++i)
                x[i] = (inL[i] + 0.0f) * 0.5f;
        else if (inR != nullptr)
            for (int i = 0; i < count; ++i)
                x[i] = (0.0f + inR[i]) * 0.5f;
        else
            std::fill (x, x + count, 0.0f);
    }

    /** The input of each stretch on the wide path: silence while frozen, the mean of the two
        sides, or for SPRING its allpasses' output. SPRING's allpasses hear the input alone, so
        they run ahead over up to `chunk` samples at a time: their pipeline then fills once a
        chunk, not once a stretch. */
    struct WideInput
    {
        static constexpr int chunk = 256;
        alignas (32) float springed[chunk + reverb::longestStretch];
        int from = 0, to = 0; ///< the call's samples held in `springed`

        void stretch (const Settings& s, Network& net, const float* inL, const float* inR, int start, int n,
                      Stretch& st) noexcept
        {
            if (s.frozen)
            {
                std::fill (st.input, st.input + st.count, 0.0f);
                return;
            }
            if (! s.spring)
            {
                meanOf (inL != nullptr ? inL + start : nullptr, inR != nullptr ? inR + start : nullptr, st.input, st.count);
                return;
            }
            if (start + st.count > to)
            {
                // What is left of the last run moves to the front.
                const int kept = to - start;
                std::memmove (springed, springed + (start - from), sizeof (float) * (size_t) kept);
                from = start;
                const int first = to;
                to = std::min (n, to + chunk);
                float* const x = springed + kept;
                const int length = to - first;
                meanOf (inL != nullptr ? inL + first : nullptr, inR != nullptr ? inR + first : nullptr, x, length);
                if (length >= 22)
                {
                    springWide (x, length, net);
                }
                else
                {
                    // Too short to fill the pipeline: the plain allpasses, sample by sample.
                    for (int i = 0; i < length; ++i)
                        x[i] = springStages (net, x[i]);
                }
            }
            std::copy (springed + (start - from), springed + (start - from) + st.count, st.input);
        }
    };

    void runNetwork (SpaceReverb& r, const float* inL, const float* inR, float* outL, float* outR, int n,
                     const Settings& s, bool wide) noexcept
    {
        Network net = networkOf (r);
        Clock clock {};
        clock.phase = r.lfoPhase;
        clock.size = r.size;
        Stretch st;
        WideInput input;
        for (int start = 0; start < n; start += st.count)
        {
            st.count = stretchLength (s, net, clock.size, n - start);
            st.sizeHeld = clock.size + (s.targetSize - clock.size) * s.sizeCoeff == clock.size;
            for (int k = 0; k < numLines; ++k)
                st.still[k] = st.sizeHeld && s.source[k] == 0;
            const float* const left = inL != nullptr ? inL + start : nullptr;
            const float* const right = inR != nullptr ? inR + start : nullptr;
            if (r.leftovers.any)
                r.leftovers.clearAhead (s, clock, net, st.count, st.sizeHeld);

            // The lines' lengths, reads and damping; the gains; the matrix and the wet sums; the
            // input (SHIMMER's buffer takes the output of the sample before); the writes; the
            // outputs.
            if (wide)
            {
                linesWide (s, clock, net, st);
                planGains (s, r, st);
                sumsWide (st);
                st.feed[0] = net.shimmerFeed;
                input.stretch (s, net, inL, inR, start, n, st);
                inputWide (s, net, st);
                writeWide (net, st);
                outputWide (s, net, st, outL + start, outR + start);
            }
            else
            {
                clockPlain (s, clock, st);
                lengthsPlain (s, net, st);
                readPlain (s, net, st);
                planGains (s, r, st);
                sumsPlain (st);
                st.feed[0] = net.shimmerFeed;
                inputPlain (s, net, left, right, st);
                writePlain (net, st);
                outputPlain (s, net, st, outL + start, outR + start);
            }
        }
        keep (r, net, clock);
    }
} // namespace

void SpaceReverb::process (const float* inL, const float* inR, float* outL, float* outR, int n, const Params& p)
{
    if (lines[0].empty())
        return;

    // 1. A new type starts from silence.
    const int type = std::clamp (p.type, 0, 5);
    if (type != lastType)
    {
        lastType = type;
        reset();
    }
    runNetwork (*this, inL, inR, outL, outR, n, settingsFor (*this, p, type), wideLanes);
}
} // namespace vorn
