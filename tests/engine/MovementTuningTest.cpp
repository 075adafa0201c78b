#include <gtest/gtest.h>

#include "EngineRig.h"

using namespace enginetest;

namespace
{
Values still()
{
    auto v = dryValues();
    v[pid::plateGong] = 0.0f;
    v[pid::moveScatter] = 0.0f;
    return v;
}
} // namespace

TEST (Movement, OrbitCirclesTheExciterOncePerCycle)
{
    Rig rig;
    auto v = still();
    v[pid::exciteX] = v[pid::exciteY] = 0.5f;
    v[pid::moveOrbit] = 1.0f;
    for (int block = 0; block < 40; ++block)
    {
        const double phase = rig.engine->movePhase;
        rig.render (v, 4800, 4800);
        const float phi = (float) (juce::MathConstants<double>::twoPi * (block == 0 ? 0.0 : phase));
        EXPECT_NEAR (rig.engine->exciter.x, 0.5f + 0.22f * std::cos (phi), 1e-5f) << block;
        EXPECT_NEAR (rig.engine->exciter.y, 0.5f + 0.22f * std::sin (phi), 1e-5f) << block;
    }
}

TEST (Movement, PointsStayOnThePlate)
{
    struct Case
    {
        int shape;
        float x, y, orbit;
        float expectX, expectY;
    };
    const float onCircle = 0.5f - 0.48f / std::sqrt (2.0f);
    const Case cases[] = {
        { 0, 0.95f, 0.5f, 1.0f, 0.98f, 0.5f },        // held at the edge while the orbit points out
        { 1, 0.02f, 0.02f, 0.0f, onCircle, onCircle }, // ROUND: drawn onto the 0.48 circle
        { 0, 0.02f, 0.02f, 0.0f, 0.02f, 0.02f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shape);
        Rig rig;
        auto v = still();
        v[pid::plateShape] = (float) c.shape;
        v[pid::exciteX] = c.x;
        v[pid::exciteY] = c.y;
        v[pid::moveOrbit] = c.orbit;
        rig.render (v, 256, 256); // first block: phase 0, the orbit points along +x
        EXPECT_NEAR (rig.engine->exciter.x, c.expectX, 1e-5f);
        EXPECT_NEAR (rig.engine->exciter.y, c.expectY, 1e-5f);
    }
}

TEST (PlateTuning, TrackAndFigureTuneThePlateToTheHeldTone)
{
    struct Case
    {
        int octave, figure;
        float size, track;
        int mode;
        float hz;
    };
    const Case cases[] = {
        { 2, 0, 200.0f, 1.0f, 0, 110.0f },   // TRACK pulls the first mode to the generator's 110 Hz
        { 2, 0, 200.0f, 0.0f, 0, 200.0f },   // without TRACK the size holds
        { 3, 3, 110.0f, 0.0f, 2, 220.0f },   // FIGURE MODE 3: the third mode sounds the 220 Hz tone
        { 2, 1, 300.0f, 0.0f, 0, 110.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.figure * 100 + c.octave);
        Rig rig;
        auto v = still();
        v[pid::genOn] = 1.0f;
        v[pid::genOctave] = (float) c.octave;
        v[pid::plateFigure] = (float) c.figure;
        v[pid::plateSize] = c.size;
        v[pid::plateTrack] = c.track;
        rig.render (v, 256 * 80); // the size glides there, 0.35 of the way per block
        EXPECT_NEAR (rig.engine->plate.modeFreq[c.mode], c.hz, c.hz * 1e-4f);
    }
}

TEST (PlateTuning, DamperShortensTheRingWhenTheTonesAreSilent)
{
    Rig rig;
    auto v = still();
    v[pid::plateDamper] = 1.0f;
    v[pid::toneRelease] = 900.0f;
    rig.render (v, 512);
    for (int k : { 0, 1, 5 })
    {
        const double r = std::hypot ((double) rig.engine->plate.modeCos[k], (double) rig.engine->plate.modeSin[k]);
        EXPECT_NEAR (-6.907755 / (std::log (r) * 48000.0), 0.54, 1e-3) << k; // 0.6 x RELEASE
    }
}

TEST (ToneVoices, FullChordsStealTheOldestVoices)
{
    Rig rig;
    auto v = still();
    v[pid::genOn] = 1.0f;
    v[pid::genChord] = 2.0f;  // MIN9: five voices
    v[pid::toneVelocity] = 0.7f;
    rig.render (v, 256, 256, { noteOn (10, 60, 64) });

    // The note's five voices take the three free ones, then the two oldest held: the generator's first.
    int fromNote = 0;
    for (int i = 0; i < 8; ++i)
        if (rig.engine->tones[i].key == 60)
        {
            ++fromNote;
            EXPECT_NEAR (rig.engine->tones[i].velocity, 0.3f + 0.7f * 64.0f / 127.0f, 1e-6f);
        }
    EXPECT_EQ (fromNote, 5);
    EXPECT_EQ (rig.engine->tones[0].key, 60);
    EXPECT_EQ (rig.engine->tones[1].key, 60);
    EXPECT_EQ (rig.engine->tones[2].key, -1);
}

TEST (ToneVoices, GlideStartsTheChordFromTheLastNote)
{
    Rig rig;
    auto v = still();
    v[pid::toneGlide] = 500.0f;
    v[pid::toneMode] = 0.0f;
    rig.render (v, 256, 256, { noteOn (0, 57) });
    rig.render (v, 256, 256, { noteOff (256, 57), noteOn (256 + 5, 64) });

    const auto& t = rig.engine->tones[1];
    ASSERT_EQ (t.key, 64);
    EXPECT_NEAR (t.targetHz, 329.6276f, 1e-3f);
    EXPECT_NEAR (t.hz, 220.0f, 1e-3f); // starts at the last note's pitch; glides from the next block
    rig.render (v, 256);
    const float kG = 1.0f - std::exp (-256.0f / (500.0f * 0.001f * 48000.0f / 3.0f));
    EXPECT_NEAR (rig.engine->tones[1].hz, 220.0f + (329.6276f - 220.0f) * kG, 1e-2f);
}

TEST (ToneVoices, WithPlayHoldsTheGeneratorOnlyWhileTheHostPlays)
{
    struct Case
    {
        bool hosted, playing, withPlay, heldAfter;
    };
    const Case cases[] = {
        { true, true, true, true },
        { true, false, true, false },   // the host stopped: the chord is released
        { true, false, false, true },
        { false, false, true, true },   // standalone: the generator holds whatever WITH PLAY says
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hosted * 100 + c.playing * 10 + c.withPlay);
        Rig rig;
        auto v = still();
        v[pid::genOn] = 1.0f;
        v[pid::genWithPlay] = c.withPlay ? 1.0f : 0.0f;
        Transport playing;
        playing.hosted = true;
        playing.playing = true;
        rig.render (v, 512, 256, {}, playing);
        ASSERT_TRUE (rig.engine->tones[0].held);

        Transport t;
        t.hosted = c.hosted;
        t.playing = c.playing;
        rig.render (v, 256, 256, {}, t);
        EXPECT_EQ (rig.engine->tones[0].held, c.heldAfter);
        EXPECT_EQ (rig.engine->tones[0].key, -1);
    }
}
