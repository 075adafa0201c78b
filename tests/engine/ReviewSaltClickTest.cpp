#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ClickVoiceModel.h"

// The click voices against their sample-by-sample model, run beside the engine. Blocks are one
// tick interval long, so each block starts exactly the clicks the previous block's tick left
// pending.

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
        EXPECT_EQ (e.clicks.decay, (float) std::exp (-6.907755 / L));
        EXPECT_EQ (e.clicks.length, std::max (8, (int) (0.0035 * v[pid::saltGrain] * sr)));

        int started = 0, checked = 0, stolen = 0;
        for (int block = 0; block < 200; ++block)
        {
            // The voices as the previous block left them, run through the clicks its tick left pending.
            for (int i = 1; i < e.clicks.count; ++i)
                ASSERT_LE (e.clicks.pending[i - 1].offset, e.clicks.pending[i].offset);
            ASSERT_EQ (e.tickCounter, 0);
            ASSERT_EQ (e.tickInterval, 256);
            ClickVoiceModel model (e);
            model.interval (e);
            started += model.started;
            stolen += model.stolen;
            rig.render (v, 256);

            EXPECT_EQ (e.clicks.voiceCursor, model.cursor);
            for (int k = 0; k < 96; ++k)
            {
                ASSERT_EQ (e.clicks.voices.samplesLeft[k], model.left[k]) << "voice " << k << " block " << block;
                if (model.left[k] > 0)
                {
                    ++checked;
                    ASSERT_EQ (e.clicks.voices.re[k], model.re[k]) << k;
                    ASSERT_EQ (e.clicks.voices.im[k], model.im[k]) << k;
                    ASSERT_EQ (e.clicks.voices.rotCos[k], model.rc[k]) << k;
                    ASSERT_EQ (e.clicks.voices.rotSin[k], model.rs[k]) << k;
                    ASSERT_EQ (e.clicks.voices.gainL[k], model.gl[k]) << k;
                    ASSERT_EQ (e.clicks.voices.gainR[k], model.gr[k]) << k;
                }
            }
        }
        EXPECT_GT (started, 500);
        EXPECT_GT (checked, 1000);
        if (grain > 10.0f)
            EXPECT_GT (stolen, 0);
    }
}
