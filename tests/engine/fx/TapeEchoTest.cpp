/*
 * Checks the echo by what comes out of it: where the first repeat lands, how the delay is limited,
 * bent and glided, how the types differ, and whether the output stays bounded. Most tests send an
 * impulse or a short burst through a freshly prepared echo and look for its repeat. A fresh or
 * reset echo takes its first delay at once, so repeats can be expected at exact samples; an echo
 * used before glides to a new delay instead. process() adds to its outputs, so the helper starts
 * from silent ones. Some tests also read the echo's own fields, such as its lines, delay and last
 * type.
 */
#include <gtest/gtest.h>

#include "engine/fx/TapeEcho.h"
#include "FxSignals.h"

#include <tuple>

using vorn::TapeEcho;
using fxtest::Wet;

namespace
{
/** Runs the echo in sub-blocks of 256 as the engine does; returns only what it added. */
Wet runEcho (TapeEcho& echo, const std::vector<float>& inL, const std::vector<float>* inR, const TapeEcho::Params& p)
{
    Wet out { std::vector<float> (inL.size(), 0.0f), std::vector<float> (inL.size(), 0.0f) };
    for (size_t start = 0; start < inL.size(); start += 256)
    {
        // The last block is whatever remains: 26000 samples end with a block of 144.
        const int n = (int) std::min<size_t> (256, inL.size() - start);
        echo.process (inL.data() + start, inR != nullptr ? inR->data() + start : nullptr,
                      out.left.data() + start, out.right.data() + start, n, p);
    }
    return out;
}

// Wow is off unless a test turns it on, so that repeats fall on exact samples. Ping-pong keeps its
// default, and tests that need it set it themselves.
TapeEcho::Params params (double delaySamples, int type, float feedback = 0.0f, float mix = 1.0f)
{
    TapeEcho::Params p;
    p.delaySamples = delaySamples;
    p.type = type;
    p.feedback = feedback;
    p.mix = mix;
    p.colourHz = 9000.0f;
    p.wow = 0.0f;
    return p;
}

// The length must be at least 1, since the first sample is written unconditionally.
std::vector<float> impulse (size_t length, float level = 1.0f)
{
    std::vector<float> v (length, 0.0f);
    v[0] = level;
    return v;
}

// Compares magnitudes strictly, so the earliest of equal peaks wins, and an all-silent signal
// gives 0. Tests that could pass on silence also check the level found.
size_t loudestAt (const std::vector<float>& v)
{
    size_t best = 0;
    for (size_t i = 1; i < v.size(); ++i)
        if (std::abs (v[i]) > std::abs (v[best]))
            best = i;
    return best;
}
} // namespace

TEST (TapeEcho, PrepareSizesFourSecondsAndAMargin)
{
    // The length is 4 x rate + 16, so 48000 gives 192016. A rate of zero or below gets the length
    // for 44100 Hz.
    const std::pair<double, size_t> cases[] = { { 48000.0, 192016 }, { 44100.0, 176416 }, { 22050.0, 88216 },
                                                { 192000.0, 768016 }, { 0.0, 176416 }, { -5.0, 176416 } };
    for (const auto& [rate, length] : cases)
    {
        TapeEcho echo;
        echo.prepare (rate);
        EXPECT_EQ (echo.bufferL.size(), length) << rate;
        EXPECT_EQ (echo.bufferR.size(), length) << rate;
    }
}

// Tempo-synced times: beats x 60 / bpm x rate samples. TAPE without wow and DIGITAL (which
// ignores wow) are exact delays: the first repeat is the input, sample for sample.
class EchoTime : public ::testing::TestWithParam<std::tuple<double, double, double, int>>
{
};

TEST_P (EchoTime, FirstRepeatLandsOnTheSyncedSample)
{
    const auto [beats, bpm, rate, type] = GetParam();
    TapeEcho echo;
    echo.prepare (rate);
    const double delay = beats * 60.0 / bpm * rate;
    auto p = params (delay, type);
    p.wow = 1.0f; // TAPE gets none below, DIGITAL must ignore it
    if (type == 0)
        p.wow = 0.0f;
    // The longest delay leaves 8 slots of the ring unused. Two beats at 20 bpm and 48000 Hz ask
    // for 288000 samples and get 192016 - 8 = 192008.
    const auto limit = (double) echo.bufferL.size() - 8.0;
    // Rounded because a product such as 1/3 x 60 / 100 x 44100 need not come out as exactly 8820
    // in floating point.
    const double expected = std::min (std::round (delay), limit);
    // The impulse is at sample 0, so the index of the repeat is the delay itself. The extra 100
    // samples leave room to find a repeat that comes late.
    const auto in = impulse ((size_t) expected + 100);
    const auto out = runEcho (echo, in, &in, p);
    EXPECT_EQ (loudestAt (out.left), (size_t) expected);
    EXPECT_FLOAT_EQ (out.left[(size_t) expected], 1.0f);
    EXPECT_FLOAT_EQ (out.right[(size_t) expected], 1.0f);
    // A read at a whole position returns one stored sample, so its neighbours stay silent. The
    // tolerance covers a delay that is off by a rounding error.
    EXPECT_NEAR (out.left[(size_t) expected - 1], 0.0f, 1e-6f);
    EXPECT_NEAR (out.left[(size_t) expected + 1], 0.0f, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P (Tempi, EchoTime,
                          ::testing::Values (std::tuple { 1.0, 120.0, 48000.0, 0 },        // 1/4: 24000
                                             std::tuple { 0.25, 120.0, 48000.0, 1 },       // 1/16: 6000
                                             std::tuple { 1.0 / 3.0, 100.0, 44100.0, 0 },  // 1/8T: 8820
                                             std::tuple { 0.75, 90.0, 96000.0, 1 },        // 3/16: 48000
                                             std::tuple { 1.5, 300.0, 22050.0, 0 },        // 3/8: 6615
                                             std::tuple { 2.0, 20.0, 48000.0, 1 },         // 1/2 at 20: clipped
                                             std::tuple { 0.5, 60.0, 192000.0, 0 }));      // 1/8: 96000

TEST (TapeEcho, DelayIsLimitedToTheBuffer)
{
    const double rate = 8000.0; // a small buffer keeps the test quick
    // Delay asked for, type, and the sample where the repeat must land. 8000 Hz gives 4 x 8000 +
    // 16 = 32016 slots, so the longest delay is 32008.
    const std::tuple<double, int, size_t> cases[] = {
        { 0.3, 0, 1 },                   // below one sample
        { -50.0, 1, 1 },
        { 10.0 * 32016, 0, 32016 - 8 },  // far beyond the buffer
        { 10.0 * 32016, 1, 32016 - 8 },
    };
    for (const auto& [delay, type, expected] : cases)
    {
        // A new echo for each case, because a used one would glide from the previous delay instead
        // of jumping to the limit.
        TapeEcho echo;
        echo.prepare (rate);
        ASSERT_EQ (echo.bufferL.size(), 32016u);
        const auto in = impulse (expected + 50);
        const auto out = runEcho (echo, in, &in, params (delay, type));
        EXPECT_EQ (loudestAt (out.left), expected) << delay;
        EXPECT_FLOAT_EQ (out.left[expected], 1.0f) << delay;
    }
}

TEST (TapeEcho, ReverseSweepsBackwardsThroughHalfTheBufferAtMost)
{
    const double rate = 8000.0;
    TapeEcho echo;
    echo.prepare (rate);
    const auto n = (double) echo.bufferL.size();
    // A target beyond the buffer sweeps over N / 2 - 8 samples and stays inside the buffer.
    const auto in = impulse ((size_t) n);
    const auto out = runEcho (echo, in, &in, params (10.0 * n, 3));
    EXPECT_TRUE (fxtest::allFinite (out.left));
    // The heads are weighted by where they are in their sweep, so the impulse may come back below
    // its full level, but it must come back. The upper bound holds because the two weights add up
    // to 1.
    EXPECT_GT (fxtest::peak (out.left), 0.3f);
    EXPECT_LT (fxtest::peak (out.left), 1.01f);

    // A tiny target still sweeps at least 64 samples: the impulse comes back within 129.
    TapeEcho shortEcho;
    shortEcho.prepare (rate);
    // With a sweep of 64 the second head starts over at sample 32 and from then on reads position
    // 63 - n at sample n. It meets the impulse at n = 63, with a weight of 62 / 64, well inside
    // the bounds below.
    const auto quick = runEcho (shortEcho, impulse (400), nullptr, params (2.0, 3));
    const size_t at = loudestAt (quick.left);
    EXPECT_GT (at, 0u);
    EXPECT_LE (at, 129u);
    EXPECT_GT (std::abs (quick.left[at]), 0.1f);
}

TEST (TapeEcho, WowBendsTheDelayOfTapeAndLessSoOfBucket)
{
    const double rate = 48000.0;
    // Returns where the impulse comes back with a delay of half a second. The 2000 samples after
    // that leave room for a repeat pushed late by the wobble.
    auto repeatAt = [&] (int type, float wow) {
        TapeEcho echo;
        echo.prepare (rate);
        auto p = params (24000.0, type);
        p.wow = wow;
        const auto out = runEcho (echo, impulse (26000), nullptr, p);
        return (double) loudestAt (out.left);
    };
    const double tape = repeatAt (0, 1.0f) - 24000.0, bucket = repeatAt (2, 1.0f) - 24000.0;
    // The slow wobble is near its crest a quarter cycle in: 0.0035 s x 48000 = 168 samples.
    EXPECT_GT (std::abs (tape), 100.0);
    // Bucket's slow wobble runs at 0.9 Hz and is past its crest after half a second: 0.35 x (168 x
    // 0.31 + 28.8 x 0.81) is about 26 samples, and its filters add a few more.
    EXPECT_GT (std::abs (bucket), 20.0);
    EXPECT_LT (std::abs (bucket), 0.6 * std::abs (tape));
    // Without wow the repeat must be exact, which shows that the shifts above come from the wobble
    // alone.
    EXPECT_EQ (repeatAt (0, 0.0f), 24000.0);
}

TEST (TapeEcho, ReversePlaysThePastBackwards)
{
    const double rate = 48000.0;
    TapeEcho echo;
    echo.prepare (rate);
    // The ramp climbs from 0 to 0.99 over the first 100 samples and is followed by silence, so its
    // direction can be told from the output.
    std::vector<float> ramp (4000, 0.0f);
    for (size_t i = 0; i < 100; ++i)
        ramp[i] = (float) i / 100.0f;
    const auto out = runEcho (echo, ramp, nullptr, params (2000.0, 3));
    // One head reaches the rising ramp 1900 samples in and reads it from its end to its start.
    EXPECT_GT (out.left[1905], 0.5f);
    EXPECT_GT (out.left[1905], out.left[1950]);
    EXPECT_GT (out.left[1950], out.left[1995]);
    EXPECT_NEAR (out.left[1890], 0.0f, 0.02f);
}

TEST (TapeEcho, TypeChangeClearsButTheSameTypeRingsOn)
{
    const double rate = 48000.0;
    const fxtest::Chord chord (rate, 12000);
    const std::vector<float> silence (12000, 0.0f);
    for (int type = 0; type < 4; ++type)
    {
        TapeEcho echo;
        echo.prepare (rate);
        // Fills the lines and leaves them ringing. Its output is not needed.
        runEcho (echo, chord.left, &chord.right, params (3000.0, type, 0.8f));
        // The input is silent, so anything heard here was left in the lines by the run before.
        const auto same = runEcho (echo, silence, &silence, params (3000.0, type, 0.8f));
        EXPECT_GT (fxtest::peak (same.left), 0.01f) << type;
        const auto other = runEcho (echo, silence, &silence, params (3000.0, (type + 1) % 4, 0.8f));
        // Exactly zero, not just quiet: cleared lines and filters fed with silence have nothing to
        // give.
        EXPECT_EQ (fxtest::peak (other.left), 0.0f) << type;
        EXPECT_EQ (fxtest::peak (other.right), 0.0f) << type;
        EXPECT_EQ (echo.lastType, (type + 1) % 4);
    }
}

TEST (TapeEcho, DigitalAtFullFeedbackClipsHardAtTwo)
{
    const double rate = 48000.0;
    TapeEcho echo;
    echo.prepare (rate);
    // Long enough to overwrite every slot of the four-second lines after the input stops.
    auto loud = fxtest::sine (700.0, rate, 216000, 4.0f);
    // The input lasts 2000 samples, and the 214000 silent ones after it go once round the 192016
    // slots and further.
    std::fill (loud.begin() + 2000, loud.end(), 0.0f);
    runEcho (echo, loud, &loud, params (1000.0, 1, 1.0f));
    // Once the input is gone the lines hold only the fed-back signal: clipped, never bent.
    float largest = 0.0f;
    int atLimit = 0;
    for (size_t i = 0; i < echo.bufferL.size(); ++i)
    {
        largest = std::max (largest, std::abs (echo.bufferL[i]));
        atLimit += std::abs (echo.bufferL[i]) == 2.0f ? 1 : 0;
    }
    // Compared exactly, because hard clipping stores the limit itself. The soft curve used by the
    // other types levels off below 1 and could not reach it.
    EXPECT_EQ (largest, 2.0f);
    EXPECT_GT (atLimit, 100);
}

TEST (TapeEcho, PingPongAlternatesSides)
{
    const double rate = 48000.0;
    // Type 3 is left out: its moving heads do not give separate repeats at multiples of the delay.
    for (int type : { 0, 1, 2 })
    {
        TapeEcho echo;
        echo.prepare (rate);
        auto p = params (4800.0, type, 0.9f);
        p.pingPong = true;
        // A burst of 200 samples is far shorter than the delay of 4800, so the repeats do not
        // overlap. It goes into the left input only, and the right one is null.
        const std::vector<float> left = fxtest::sine (1000.0, rate, 200, 1.0f);
        std::vector<float> in (4 * 4800, 0.0f);
        std::copy (left.begin(), left.end(), in.begin());
        const auto out = runEcho (echo, in, nullptr, p);
        for (int repeat = 1; repeat <= 3; ++repeat)
        {
            // The window is twice as long as the burst, to take in the tail that the filters add.
            const size_t from = (size_t) repeat * 4800, to = from + 400;
            const double l = fxtest::rms (out.left, from, to), r = fxtest::rms (out.right, from, to);
            SCOPED_TRACE (testing::Message() << "type " << type << " repeat " << repeat);
            // Odd repeats belong to the left and even ones to the right, by a factor of 20 in
            // level. The added 1e-3 keeps two silent sides from passing.
            if (repeat % 2 == 1)
                EXPECT_GT (l, 20.0 * r + 1e-3);
            else
                EXPECT_GT (r, 20.0 * l + 1e-3);
        }
    }
}

TEST (TapeEcho, NullInputIsSilenceAndUnpreparedOrMixZeroLeaveOutputs)
{
    const double rate = 48000.0;
    const fxtest::Chord chord (rate, 9000);
    const std::vector<float> zeros (9000, 0.0f);
    TapeEcho a, b;
    a.prepare (rate);
    b.prepare (rate);
    // Half a sample in the delay, together with wow, makes the reads interpolate, so the
    // comparison is not limited to plain copies.
    auto p = params (1234.5, 0, 0.7f);
    p.wow = 0.6f;
    // Two echoes with the same settings and left input must agree exactly, whether the right input
    // is missing or all zeros.
    EXPECT_EQ (runEcho (a, chord.left, nullptr, p).left, runEcho (b, chord.left, &zeros, p).left);

    TapeEcho unprepared;
    std::vector<float> outL (256, 0.25f), outR (256, -0.25f);
    // Without prepare() there are no lines to read or write, and the call has to return with the
    // outputs as they were.
    unprepared.process (chord.left.data(), chord.right.data(), outL.data(), outR.data(), 256, p);
    EXPECT_EQ (outL, std::vector<float> (256, 0.25f));
    EXPECT_EQ (outR, std::vector<float> (256, -0.25f));

    TapeEcho silent;
    silent.prepare (rate);
    p.mix = 0.0f;
    // Whole blocks only: 35 of them cover 8960 of the 9000 samples.
    for (size_t start = 0; start + 256 <= chord.left.size(); start += 256)
    {
        // The outputs already hold the dry signal, so this checks that a mix of 0 adds nothing to
        // it.
        std::vector<float> l (chord.left.begin() + (long) start, chord.left.begin() + (long) start + 256);
        std::vector<float> r (chord.right.begin() + (long) start, chord.right.begin() + (long) start + 256);
        const auto keepL = l, keepR = r;
        silent.process (chord.left.data() + start, chord.right.data() + start, l.data(), r.data(), 256, p);
        ASSERT_EQ (l, keepL);
        ASSERT_EQ (r, keepR);
    }
}

TEST (TapeEcho, DelayChangeGlidesAndAClearJumpsToTheTarget)
{
    TapeEcho echo;
    echo.prepare (48000.0);
    std::vector<float> out (256, 0.0f);
    // Both outputs may share one buffer here, since only the delay is looked at.
    echo.process (nullptr, nullptr, out.data(), out.data(), 256, params (1000.0, 0));
    EXPECT_EQ (echo.delay, 1000.0);
    echo.process (nullptr, nullptr, out.data(), out.data(), 256, params (2000.0, 0));
    // After 256 samples the glide has covered 1 - exp (-256 / 5760), about 4.3 % of the way, which
    // puts the delay near 1043.
    EXPECT_GT (echo.delay, 1000.0);
    EXPECT_LT (echo.delay, 1100.0); // 120 ms glide: a few percent per 256 samples
    // Sets the delay back to "none yet", so the next call takes its target without a glide.
    echo.reset();
    echo.process (nullptr, nullptr, out.data(), out.data(), 256, params (2000.0, 0));
    EXPECT_EQ (echo.delay, 2000.0);
}

// ---------------------------------------------------------------------------------------------
class EchoBounds : public ::testing::TestWithParam<std::tuple<int, double>>
{
};

TEST_P (EchoBounds, FiniteAndBoundedAtExtremeSettings)
{
    const auto [type, rate] = GetParam();
    // One and a half seconds, enough for many rounds of feedback at the shorter delays. A quarter
    // beat at 180 bpm is 4000 samples at 48000 Hz, so that is 18 rounds.
    const int samples = (int) (rate * 1.5);
    const fxtest::Chord chord (rate, samples, 0.95f);
    struct Setting
    {
        double beats;
        float feedback, colourHz, wow;
        bool pingPong;
    };
    // Several values lie outside their ranges on purpose: feedback 5 and -1, wow 3 and -1, colour
    // 50 and 90000 Hz. They have to be limited by the echo itself, as nothing here limits them.
    const Setting settings[] = {
        { 0.25, 1.05f, 9000.0f, 1.0f, false }, { 0.25, 1.05f, 1200.0f, 1.0f, true },
        { 2.0, 0.0f, 50.0f, 0.0f, false },     { 1.0 / 3.0, 5.0f, 90000.0f, 3.0f, true },
        { 0.01, -1.0f, 9000.0f, -1.0f, false },
    };
    for (const auto& s : settings)
    {
        // Each setting gets a new echo, so a result that grows out of bounds can be blamed on that
        // setting alone.
        TapeEcho echo;
        echo.prepare (rate);
        auto p = params (s.beats * 60.0 / 180.0 * rate, type, s.feedback);
        p.colourHz = s.colourHz;
        p.wow = s.wow;
        p.pingPong = s.pingPong;
        const auto out = runEcho (echo, chord.left, &chord.right, p);
        SCOPED_TRACE (testing::Message() << "feedback " << s.feedback << " colour " << s.colourHz);
        ASSERT_TRUE (fxtest::allFinite (out.left));
        ASSERT_TRUE (fxtest::allFinite (out.right));
        // The fed-back part is clipped below 2, the input adds at most 1.
        EXPECT_LT (fxtest::peak (out.left), 3.0f);
        EXPECT_LT (fxtest::peak (out.right), 3.0f);
    }
}

// Four types by five rates give 20 tests, each going through all the settings.
INSTANTIATE_TEST_SUITE_P (AllTypesAllRates, EchoBounds,
                          ::testing::Combine (::testing::Values (0, 1, 2, 3),
                                              ::testing::Values (22050.0, 44100.0, 48000.0, 96000.0, 192000.0)));
