#include <gtest/gtest.h>

#include <limits>

#include "EngineRig.h"

using namespace enginetest;

// Where the processor has eight-lane registers, the tones run side by side with the plate and
// the output stage clips eight samples at a time; elsewhere the tones run one after another and
// four lanes are used. Either way the output must be the same, bit for bit.
TEST (WideLanes, EightVoicesPlateAndOutputMatchTheFourLaneCode)
{
    if (! Engine().wideLanes)
        GTEST_SKIP() << "no eight-lane registers here";

    struct Case
    {
        const char* name;
        int wave;
        bool moving, loss, mono, poisoned;
    };
    const Case cases[] = {
        { "sine", 0, false, false, false, false },
        { "twin, points moving", 1, true, false, false, false },
        { "pulse, LOSS", 2, false, true, false, false },
        { "noise, mono", 3, false, false, true, false },
        { "sine, moving, LOSS, mono", 0, true, true, true, false },
        { "a bad block restarts the output filters", 0, false, false, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto v = defaultValues();
        // The generator holds MIN7 and a key in BOW mode adds MIN7 on top: eight voices.
        v[pid::genOn] = 1.0f;
        v[pid::genChord] = 1.0f;
        v[pid::toneMode] = 0.0f;
        v[pid::toneWave] = (float) c.wave;
        v[pid::toneAttack] = 40.0f;
        v[pid::toneRelease] = 300.0f;
        v[pid::plateGong] = 1.0f;
        v[pid::moveOn] = c.moving ? 1.0f : 0.0f;
        v[pid::moveRate] = 4.0f;
        v[pid::moveOrbit] = 1.0f;
        v[pid::outLoss] = c.loss ? 0.6f : 0.0f;

        const int channels = c.mono ? 1 : 2;
        Rig wide (48000.0, channels), narrow (48000.0, channels);
        narrow.engine->wideLanes = false;
        const std::vector<Event> events { noteOn (30, 57), noteOff (12000, 57), noteOn (20000, 60, 70) };
        for (auto* rig : { &wide, &narrow })
        {
            if (c.poisoned)
            {
                auto bad = v;
                bad[pid::toneLevel] = std::numeric_limits<float>::quiet_NaN();
                rig->render (v, 2560, 256, events);
                rig->render (bad, 256, 256, events);
            }
            rig->render (v, 28800, 256, events);
        }

        EXPECT_GT (rms (wide.left(), 4000, 8000), 1e-3);
        EXPECT_TRUE (allFinite (wide.left()));
        EXPECT_TRUE (wide.left() == narrow.left());
        EXPECT_TRUE (wide.right() == narrow.right());
        EXPECT_EQ (wide.engine->exciterSum, narrow.engine->exciterSum);
        for (int i = 0; i < Engine::numTones; ++i)
        {
            EXPECT_EQ (wide.engine->tones[i].active, narrow.engine->tones[i].active);
            EXPECT_EQ (wide.engine->tones[i].level, narrow.engine->tones[i].level);
            EXPECT_EQ (wide.engine->tones[i].phase, narrow.engine->tones[i].phase);
        }
    }
}
