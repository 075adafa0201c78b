#include "engine/Engine.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "engine/ValueReading.h"

// The resonator bank runs four modes per step. GCC and Clang give us portable four-lane
// vectors; elsewhere the same lanes are written out, which gives the same sums in the same order.
#if defined(__GNUC__) || defined(__clang__)
 #define TARNELO_LANES 1
#endif

namespace vorn::tarnelo
{
namespace
{
#if TARNELO_LANES
    typedef float Lanes __attribute__ ((vector_size (16)));
    typedef float AlignedLanes __attribute__ ((vector_size (16), aligned (16), may_alias));

    // The mode arrays are 16-byte aligned and groups start at multiples of four.
    inline Lanes load (const float* p) noexcept { return *reinterpret_cast<const AlignedLanes*> (p); }
    inline void store (float* p, Lanes v) noexcept { *reinterpret_cast<AlignedLanes*> (p) = v; }

    inline float sum (Lanes v) noexcept { return (v[0] + v[1]) + (v[2] + v[3]); }
#endif

    // tanh as a rational function of x (odd degree 13 over even degree 6), within 5e-7 of the
    // true value everywhere; inline, so the output stage makes no library calls per sample.
    inline float softClip (float x) noexcept
    {
        constexpr float limit = 7.90531110763549805f;
        if (std::abs (x) < 0.0004f)
            return x;
        const float c = x < -limit ? -limit : (x > limit ? limit : x);
        const float x2 = c * c;
        float p = -2.76076847742355e-16f;
        p = x2 * p + 2.00018790482477e-13f;
        p = x2 * p - 8.60467152213735e-11f;
        p = x2 * p + 5.12229709037114e-08f;
        p = x2 * p + 1.48572235717979e-05f;
        p = x2 * p + 6.37261928875436e-04f;
        p = x2 * p + 4.89352455891786e-03f;
        float q = 1.19825839466702e-06f;
        q = x2 * q + 1.18534705686654e-04f;
        q = x2 * q + 2.26843463243900e-03f;
        q = x2 * q + 4.89352518554385e-03f;
        return c * p / q;
    }
} // namespace

//==================================================================================================
void Engine::toneRun (int count, float* heard, float* drive) noexcept
{
    std::fill (heard, heard + count, 0.0f);
    std::fill (drive, drive + count, 0.0f);

    const float kA = block.kA, kR = block.kR, kD = block.kD, sustain = block.sustain;
    const float toneLevel = block.toneLevel;
    const bool handOn = hand;
    float highest = blockToneLevel;

    // One envelope step; false when the voice has just fallen silent.
    auto envelope = [&] (Tone& v) noexcept {
        bool releasing;
        if (! v.attackDone)
        {
            releasing = ! ((v.held || v.struck) && ! handOn);
            if (! releasing)
            {
                v.level += (1.05f - v.level) * kA;
                if (v.level >= 1.0f)
                {
                    v.level = 1.0f;
                    v.attackDone = true;
                }
            }
        }
        else
        {
            releasing = ! (v.held && ! handOn);
            if (! releasing)
                v.level = sustain + (v.level - sustain) * kD;
        }
        if (releasing)
        {
            v.level *= kR;
            if (v.level < 0.00001f)
            {
                v.active = false;
                v.sustained = false;
                return false;
            }
        }
        highest = std::max (highest, v.level);
        return true;
    };

    auto advance = [] (Tone& v, const Osc& o) noexcept {
        v.phase += o.inc;
        if (v.phase >= 1.0)
            v.phase -= 1.0;
    };

    if (block.wave == 3)
    {
        // NOISE: the voices draw from one generator in turn, sample by sample.
        for (int j = 0; j < count; ++j)
        {
            float t = 0.0f, x = 0.0f;
            for (int i = 0; i < numTones; ++i)
            {
                Tone& v = tones[i];
                if (! v.active || ! envelope (v))
                    continue;
                Osc& o = osc[i];
                const float w = 2.0f * noiseRandom.nextFloat() - 1.0f;
                const float g = o.bandG;
                const float a1 = 1.0f / (1.0f + g * (g + 0.05f));
                const float a2 = g * a1;
                const float a3 = g * a2;
                const float s1 = v.noiseState[0], s2 = v.noiseState[1];
                const float e = w - s2;
                const float band = a1 * s1 + a2 * e;
                const float low = s2 + a2 * s1 + a3 * e;
                v.noiseState[0] = 2.0f * band - s1;
                v.noiseState[1] = 2.0f * low - s2;
                advance (v, o);
                const float out = 3.0f * band;
                const float a = v.level * v.velocity * toneLevel;
                t += a * out;
                x += a * out;
            }
            heard[j] = t;
            drive[j] = x;
        }
        blockToneLevel = highest;
        return;
    }

    // The other waves draw nothing, so each voice runs through the whole stretch in turn; the
    // sums still take the voices in index order at every sample. Within the stretch nothing
    // changes whether a voice is held, so its state lives in locals.
    auto runVoice = [&]<int wave> (Tone& v, Osc& o) noexcept {
        const bool attacking = (v.held || v.struck) && ! handOn;
        const bool sustaining = v.held && ! handOn;
        const float gain = v.velocity * toneLevel;
        float level = v.level;
        bool attackDone = v.attackDone;
        bool alive = true;
        double phase = v.phase, phase2 = v.phase2;
        double c = o.c, s = o.s, c2 = o.c2, s2 = o.s2;
        const double inc = o.inc, inc2 = o.inc2;
        const double rotC = o.rotC, rotS = o.rotS, rot2C = o.rot2C, rot2S = o.rot2S;
        float top = highest;

        for (int j = 0; j < count; ++j)
        {
            bool releasing;
            if (! attackDone)
            {
                releasing = ! attacking;
                if (attacking)
                {
                    level += (1.05f - level) * kA;
                    if (level >= 1.0f)
                    {
                        level = 1.0f;
                        attackDone = true;
                    }
                }
            }
            else
            {
                releasing = ! sustaining;
                if (sustaining)
                    level = sustain + (level - sustain) * kD;
            }
            if (releasing)
            {
                level *= kR;
                if (level < 0.00001f)
                {
                    alive = false;
                    break;
                }
            }
            top = std::max (top, level);

            float out, dv;
            if constexpr (wave == 0)
            {
                out = dv = (float) s;
            }
            else if constexpr (wave == 1)
            {
                out = dv = ((float) s + (float) s2) * 0.5f;
                phase2 += inc2;
                if (phase2 >= 1.0)
                    phase2 -= std::floor (phase2);
                const double nc2 = c2 * rot2C - s2 * rot2S;
                s2 = s2 * rot2C + c2 * rot2S;
                c2 = nc2;
            }
            else
            {
                const float q = phase < 0.04 ? 0.96f : -0.04f;
                out = 3.0f * q;
                dv = q / 0.08f;
            }

            phase += inc;
            if (phase >= 1.0)
                phase -= 1.0;
            if constexpr (wave <= 1)
            {
                const double nc = c * rotC - s * rotS;
                s = s * rotC + c * rotS;
                c = nc;
            }

            const float a = level * gain;
            heard[j] += a * out;
            drive[j] += a * dv;
        }

        v.level = level;
        v.attackDone = attackDone;
        v.phase = phase;
        v.phase2 = phase2;
        o.c = c;
        o.s = s;
        o.c2 = c2;
        o.s2 = s2;
        highest = top;
        if (! alive)
        {
            v.active = false;
            v.sustained = false;
        }
    };

    for (int i = 0; i < numTones; ++i)
    {
        if (! tones[i].active)
            continue;
        if (block.wave == 0)
            runVoice.operator()<0> (tones[i], osc[i]);
        else if (block.wave == 1)
            runVoice.operator()<1> (tones[i], osc[i]);
        else
            runVoice.operator()<2> (tones[i], osc[i]);
    }
    blockToneLevel = highest;
}

template <bool exciterMoves, bool pickupsMove>
void Engine::modeStep (float x, float& plateL, float& plateR) noexcept
{
    // GONG: the displacement at the exciter feeds back, cubed, into every mode.
    const float gf = juce::jlimit (-0.02f, 0.02f, exciterSum * exciterSum * exciterSum * block.gong * -0.0015f);
    const int end = (modeCount + 3) & ~3;

#if TARNELO_LANES
    // Distinct arrays: telling the compiler so keeps every value in a register once loaded.
    float* __restrict reP = modeRe;
    float* __restrict imP = modeIm;
    float* __restrict ewP = exciterWeight;
    float* __restrict lwP = pickupLWeight;
    float* __restrict rwP = pickupRWeight;
    const float* __restrict cosP = modeCos;
    const float* __restrict sinP = modeSin;
    const float* __restrict driveP = modeDrive;
    const float* __restrict esP = exciterStep;
    const float* __restrict lsP = pickupLStep;
    const float* __restrict rsP = pickupRStep;

    Lanes accL {}, accR {}, accE {};
    for (int k = 0; k < end; k += 4)
    {
        Lanes ew = load (ewP + k), lw = load (lwP + k), rw = load (rwP + k);
        const Lanes re = load (reP + k), im = load (imP + k);
        const Lanes c = load (cosP + k), s = load (sinP + k), d = load (driveP + k);
        if constexpr (exciterMoves)
        {
            ew += load (esP + k);
            store (ewP + k, ew);
        }
        if constexpr (pickupsMove)
        {
            lw += load (lsP + k);
            rw += load (rsP + k);
            store (lwP + k, lw);
            store (rwP + k, rw);
        }

        const Lanes in = (d * x + gf) * ew;
        const Lanes nextRe = re * c - im * s + in;
        const Lanes nextIm = re * s + im * c;
        store (reP + k, nextRe);
        store (imP + k, nextIm);

        accL += nextRe * lw;
        accR += nextRe * rw;
        accE += nextRe * ew;
    }
    plateL = sum (accL);
    plateR = sum (accR);
    exciterSum = sum (accE);
#else
    float accL[4] {}, accR[4] {}, accE[4] {};
    for (int k = 0; k < end; k += 4)
    {
        for (int j = 0; j < 4; ++j)
        {
            const int m = k + j;
            if constexpr (exciterMoves)
                exciterWeight[m] += exciterStep[m];
            if constexpr (pickupsMove)
            {
                pickupLWeight[m] += pickupLStep[m];
                pickupRWeight[m] += pickupRStep[m];
            }
            const float ew = exciterWeight[m], lw = pickupLWeight[m], rw = pickupRWeight[m];
            const float in = (modeDrive[m] * x + gf) * ew;
            const float re = modeRe[m], im = modeIm[m];
            const float nextRe = re * modeCos[m] - im * modeSin[m] + in;
            modeIm[m] = re * modeSin[m] + im * modeCos[m];
            modeRe[m] = nextRe;
            accL[j] += nextRe * lw;
            accR[j] += nextRe * rw;
            accE[j] += nextRe * ew;
        }
    }
    plateL = (accL[0] + accL[1]) + (accL[2] + accL[3]);
    plateR = (accR[0] + accR[1]) + (accR[2] + accR[3]);
    exciterSum = (accE[0] + accE[1]) + (accE[2] + accE[3]);
#endif
}

void Engine::modeSample (float x, float& plateL, float& plateR) noexcept
{
    // Ramps that stand still this block (points at rest) are skipped: adding a zero step
    // changes nothing.
    if (block.exciterMoves)
    {
        if (block.pickupsMove)
            modeStep<true, true> (x, plateL, plateR);
        else
            modeStep<true, false> (x, plateL, plateR);
    }
    else if (block.pickupsMove)
    {
        modeStep<false, true> (x, plateL, plateR);
    }
    else
    {
        modeStep<false, false> (x, plateL, plateR);
    }
}

//==================================================================================================
void Engine::renderSubBlock (const Values& values, int start, int length,
                             juce::MidiBufferIterator& midiNext, juce::MidiBufferIterator midiEnd)
{
    float* dryL = work[0];
    float* dryR = work[1];
    int nextEvent = midiNext != midiEnd ? (*midiNext).samplePosition : INT_MAX;
    const float smoothing = block.gainSmoothing;

    float toneSums[subBlockSize], drives[subBlockSize];

    for (int i = 0; i < length;)
    {
        // 1. MIDI at its own sample
        while (nextEvent <= start + i)
        {
            const auto event = *midiNext;
            handleMidi (event.data, event.numBytes, values);
            ++midiNext;
            nextEvent = midiNext != midiEnd ? (*midiNext).samplePosition : INT_MAX;
        }

        // 2. Hail
        if (block.hailActive && start + i >= hailCheckAt)
            hailCheckAt = start + i + std::max (1, hailSample (start + i, values));

        // The tones run ahead to the next event, the next tick (the picture reads them) or the
        // next hail check; the rest follows sample by sample.
        int runEnd = std::min (length, std::max (i + 1, nextEvent - start));
        runEnd = std::min (runEnd, i + std::max (1, std::min (tickInterval - tickCounter, tickCountdown)));
        if (block.hailActive)
            runEnd = std::min (runEnd, std::max (i + 1, hailCheckAt - start));

        // 3. Tones
        toneRun (runEnd - i, toneSums + i, drives + i);

        for (; i < runEnd; ++i)
        {
            // 4, 5. Plate and clicks
            float plateL, plateR, clickL = 0.0f, clickR = 0.0f;
            modeSample (drives[i], plateL, plateR);
            clickStep (clickL, clickR);

            // 6. Control tick
            ++tickCounter;
            bool tick = tickCounter >= tickInterval;
            if (! tick)
                tick = tickCountdown-- <= 1;
            if (tick)
            {
                tickCounter = 0;
                tickCountdown = tickInterval;
                saltTick (values);
                servePicture();
            }

            // 7. Mix
            plateGain += (block.plateTarget - plateGain) * smoothing;
            saltGain += (block.saltTarget - saltGain) * smoothing;
            directGain += (block.directTarget - directGain) * smoothing;
            float l = directGain * toneSums[i] + plateGain * plateL + saltGain * clickL;
            float r = directGain * toneSums[i] + plateGain * plateR + saltGain * clickR;

            // 8. CAMBIO rests after two seconds of silence
            if (std::abs (l) < 1e-6f && std::abs (r) < 1e-6f)
            {
                if (silentSamples < INT_MAX)
                    ++silentSamples;
            }
            else
            {
                silentSamples = 0;
            }

            if (block.fxOn)
            {
                if (silentSamples < block.silenceLimit && block.fxMixRaw > 0.0f)
                    insert.process (l, r, block.fxCode, block.fxA, block.fxB, block.fxMix, block.samplesPerBeat);
                else if (silentSamples == block.silenceLimit)
                    insert.reset();
            }

            // 9. Dry buffers
            dryL[i] = l;
            dryR[i] = r;
        }
    }
}

void Engine::runEffects (int length)
{
    float* effectsL = work[2];
    float* effectsR = work[3];
    std::fill (effectsL, effectsL + length, 0.0f);
    std::fill (effectsR, effectsR + length, 0.0f);

    if (block.ecoOn)
        echo.process (work[0], work[1], effectsL, effectsR, length, block.echo);

    if (block.spaceOn)
    {
        for (int i = 0; i < length; ++i)
        {
            work[4][i] = work[0][i] + effectsL[i];
            work[5][i] = work[1][i] + effectsR[i];
        }
        reverb.process (work[4], work[5], effectsL, effectsR, length, block.space);
    }
}

float Engine::outputStage (int length, float* outL, float* outR, float* mono)
{
    const Block& b = block;
    float largest = 0.0f;

    for (int i = 0; i < length; ++i)
    {
        float s[2] = { work[0][i] + work[2][i], work[1][i] + work[3][i] };
        follower = std::max (std::max (follower * b.followerDecay, std::abs (s[0])), std::abs (s[1]));

        // LOSS: sample and hold, coarse steps, a closing low-pass and a hiss that follows the signal
        if (b.lossOn)
        {
            const float t = holdPhase + 1.0f;
            if (t >= b.holdLength)
            {
                holdPhase = t - b.holdLength;
                for (int c = 0; c < 2; ++c)
                    heldOut[c] = std::round (s[c] * b.quant) / b.quant;
            }
            else
            {
                holdPhase = t;
            }

            const float gate = std::min (40.0f * follower, 1.0f);
            for (int c = 0; c < 2; ++c)
            {
                lossLow[c] += b.lossCoeff * (heldOut[c] - lossLow[c]);
                const float hiss = (2.0f * noiseRandom.nextFloat() - 1.0f) * b.loss * 0.0025f * gate;
                s[c] = lossLow[c] + hiss;
            }
        }

        // Two first-order high-passes near 18 Hz take out any DC
        float y[2];
        for (int c = 0; c < 2; ++c)
        {
            const float first = b.dcR * (dcMid[c] + s[c] - dcIn[c]);
            const float second = b.dcR * (dcOut[c] + first - dcMid[c]);
            dcIn[c] = s[c];
            dcMid[c] = first;
            dcOut[c] = second;
            y[c] = second;
        }

        outGain += 0.002f * (b.outTarget - outGain);
        width += 0.002f * (b.widthTarget - width);

        const float l = softClip (b.driveGain * y[0]) * b.makeUp;
        const float r = softClip (b.driveGain * y[1]) * b.makeUp;
        const float mid = 0.5f * (l + r);
        const float side = 0.5f * (l - r) * width;
        float outLeft = juce::jlimit (-2.0f, 2.0f, (mid + side) * outGain);
        float outRight = juce::jlimit (-2.0f, 2.0f, (mid - side) * outGain);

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
