#include <gtest/gtest.h>

#include "engine/fx/InsertFx.h"
#include "FxSignals.h"

#include <cmath>
#include <cstring>
#include <string>

// The engine hands the insert whole runs of samples that share their arguments; each code's
// run must sound exactly as the same samples given one call each, whatever the run lengths,
// the arguments moved between runs, a reset or a phase moved from outside on the way.
namespace
{
struct Run
{
    int code;
    float a, b, mix;
    double samplesPerBeat;
};

Run runAt (int code, int index, float knobThatIsNotANumber)
{
    Run run { code, 0.35f, 0.6f, 1.0f, 24000.0 };
    const int stretch = index / 9;
    run.a = (float) ((stretch * 37) % 101) / 100.0f;
    run.b = (float) ((stretch * 53) % 97) / 96.0f;
    if (stretch % 4 == 2)
        run.a = std::min (1.0f, run.a + (float) (index % 9) * 1.0e-3f); // moved every run
    if (stretch % 5 == 1)
        run.mix = 0.25f + 0.5f * (float) (index % 7) / 6.0f;
    if (stretch % 7 == 3)
        run.code = code == 15 ? 14 : (code == 11 ? 9 : code + 1); // a neighbour, on shared state
    if (stretch % 6 == 4)
        run.samplesPerBeat = 9000.0 + 100.0 * (index % 5);
    if (stretch % 8 == 5)
        run.a = knobThatIsNotANumber;
    return run;
}

constexpr int lengths[] = { 1, 7, 64, 256, 1000, 3, 129, 2 };

// Renders `samples` of a loud chord with sudden bursts through `fx`, in runs or one sample at
// a time, into out.
void render (vorn::InsertFx& fx, bool inRuns, int code, double rate, int samples, float knobThatIsNotANumber,
             std::vector<float>& outL, std::vector<float>& outR)
{
    const fxtest::Chord in (rate, samples);
    outL = in.left;
    outR = in.right;
    for (int i = 0; i < samples; i += 5000)
        for (int k = i; k < std::min (samples, i + 40); ++k)
            outL[(size_t) k] = outR[(size_t) k] = 2.5f; // a burst past the clippers
    int start = 0;
    for (int index = 0; start < samples; ++index)
    {
        const Run run = runAt (code, index, knobThatIsNotANumber);
        const int n = std::min (lengths[index % 8], samples - start);
        if (index == 60)
            fx.reset();
        if (index == 90)
            fx.lfoPhase = fx.ringPhase = fx.shiftPhase = 0.9;
        if (inRuns)
            fx.process (outL.data() + start, outR.data() + start, n, run.code, run.a, run.b, run.mix, run.samplesPerBeat);
        else
            for (int i = start; i < start + n; ++i)
                fx.process (outL[(size_t) i], outR[(size_t) i], run.code, run.a, run.b, run.mix, run.samplesPerBeat);
        start += n;
    }
}

int differingSamples (const std::vector<float>& a, const std::vector<float>& b)
{
    int differing = 0;
    for (size_t i = 0; i < a.size(); ++i)
        differing += std::memcmp (&a[i], &b[i], sizeof (float)) != 0;
    return differing;
}
} // namespace

TEST (InsertRuns, EveryCodeInRunsSoundsAsSampleBySample)
{
    const int codes[] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 25, 30 };
    for (bool wide : { false, true })
    {
        if (wide && ! vorn::wideLanesAvailable())
            continue;
        for (double rate : { 22050.0, 48000.0, 96000.0, 192000.0 })
            for (int code : codes)
            {
                // A knob that is not a number only where the code survives one (the phase runs on
                // as not a number; the delay codes would read nowhere).
                const float odd = code == 5 || code == 11 ? std::nanf ("") : 0.5f;
                const int samples = (int) (rate * 0.25);
                vorn::InsertFx single, runs;
                single.prepare (rate);
                runs.prepare (rate);
                single.wideLanes = false; // the one-sample path, plain
                runs.wideLanes = wide;
                std::vector<float> singleL, singleR, runsL, runsR;
                render (single, false, code, rate, samples, odd, singleL, singleR);
                render (runs, true, code, rate, samples, odd, runsL, runsR);
                const std::string where = std::string (wide ? "wide" : "plain") + " rate " + std::to_string (rate) + " code " + std::to_string (code);
                EXPECT_EQ (differingSamples (singleL, runsL), 0) << where;
                EXPECT_EQ (differingSamples (singleR, runsR), 0) << where;
                EXPECT_EQ (single.writeIndex, runs.writeIndex) << where;
                EXPECT_EQ (std::memcmp (&single.lfoPhase, &runs.lfoPhase, sizeof (double)), 0) << where;
                EXPECT_EQ (std::memcmp (&single.shiftPhase, &runs.shiftPhase, sizeof (double)), 0) << where;
                EXPECT_EQ (std::memcmp (&single.matchGain, &runs.matchGain, sizeof (float)), 0) << where;
            }
    }
}

// A run of no samples does nothing; a run before prepare() leaves its input as it is.
TEST (InsertRuns, EmptyRunsAndAnUnpreparedInsertChangeNothing)
{
    vorn::InsertFx fx;
    float l[4] = { 0.1f, 0.2f, 0.3f, 0.4f }, r[4] = { -0.1f, -0.2f, -0.3f, -0.4f };
    fx.process (l, r, 4, 1, 1.0f, 1.0f, 1.0f, 24000.0);
    EXPECT_EQ (l[3], 0.4f);
    EXPECT_EQ (r[0], -0.1f);
    fx.prepare (48000.0);
    fx.process (l, r, 0, 1, 1.0f, 1.0f, 1.0f, 24000.0);
    EXPECT_EQ (l[0], 0.1f);
    EXPECT_EQ (fx.writeIndex, 0);
}
