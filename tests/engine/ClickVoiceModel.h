#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>

#include "EngineRig.h"

namespace enginetest
{
/** The 96 click voices sample by sample, from their documented start and step: voices taken in
    turn, started when their click's offset is due, a damped rotation per sample, cut after
    clickLength samples. Taken from an engine at a tick and run through the interval that
    follows, it says what the engine's voices must hold at the next tick. */
struct ClickVoiceModel
{
    float re[96], im[96], gl[96], gr[96], rc[96], rs[96];
    int left[96];
    int cursor;
    int started = 0; // clicks started so far
    int stolen = 0;  // of those, how many took a voice that still sounded

    explicit ClickVoiceModel (const Engine& e)
    {
        std::memcpy (re, e.clicks.voices.re, sizeof (re));
        std::memcpy (im, e.clicks.voices.im, sizeof (im));
        std::memcpy (gl, e.clicks.voices.gainL, sizeof (gl));
        std::memcpy (gr, e.clicks.voices.gainR, sizeof (gr));
        std::memcpy (rc, e.clicks.voices.rotCos, sizeof (rc));
        std::memcpy (rs, e.clicks.voices.rotSin, sizeof (rs));
        std::memcpy (left, e.clicks.voices.samplesLeft, sizeof (left));
        cursor = e.clicks.voiceCursor;
    }

    /** One tick interval: the engine's pending clicks start at their offsets, every sounding
        voice turns. */
    void interval (const Engine& e)
    {
        const double sr = e.sampleRate;
        int next = 0;
        for (int i = 0; i < e.tickInterval; ++i)
        {
            while (next < e.clicks.count && e.clicks.pending[next].offset <= i)
            {
                const auto& c = e.clicks.pending[next++];
                const int k = cursor;
                stolen += left[k] > 0 ? 1 : 0;
                ++started;
                cursor = (cursor + 1) % 96;
                const double w = 2.0 * juce::MathConstants<double>::pi * std::min (0.45 * sr, (double) c.hz) / sr;
                re[k] = 0.0f;
                im[k] = c.level;
                rc[k] = (float) (e.clicks.decay * std::cos (w));
                rs[k] = (float) (e.clicks.decay * std::sin (w));
                gl[k] = std::sqrt (1.0f - c.pan);
                gr[k] = std::sqrt (c.pan);
                left[k] = e.clicks.length;
            }
            for (int k = 0; k < 96; ++k)
                if (left[k] > 0)
                {
                    --left[k];
                    const float r0 = re[k], i0 = im[k];
                    re[k] = r0 * rc[k] - i0 * rs[k];
                    im[k] = r0 * rs[k] + i0 * rc[k];
                }
        }
    }
};
} // namespace enginetest
