#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "EngineRig.h"

using namespace enginetest;

namespace
{
// The hail heard alone: only its tones, straight to the dry mix, as short pulses, so that the
// dry signal is exactly zero between two steps and each onset is the first non-zero sample.
Values hailValues()
{
    auto v = dryValues();
    v[pid::granOn] = 1.0f;
    v[pid::granDensity] = 1.0f;   // every step sounds
    v[pid::granScale] = 1.0f;     // MINOR
    v[pid::outPlate] = 0.0f;
    v[pid::saltLevel] = 0.0f;
    v[pid::toneDirect] = 1.0f;
    v[pid::toneLevel] = 1.0f;
    v[pid::toneWave] = 2.0f;      // PULSE: never zero while it sounds
    v[pid::toneAttack] = 1.0f;
    v[pid::toneRelease] = 5.0f;
    v[pid::moveOn] = 0.0f;
    v[pid::fxOn] = 0.0f;
    return v;
}

struct Strike
{
    long block = 0;               // first sample of the block in which it began
    int note = 0;
    juce::Point<float> point;
    int step = 0;

    bool operator== (const Strike& o) const { return block == o.block && note == o.note && point == o.point && step == o.step; }
};

struct HailRun
{
    std::vector<long> onsets;     // first non-zero dry samples after silence
    std::vector<Strike> strikes;  // hail tones started, block by block
    std::vector<float> dry;
};

using TransportAt = std::function<Transport (long firstSample)>;

Transport standalone (long) { return {}; }

/** Renders `samples` in blocks (at most 256, so a block is one sub-block and the engine's dry
    buffer holds all of it), the transport of each block made from its first sample. */
HailRun runHail (Engine& e, const Values& v, long samples, int blockSize, const TransportAt& transportAt = standalone,
                 const juce::MidiBuffer& firstMidi = {})
{
    jassert (blockSize <= Engine::subBlockSize);
    HailRun run;
    juce::AudioBuffer<float> buffer (2, blockSize);
    const juce::MidiBuffer none;
    unsigned lastOrder = e.toneVoices.toneOrder;
    float previous = 0.0f;
    for (long done = 0; done < samples; done += blockSize)
    {
        const int n = (int) std::min<long> (blockSize, samples - done);
        buffer.setSize (2, n, false, false, true);
        e.process (v, buffer, done == 0 ? firstMidi : none, transportAt (done));
        for (int i = 0; i < n; ++i)
        {
            const float x = e.work[0][i];
            if (x != 0.0f && previous == 0.0f)
                run.onsets.push_back (done + i);
            previous = x;
            run.dry.push_back (x);
        }
        for (const auto& t : e.tones)
            if (t.key == -3 && t.order > lastOrder)
                run.strikes.push_back ({ done, t.note, e.lastHit, e.hail.step });
        lastOrder = e.toneVoices.toneOrder;
    }
    return run;
}

std::unique_ptr<Engine> preparedEngine (double rate)
{
    auto e = std::make_unique<Engine>();
    e->prepare (rate);
    return e;
}
} // namespace

TEST (Hail, OnsetsFallOnTheExpectedSamples)
{
    struct Case
    {
        int rate;
        int tempo;
        int granRate;     // choice: 1, 1/2, 1/3, 1/4, 1/6, 1/8 of a beat
        int blockSize;
        bool hosted;
    };
    const int division[] = { 1, 2, 3, 4, 6, 8 };
    const Case cases[] = {
        { 48000, 120, 3, 256, false }, // 6000 samples a step
        { 48000, 120, 3, 1, false },
        { 48000, 240, 5, 64, false },  // 1500
        { 48000, 90, 2, 100, false },  // 10666.67: boundaries between samples
        { 48000, 200, 4, 37, true },   // 2400
        { 44100, 133, 3, 256, true },  // 4973.68
        { 44100, 97, 1, 13, true },    // 13639.18
        { 96000, 160, 5, 200, false }, // 4500
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, " + juce::String (c.tempo) + " BPM, rate " + juce::String (c.granRate)
                      + ", blocks of " + juce::String (c.blockSize) + (c.hosted ? ", hosted" : ", standalone"));
        auto v = hailValues();
        v[pid::tempo] = (float) c.tempo;
        v[pid::granRate] = (float) c.granRate;

        const juce::int64 num = 60LL * c.rate;             // samples per step = num / den
        const juce::int64 den = (juce::int64) c.tempo * division[c.granRate];
        const int steps = 8;
        const long length = (long) ((steps * num + den - 1) / den); // up to the start of step 8

        TransportAt transport = standalone;
        if (c.hosted)
            transport = [&] (long first) {
                Transport t;
                t.hosted = t.playing = true;
                t.bpm = c.tempo;
                t.ppqPosition = (double) first * c.tempo / 60.0 / c.rate;
                return t;
            };

        auto e = preparedEngine (c.rate);
        const auto run = runHail (*e, v, length, c.blockSize, transport);

        std::vector<long> expected;
        for (juce::int64 k = 0; k < steps; ++k)
            expected.push_back ((long) ((k * num + den - 1) / den)); // the first sample at or past the boundary
        EXPECT_EQ (run.onsets, expected);
        EXPECT_EQ (e->hitCount, steps);
    }
}

TEST (Hail, StartingTheHostTransportRestartsTheSameSequence)
{
    auto v = hailValues();
    v[pid::granRate] = 5.0f;     // 1/8 of a beat
    v[pid::granEvolve] = 1.0f;   // the pattern changes at every cycle...
    v[pid::granDensity] = 0.6f;
    v[pid::granPath] = 1.0f;
    v[pid::granSpread] = 3.0f;
    const double bpm = 150.0, rate = 48000.0;
    const long length = 96000;   // 40 steps of 2400 samples: five cycles of 8

    const TransportAt host = [&] (long first) {
        Transport t;
        t.hosted = t.playing = true;
        t.bpm = bpm;
        t.ppqPosition = (double) first * bpm / 60.0 / rate;
        return t;
    };
    const TransportAt stopped = [&] (long) {
        Transport t;
        t.hosted = true;
        t.bpm = bpm;
        return t;
    };

    auto e = preparedEngine (rate);
    const auto first = runHail (*e, v, length, 64, host);
    ASSERT_GT (first.strikes.size(), 12u);

    // ...so the first cycle differs from a later one: what comes back is the start, not the end.
    std::vector<int> firstCycle, lastCycle;
    for (const auto& s : first.strikes)
    {
        if (s.block < 19200) firstCycle.push_back (s.note);
        if (s.block >= length - 19200) lastCycle.push_back (s.note);
    }
    EXPECT_NE (firstCycle, lastCycle);

    // The host stops for a while, then plays again from the top.
    runHail (*e, v, 20000, 64, stopped);
    EXPECT_EQ (e->hail.step, -1);
    const auto again = runHail (*e, v, length, 64, host);
    EXPECT_EQ (again.strikes, first.strikes);
    EXPECT_EQ (again.onsets, first.onsets);

    // The same inputs on a fresh engine give the same pattern and the same sound.
    auto other = preparedEngine (rate);
    const auto copy = runHail (*other, v, length, 64, host);
    EXPECT_EQ (copy.strikes, first.strikes);
    EXPECT_TRUE (copy.dry == first.dry);
}

TEST (Hail, NotesFollowScaleSpreadAndTheCeiling)
{
    struct Case
    {
        int scale;       // 7 OCTAVES, 0 LATCH
        float spread;
        int latched;     // -1: no key played
        std::set<int> allowed;
        size_t atLeast;  // distinct notes heard
    };
    const Case cases[] = {
        { 7, 0.0f, -1, { 36 }, 1 },
        { 7, 1.9f, -1, { 36, 48 }, 2 },
        { 7, 3.0f, -1, { 36, 48, 60, 72 }, 3 },
        { 0, 3.0f, 100, { 100 }, 1 },  // 112, 124 and 136 all fold back to 100
        { 0, 0.0f, 109, { 97 }, 1 },
        { 0, 0.0f, 120, { 108 }, 1 },
        { 0, 2.0f, 60, { 60, 72, 84 }, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.scale) + " / " + juce::String (c.spread) + " / " + juce::String (c.latched));
        auto v = hailValues();
        v[pid::granRate] = 5.0f;
        v[pid::granLength] = 16.0f;
        v[pid::granScale] = (float) c.scale;
        v[pid::granSpread] = c.spread;
        v[pid::genRoot] = 0.0f;   // C
        v[pid::genOctave] = 2.0f;
        v[pid::toneMode] = 0.0f;  // BOW: the latched key strikes nothing itself

        juce::MidiBuffer midi;
        if (c.latched >= 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, c.latched, (juce::uint8) 100), 0);

        auto e = preparedEngine (48000.0);
        const auto run = runHail (*e, v, 48000 * 4, 256, standalone, midi);
        ASSERT_GE (run.strikes.size(), 40u);
        std::set<int> heard;
        for (const auto& s : run.strikes)
        {
            EXPECT_EQ (c.allowed.count (s.note), 1u) << s.note;
            heard.insert (s.note);
        }
        EXPECT_GE (heard.size(), c.atLeast);
    }
}

TEST (Hail, DensityEvolveAndLatchShapeTheSteps)
{
    const Engine fresh;
    auto sameSteps = [&] (const Engine& e, int from, int to) {
        for (int j = from; j < to; ++j)
            if (e.hail.steps[j].gate != fresh.hail.steps[j].gate || e.hail.steps[j].offset != fresh.hail.steps[j].offset)
                return false;
        return true;
    };

    auto v = hailValues();
    v[pid::granRate] = 5.0f;
    v[pid::tempo] = 240.0f;     // 1500 samples a step, 12000 a cycle of 8
    const long length = 12000 * 6;

    {
        SCOPED_TRACE ("DENSITY 0: the steps run, nothing sounds");
        auto w = v;
        w[pid::granDensity] = 0.0f;
        auto e = preparedEngine (48000.0);
        std::set<int> seen;
        for (int b = 0; b < 48; ++b)
        {
            runHail (*e, w, 1500, 250);
            seen.insert (e->hail.step);
        }
        EXPECT_EQ (e->hitCount, 0);
        EXPECT_EQ (seen, (std::set<int> { 0, 1, 2, 3, 4, 5, 6, 7 }));
    }
    {
        SCOPED_TRACE ("Raising DENSITY only adds steps");
        std::set<long> previous;
        for (float density : { 0.2f, 0.5f, 0.8f, 1.0f })
        {
            auto w = v;
            w[pid::granDensity] = density;
            w[pid::granEvolve] = 0.0f;
            auto e = preparedEngine (48000.0);
            const auto run = runHail (*e, w, 12000, 250);
            const std::set<long> now (run.onsets.begin(), run.onsets.end());
            EXPECT_TRUE (std::includes (now.begin(), now.end(), previous.begin(), previous.end()));
            EXPECT_GE (now.size(), previous.size());
            previous = now;
        }
        EXPECT_EQ (previous.size(), 8u);
    }
    {
        SCOPED_TRACE ("EVOLVE 0 never changes the pattern; EVOLVE 1 redraws only the steps in use");
        for (float evolve : { 0.0f, 1.0f })
        {
            auto w = v;
            w[pid::granEvolve] = evolve;
            auto e = preparedEngine (48000.0);
            runHail (*e, w, length, 256);
            EXPECT_EQ (sameSteps (*e, 0, 8), evolve == 0.0f);
            EXPECT_TRUE (sameSteps (*e, 8, 16));
        }
    }
    {
        SCOPED_TRACE ("LATCH with no key: silent steps that still count and show");
        auto w = v;
        w[pid::granScale] = 0.0f;
        auto e = preparedEngine (48000.0);
        runHail (*e, w, 20000, 256);
        EXPECT_EQ (e->hitCount, 0);
        e->pictureWanted = true;
        runHail (*e, w, 256, 256);
        const juce::SpinLock::ScopedLockType lock (e->pictureLock);
        EXPECT_GE (e->picture.hailStep, 0);
        EXPECT_EQ (e->picture.hailLength, 8);
    }
}

TEST (Hail, StepsCountFromTheSongPositionAndShowInThePicture)
{
    auto v = hailValues();
    v[pid::granRate] = 0.0f;     // one beat a step
    v[pid::granAccent] = 0.7f;
    v[pid::granDensity] = 0.5f;
    auto e = preparedEngine (48000.0);

    // Half a beat before the song's start is step -1, the last of the loop.
    Transport t;
    t.hosted = t.playing = true;
    t.ppqPosition = -0.5;
    runHail (*e, v, 1, 1, [&] (long) { return t; });
    EXPECT_EQ (e->hail.number, -1);
    EXPECT_EQ (e->hail.step, 7);

    // A host jump lands on the step of the new position.
    t.ppqPosition = 21.2;
    e->pictureWanted = true;
    runHail (*e, v, 256, 256, [&] (long) { return t; });
    EXPECT_EQ (e->hail.number, 21);
    EXPECT_EQ (e->hail.step, 5);
    {
        const juce::SpinLock::ScopedLockType lock (e->pictureLock);
        const auto& p = e->picture;
        EXPECT_EQ (p.hailStep, 5);
        EXPECT_EQ (p.hailLength, 8);
        for (int j = 0; j < 16; ++j)
        {
            const auto& s = e->hail.steps[j];
            EXPECT_FLOAT_EQ (p.hailLevels[j], 0.5f > s.gate ? 1.0f - 0.8f * s.accent * 0.7f : 0.0f) << j;
        }
    }

    // Stopped: idle, and the picture says so.
    t.playing = false;
    e->pictureWanted = true;
    runHail (*e, v, 256, 256, [&] (long) { return t; });
    EXPECT_EQ (e->hail.step, -1);
    EXPECT_EQ (e->hail.number, Engine::hailNone);
    const juce::SpinLock::ScopedLockType lock (e->pictureLock);
    EXPECT_EQ (e->picture.hailStep, -1);
    EXPECT_EQ (e->picture.hailLength, 0);
}

TEST (Hail, StrikesAroundTheExciterAndNeverHolds)
{
    for (float path : { 0.0f, 1.0f })
    {
        SCOPED_TRACE (path);
        auto v = hailValues();
        v[pid::granRate] = 5.0f;
        v[pid::granPath] = path;
        v[pid::exciteX] = 0.0f;
        v[pid::exciteY] = 0.7f;
        v[pid::toneAttack] = 6.0f;
        v[pid::toneRelease] = 20.0f;
        auto e = preparedEngine (48000.0);
        const auto run = runHail (*e, v, 48000, 64);
        ASSERT_GE (run.strikes.size(), 10u);
        for (const auto& s : run.strikes)
        {
            EXPECT_GE (s.point.x, 0.04f);
            if (path == 0.0f)
                EXPECT_EQ (s.point, juce::Point<float> (0.04f, 0.7f));
            else
                EXPECT_LE (s.point.getDistanceFrom ({ 0.0f, 0.7f }), 0.45f + 0.04f + 1e-5f);
        }
        for (const auto& t : e->tones)
            if (t.key == -3)
                EXPECT_FALSE (t.held);
    }
}
