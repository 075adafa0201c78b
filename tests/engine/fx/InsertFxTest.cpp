/*
 * Drives the insert effect with known signals, one algorithm code at a time, and compares the
 * resulting sound or the effect's internal state with closed formulas. Most tests go through
 * runInsert, which copies the input and lets process() rewrite the copy in place, so the untouched
 * input is still there to compare with. An insert has to be prepared before it changes anything,
 * and its state carries over from one call to the next. Tests therefore build a new insert, call
 * reset(), or continue with a used one on purpose. Tests whose settings change midway, or that
 * look at single samples, call process() directly.
 */
#include <gtest/gtest.h>

#include "engine/fx/InsertFx.h"
#include "engine/fx/InsertParamNames.h"
#include "engine/fx/Saturate.h"
#include "FxSignals.h"

#include <cstring>
#include <string>
#include <tuple>

using vorn::InsertFx;

namespace
{
// Codes 12 and 13 are left out because the insert passes them through, as the test of foreign
// codes checks. That test spells out the same set in its ownCode condition, so the two have to
// change together.
constexpr int selectableCodes[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 15 };

struct Stereo
{
    std::vector<float> left, right;
};

/** Runs the insert over a signal with fixed settings, sample by sample as the engine does. */
Stereo runInsert (InsertFx& fx, const std::vector<float>& inL, const std::vector<float>& inR, int code,
               float a, float b, float mix, double samplesPerBeat)
{
    // process() overwrites its two sample arguments, so the work is done on copies.
    Stereo out { inL, inR };
    // The length comes from the left channel alone; the right one must be at least as long. The
    // insert is not reset here, so a second call on the same insert continues from the state the
    // first one left.
    for (size_t i = 0; i < inL.size(); ++i)
        fx.process (out.left[i], out.right[i], code, a, b, mix, samplesPerBeat);
    return out;
}
} // namespace

// ---------------------------------------------------------------------------------------------
TEST (Saturate, IsOddSmoothAndReachesOneAtThree)
{
    EXPECT_FLOAT_EQ (vorn::saturate (3.0f), 1.0f);
    EXPECT_FLOAT_EQ (vorn::saturate (-3.0f), -1.0f);
    EXPECT_FLOAT_EQ (vorn::saturate (40.0f), 1.0f);
    EXPECT_FLOAT_EQ (vorn::saturate (-1e30f), -1.0f);
    EXPECT_EQ (vorn::saturate (0.0f), 0.0f);
    // The tolerance is a millionth of the input, so a slope off by more than about one part in a
    // million fails, while a cubic bend of the order of x * x * x / 3 = 3.3e-10 still fits.
    EXPECT_NEAR (vorn::saturate (0.001f), 0.001f, 1e-9f); // unity slope at rest
    float previous = -2.0f;
    for (float x = -3.0f; x <= 3.0f; x += 0.01f)
    {
        // Exact equality: the two halves of the curve must match to the last bit, not just
        // closely.
        EXPECT_EQ (vorn::saturate (-x), -vorn::saturate (x));
        // Strict growth is not asked for within 0.1 of either end, where the curve meets its
        // limit; only the symmetry is checked there.
        if (std::abs (x) < 2.9f)
            EXPECT_GT (vorn::saturate (x), previous); // never folds back inside its range
        // Updated outside the condition, so the first x that is compared already has its direct
        // neighbour to compare with.
        previous = vorn::saturate (x);
    }
}

TEST (InsertParamName, CaptionsPerCodeAndEmptyOutsideTheTable)
{
    // Each entry is code, knob, expected caption. Codes such as 12, 19 and 24 have captions
    // although the insert itself passes them through. The last four entries step outside the table
    // by code and by knob, in both directions.
    const std::tuple<int, int, const char*> cases[] = {
        { 0, 0, "A" }, { 0, 1, "B" }, { 1, 0, "DRIVE" }, { 1, 1, "TONE" }, { 3, 1, "RATE" },
        { 6, 1, "FEEDBK" }, { 8, 0, "LENGTH" }, { 10, 1, "STOP" }, { 11, 0, "SHIFT" },
        { 12, 0, "TIME" }, { 13, 1, "DECAY" }, { 14, 0, "CUTOFF" }, { 15, 0, "LP <> HP" },
        { 15, 1, "RESO" }, { 19, 1, "FEEDBK" }, { 20, 0, "SIZE" }, { 24, 1, "DECAY" },
        { 25, 0, "" }, { -1, 0, "" }, { 7, 2, "" }, { 7, -1, "" },
    };
    // The text is compared, not the pointer, and a null result would fail against "": callers get
    // an empty string they can print.
    for (const auto& [code, knob, caption] : cases)
        EXPECT_STREQ (vorn::getInsertParamName (code, knob), caption) << code << "/" << knob;
}

// ---------------------------------------------------------------------------------------------
// Every selectable algorithm at every corner of its knobs and across the rates stays finite and
// within bounds on a loud chord.
class InsertBounds : public ::testing::TestWithParam<std::tuple<int, double>>
{
};

TEST_P (InsertBounds, FiniteAndBoundedAtExtremeSettings)
{
    const auto [code, rate] = GetParam();
    const int samples = (int) (rate * 0.6);
    const fxtest::Chord chord (rate, samples, 0.95f);
    // The last pair lies far outside 0 to 1, so the effect has to cope with knobs that nobody
    // clamped beforehand.
    const float corners[][2] = { { 0, 0 }, { 0, 1 }, { 1, 0 }, { 1, 1 }, { 0.5f, 0.5f }, { -3, 7 } };
    // As samples per beat these are far apart: at 48000 Hz, 20 bpm gives 144000 and 400 bpm gives
    // 7200.
    const double tempi[] = { 20.0, 400.0 };

    for (const auto& knobs : corners)
        for (double bpm : tempi)
        {
            // A new insert for each of the 12 combinations, so that a failure belongs to the
            // settings in the trace and not to state left by the combination before.
            InsertFx fx;
            fx.prepare (rate);
            const auto out = runInsert (fx, chord.left, chord.right, code, knobs[0], knobs[1], 1.0f, 60.0 / bpm * rate);
            SCOPED_TRACE (testing::Message() << "a " << knobs[0] << " b " << knobs[1] << " bpm " << bpm);
            // This has to come before the peak check: peak() takes std::max (p, x), which keeps p
            // when x is not a number, so a NaN would slip past the bound.
            ASSERT_TRUE (fxtest::allFinite (out.left));
            ASSERT_TRUE (fxtest::allFinite (out.right));
            // The loudness match may lift a quiet result by up to 4 times, so allow headroom.
            EXPECT_LT (fxtest::peak (out.left), 8.0f);
            EXPECT_LT (fxtest::peak (out.right), 8.0f);
        }
}

// 13 codes at 5 rates make 65 separate tests.
INSTANTIATE_TEST_SUITE_P (AllCodesAllRates, InsertBounds,
                          ::testing::Combine (::testing::ValuesIn (selectableCodes),
                                              ::testing::Values (22050.0, 44100.0, 48000.0, 96000.0, 192000.0)));

// ---------------------------------------------------------------------------------------------
TEST (InsertFx, MixZeroAndForeignCodesLeaveTheSoundUnchanged)
{
    const double rate = 48000.0;
    const fxtest::Chord chord (rate, 4800);
    // Runs past both ends of the codes in use, so negative and too large codes are covered as
    // well.
    for (int code = -2; code <= 27; ++code)
    {
        const bool ownCode = (code >= 1 && code <= 11) || code == 14 || code == 15;
        InsertFx fx;
        fx.prepare (rate);
        // Ours with the mix at 0; every other code even with the mix up.
        const auto out = runInsert (fx, chord.left, chord.right, code, 0.7f, 0.6f, ownCode ? 0.0f : 0.7f, 24000.0);
        // Whole vectors are compared exactly; a dry path that only came close to the input would
        // fail.
        EXPECT_EQ (out.left, chord.left) << code;
        EXPECT_EQ (out.right, chord.right) << code;
    }
}

TEST (InsertFx, DoesNothingBeforePrepare)
{
    InsertFx fx;
    // The mix is fully up for each code, so it is the missing prepare() that keeps the samples as
    // they were, not the settings.
    for (int code : selectableCodes)
    {
        float l = 0.4f, r = -0.3f;
        fx.process (l, r, code, 1.0f, 1.0f, 1.0f, 24000.0);
        EXPECT_EQ (l, 0.4f);
        EXPECT_EQ (r, -0.3f);
    }
}

TEST (InsertFx, PrepareSizesBuffersForTheRate)
{
    // The lengths match 0.05 s and 0.75 s plus 8 samples: 48000 Hz gives 2400 + 8 and 36000 + 8.
    // Halves go up, so at 22050 Hz 1102.5 becomes 1103 + 8 = 1111. A rate of 0 gives the lengths
    // of 44100 Hz.
    const std::tuple<double, size_t, size_t> cases[] = {
        { 48000.0, 2408, 36008 }, { 44100.0, 2213, 33083 }, { 192000.0, 9608, 144008 }, { 22050.0, 1111, 16546 },
        { 0.0, 2213, 33083 }, // no rate: the suite's default
    };
    for (const auto& [rate, shortLength, longLength] : cases)
    {
        InsertFx fx;
        fx.prepare (rate);
        EXPECT_EQ (fx.delayL.size(), shortLength) << rate;
        EXPECT_EQ (fx.delayR.size(), shortLength) << rate;
        EXPECT_EQ (fx.loopL.size(), longLength) << rate;
        EXPECT_EQ (fx.loopR.size(), longLength) << rate;
    }
}

// After reset the insert sounds exactly as a freshly prepared one (FILTER keeps its damping by
// design, so it is left out here).
TEST (InsertFx, ResetReturnsToTheFreshSound)
{
    const double rate = 48000.0;
    const fxtest::Chord chord (rate, 12000);
    for (int code : selectableCodes)
    {
        if (code == 14 || code == 15)
            continue;
        InsertFx used, fresh;
        used.prepare (rate);
        fresh.prepare (rate);
        // Swapped channels and different knobs and tempo leave state that the next run would not
        // have built itself, so anything reset() forgets shows up as a difference.
        runInsert (used, chord.right, chord.left, code, 0.3f, 0.9f, 1.0f, 20000.0);
        used.reset();
        const auto a = runInsert (used, chord.left, chord.right, code, 0.6f, 0.4f, 0.8f, 12000.0);
        const auto b = runInsert (fresh, chord.left, chord.right, code, 0.6f, 0.4f, 0.8f, 12000.0);
        EXPECT_EQ (a.left, b.left) << code;
        EXPECT_EQ (a.right, b.right) << code;
    }
}

// ---------------------------------------------------------------------------------------------
TEST (InsertDrive, NeutralToneIsTheClipperThenMatchedBackToTheInputLevel)
{
    const double rate = 48000.0;
    InsertFx fx;
    fx.prepare (rate);
    float l = 0.01f, r = -0.5f;
    // The very first sample shows the factor of 1.4 on the clipper, before the level match has had
    // time to act: 0.01 comes out as about 0.014.
    fx.process (l, r, 1, 0.0f, 0.5f, 1.0f, 24000.0);
    EXPECT_NEAR (l, 1.4f * vorn::saturate (0.01f), 1e-5f);
    EXPECT_NEAR (r, 1.4f * vorn::saturate (-0.5f), 1e-4f);

    // The same insert goes on from here, now for three seconds, to let the level match work.
    const auto in = fxtest::sine (220.0, rate, (int) rate * 3, 0.2f);
    const auto out = runInsert (fx, in, in, 1, 0.0f, 0.5f, 1.0f, 24000.0);
    // The first two seconds are left for the match to settle; the third holds 220 whole cycles, so
    // its RMS does not depend on where a cycle is cut.
    const size_t lastSecond = (size_t) (2 * rate);
    EXPECT_NEAR (fxtest::rms (out.left, lastSecond, in.size()) / fxtest::rms (in, lastSecond, in.size()), 1.0, 0.03);
}

TEST (InsertFold, FoldsAQuarterToZeroAndBlocksConstantBias)
{
    InsertFx fx;
    fx.prepare (48000.0);
    float l = 0.25f, r = 0.25f;
    // With A at 1 an input of 0.25 reaches the sine as pi, the first fold back to zero. B at 0.5
    // adds no bias, or the result would be off zero.
    fx.process (l, r, 2, 1.0f, 0.5f, 1.0f, 24000.0);
    EXPECT_NEAR (l, 0.0f, 1e-6f); // sin(pi)
    EXPECT_NEAR (r, 0.0f, 1e-6f);

    // A constant input with BIAS: only the first moment gets through the DC blocker.
    InsertFx biased;
    // A separate insert, so the DC blocker starts without any history from the fold check.
    biased.prepare (48000.0);
    std::vector<float> dc (48000, 0.1f);
    const auto out = runInsert (biased, dc, dc, 2, 0.2f, 0.9f, 1.0f, 24000.0);
    // The step gets through at first and has died away a second later, although the input is still
    // 0.1.
    EXPECT_GT (std::abs (out.left.front()), 0.1f);
    EXPECT_LT (std::abs (out.left.back()), 1e-4f);
}

TEST (InsertLofi, SixteenBitsRoundToStepsAndTwoBitsStaySilentOnSilence)
{
    InsertFx fx;
    fx.prepare (48000.0);
    const auto in = fxtest::sine (333.0, 48000.0, 2000, 0.7f);
    // A at 0 gives the 1 / 32768 grid and B at 0 holds nothing, so each output is its own input
    // rounded: 0.7 * 32768 = 22937.6 becomes 22938 / 32768.
    const auto out = runInsert (fx, in, in, 3, 0.0f, 0.0f, 1.0f, 24000.0);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_EQ (out.left[i], std::round (in[i] * 32768.0f) / 32768.0f) << i;

    InsertFx coarse;
    coarse.prepare (48000.0);
    std::vector<float> silence (4800, 0.0f);
    const auto quiet = runInsert (coarse, silence, silence, 3, 1.0f, 0.0f, 1.0f, 24000.0);
    EXPECT_EQ (fxtest::peak (quiet.left), 0.0f);
    EXPECT_EQ (fxtest::peak (quiet.right), 0.0f);

    // After a loud passage the two-bit steps fade out with the input rather than sticking.
    auto burst = fxtest::sine (200.0, 48000.0, 96000, 0.5f);
    // 0.1 s of tone, then 1.9 s of silence for the fade.
    std::fill (burst.begin() + 4800, burst.end(), 0.0f);
    const auto tail = runInsert (coarse, burst, burst, 3, 1.0f, 0.0f, 1.0f, 24000.0);
    // Shows that the burst came through at all; without this the zero at the end would prove
    // little.
    EXPECT_GT (fxtest::peak (tail.left), 0.2f);
    // Exactly zero, not merely small: a leftover step of the coarse grid would be plainly audible.
    EXPECT_EQ (tail.left.back(), 0.0f);
}

class LofiHold : public ::testing::TestWithParam<std::pair<double, int>>
{
};

TEST_P (LofiHold, EachValueIsHeldForItsRunLength)
{
    const auto [rate, run] = GetParam();
    InsertFx fx;
    fx.prepare (rate);
    std::vector<float> ramp (2000);
    // Each sample rises by 0.0002, about 6.5 steps of the 16-bit grid, so neighbours round to
    // different values and equal outputs can only come from the hold.
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = 0.0002f * (float) i;
    const auto out = runInsert (fx, ramp, ramp, 3, 0.0f, 1.0f, 1.0f, 24000.0);
    // The integer division finds the start of the run: with a run of 64, sample 130 is compared
    // with sample 128. The first run must start at sample 0.
    for (size_t i = 0; i < ramp.size(); ++i)
        ASSERT_EQ (out.left[i], out.left[(i / (size_t) run) * (size_t) run]) << i;
    // Without this a constant output would pass the loop above.
    EXPECT_NE (out.left[(size_t) run], out.left[(size_t) run - 1]);
}

// The run lengths are pinned as numbers since they do not scale neatly: 64 at 44100 Hz would be
// 69.7 at 48000 Hz, where 69 is expected, and twice the rate gives 127, not 128.
INSTANTIATE_TEST_SUITE_P (Rates, LofiHold,
                          ::testing::Values (std::pair { 44100.0, 64 }, std::pair { 88200.0, 127 },
                                             std::pair { 48000.0, 69 }, std::pair { 22050.0, 32 }));

// ---------------------------------------------------------------------------------------------
class ChorusDelay : public ::testing::TestWithParam<double>
{
};

TEST_P (ChorusDelay, SlowestSweepDelaysBy14MsWithRightAQuarterAhead)
{
    const double rate = GetParam();
    InsertFx fx;
    fx.prepare (rate);
    // 30 ms leaves room for both delays. At A = 0 the sweep runs at 0.05 Hz and moves only 0.0015
    // of a cycle in that time, so the delay practically stands still.
    std::vector<float> impulse ((size_t) (rate * 0.03), 0.0f);
    impulse[0] = 1.0f;
    const auto out = runInsert (fx, impulse, impulse, 4, 0.0f, 0.0f, 1.0f, 24000.0);
    // Finds the largest sample by size regardless of sign. A delay between two samples can spread
    // the impulse over both, hence the tolerance of one sample.
    auto peakAt = [] (const std::vector<float>& v) {
        return (double) (std::max_element (v.begin(), v.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); }) - v.begin());
    };
    // At 48000 Hz the peaks belong at 672 on the left and 686.4 on the right.
    EXPECT_NEAR (peakAt (out.left), 0.014 * rate, 1.0);
    EXPECT_NEAR (peakAt (out.right), 0.0143 * rate, 1.0);
    EXPECT_EQ (out.left[0], 0.0f); // the delayed signal only
}

INSTANTIATE_TEST_SUITE_P (Rates, ChorusDelay, ::testing::Values (22050.0, 48000.0, 192000.0));

TEST (InsertFlanger, SlowestSweepEchoesAt4Point1AndRightLater)
{
    const double rate = 48000.0;
    InsertFx fx;
    fx.prepare (rate);
    std::vector<float> impulse (600, 0.0f);
    impulse[0] = 1.0f;
    const auto out = runInsert (fx, impulse, impulse, 6, 0.0f, 0.0f, 1.0f, 24000.0);
    // The search starts at sample 10 to skip the dry impulse at 0, which could be the larger one;
    // the index still counts from the beginning.
    auto echoAt = [] (const std::vector<float>& v) {
        return (double) (std::max_element (v.begin() + 10, v.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); }) - v.begin());
    };
    EXPECT_NEAR (echoAt (out.left), (0.6 + 3.5) * 48.0, 1.0);                     // sin 0
    // 5.78 ms, or sample 277.3, against 196.8 on the left.
    EXPECT_NEAR (echoAt (out.right), (0.6 + 3.5 * (1.0 + std::sin (0.5))) * 48.0, 1.0); // half a radian on
    EXPECT_NEAR (out.left[0], 0.7f, 0.01f); // the dry half of the comb
}

// The resonator rings at the pitch of A: 24 + 72 a as a MIDI note (the damping low-pass in
// the loop adds under a sample to the period).
class InsertResonator : public ::testing::TestWithParam<float>
{
};

TEST_P (InsertResonator, RingsAtThePitchOfA)
{
    const float a = GetParam();
    const double rate = 48000.0;
    InsertFx fx;
    fx.prepare (rate);
    std::vector<float> in (24000, 0.0f);
    for (size_t i = 0; i < 64; ++i)
        in[i] = (i % 2 == 0 ? 0.5f : -0.5f); // no DC: that would ring on at every lag
    const auto out = runInsert (fx, in, in, 9, a, 1.0f, 1.0f, 24000.0);
    // A = 0.5 is note 60, about 261.6 Hz, which gives a period of 183.5 samples.
    const double period = rate / (440.0 * std::pow (2.0, (24.0 + 72.0 * a - 69.0) / 12.0));
    int bestLag = 0;
    double best = -1.0;
    // Autocorrelation also peaks at multiples of the period. Staying within 40 percent, here lags
    // 110 to 256, keeps the octave below out of the search.
    for (int lag = (int) (0.6 * period); lag <= (int) (1.4 * period); ++lag)
    {
        double sum = 0.0;
        // Starts well after the 64 samples of excitation, so only the ringing is measured.
        for (size_t i = 2000; i + (size_t) lag < out.left.size(); ++i)
            sum += (double) out.left[i] * out.left[i + (size_t) lag];
        if (sum > best)
        {
            best = sum;
            bestLag = lag;
        }
    }
    EXPECT_NEAR (bestLag, period + 0.8, 1.5) << a;
}

INSTANTIATE_TEST_SUITE_P (Pitches, InsertResonator, ::testing::Values (0.25f, 0.5f, 0.75f));

TEST (InsertRing, FullShapeMultipliesByASquareWave)
{
    const double rate = 48000.0;
    InsertFx fx;
    fx.prepare (rate);
    const auto in = fxtest::sine (97.0, rate, 9600, 0.5f);
    const auto out = runInsert (fx, in, in, 7, 0.0f, 1.0f, 1.0f, 24000.0); // 20 Hz carrier
    for (size_t i = 0; i < in.size(); ++i)
    {
        // The carrier takes 2400 samples per cycle: the first 1200 keep the sign and the next 1200
        // flip it. The check below skips samples within about one of a crossing.
        const bool firstHalf = std::fmod ((double) i * 20.0 / rate, 1.0) < 0.5;
        // Away from the carrier's zero crossings the sign is certain.
        if (std::abs (std::fmod ((double) i * 40.0 / rate + 0.5, 1.0) - 0.5) > 0.001)
            ASSERT_EQ (out.left[i], firstHalf ? in[i] : -in[i]) << i;
    }
}

// Carriers whose period is a whole number of samples land on their crossings every cycle; there
// the square takes the branch of sin (2 pi phase) for the phase as it is, in double.
TEST (InsertRing, SquareTakesTheBranchOfThePhaseAtItsCrossings)
{
    const std::pair<float, double> cases[] = { { 0.0f, 48000.0 }, { 0.5f, 48000.0 }, { 1.0f, 48000.0 }, { 1.0f, 44100.0 }, { 0.0f, 96000.0 } };
    for (const auto& [a, rate] : cases)
    {
        InsertFx fx;
        fx.prepare (rate);
        // Gives 20, 200 and 2000 Hz for A at 0, 0.5 and 1, so 2400, 240 and 24 samples per cycle
        // at 48000 Hz.
        const double increment = 20.0 * std::pow (100.0, (double) a) / rate;
        double phase = 0.0;
        for (int i = 0; i < (int) rate; ++i)
        {
            float l = 0.5f, r = -0.25f;
            fx.process (l, r, 7, a, 1.0f, 1.0f, 24000.0);
            // At a phase of exactly 0.5 the sine of pi in double is a tiny positive number, so
            // that sample still counts as positive.
            const bool positive = std::sin (2.0 * 3.141592653589793 * phase) >= 0.0;
            ASSERT_EQ (l, positive ? 0.5f : -0.5f) << "a " << a << " rate " << rate << " sample " << i << " phase " << phase;
            ASSERT_EQ (r, positive ? -0.25f : 0.25f);
            // Summed step by step and wrapped by subtraction; i * increment would round
            // differently and could land on the other side of a crossing.
            phase += increment;
            if (phase >= 1.0)
                phase -= 1.0;
        }
    }
}

TEST (InsertStutter, QuarterBeatSlicesAtOneHundredTwenty)
{
    const double rate = 48000.0;
    InsertFx fx;
    fx.prepare (rate);
    // One cycle of 24000 samples and the first 6000 of the next.
    std::vector<float> in (30000);
    // The small ripple makes neighbours differ by at least 0.0001, so a slice replayed one sample
    // off misses the tolerance of 1e-6 even where the sweep is slow.
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = 0.5f * std::sin (0.001f * (float) i * (float) i / 3000.0f) + 0.0001f * (float) (i % 7);
    const auto out = runInsert (fx, in, in, 8, 0.5f, 0.3f, 1.0f, 60.0 / 120.0 * rate);
    EXPECT_EQ (fx.stutterLength, 6000);
    EXPECT_EQ (fx.stutterTotal, 24000);
    // The first slice is heard unchanged; the three after it must repeat it.
    for (size_t i = 0; i < 6000; ++i)
        ASSERT_EQ (out.left[i], in[i]);
    // Offsets 100 and 3000 lie in the flat middle of the slice. The others check the fades of 64
    // samples: 16 samples in gives 16 / 64, and 10 before the end gives 10 / 64.
    for (size_t repeat = 1; repeat < 4; ++repeat)
    {
        const size_t start = repeat * 6000;
        EXPECT_NEAR (out.left[start + 100], in[100], 1e-6f);
        EXPECT_NEAR (out.left[start + 3000], in[3000], 1e-6f);
        EXPECT_NEAR (out.left[start], 0.0f, 1e-6f); // fades in from nothing
        EXPECT_NEAR (out.left[start + 16], in[16] * 16.0f / 64.0f, 1e-6f);
        EXPECT_NEAR (out.left[start + 5990], in[5990] * 10.0f / 64.0f, 1e-6f); // and out again
    }
    // A new cycle passes the input through again.
    EXPECT_EQ (out.left[24000 + 10], in[24000 + 10]);
}

TEST (InsertStutter, SliceLongerThanTheBufferIsCut)
{
    InsertFx fx;
    fx.prepare (48000.0);
    float l = 0.1f, r = 0.1f;
    // A beat at 40 bpm is 72000 samples, and the slice asked for does not fit the loop buffer of
    // 36008. It is cut to 4 below the buffer's length, and B at 0 makes the cycle two slices long.
    fx.process (l, r, 8, 1.0f, 0.0f, 1.0f, 60.0 / 40.0 * 48000.0);
    EXPECT_EQ (fx.stutterLength, 36008 - 4);
    EXPECT_EQ (fx.stutterTotal, 2 * (36008 - 4));

    InsertFx tiny;
    tiny.prepare (48000.0);
    // One sample per beat would ask for next to nothing; the slice stays at its lower limit of 32.
    tiny.process (l, r, 8, 0.0f, 0.0f, 1.0f, 1.0);
    EXPECT_EQ (tiny.stutterLength, 32);
}

TEST (InsertTapeStop, StopsThenCatchesUpAndTurnsTransparent)
{
    const double rate = 48000.0;
    InsertFx fx;
    fx.prepare (rate);
    const auto in = fxtest::sine (440.0, rate, (int) rate * 4, 0.5f);
    Stereo out { in, in };
    const size_t releaseAt = (size_t) (0.2 * rate);
    // B drops from 1 to 0 at the release, so runInsert with its fixed settings cannot be used.
    for (size_t i = 0; i < in.size(); ++i)
        fx.process (out.left[i], out.right[i], 10, 0.0f, i < releaseAt ? 1.0f : 0.0f, 1.0f, 24000.0);

    // Stopped within 0.05 s: silence until the release.
    EXPECT_EQ (*std::max_element (out.left.begin() + (long) (0.051 * rate), out.left.begin() + (long) releaseAt,
                                  [] (float a, float b) { return std::abs (a) < std::abs (b); }),
               0.0f);
    // Back in step well within the last second: the input passes unchanged.
    for (size_t i = (size_t) (3 * rate); i < in.size(); ++i)
        ASSERT_EQ (out.left[i], in[i]) << i;
    // The speed has to arrive at 1 exactly, not just approach it.
    EXPECT_EQ (fx.stopSpeed, 1.0);
}

TEST (InsertFreqShift, StandingCarrierIsAnAllpass)
{
    const double rate = 48000.0;
    InsertFx still;
    still.prepare (rate);
    // Right after a reset only the in-phase chain speaks, one sample late: an impulse comes out
    // on the second sample, having met the chain's four gains.
    float l = 1.0f, r = 1.0f;
    // At A = 0.5 the carrier is 2000 * (0.5 - 0.5) = 0 Hz with its phase at 0, so the cosine is 1,
    // the sine is 0 and only the in-phase chain is heard.
    still.process (l, r, 11, 0.5f, 0.0f, 1.0f, 24000.0);
    EXPECT_EQ (l, 0.0f);
    // process() has written its output into l and r, so both are set back to zero to keep the
    // input a single impulse.
    l = r = 0.0f;
    still.process (l, r, 11, 0.5f, 0.0f, 1.0f, 24000.0);
    // The product is about 0.409.
    EXPECT_NEAR (l, 0.4794009f * 0.8762185f * 0.9765975f * 0.9974992f, 1e-4f);

    // Clears the rest of the impulse before the tone is measured.
    still.reset();
    const auto in = fxtest::sine (500.0, rate, (int) rate * 2, 0.3f);
    const auto out = runInsert (still, in, in, 11, 0.5f, 0.0f, 1.0f, 24000.0);
    // The second measured holds 500 whole cycles, so toneLevel reads the amplitude without
    // leakage.
    EXPECT_NEAR (fxtest::toneLevel (out.left, (size_t) rate, in.size(), 500.0, rate), 0.3, 0.01);
}

// The carrier runs at 2000 (a - 0.5) Hz and y = I' cos - Q sin with the in-phase chain one
// sample late, at 90 degrees to the quadrature chain over the band: a positive carrier moves a
// tone down by its frequency, a negative one up, and the other sideband stays far below.
TEST (InsertFreqShift, OneSidebandOnlyOverTheBandAtEveryRate)
{
    // Level of one frequency in a Hann-windowed stretch, so that a sideband 100 Hz away does not
    // leak into the other's measure.
    const auto level = [] (const std::vector<float>& v, size_t from, size_t to, double freq, double rate) {
        double re = 0.0, im = 0.0;
        const double n = (double) (to - from);
        for (size_t i = from; i < to; ++i)
        {
            const double t = (double) (i - from);
            const double w = 0.5 - 0.5 * std::cos (fxtest::twoPi * t / n);
            re += w * v[i] * std::cos (fxtest::twoPi * freq * t / rate);
            im += w * v[i] * std::sin (fxtest::twoPi * freq * t / rate);
        }
        // The window averages 0.5, which halves the sums; the factor is therefore 4 / n where an
        // unwindowed measure has 2 / n, and a sine of amplitude 0.3 reads 0.3.
        return 4.0 * std::sqrt (re * re + im * im) / n;
    };
    // Must match the values of A below: 2000 * (0.525 - 0.5) = 50 Hz, and 0.475 gives -50 Hz.
    const double shift = 50.0;
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (double freq : { 100.0, 200.0, 400.0, 800.0, 1600.0, 3200.0, 5000.0 })
            for (const float a : { 0.525f, 0.475f })
            {
                const double wanted = a > 0.5f ? freq - shift : freq + shift; // A above 0.5 moves down
                const double unwanted = a > 0.5f ? freq + shift : freq - shift;
                const auto in = fxtest::sine (freq, rate, (int) (1.5 * rate), 0.3f);
                InsertFx fx;
                fx.prepare (rate);
                const auto out = runInsert (fx, in, in, 11, a, 0.0f, 1.0f, 24000.0);
                // The first half second is left out so that the start of the tone does not blur
                // the spectrum.
                const double atWanted = level (out.left, (size_t) (0.5 * rate), in.size(), wanted, rate);
                const double atUnwanted = level (out.left, (size_t) (0.5 * rate), in.size(), unwanted, rate);
                EXPECT_GT (atWanted, 0.2) << rate << " Hz, " << freq << " Hz, a " << a;
                // The other sideband must stay below a hundredth of the wanted one. A level of
                // exactly zero gives minus infinity and passes.
                EXPECT_LT (20.0 * std::log10 (atUnwanted / atWanted), -40.0) << rate << " Hz, " << freq << " Hz, a " << a;
            }
}

struct FilterCase
{
    int code;
    float a, b;
    double freq;
    bool passes;
};

class InsertFilter : public ::testing::TestWithParam<FilterCase>
{
};

TEST_P (InsertFilter, PassesOrStopsATone)
{
    const auto c = GetParam();
    const double rate = 48000.0;
    InsertFx fx;
    fx.prepare (rate);
    const auto in = fxtest::sine (c.freq, rate, 24000, 0.2f);
    const auto out = runInsert (fx, in, in, c.code, c.a, c.b, 1.0f, 24000.0);
    // Only the second half is measured, after the filter has settled. Its 0.25 s holds whole
    // cycles of each tone used in the cases.
    const double ratio = fxtest::rms (out.left, 12000, 24000) / fxtest::rms (in, 12000, 24000);
    // The two limits are far apart, so a tone that is merely weakened fails either way.
    if (c.passes)
        EXPECT_GT (ratio, 0.7);
    else
        EXPECT_LT (ratio, 0.02);
}

// In the last case the high-pass sits at 20 * 400^(0.07 / 0.47), about 49 Hz, far below the tone
// of 3000 Hz.
INSTANTIATE_TEST_SUITE_P (Cases, InsertFilter,
                          ::testing::Values (FilterCase { 14, 0.0f, 0.0f, 5000.0, false }, // 40 Hz low-pass
                                             FilterCase { 14, 1.0f, 0.0f, 5000.0, true },
                                             FilterCase { 15, 0.0f, 0.0f, 3000.0, false }, // 60 Hz low-pass
                                             FilterCase { 15, 1.0f, 0.0f, 100.0, false },  // 8 kHz high-pass
                                             FilterCase { 15, 0.6f, 0.0f, 3000.0, true }));

TEST (InsertFilter, DjCentrePassesUnchangedAndResonanceSettles)
{
    const double rate = 48000.0;
    const fxtest::Chord chord (rate, 4800);
    InsertFx dj;
    dj.prepare (rate);
    // Full resonance and a partial mix would both colour the sound if the filter ran at all; at
    // the centre the samples must come back exactly.
    const auto out = runInsert (dj, chord.left, chord.right, 15, 0.5f, 1.0f, 0.6f, 24000.0);
    EXPECT_EQ (out.left, chord.left);
    EXPECT_EQ (out.right, chord.right);

    InsertFx filter;
    filter.prepare (rate);
    runInsert (filter, chord.left, chord.right, 14, 0.5f, 1.0f, 1.0f, 24000.0);
    EXPECT_NEAR (filter.damping, 0.03f, 1e-4f);
    filter.reset();
    EXPECT_NEAR (filter.damping, 0.03f, 1e-4f); // kept across a reset
    // No cutoff in use can have this value, since the natural log of even 20 Hz is about 3.
    EXPECT_EQ (filter.logCutoff, -1.0f);
}

TEST (InsertFilter, DjCrossingTheCentreGlidesToTheNewCutoff)
{
    const double rate = 48000.0;
    InsertFx fx;
    fx.prepare (rate);
    // Silence is enough, because only the cutoff state is looked at.
    float l = 0.0f, r = 0.0f;
    // The first call after prepare() lands on its cutoff at once; gliding starts with the next
    // change.
    fx.process (l, r, 15, 0.46f, 0.0f, 1.0f, 24000.0);
    EXPECT_NEAR (std::exp (fx.logCutoff), 60.0 * std::pow (300.0, 0.46 / 0.47), 1.0); // about 15.9 kHz
    fx.process (l, r, 15, 0.54f, 0.0f, 1.0f, 24000.0);
    EXPECT_GT (std::exp (fx.logCutoff), 15000.0); // one glide step, not a jump
    // 0.1 s is enough for the glide to come within 0.5 Hz of its target.
    for (int i = 0; i < 4800; ++i)
        fx.process (l, r, 15, 0.54f, 0.0f, 1.0f, 24000.0);
    EXPECT_NEAR (std::exp (fx.logCutoff), 20.0 * std::pow (400.0, 0.01 / 0.47), 0.5); // about 22.7 Hz
}
