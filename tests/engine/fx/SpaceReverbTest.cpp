/*
 * Runs the reverb on fixed signals and checks its output and its internal state directly. Most
 * tests prepare an instance, take settings from room() and feed signals through runReverb(), which
 * cuts them into blocks of 256. The instance keeps its tail, its gliding size and its last type
 * between calls, so several tests depend on the order of their runs: excite first, then change a
 * setting, then measure. Exact comparisons pair two instances given equal histories, while level
 * checks use windows placed after the sound has settled. The last test leaves the reverb object
 * aside and drives the modulation clock on its own.
 */
#include <gtest/gtest.h>

#include "engine/fx/SpaceReverb.h"
#include "engine/fx/ReverbPlain.h"
#include "engine/fx/ReverbRooms.h"
#include "FxSignals.h"

#include <memory>
#include <random>
#include <tuple>

using vorn::SpaceReverb;
using fxtest::Wet;

namespace
{
// Does not reset the reverb, so a second call on the same instance carries on from the tail the
// first one left. A null inR reaches process() as a null pointer, which is a different case from a
// buffer of zeros.
Wet runReverb (SpaceReverb& reverb, const std::vector<float>& inL, const std::vector<float>* inR,
               const SpaceReverb::Params& p, size_t length = 0)
{
    // Zero means the length of inL, so a call with an empty inL has to give a length, or nothing
    // is processed.
    if (length == 0)
        length = inL.size();
    // Inputs shorter than the run are followed by silence; an empty one stands for none.
    std::vector<float> left (inL), right (inR != nullptr ? *inR : std::vector<float>());
    // An empty inL is padded here too, but the call below tests inL itself and still passes null.
    left.resize (length, 0.0f);
    if (inR != nullptr)
        right.resize (length, 0.0f);
    Wet out { std::vector<float> (length, 0.0f), std::vector<float> (length, 0.0f) };
    for (size_t start = 0; start < length; start += 256)
    {
        // The last block is cut to what remains: 600 samples run as 256, 256 and 88.
        const int n = (int) std::min<size_t> (256, length - start);
        reverb.process (inL.empty() ? nullptr : left.data() + start, inR != nullptr ? right.data() + start : nullptr,
                        out.left.data() + start, out.right.data() + start, n, p);
    }
    return out;
}

// Common starting point that tests then alter field by field. With predelay 0 the input reaches
// the network in the same sample, so measuring windows need no offset. The default decay of 2.5 is
// exactly the longest that type 1 allows.
SpaceReverb::Params room (int type, float decay = 2.5f, float mix = 1.0f)
{
    SpaceReverb::Params p;
    p.type = type;
    p.decay = decay;
    p.mix = mix;
    p.size = 0.5f;
    p.damp = 0.3f;
    p.predelayMs = 0.0f;
    return p;
}

// The same seed gives the same samples on each run, which keeps thresholds and exact comparisons
// repeatable. Pass another seed where two signals must be unrelated, as for a left and a right
// channel.
std::vector<float> noise (size_t length, float level, unsigned seed = 7)
{
    std::mt19937 gen (seed);
    std::uniform_real_distribution<float> dist (-level, level);
    std::vector<float> v (length);
    for (auto& x : v)
        x = dist (gen);
    return v;
}

size_t firstSound (const std::vector<float>& v)
{
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i] != 0.0f)
            return i;
    return v.size();
}
} // namespace

TEST (SpaceReverb, PrepareSizesEveryBuffer)
{
    SpaceReverb reverb;
    reverb.prepare (48000.0, 256);
    // Follows the rule spelled out for the fallback below: 0.26 * 48000 + 8 = 12488.
    EXPECT_EQ (reverb.predelayBuffer.size(), 12488u);
    const int diffusers[4] = { 229, 172, 611, 447 };
    for (int d = 0; d < 4; ++d)
    {
        EXPECT_EQ (reverb.diffuserLength[d], diffusers[d]);
        EXPECT_EQ ((int) reverb.diffusers[(size_t) d].size(), diffusers[d]);
    }
    EXPECT_EQ (reverb.lines[0].size(), (size_t) (48000.0 * 29.7 * 2.2 / 1000.0) + 64);
    EXPECT_EQ (reverb.lines[7].size(), (size_t) (48000.0 * 73.1 * 2.2 / 1000.0) + 64);
    EXPECT_EQ (reverb.shimmerBuffer.size(), 4808u);

    SpaceReverb fallback;
    // A rate of 0 falls back to 44100 Hz, and the buffers are sized from that rate rather than
    // from the zero.
    fallback.prepare (0.0, 0);
    EXPECT_EQ (fallback.sampleRate, 44100.0);
    EXPECT_EQ (fallback.predelayBuffer.size(), (size_t) (0.26 * 44100.0) + 8);
}

class ReverbBounds : public ::testing::TestWithParam<std::tuple<int, double>>
{
};

// Each setting gets a fresh instance, so a failure cannot come from the setting before it. The
// settings go beyond the useful range on both sides, with negative values and a predelay of 1000
// ms, because process() must cope with them itself.
TEST_P (ReverbBounds, FiniteAndBoundedAtExtremeSettings)
{
    const auto [type, rate] = GetParam();
    const fxtest::Chord chord (rate, (int) (rate * 1.5), 0.95f);
    struct Setting
    {
        float size, decay, damp, predelay;
    };
    const Setting settings[] = {
        { 1.0f, 30.0f, 0.0f, 0.0f },  { 0.0f, 0.2f, 1.0f, 250.0f }, { 1.0f, 100.0f, 0.0f, 1000.0f },
        { -2.0f, -5.0f, -1.0f, -40.0f }, { 0.5f, 8.0f, 2.0f, 20.0f },
    };
    for (const auto& s : settings)
    {
        SpaceReverb reverb;
        reverb.prepare (rate, 256);
        auto p = room (type, s.decay);
        p.size = s.size;
        p.damp = s.damp;
        p.predelayMs = s.predelay;
        // The input lasts 1.5 s and the run 2 s, so the last half second checks the tail alone.
        const auto out = runReverb (reverb, chord.left, &chord.right, p, chord.left.size() + (size_t) rate / 2);
        // Then frozen for a while: the held tail must neither blow up nor turn into garbage.
        p.freeze = true;
        // Goes on with the same instance and plays the chord again from its start, so the freeze
        // begins on a full network.
        const auto held = runReverb (reverb, chord.left, &chord.right, p);
        SCOPED_TRACE (testing::Message() << "size " << s.size << " decay " << s.decay << " damp " << s.damp);
        for (const auto* v : { &out.left, &out.right, &held.left, &held.right })
        {
            ASSERT_TRUE (fxtest::allFinite (*v));
            EXPECT_LT (fxtest::peak (*v), 6.0f);
        }
    }
}

// Six types by five rates make 30 instances, each running all five settings.
INSTANTIATE_TEST_SUITE_P (AllRoomsAllRates, ReverbBounds,
                          ::testing::Combine (::testing::Range (0, 6),
                                              ::testing::Values (22050.0, 44100.0, 48000.0, 96000.0, 192000.0)));

// Decay times outside a room's range sound exactly like the nearest one it allows.
TEST (SpaceReverb, DecayIsHeldToTheRoomsRange)
{
    const double rate = 22050.0;
    const auto in = noise (2000, 0.5f);
    EXPECT_EQ (vorn::reverbRooms[1].longestDecay, 2.5f); // ROOM
    EXPECT_EQ (vorn::reverbRooms[3].longestDecay, 6.0f); // SPRING
    for (int type = 0; type < 6; ++type)
    {
        // Reads the limit from the room table, so the comparison follows a changed entry; only the
        // two literal checks above would need editing.
        const float allowed = vorn::reverbRooms[type].longestDecay;
        SpaceReverb a, b;
        a.prepare (rate, 256);
        b.prepare (rate, 256);
        // Compares samples exactly, not within a tolerance: a decay of four times the limit must
        // lead to the very same coefficients. Noise fills the first 2000 samples, and the other
        // 18000 are tail, where a different decay would show.
        EXPECT_EQ (runReverb (a, in, &in, room (type, allowed * 4.0f), 20000).left, runReverb (b, in, &in, room (type, allowed), 20000).left) << type;
    }
    for (int type = 0; type < 6; ++type)
    {
        SpaceReverb a, b;
        a.prepare (rate, 256);
        b.prepare (rate, 256);
        // The lower limit is 0.2 for every type, unlike the upper one, which depends on the room.
        EXPECT_EQ (runReverb (a, in, &in, room (type, 0.05f), 8000).left, runReverb (b, in, &in, room (type, 0.2f), 8000).left) << type;
    }
}

TEST (SpaceReverb, DecayTimeSetsTheFallOfTheTail)
{
    const double rate = 48000.0;
    const auto burst = noise (4800, 0.5f);
    for (float decay : { 0.5f, 2.0f })
    {
        SpaceReverb reverb;
        reverb.prepare (rate, 256);
        auto p = room (0, decay);
        p.damp = 0.0f;
        const auto out = runReverb (reverb, burst, &burst, p, (size_t) (rate * 2.5));
        // Compare two windows one decay-time-fraction apart: about 60 dB per decay time.
        const size_t a = (size_t) (0.3 * rate), span = (size_t) (0.05 * rate);
        // A fall of 60 dB per decay time makes 20 dB a third of it. For a decay of 2 s the windows
        // start at samples 14400 and 46400, for 0.5 s at 14400 and 22400, all after the
        // 4800-sample burst.
        const size_t b = a + (size_t) (decay / 3.0f * rate); // 20 dB later
        const double drop = 20.0 * std::log10 (fxtest::rms (out.left, a, a + span) / fxtest::rms (out.left, b, b + span));
        EXPECT_NEAR (drop, 20.0, 5.0) << decay;
    }
}

TEST (SpaceReverb, TypeChangeSilencesAtOnceButKeepsTheSize)
{
    const double rate = 48000.0;
    const fxtest::Chord chord (rate, 9600);
    SpaceReverb reverb;
    reverb.prepare (rate, 256);
    auto p = room (0, 10.0f);
    p.size = 1.0f;
    runReverb (reverb, chord.left, &chord.right, p);
    const std::vector<float> silence (4800, 0.0f);
    // Shows that a tail is really sounding; without this, the zeros expected after the type change
    // would prove nothing.
    EXPECT_GT (fxtest::peak (runReverb (reverb, silence, &silence, p).left), 0.01f);
    const float sizeBefore = reverb.size;
    EXPECT_GT (sizeBefore, 0.6f);
    p.type = 4;
    p.size = 0.0f;
    std::vector<float> outL (1, 0.0f), outR (1, 0.0f);
    // A single sample with no input: any output could only be left over from the old tail, and the
    // size has time for just one step towards its new target of 0.
    reverb.process (nullptr, nullptr, outL.data(), outR.data(), 1, p);
    EXPECT_EQ (outL[0], 0.0f);
    EXPECT_EQ (outR[0], 0.0f);
    EXPECT_NEAR (reverb.size, sizeBefore, 0.001f); // one step of the glide, not a jump
    EXPECT_EQ (reverb.lastType, 4);
}

TEST (SpaceReverb, FreezeHoldsTheTailAndIgnoresNewInput)
{
    const double rate = 48000.0;
    for (int type = 0; type < 6; ++type)
    {
        SpaceReverb reverb;
        reverb.prepare (rate, 256);
        auto p = room (type, 1.0f);
        const auto burst = noise ((size_t) (rate * 0.5), 0.4f);
        runReverb (reverb, burst, &burst, p);
        p.freeze = true;

        // Let the predelay and diffusers empty into the network, then measure the held tail.
        SpaceReverb other = reverb;
        const auto newInput = noise ((size_t) (rate * 3), 0.4f, 99);
        // The copy was taken before this call, so both instances enter the freeze from the same
        // state and differ only in their input.
        const auto held = runReverb (reverb, newInput, &newInput, p);
        const auto heldWithout = runReverb (other, {}, nullptr, p, newInput.size());
        EXPECT_EQ (held.left, heldWithout.left) << type; // new input is not heard while frozen

        const size_t window = (size_t) (0.1 * rate);
        // Leaves out the first 0.1 s of the freeze. Early is samples 4800 to 9600, late the last
        // 4800 of 144000.
        const double early = fxtest::rms (held.left, window, 2 * window);
        const double late = fxtest::rms (held.left, held.left.size() - window, held.left.size());
        SCOPED_TRACE (testing::Message() << "type " << type);
        EXPECT_GT (early, 1e-3);
        // Allows a loss of about 10 dB over the held time; the bound below allows a gain of 6 dB.
        EXPECT_GT (late, 0.3 * early); // a 1 s decay would have fallen by 170 dB
        EXPECT_LT (late, 2.0 * early);

        // Released, it decays again from where it was.
        p.freeze = false;
        // No input is given, so what is heard is the held tail. Its last 0.1 s must lie 40 dB
        // under the frozen level.
        const auto released = runReverb (reverb, {}, nullptr, p, (size_t) (rate * 2));
        EXPECT_LT (fxtest::rms (released.left, released.left.size() - window, released.left.size()), 0.01 * late);
    }
}

// The network hears the input first when it leaves the predelay: in the same sample for 0 ms,
// 12000 samples later for 250 ms at 48 kHz.
TEST (SpaceReverb, PredelayDelaysTheNetworkInputBySamples)
{
    const double rate = 48000.0;
    // The 900 ms case must behave like 250 ms, the longest predelay.
    const std::pair<float, int> cases[] = { { 0.0f, 0 }, { 250.0f, 12000 }, { 10.0f, 480 }, { 900.0f, 12000 } };
    for (const auto& [ms, samples] : cases)
    {
        SpaceReverb reverb;
        reverb.prepare (rate, 256);
        auto p = room (2);
        p.predelayMs = ms;
        std::vector<float> in ((size_t) samples + 1, 0.0f), out ((size_t) samples + 1, 0.0f);
        in[0] = 1.0f;
        // Looks for any nonzero sample in the delay lines, which works because a freshly prepared
        // instance holds only zeros there.
        auto networkHeard = [&reverb] {
            for (const auto& line : reverb.lines)
                for (float v : line)
                    if (v != 0.0f)
                        return true;
            return false;
        };
        // Stops one sample short of the arrival. For 0 ms this is a call with a length of zero,
        // which must leave the lines untouched; for 250 ms it is one call of 12000 samples, far
        // above the 256 given to prepare().
        reverb.process (in.data(), in.data(), out.data(), out.data(), samples, p);
        EXPECT_FALSE (networkHeard()) << ms;
        reverb.process (in.data() + samples, in.data() + samples, out.data() + samples, out.data() + samples, 1, p);
        EXPECT_TRUE (networkHeard()) << ms;
    }
}

// Mean level of a band of the wet mid signal for a noise input, over many Goertzel bins.
double bandLevel (const std::vector<float>& mid, double rate, double low, double high)
{
    double sum = 0.0;
    const int bins = 24;
    for (int k = 0; k < bins; ++k)
    {
        // Spaces the bins evenly in pitch, each at the middle of its step: from 700 to 1400 Hz
        // they run from about 710 to 1380 Hz.
        const double f = low * std::pow (high / low, (k + 0.5) / bins);
        // Skips the first 0.3 s, while the reverb is still building up.
        sum += fxtest::toneLevel (mid, (size_t) (0.3 * rate), mid.size(), f, rate);
    }
    return sum / bins;
}

// SPRING band-limits the middle of its output (its stereo difference is only halved).
TEST (SpaceReverb, SpringIsBandLimited)
{
    const double rate = 48000.0;
    const auto in = noise ((size_t) rate, 0.3f);
    const auto inR = noise ((size_t) rate, 0.3f, 8);
    auto mid = [&] (int type) {
        SpaceReverb reverb;
        reverb.prepare (rate, 256);
        const auto out = runReverb (reverb, in, &inR, room (type));
        std::vector<float> m (out.left.size());
        for (size_t i = 0; i < m.size(); ++i)
            m[i] = 0.5f * (out.left[i] + out.right[i]);
        return m;
    };
    const auto spring = mid (3), hall = mid (0);
    // Dividing by the 700 to 1400 Hz band cancels the overall loudness of each room, so only the
    // shape of the spectrum is compared.
    auto ratio = [&] (const std::vector<float>& m, double low, double high) {
        return bandLevel (m, rate, low, high) / bandLevel (m, rate, 700.0, 1400.0);
    };
    EXPECT_LT (ratio (spring, 25.0, 50.0), 0.5 * ratio (hall, 25.0, 50.0));
    EXPECT_LT (ratio (spring, 14000.0, 18000.0), 0.5 * ratio (hall, 14000.0, 18000.0));
}

TEST (SpaceReverb, ShimmerAddsTheOctaveAbove)
{
    const double rate = 48000.0;
    auto octave = [&] (int type) {
        SpaceReverb reverb;
        reverb.prepare (rate, 256);
        const auto in = fxtest::sine (440.0, rate, (int) rate * 2, 0.3f);
        const auto out = runReverb (reverb, in, &in, room (type, 6.0f));
        // Measures the second of the two seconds, when the tone has had time to build up. The
        // ratio to 440 Hz makes rooms of different loudness comparable.
        const size_t from = (size_t) rate, to = out.left.size();
        return fxtest::toneLevel (out.left, from, to, 880.0, rate) / fxtest::toneLevel (out.left, from, to, 440.0, rate);
    };
    EXPECT_GT (octave (4), 10.0 * octave (0));
}

TEST (SpaceReverb, NullInputIsSilenceAndUnpreparedOrMixZeroLeaveOutputs)
{
    const double rate = 44100.0;
    const fxtest::Chord chord (rate, 6000);
    const std::vector<float> zeros (6000, 0.0f);
    for (int type = 0; type < 6; ++type)
    {
        SpaceReverb a, b;
        a.prepare (rate, 256);
        b.prepare (rate, 256);
        // Only the right input differs, null against zeros, and the right output must still match
        // exactly in each room.
        EXPECT_EQ (runReverb (a, chord.left, nullptr, room (type)).right, runReverb (b, chord.left, &zeros, room (type)).right);
    }

    SpaceReverb unprepared;
    // Distinct nonzero values, so that clearing the outputs or swapping them would be noticed.
    std::vector<float> outL (256, 0.25f), outR (256, -0.25f);
    unprepared.process (chord.left.data(), chord.right.data(), outL.data(), outR.data(), 256, room (0));
    EXPECT_EQ (outL, std::vector<float> (256, 0.25f));
    EXPECT_EQ (outR, std::vector<float> (256, -0.25f));

    SpaceReverb silent;
    silent.prepare (rate, 256);
    std::vector<float> l (chord.left.begin(), chord.left.begin() + 256), r (chord.right.begin(), chord.right.begin() + 256);
    for (int block = 0; block < 20; ++block)
    {
        // The buffers are not refilled between blocks, so even a small change would stay in them
        // and fail the next comparison.
        silent.process (chord.left.data(), chord.right.data(), l.data(), r.data(), 256, room (5, 30.0f, 0.0f));
        ASSERT_EQ (l, std::vector<float> (chord.left.begin(), chord.left.begin() + 256));
        ASSERT_EQ (r, std::vector<float> (chord.right.begin(), chord.right.begin() + 256));
    }
}

TEST (SpaceReverb, ResetSilencesButKeepsSizeAndType)
{
    const double rate = 48000.0;
    const fxtest::Chord chord (rate, 9600);
    SpaceReverb used, fresh;
    used.prepare (rate, 256);
    fresh.prepare (rate, 256);
    // Fills the instance with sound and moves its size away from the starting value, so that
    // reset() has something to clear and something to keep.
    runReverb (used, chord.left, &chord.right, room (5));
    used.reset();
    EXPECT_EQ (used.lastType, 5);
    // Same size state on both, then both must sound alike.
    fresh.size = used.size;
    // Size and type are what reset() keeps, so they are copied by hand; anything else that
    // survived it and reached the left output would make the two runs differ.
    fresh.lastType = used.lastType;
    EXPECT_EQ (runReverb (used, chord.left, &chord.right, room (5)).left, runReverb (fresh, chord.left, &chord.right, room (5)).left);
}

// The modulation's sines run as rotating phasors, set from the exact phase at the start of a
// stretch and where the phase wraps (the second sine jumps there): they stay on sin (2 pi phase)
// and sin (2 pi 1.53 phase + 1.1) within rounding.
TEST (SpaceReverb, ModulationPhasorsStayOnTheSines)
{
    constexpr double twoPi = 6.283185307179586476925286766559;
    for (const double rate : { 8000.0, 48000.0, 192000.0 })
    {
        vorn::reverb::Settings s {};
        // At 8000 Hz this is 0.155 per sample, so from 0.6 the phase wraps on the third step, to
        // 0.065. At 192000 Hz it takes 62 steps.
        s.lfoInc = 0.31 / rate * 4000.0; // fast, so that a stretch wraps
        const double step[2] = { twoPi * s.lfoInc, twoPi * 1.53 * s.lfoInc };
        for (int j = 0; j < 2; ++j)
        {
            // The rotation by one sample for each phasor, index 0 for the first sine and 1 for the
            // second. These must match lfoInc, or the phasors drift from the phase between two
            // settings.
            s.stepCos[j] = std::cos (step[j]);
            s.stepSin[j] = std::sin (step[j]);
        }
        s.sizeBase = 1.0;
        vorn::reverb::Clock clock {};
        clock.phase = 0.6;
        auto stretch = std::make_unique<vorn::reverb::Stretch>();
        stretch->count = vorn::reverb::longestStretch;
        double phase = clock.phase;
        vorn::reverb::clockPlain (s, clock, *stretch);
        for (int i = 0; i < stretch->count; ++i)
        {
            EXPECT_NEAR (stretch->mod1[i], std::sin (twoPi * phase), 1e-6) << rate << " Hz, sample " << i;
            EXPECT_NEAR (stretch->mod2[i], std::sin (twoPi * 1.53 * phase + 1.1), 1e-6) << rate << " Hz, sample " << i;
            // Advanced after the comparison, since entry i holds the sines at the phase before its
            // step. The wrap matters to the second sine: 1.53 is not a whole number, so dropping 1
            // from the phase changes its value.
            phase += s.lfoInc;
            phase -= std::floor (phase);
        }
        // The clock must end on the phase that follows the last sample, so that the next stretch
        // joins without a gap.
        EXPECT_NEAR (clock.phase, phase, 1e-12);
    }
}
