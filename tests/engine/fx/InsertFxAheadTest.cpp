#include <gtest/gtest.h>

#include "engine/fx/InsertFx.h"
#include "FxSignals.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

// The swept codes and FREQ SHIFT work their carriers out some samples ahead; these tests hold
// that bookkeeping to the sample-by-sample definition while the settings move under it.
namespace
{
// Knobs held for stretches, then moved every sample; a neighbouring code of the same carrier
// for a while, a reset and phases moved from outside on the way.
struct Schedule
{
    int code;
    float a, b, mix;
    bool reset = false;
    bool movePhases = false;
};

Schedule scheduleAt (int code, int i, int samples)
{
    Schedule s { code, 0.35f, 0.6f, 1.0f };
    const int stretch = i / 601;
    s.a = (float) ((stretch * 37) % 101) / 100.0f;
    s.b = (float) ((stretch * 53) % 97) / 96.0f;
    if (stretch % 4 == 2)
        s.a = std::min (1.0f, s.a + (float) (i % 601) * 1.0e-3f); // a new sweep rate every sample
    if (stretch % 5 == 1)
        s.mix = 0.25f + 0.5f * (float) (i % 7) / 6.0f;
    if (stretch % 7 == 3 && code != 11)
        s.code = code == 6 ? 4 : code + 1; // another code on the same sweep
    s.reset = i == samples / 2;
    s.movePhases = i == samples * 3 / 4 || i == samples * 3 / 4 + 5;
    return s;
}

// The phase step of the codes, as the effect defines it.
double advance (double phase, double increment)
{
    phase += increment;
    if (increment > -1.0 && increment < 1.0)
        return phase >= 1.0 ? phase - 1.0 : (phase < 0.0 ? phase + 1.0 : phase);
    return phase - std::floor (phase);
}

double incrementOf (int code, float a, double rate)
{
    const double knob = (double) std::clamp (a, 0.0f, 1.0f);
    switch (code)
    {
        case 4: return 0.05 * std::pow (100.0, knob) / rate;
        case 5: return 0.03 * std::pow (100.0, knob) / rate;
        case 6: return 0.02 * std::pow (50.0, knob) / rate;
        default: return 2000.0 * (knob - 0.5) / rate;
    }
}
} // namespace

TEST (InsertAhead, PhasesStepSampleBySampleThroughEveryChange)
{
    for (double rate : { 22050.0, 48000.0, 96000.0 })
        for (int code : { 4, 5, 6, 11 })
        {
            const int samples = 12000;
            const fxtest::Chord in (rate, samples);
            vorn::InsertFx fx;
            fx.prepare (rate);
            double sweep = 0.0, shift = 0.0;
            for (int i = 0; i < samples; ++i)
            {
                const Schedule s = scheduleAt (code, i, samples);
                if (s.reset)
                {
                    fx.reset();
                    sweep = shift = 0.0;
                }
                if (s.movePhases)
                    fx.lfoPhase = sweep = fx.shiftPhase = shift = 0.1 + 0.001 * i;
                float l = in.left[(size_t) i], r = in.right[(size_t) i];
                fx.process (l, r, s.code, s.a, s.b, s.mix, 24000.0);
                const double increment = incrementOf (s.code, s.a, rate);
                if (s.code == 11)
                    shift = advance (shift, increment);
                else
                    sweep = advance (sweep, increment);
                ASSERT_EQ (fx.lfoPhase, sweep) << "rate " << rate << " code " << code << " sample " << i;
                ASSERT_EQ (fx.shiftPhase, shift) << "rate " << rate << " code " << code << " sample " << i;
            }
        }
}

// Calls that change nothing for the code in use (a code that passes through, a new tempo that
// only STUTTER reads) leave the sound as it would have been without them: the insert takes its
// arguments afresh after them and keeps the work it did ahead.
TEST (InsertAhead, CallsThatChangeNothingLeaveTheSoundAlone)
{
    const double rate = 48000.0;
    const int samples = 20000;
    const fxtest::Chord in (rate, samples);
    for (int code : { 4, 5, 6, 11 })
    {
        vorn::InsertFx plain, interrupted;
        plain.prepare (rate);
        interrupted.prepare (rate);
        int differing = 0;
        for (int i = 0; i < samples; ++i)
        {
            const Schedule s = scheduleAt (code, i, samples);
            if (s.reset)
            {
                plain.reset();
                interrupted.reset();
            }
            float pl = in.left[(size_t) i], pr = in.right[(size_t) i];
            float il = pl, ir = pr;
            plain.process (pl, pr, s.code, s.a, s.b, s.mix, 24000.0);
            if (i % 3 == 0)
            {
                float dummyL = 0.5f, dummyR = -0.5f;
                interrupted.process (dummyL, dummyR, 12, s.a, s.b, s.mix, 24000.0); // passes through
                EXPECT_EQ (dummyL, 0.5f);
                EXPECT_EQ (dummyR, -0.5f);
            }
            interrupted.process (il, ir, s.code, s.a, s.b, s.mix, i % 2 == 0 ? 24000.0 : 23999.0);
            differing += std::memcmp (&pl, &il, sizeof (float)) != 0 || std::memcmp (&pr, &ir, sizeof (float)) != 0;
        }
        EXPECT_EQ (differing, 0) << "code " << code;
    }
}

// A carrier phase that is not a number (a FREQ SHIFT knob that is not one makes it so) never
// matches what was worked out ahead: every sample works its carrier out afresh, one at a time,
// and the insert carries on; a reset brings the sound back.
TEST (InsertAhead, PhaseThatIsNotANumberKeepsRunning)
{
    const double rate = 48000.0;
    const fxtest::Chord in (rate, 4000);
    vorn::InsertFx fx;
    fx.prepare (rate);
    for (int i = 0; i < 2000; ++i)
    {
        float l = in.left[(size_t) i], r = in.right[(size_t) i];
        fx.process (l, r, 11, std::nanf (""), 0.3f, 1.0f, 24000.0);
    }
    EXPECT_TRUE (std::isnan (fx.shiftPhase));
    fx.lfoPhase = std::nan (""); // (PHASER only: the delays of CHORUS and FLANGER would be read nowhere)
    for (int i = 0; i < 100; ++i)
    {
        float l = 0.1f, r = -0.1f;
        fx.process (l, r, 5, 0.3f, 0.3f, 1.0f, 24000.0);
    }
    EXPECT_TRUE (std::isnan (fx.lfoPhase));
    fx.reset();
    bool finite = true;
    for (int i = 2000; i < 4000; ++i)
    {
        float l = in.left[(size_t) i], r = in.right[(size_t) i];
        fx.process (l, r, 11, 0.7f, 0.3f, 1.0f, 24000.0);
        finite = finite && std::isfinite (l) && std::isfinite (r);
    }
    EXPECT_TRUE (finite);
    EXPECT_TRUE (std::isfinite (fx.shiftPhase));
}
