#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "EngineRig.h"

// The click voices sample by sample, modelled from their documented start and step and run
// beside the engine: voices taken in turn, started when their offset is due, a damped rotation
// per sample, cut after clickLength samples. Blocks are one tick interval long, so each block
// starts exactly the clicks the previous block's tick left pending.

using namespace enginetest;

//==================================================================================================
TEST (ReviewSaltClick, VoicesStartAndRingAsDocumented)
{
    // A short GRAIN, and a long one whose clicks outnumber the 96 voices and take sounding ones.
    for (float grain : { 2.7f, 12.0f })
    {
        SCOPED_TRACE (grain);
        Rig rig;
        Engine& e = *rig.engine;
        auto v = busyPlate (0, false, true);
        v[pid::saltGrain] = grain;
        rig.render (v, 256 * 50);

        const double sr = e.sampleRate;
        const double L = 0.001 * v[pid::saltGrain] * sr;
        EXPECT_EQ (e.clickDecay, (float) std::exp (-6.907755 / L));
        EXPECT_EQ (e.clickLength, std::max (8, (int) (0.0035 * v[pid::saltGrain] * sr)));

        int started = 0, checked = 0, stolen = 0;
        for (int block = 0; block < 200; ++block)
        {
            // The voices as the previous block left them, and the clicks its tick left pending.
            float re[96], im[96], gl[96], gr[96], rc[96], rs[96];
            int left[96];
            std::memcpy (re, e.voices.re, sizeof (re));
            std::memcpy (im, e.voices.im, sizeof (im));
            std::memcpy (gl, e.voices.gainL, sizeof (gl));
            std::memcpy (gr, e.voices.gainR, sizeof (gr));
            std::memcpy (rc, e.voices.rotCos, sizeof (rc));
            std::memcpy (rs, e.voices.rotSin, sizeof (rs));
            std::memcpy (left, e.voices.samplesLeft, sizeof (left));
            Engine::Click clicks[12];
            std::memcpy (clicks, e.clicks, sizeof (clicks));
            const int count = e.clickCount;
            int cursor = 0, voice = e.voiceCursor;
            ASSERT_EQ (e.tickCounter, 0);
            for (int i = 1; i < count; ++i)
                ASSERT_LE (clicks[i - 1].offset, clicks[i].offset);

            for (int i = 0; i < 256; ++i)
            {
                while (cursor < count && clicks[cursor].offset <= i)
                {
                    const auto& c = clicks[cursor++];
                    const int k = voice;
                    stolen += left[k] > 0 ? 1 : 0;
                    voice = (voice + 1) % 96;
                    const double w = 2.0 * juce::MathConstants<double>::pi * std::min (0.45 * sr, (double) c.hz) / sr;
                    re[k] = 0.0f;
                    im[k] = c.level;
                    rc[k] = (float) (e.clickDecay * std::cos (w));
                    rs[k] = (float) (e.clickDecay * std::sin (w));
                    gl[k] = std::sqrt (1.0f - c.pan);
                    gr[k] = std::sqrt (c.pan);
                    left[k] = e.clickLength;
                    ++started;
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
            rig.render (v, 256);

            EXPECT_EQ (e.voiceCursor, voice);
            for (int k = 0; k < 96; ++k)
            {
                ASSERT_EQ (e.voices.samplesLeft[k], left[k]) << "voice " << k << " block " << block;
                if (left[k] > 0)
                {
                    ++checked;
                    ASSERT_EQ (e.voices.re[k], re[k]) << k;
                    ASSERT_EQ (e.voices.im[k], im[k]) << k;
                    ASSERT_EQ (e.voices.rotCos[k], rc[k]) << k;
                    ASSERT_EQ (e.voices.rotSin[k], rs[k]) << k;
                    ASSERT_EQ (e.voices.gainL[k], gl[k]) << k;
                    ASSERT_EQ (e.voices.gainR[k], gr[k]) << k;
                }
            }
        }
        EXPECT_GT (started, 500);
        EXPECT_GT (checked, 1000);
        if (grain > 10.0f)
            EXPECT_GT (stolen, 0);
    }
}
