#include <gtest/gtest.h>

#include "engine/fx/SpaceReverb.h"
#include "engine/fx/TapeEcho.h"
#include "FxSignals.h"

#include <algorithm>
#include <tuple>
#include <vector>

// Clearing the echo (ECO switched on, a change of type) and resetting the reverb (ESPACIO switched
// on, a change of room) must cost the same however long their buffers are, so the clear leaves
// the buffers' memory as it is; what follows must still sound, sample for sample, as from zeroed
// buffers. Each case fills one effect's buffers with a loud constant before its clear, so that
// any old sample that is read comes out, and plays it beside a twin whose buffers were zeroed.

using fxtest::Wet;

namespace
{
constexpr float poison = 0.75f;

bool holdsOnly (const std::vector<float>& buffer, float value)
{
    return std::all_of (buffer.begin(), buffer.end(), [value] (float x) { return x == value; });
}

/** Call lengths that the cases cycle through: single samples, odd runs, blocks, long runs. */
constexpr int callLengths[] = { 1, 7, 64, 256, 1000, 33 };

/** Plays `samples` of the chord through two effects side by side, in calls of changing length,
    `settings (call, start)` giving each call's parameters, and both cleared again at `clearAt`;
    `zero`, where given, zeroes b's buffers wherever b is cleared (here or by a change of type).
    Returns what each added. */
template <typename Effect, typename Settings>
std::pair<Wet, Wet> playBoth (Effect& a, Effect& b, const fxtest::Chord& in, int samples, Settings settings,
                              int clearAt = -1, void (*zero) (Effect&) = nullptr)
{
    Wet outA { std::vector<float> ((size_t) samples, 0.0f), std::vector<float> ((size_t) samples, 0.0f) };
    Wet outB = outA;
    int call = 0;
    for (int start = 0; start < samples; ++call)
    {
        const int n = std::min (callLengths[call % std::size (callLengths)], samples - start);
        if (start <= clearAt && clearAt < start + n)
        {
            // Switched off and on again while the first clear is still being written over.
            a.reset();
            b.reset();
            if (zero != nullptr)
                zero (b);
        }
        const auto p = settings (call, start);
        if (zero != nullptr && p.type != b.lastType)
            zero (b);
        const float* const left = in.left.data() + start % (int) (in.left.size() - 1000);
        const float* const right = call % 9 == 4 ? nullptr : in.right.data() + start % (int) (in.right.size() - 1000);
        a.process (left, right, outA.left.data() + start, outA.right.data() + start, n, p);
        b.process (left, right, outB.left.data() + start, outB.right.data() + start, n, p);
        start += n;
    }
    return { outA, outB };
}

void zeroEcho (vorn::TapeEcho& echo)
{
    std::fill (echo.bufferL.begin(), echo.bufferL.end(), 0.0f);
    std::fill (echo.bufferR.begin(), echo.bufferR.end(), 0.0f);
}

void fillReverb (vorn::SpaceReverb& reverb, float value)
{
    std::fill (reverb.predelayBuffer.begin(), reverb.predelayBuffer.end(), value);
    for (auto& d : reverb.diffusers)
        std::fill (d.begin(), d.end(), value);
    for (auto& line : reverb.lines)
        std::fill (line.begin(), line.end(), value);
    std::fill (reverb.shimmerBuffer.begin(), reverb.shimmerBuffer.end(), value);
}

void zeroReverb (vorn::SpaceReverb& reverb) { fillReverb (reverb, 0.0f); }
} // namespace

//==================================================================================================
// (rate, eight lanes): each ECO type, and the type changing between calls (more clears), with
// and without ping-pong, over delays from the longest the lines allow down to a sample, gliding
// and wobbling, past the point where the writes have gone round the lines.
class EchoClear : public ::testing::TestWithParam<std::tuple<double, bool>>
{
};

TEST_P (EchoClear, LeavesTheLinesAloneAndSoundsAsZeroedLines)
{
    const auto [rate, wide] = GetParam();
    if (wide && ! vorn::wideLanesAvailable())
        GTEST_SKIP() << "no eight-lane registers";
    const fxtest::Chord chord (rate, (int) (rate * 0.5) + 2000, 0.9f);
    for (int type = 0; type < 5; ++type)
        for (const bool pingPong : { false, true })
        {
            SCOPED_TRACE (testing::Message() << "type " << type << (pingPong ? " ping-pong" : ""));
            vorn::TapeEcho lazy, zeroed;
            for (auto* echo : { &lazy, &zeroed })
            {
                echo->prepare (rate);
                echo->wideLanes = wide;
            }
            const int length = (int) lazy.bufferL.size();
            const auto settings = [&] (int call, int start) {
                vorn::TapeEcho::Params p;
                const int stretch = start / (int) (0.15 * rate);
                p.type = type < 4 ? type : stretch % 4;
                p.pingPong = pingPong;
                p.feedback = stretch % 2 == 0 ? 0.95f : 1.05f;
                p.wow = (float) (stretch % 3) * 0.5f;
                p.colourHz = 5000.0f;
                p.mix = 1.0f;
                const double delays[] = { 10.0 * length, 0.37 * rate, 1.5, 33.0 + 0.25 * (call % 8), 0.9 * length, 2.6 * rate };
                p.delaySamples = delays[stretch % std::size (delays)];
                return p;
            };

            // Both ring with the same past; then the lazy one's lines are filled with a loud
            // constant, which the clear must neither sweep away nor let through.
            playBoth (lazy, zeroed, chord, (int) (0.4 * rate), settings);
            std::fill (lazy.bufferL.begin(), lazy.bufferL.end(), poison);
            std::fill (lazy.bufferR.begin(), lazy.bufferR.end(), poison);
            lazy.reset();
            zeroed.reset();
            zeroEcho (zeroed);
            EXPECT_TRUE (holdsOnly (lazy.bufferL, poison) && holdsOnly (lazy.bufferR, poison))
                << "the clear went through the lines";

            const int samples = length + (int) (0.6 * rate);
            const auto [heard, expected] = playBoth (lazy, zeroed, chord, samples, settings, (int) (0.2 * rate), zeroEcho);
            EXPECT_GT (fxtest::rms (expected.left, 0, expected.left.size()), 1e-3);
            EXPECT_TRUE (heard.left == expected.left);
            EXPECT_TRUE (heard.right == expected.right);
        }
}

INSTANTIATE_TEST_SUITE_P (RatesAndPaths, EchoClear,
                          ::testing::Combine (::testing::Values (11025.0, 48000.0), ::testing::Bool()));

//==================================================================================================
// (rate, eight lanes): each ESPACIO room, and the room changing between calls (more resets),
// without FREEZE, with it from some point on and with it coming and going, with the size gliding across
// its range and the predelay jumping, past the point where the longest buffer has been written
// round. 2 kHz gives SHIMMER a span shorter than a stretch and diffusers of a few samples.
class ReverbReset : public ::testing::TestWithParam<std::tuple<double, bool>>
{
};

TEST_P (ReverbReset, LeavesTheBuffersAloneAndSoundsAsZeroedBuffers)
{
    const auto [rate, wide] = GetParam();
    if (wide && ! vorn::wideLanesAvailable())
        GTEST_SKIP() << "no eight-lane registers";
    const fxtest::Chord chord (rate, (int) (rate * 0.5) + 2000, 0.9f);
    for (int room = 0; room < 7; ++room)
        for (int freeze = 0; freeze < 3; ++freeze)
        {
            SCOPED_TRACE (testing::Message() << "room " << room << " freeze " << freeze);
            vorn::SpaceReverb lazy, zeroed;
            for (auto* reverb : { &lazy, &zeroed })
            {
                reverb->prepare (rate, 256);
                reverb->wideLanes = wide;
            }
            const auto settings = [&] (int call, int start) {
                vorn::SpaceReverb::Params p;
                const int stretch = start / (int) (0.04 * rate);
                p.type = room < 6 ? room : stretch % 6;
                p.freeze = (freeze == 1 && stretch >= 4) || (freeze == 2 && stretch % 3 == 1);
                p.size = stretch % 4 == 0 ? 1.0f : (stretch % 4 == 2 ? 0.0f : 0.45f);
                p.predelayMs = stretch % 3 == 0 ? 0.0f : (stretch % 3 == 1 ? 37.0f + (float) (call % 5) : 250.0f);
                p.decay = 6.0f;
                p.damp = 0.2f;
                p.mix = 1.0f;
                return p;
            };

            playBoth (lazy, zeroed, chord, (int) (0.1 * rate), settings);
            fillReverb (lazy, poison);
            lazy.reset();
            zeroed.reset();
            zeroReverb (zeroed);
            bool untouched = holdsOnly (lazy.predelayBuffer, poison) && holdsOnly (lazy.shimmerBuffer, poison);
            for (const auto& line : lazy.lines)
                untouched = untouched && holdsOnly (line, poison);
            EXPECT_TRUE (untouched) << "the reset went through the buffers";

            const int samples = (int) (0.45 * rate);
            const auto [heard, expected] = playBoth (lazy, zeroed, chord, samples, settings, (int) (0.1 * rate), zeroReverb);
            EXPECT_GT (fxtest::rms (expected.left, 0, expected.left.size()), 1e-3);
            EXPECT_TRUE (heard.left == expected.left);
            EXPECT_TRUE (heard.right == expected.right);
        }
}

INSTANTIATE_TEST_SUITE_P (RatesAndPaths, ReverbReset,
                          ::testing::Combine (::testing::Values (2000.0, 22050.0, 48000.0), ::testing::Bool()));
