#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ClickVoiceModel.h"

// The click bank steps each stretch of samples at once, starting the voices of the clicks that
// fall inside it at their own samples. The host's block size decides where stretches begin and
// end, so the voices are modelled sample by sample here and compared after every tick interval
// rendered in blocks that cut the intervals anywhere: one sample, odd sizes, more than a tick.

using namespace enginetest;


//==================================================================================================
TEST (SaltClickStretch, VoicesAgreeWhateverTheBlocks)
{
    struct Case
    {
        int block;
        float grain; // short clicks leave silent groups between them; long ones keep all busy
        bool wide;
    };
    const Case cases[] { { 1, 2.7f, true }, { 7, 2.7f, true }, { 7, 12.0f, true }, { 33, 1.2f, true },
                         { 33, 12.0f, false }, { 300, 12.0f, true }, { 1000, 0.3f, true }, { 5, 7.0f, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "block " << c.block << " grain " << c.grain << " wide " << c.wide);
        Rig rig;
        Engine& e = *rig.engine;
        e.wideLanes = c.wide && e.wideLanes;
        auto v = busyPlate (1, false, true);
        v[pid::saltGrain] = c.grain;
        v[pid::saltAmount] = 1.0f;
        rig.render (v, 256 * 40);
        ASSERT_EQ (e.tickCounter, 0);

        int started = 0, checked = 0;
        for (int tick = 0; tick < 60; ++tick)
        {
            ClickVoiceModel model (e);
            model.interval (e);
            started += model.started;
            rig.render (v, e.tickInterval, c.block);
            ASSERT_EQ (e.tickCounter, 0);

            ASSERT_EQ (e.clicks.voiceCursor, model.cursor);
            for (int k = 0; k < 96; ++k)
            {
                ASSERT_EQ (e.clicks.voices.samplesLeft[k], model.left[k]) << "voice " << k << " tick " << tick;
                if (model.left[k] > 0)
                {
                    ++checked;
                    ASSERT_EQ (e.clicks.voices.re[k], model.re[k]) << "voice " << k << " tick " << tick;
                    ASSERT_EQ (e.clicks.voices.im[k], model.im[k]) << "voice " << k << " tick " << tick;
                }
            }
        }
        EXPECT_GT (started, 300);
        EXPECT_GT (checked, 100);
    }
}

