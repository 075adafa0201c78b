// The predelay only moves the input in time: a run with predelay P must give exactly what a run
// without predelay gives on the same input sent P samples later. The predelay line is written
// and read a stretch at a time where that is safe and sample by sample where a long predelay
// nearly fills its buffer; both must keep the sample-by-sample order.

#include <gtest/gtest.h>

#include "engine/fx/SpaceReverb.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
std::vector<float> render (double rate, int type, int block, float predelayMs, const std::vector<float>& input)
{
    vorn::SpaceReverb reverb;
    reverb.prepare (rate, 256);
    vorn::SpaceReverb::Params p;
    p.type = type;
    p.size = 0.4f;
    p.decay = 1.5f;
    p.damp = 0.3f;
    p.predelayMs = predelayMs;
    p.mix = 1.0f;
    const int samples = (int) input.size();
    std::vector<float> left ((size_t) samples, 0.0f), right ((size_t) samples, 0.0f);
    for (int start = 0; start < samples; start += block)
    {
        const int n = std::min (block, samples - start);
        reverb.process (input.data() + start, input.data() + start, left.data() + start, right.data() + start, n, p);
    }
    left.insert (left.end(), right.begin(), right.end());
    return left;
}
} // namespace

TEST (SpaceReverbPredelay, DelaysTheInputByExactlyItsLength)
{
    struct Case
    {
        double rate;
        float ms;
        int type, block;
    };
    // 48 kHz with 250 ms: a long line with room for whole stretches. 8 kHz with 250 ms and
    // 1 kHz with 245 ms: the predelay leaves fewer free samples than a stretch. Not SHIMMER,
    // whose output returns through the predelay.
    const Case cases[] = {
        { 48000.0, 250.0f, 0, 256 }, { 48000.0, 100.0f, 1, 37 }, { 48000.0, 250.0f, 2, 1 },
        { 8000.0, 250.0f, 3, 256 },  { 8000.0, 255.0f, 0, 100 }, { 1000.0, 245.0f, 1, 64 },
        { 44100.0, 20.0f, 0, 256 },  { 1000.0, 250.0f, 5, 300 },
    };
    for (const auto& c : cases)
    {
        const int delay = (int) (std::min (c.ms, 250.0f) * c.rate / 1000.0);
        const int samples = (int) (c.rate * 0.6) + delay;
        std::vector<float> input ((size_t) samples, 0.0f), later ((size_t) samples, 0.0f);
        for (int i = 0; i < samples - delay; ++i)
            input[(size_t) i] = (i % 97 < 13) ? std::sin (0.37f * (float) i) * 0.5f : 0.0f;
        std::copy (input.begin(), input.end() - delay, later.begin() + delay);

        const auto withPredelay = render (c.rate, c.type, c.block, c.ms, input);
        const auto withoutPredelay = render (c.rate, c.type, c.block, 0.0f, later);
        const std::string where = "rate " + std::to_string (c.rate) + " ms " + std::to_string (c.ms) + " block " + std::to_string (c.block);
        ASSERT_EQ (withPredelay.size(), withoutPredelay.size());
        bool sounded = false;
        for (size_t i = 0; i < withPredelay.size(); ++i)
        {
            ASSERT_EQ (withPredelay[i], withoutPredelay[i]) << where << " at " << i;
            sounded = sounded || std::abs (withPredelay[i]) > 1e-4f;
        }
        EXPECT_TRUE (sounded) << where;
    }
}
