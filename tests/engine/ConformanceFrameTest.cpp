#include <gtest/gtest.h>

#include "EngineRig.h"

using namespace enginetest;

namespace
{
Transport host (bool playing, double ppq, double bpm = 120.0, int beatsPerBar = 4)
{
    Transport t;
    t.hosted = true;
    t.playing = playing;
    t.ppqPosition = ppq;
    t.bpm = bpm;
    t.beatsPerBar = beatsPerBar;
    return t;
}

void renderBlock (Engine& engine, const Values& v, int n, const Transport& t = {})
{
    juce::AudioBuffer<float> buffer (2, n);
    engine.process (v, buffer, {}, t);
}
} // namespace

TEST (ConformanceFrame, TickIntervalFollowsTheRateAndTicksKeepTheirSpacing)
{
    const struct
    {
        double rate;
        int interval;
    } rates[] = { { 48000, 256 }, { 44100, 235 }, { 96000, 512 }, { 8000, 43 }, { 6000, 32 }, { 4000, 32 }, { 0, 256 }, { -5, 256 } };

    for (const auto& r : rates)
    {
        SCOPED_TRACE (r.rate);
        auto engine = std::make_unique<Engine>();
        engine->prepare (r.rate);
        EXPECT_EQ (engine->tickInterval, r.interval);
        EXPECT_EQ (engine->sampleRate, r.rate > 0 ? r.rate : 48000.0);

        // Odd block sizes: the ticks still fall every `interval` samples.
        auto v = dryValues();
        long total = 0;
        for (int n : { 1000, 7, 256, 513, 1, 300 })
        {
            renderBlock (*engine, v, n);
            total += n;
            EXPECT_EQ (engine->tickCounter, total % r.interval);
            EXPECT_EQ (engine->tickCountdown, r.interval - total % r.interval);
        }
    }
}

TEST (ConformanceFrame, HostPositionDrivesTheCyclesAndTheStartRestartsThem)
{
    auto v = dryValues();
    v[pid::saltOn] = 0.0f;
    v[pid::moveOrbit] = 1.0f;
    v[pid::moveRate] = 2.0f;      // 4 bars: 16 beats in 4/4
    v[pid::toneSweepRate] = 1.0f; // 2 bars: 8 beats
    v[pid::exciteX] = 0.5f;
    v[pid::exciteY] = 0.5f;
    v[pid::moveScatter] = 0.0f;

    Engine engine;
    engine.prepare (48000.0);
    const int n = 480;
    const double perBlock = n * 120.0 / 60.0 / 48000.0; // beats per block at 120 BPM

    struct Step
    {
        const char* what;
        Transport transport;
        double orbitPhase; // phase at which the exciter stands during the block
        double moveAfter, sweepAfter;
    };
    const Step road[] = {
        // Stopped host: the phases carry on from where they were and advance at the host's tempo.
        { "stopped", host (false, 100.0), 0.0, perBlock / 16.0, perBlock / 8.0 },
        { "still stopped", host (false, 100.0), perBlock / 16.0, 2 * perBlock / 16.0, 2 * perBlock / 8.0 },
        // The transport starts at beat 8: the block's points follow the song position, then the
        // restart sets both phases to 0 and they advance from there.
        { "starts at beat 8", host (true, 8.0), 0.5, perBlock / 16.0, (8.0 + perBlock) / 8.0 - 1.0 },
        // Playing on: the phases follow the position.
        { "plays at beat 12", host (true, 12.0), 0.75, 12.0 / 16.0 + perBlock / 16.0, (12.0 + perBlock) / 8.0 - 1.0 },
        // A bar of three: 4 bars are 12 beats.
        { "plays in 3/4", host (true, 15.0, 120.0, 3), 0.25, 0.25 + perBlock / 12.0, 15.0 / 6.0 - 2.0 + perBlock / 6.0 },
    };

    for (const auto& step : road)
    {
        SCOPED_TRACE (step.what);
        renderBlock (engine, v, n, step.transport);
        const double phi = 2.0 * juce::MathConstants<double>::pi * step.orbitPhase;
        EXPECT_NEAR (engine.exciter.x, 0.5 + 0.22 * std::cos (phi), 1e-5);
        EXPECT_NEAR (engine.exciter.y, 0.5 + 0.22 * std::sin (phi), 1e-5);
        EXPECT_NEAR (engine.movePhase, step.moveAfter, 1e-9);
        EXPECT_NEAR (engine.sweepPhase, step.sweepAfter, 1e-9);
        EXPECT_EQ (engine.beatClock, 0.0); // a host keeps the engine's own clock still
    }
}

TEST (ConformanceFrame, SaltIsPouredOnRequestAtPrepareAndAtAFreshStart)
{
    // A pour lays grain 0 at the first two draws of the salt seed; a still plate leaves a grain
    // where it lies, so a marked grain shows whether the block poured.
    juce::Random seed (23063);
    const float pouredX = seed.nextFloat();
    const float pouredY = seed.nextFloat();
    const float markX = 0.123f, markY = 0.456f;

    auto v = dryValues();
    v[pid::genOn] = 0.0f;
    Engine engine;
    engine.prepare (48000.0);
    engine.salt.grainX[0] = markX;

    struct Step
    {
        const char* what;
        bool fresh;
        Transport transport;
        int spills;
        bool pours;
    };
    const Step road[] = {
        { "first block after prepare pours, even stopped and without FRESH", false, host (false, 0.0), 0, true },
        { "no request: nothing poured", true, host (false, 0.0), 0, false },
        { "a spill pours while stopped", false, host (false, 0.0), 1, true },
        { "the start without FRESH keeps the salt", false, host (true, 0.0), 0, false },
        { "playing on keeps it", true, host (true, 1.0), 0, false },
        { "stopping keeps it", true, host (false, 1.0), 0, false },
        { "the start with FRESH pours", true, host (true, 1.0), 0, true },
        { "two spills pour once", true, host (true, 2.0), 2, true },
        { "a playing host's clock ran already", true, host (true, 2.0), 0, false },
        { "standalone after a playing host: no start", true, Transport {}, 0, false },
        { "a stopped host", true, host (false, 2.0), 0, false },
        { "standalone after a stopped host: its clock starts, FRESH pours", true, Transport {}, 0, true },
    };

    for (const auto& step : road)
    {
        SCOPED_TRACE (step.what);
        v[pid::saltFresh] = step.fresh ? 1.0f : 0.0f;
        engine.salt.grainX[0] = markX;
        engine.salt.grainY[0] = markY;
        engine.spillCount += step.spills;
        renderBlock (engine, v, 256, step.transport);
        EXPECT_EQ (engine.salt.grainX[0], step.pours ? pouredX : markX);
        EXPECT_EQ (engine.salt.grainY[0], step.pours ? pouredY : markY);
        EXPECT_EQ (engine.salt.grainCount, 1800);
        EXPECT_EQ (engine.spillServed, engine.spillCount.load());
    }
}

TEST (ConformanceFrame, EndOfBlockGuardLimitsFlushesAndSilences)
{
    auto v = dryValues();
    v[pid::saltOn] = 0.0f;
    v[pid::genOn] = 0.0f;
    v[pid::plateGong] = 0.0f;

    struct Case
    {
        const char* what;
        float mode0, mode1;
        bool silenced;
    };
    const Case cases[] = {
        { "a runaway mode is scaled back to magnitude 4", 40.0f, 0.5f, false },
        { "a vanishing mode is flushed", 1e-12f, 0.5f, false },
        { "a non-finite mode silences the whole plate", std::numeric_limits<float>::infinity(), 0.5f, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Engine engine;
        engine.prepare (48000.0);
        renderBlock (engine, v, 256);
        ASSERT_GE (engine.plate.modeCount, 2);
        engine.plate.modeRe[0] = c.mode0;
        engine.plate.modeRe[1] = c.mode1;
        renderBlock (engine, v, 64);

        const float e0 = engine.plate.modeRe[0] * engine.plate.modeRe[0] + engine.plate.modeIm[0] * engine.plate.modeIm[0];
        const float e1 = engine.plate.modeRe[1] * engine.plate.modeRe[1] + engine.plate.modeIm[1] * engine.plate.modeIm[1];
        if (c.silenced)
        {
            for (int k = 0; k < Engine::maxModes; ++k)
                EXPECT_TRUE (engine.plate.modeRe[k] == 0.0f && engine.plate.modeIm[k] == 0.0f) << k;
            EXPECT_EQ (engine.plate.energy, 0.0f);
            EXPECT_EQ (engine.plate.exciterSum, 0.0f);
            continue;
        }
        if (c.mode0 > 4.0f)
            EXPECT_NEAR (e0, 16.0f, 1e-3f);
        else
            EXPECT_TRUE (engine.plate.modeRe[0] == 0.0f && engine.plate.modeIm[0] == 0.0f);
        EXPECT_GT (e1, 0.1f);
        EXPECT_NEAR (engine.plate.energy, std::min (e0, 16.0f) + e1, 1e-3f);
    }
}

TEST (ConformanceFrame, BusesOfOneTwoAndFourChannels)
{
    // The same sound on buses of 1, 2 and 4 channels: the stereo pair is the same on every wide
    // bus, further channels stay silent, a mono bus gets the mean, and the peak meter reads the
    // pair before any averaging.
    auto v = dryValues();
    v[pid::outWidth] = 2.0f;
    v[pid::pickRX] = 0.9f;
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 110), 10);

    std::unique_ptr<Engine> engines[3];
    juce::AudioBuffer<float> buffers[3] = { juce::AudioBuffer<float> (1, 512), juce::AudioBuffer<float> (2, 512),
                                            juce::AudioBuffer<float> (4, 512) };
    for (int b = 0; b < 3; ++b)
    {
        engines[b] = std::make_unique<Engine>();
        engines[b]->prepare (48000.0);
        buffers[b].clear();
        for (int c = 0; c < buffers[b].getNumChannels(); ++c)
            buffers[b].setSample (c, 0, 0.5f); // stale content is cleared
        engines[b]->process (v, buffers[b], midi, Transport {});
    }

    const auto& mono = buffers[0];
    const auto& stereo = buffers[1];
    const auto& wide = buffers[2];
    double sideSum = 0.0;
    for (int i = 0; i < 512; ++i)
    {
        const float l = stereo.getSample (0, i), r = stereo.getSample (1, i);
        EXPECT_EQ (wide.getSample (0, i), l);
        EXPECT_EQ (wide.getSample (1, i), r);
        EXPECT_EQ (wide.getSample (2, i), 0.0f);
        EXPECT_EQ (wide.getSample (3, i), 0.0f);
        EXPECT_EQ (mono.getSample (0, i), 0.5f * (l + r));
        sideSum += std::abs (l - r);
    }
    EXPECT_GT (sideSum, 0.01); // the two sides differ, so the mean is a real test
    EXPECT_EQ (engines[0]->peak, engines[1]->peak);
    EXPECT_EQ (engines[2]->peak, engines[1]->peak);
}
