// The echo's loop in its plain form, one sample after the other as the design's steps say: the
// delay glides and wobbles, the heads read the lines, the colour and low cut filter what they
// read, and the clipped feedback goes back into the lines with the input. This is the path that
// runs where eight-lane registers are missing, and the reference the fast loop is held to.

#include "engine/fx/EchoLoop.h"
#include "engine/fx/Saturate.h"

#include <cmath>

namespace vorn::echo
{
namespace
{
    constexpr double twoPi = 6.283185307179586476925286766559;

    /** Catmull-Rom through the four neighbours of `i` (wrapped round the buffer) at `x`; the
        places from `fresh` on hold what a clear left behind and count as zeros. */
    float cubicRead (const float* buffer, int size, int fresh, int i, float x) noexcept
    {
        const auto at = [buffer, fresh] (int place) noexcept { return place < fresh ? buffer[place] : 0.0f; };
        const float ym1 = at (i == 0 ? size - 1 : i - 1);
        const float y0 = at (i);
        const float y1 = at (i + 1 >= size ? i + 1 - size : i + 1);
        const float y2 = at (i + 2 >= size ? i + 2 - size : i + 2);
        return ((((y2 - ym1) * 0.5f + (y0 - y1) * 1.5f) * x + (ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2)) * x
                + (y1 - ym1) * 0.5f) * x + y0;
    }

    struct Pair
    {
        float left, right;
    };

    /** Both lines read `delay` samples behind the write position (held to 1..maxDelay). */
    Pair readHead (const Settings& s, const State& st, double delay) noexcept
    {
        delay = 1.0 > delay ? 1.0 : delay;
        delay = s.maxDelay < delay ? s.maxDelay : delay;
        double r = st.at - delay;
        if (r < 0.0)
            r += st.size;
        int i = (int) r;
        const float x = (float) (r - i);
        if (i >= st.size)
            i -= st.size;
        // Since a clear only what was written after it counts: the places before the write position.
        const int fresh = st.staleAhead ? st.at : st.size;
        return { cubicRead (st.bufferL, st.size, fresh, i, x), cubicRead (st.bufferR, st.size, fresh, i, x) };
    }

    /** 1. The delay glides to its target; wow and flutter move it (or REVERSE's heads move on);
        2, 3. the heads read the lines. */
    void readLines (const Settings& s, State& st, float (&y)[2]) noexcept
    {
        st.glide += (s.target - st.glide) * s.glideCoeff;
        y[0] = y[1] = 0.0f;
        if (s.reverse)
        {
            // Two heads half a sweep apart run backwards through the last `sweep` samples,
            // each faded in and out over its sweep.
            const double sweep = st.glide < 64.0 ? 64.0 : st.glide;
            for (int head = 0; head < 2; ++head)
            {
                double q = st.headPhase + head * 0.5;
                if (q >= 1.0)
                    q -= 1.0;
                const float weight = (float) (1.0 - std::abs (2.0 * q - 1.0));
                const Pair read = readHead (s, st, 2.0 * q * sweep + 1.0);
                y[0] += weight * read.left;
                y[1] += weight * read.right;
            }
            st.headPhase += 1.0 / sweep;
            if (st.headPhase >= 1.0)
                st.headPhase -= 1.0;
        }
        else
        {
            double delay = st.glide;
            if (s.wobbles)
            {
                delay = delay + s.wobble * (s.wowDepth * st.sin[0] + s.flutterDepth * st.sin[1]);
                for (int j = 0; j < 2; ++j)
                {
                    const double c = st.cos[j] * s.stepCos[j] - st.sin[j] * s.stepSin[j];
                    st.sin[j] = st.sin[j] * s.stepCos[j] + st.cos[j] * s.stepSin[j];
                    st.cos[j] = c;
                }
            }
            const Pair read = readHead (s, st, delay);
            y[0] = read.left;
            y[1] = read.right;
        }
        st.slow += s.slowInc;
        if (st.slow >= 1.0)
            st.slow -= 1.0;
        st.fast += s.fastInc;
        if (st.fast >= 1.0)
            st.fast -= 1.0;
    }

    /** 4. The colour low-pass (twice for BUCKET) and the low cut. */
    float filter (const Settings& s, State& st, int side, float y) noexcept
    {
        st.colour[side] += (y - st.colour[side]) * s.colourCoeff;
        float z = st.colour[side];
        if (s.bucket)
        {
            st.colour2[side] += (st.colour[side] - st.colour2[side]) * s.colourCoeff;
            z = st.colour2[side];
        }
        st.lowCut[side] += (z - st.lowCut[side]) * s.lowCutCoeff;
        return z - st.lowCut[side];
    }

    /** 5. The feedback's clipper: hard for DIGITAL (at most unity feedback), else soft. */
    float clipped (const Settings& s, float v) noexcept
    {
        const float fed = s.feedback * v;
        if (s.hardClip)
            return fed < -2.0f ? -2.0f : (2.0f < fed ? 2.0f : fed);
        return saturate (fed * s.drive) / s.drive;
    }
} // namespace

void setPhasors (State& st) noexcept
{
    const double angle[2] = { twoPi * st.slow, twoPi * st.fast };
    for (int j = 0; j < 2; ++j)
    {
        st.cos[j] = std::cos (angle[j]);
        st.sin[j] = std::sin (angle[j]);
    }
}

void runPlain (const Settings& s, State& st, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        if (s.wobbles && i % phasorPeriod == phasorPeriod - 1)
            setPhasors (st);

        float y[2];
        readLines (s, st, y);

        const float v[2] = { filter (s, st, 0, y[0]), filter (s, st, 1, y[1]) };
        const float fedL = clipped (s, v[0]), fedR = clipped (s, v[1]);
        const float a = s.inL != nullptr ? s.inL[i] : 0.0f;
        const float b = s.inR != nullptr ? s.inR[i] : 0.0f;
        if (s.pingPong)
        {
            // The input enters on the left; the feedback crosses over.
            st.bufferL[st.at] = (a + b) * 0.5f + fedR;
            st.bufferR[st.at] = fedL;
        }
        else
        {
            st.bufferL[st.at] = a + fedL;
            st.bufferR[st.at] = b + fedR;
        }

        // 6. BUCKET is heard through its filters, the others as read.
        s.outL[i] += s.mix * (s.bucket ? v[0] : y[0]);
        s.outR[i] += s.mix * (s.bucket ? v[1] : y[1]);
        if (++st.at >= st.size)
        {
            st.at = 0;
            st.staleAhead = false; // every place written since the clear
        }
    }
}
} // namespace vorn::echo
