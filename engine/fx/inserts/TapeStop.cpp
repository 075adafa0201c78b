// TAPE STOP (code 10; A time, B stop): the tape slows to a halt and catches up again.

#include "engine/fx/InsertLanes.h"

namespace vorn
{
using namespace insertlanes;

void InsertFx::tapeStopSettings (float a, float b) noexcept
{
    const double sr = sampleRate;
    set.stopTarget = 1.0 - (double) b;
    // Step per sample for a full sweep between 0 and 1: 0.05 s at a = 0, 2 s at a = 1. A partial
    // stop ends sooner: b = 0.5 takes half as long.
    set.stopStep = 1.0 / ((0.05 + 1.95 * (double) a) * sr);
}

void InsertFx::tapeStopStep (const float* x, float* y) noexcept
{
    const int n = (int) loopL.size();
    const double target = set.stopTarget;
    const double step = set.stopStep;
    // The clamps land exactly on the target, so the speed never swings around it, and
    // tapeStopWideRun can test for equality.
    if (stopSpeed < target)
        stopSpeed = std::min (stopSpeed + step, target);
    else if (stopSpeed > target)
        stopSpeed = std::max (stopSpeed - step, target);

    loopL[(size_t) stopWrite] = x[0];
    loopR[(size_t) stopWrite] = x[1];

    double lag = stopWrite - stopRead;
    if (lag < 0.0)
        lag += n;

    double rate = stopSpeed;
    const bool released = target >= 0.999;
    if (released && stopSpeed >= 0.999)
    {
        // Back at speed: run faster until the tape is in step with the input again.
        const double c = lag / (0.15 * sampleRate);
        // At plain speed the lag would never shrink. A lag of 0.03 s gives c = 0.2 and rate 1.2;
        // from 0.075 s on, the rate stays at 1.5.
        rate = c < 0.5 ? 1.0 + c : 1.5;
    }

    // After this snap the next sample finds a lag of 1, so the input keeps passing until the
    // target drops.
    if (released && lag < 2.0)
    {
        stopRead = stopWrite;
        y[0] = x[0];
        y[1] = x[1];
    }
    else if (lag > n - 8)
    {
        y[0] = y[1] = 0.0f;
    }
    else
    {
        // Fades out below quarter speed: a rate of 0.1 gives level 0.4.
        const float level = (float) std::min (4.0 * std::abs (rate), 1.0);
        // A lag of at least 1 keeps the interpolation from weighting the slot after stopWrite,
        // which holds the oldest sample.
        double p = stopWrite - std::max (lag, 1.0);
        while (p < 0.0)
            p += n;
        while (p >= n)
            p -= n;
        const int i = (int) p;
        const float t = (float) (p - i);
        // 0 <= i < n here.
        const int i0 = i == 0 ? n - 1 : i - 1, i1 = i, i2 = i + 1 >= n ? i + 1 - n : i + 1, i3 = i + 2 >= n ? i + 2 - n : i + 2;
        const float* buffers[2] = { loopL.data(), loopR.data() };
        for (int c = 0; c < 2; ++c)
        {
            const float* b = buffers[c];
            const float p0 = b[i0], p1 = b[i1], p2 = b[i2], p3 = b[i3];
            y[c] = level * (p1 + t * (0.5f * (p2 - p0) + t * ((p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3) + t * (0.5f * (p3 - p0) + 1.5f * (p1 - p2)))));
        }
        stopRead += rate;
        if (stopRead >= n)
            stopRead -= n;
    }

    if (++stopWrite >= n)
        stopWrite = 0;
}
} // namespace vorn
