// The reverb's lines through a stretch on eight-lane registers: the kernel beside the plain
// clockPlain, lengthsPlain and readPlain (ReverbPlain.cpp), with the same numbers. Block by block
// of eight samples: each moving line's lengths and reads, then the damping of all eight lines
// (the block turned so that the lines sit in the lanes), with the modulation sines of the block
// after next stepped in between: the two running sums, sines and damping, then overlap. Lines
// that stand still read the whole stretch at once. Built for AVX2; includes nothing but the SIMD
// layer and plain data.

#include "engine/WideOps.h"
#include "engine/fx/ReverbPlain.h"
#include "engine/fx/ReverbRooms.h"

namespace vorn::reverb
{
namespace
{
    using namespace vorn::wide;

    double magnitude (double x) noexcept { return x < 0.0 ? -x : x; }

    /** The two modulation sines side by side in the lanes of one register: each lane does the
        plain form's rotation. */
    struct Sines
    {
        using Pair = Doubles2;
        Pair c, s;

        static Sines of (const Clock& clock) noexcept
        {
            return { Pair::load_unaligned (clock.c), Pair::load_unaligned (clock.s) };
        }

        static Sines steps (const Settings& settings) noexcept
        {
            return { Pair::load_unaligned (settings.stepCos), Pair::load_unaligned (settings.stepSin) };
        }

        void next (const Sines& step) noexcept
        {
            const Pair nc = c * step.c - s * step.s;
            s = s * step.c + c * step.s;
            c = nc;
        }

        /** The sines' values as floats, the first to `first`, the second to `second`. */
        void store (float* first, float* second) const noexcept
        {
            alignas (16) double v[2];
            s.store_aligned (v);
            *first = (float) v[0];
            *second = (float) v[1];
        }

        void keep (Clock& clock) const noexcept
        {
            c.store_unaligned (clock.c);
            s.store_unaligned (clock.s);
        }
    };

    /** The weight of the sample after the whole part of each length, and each length rounded
        up (the read starts that many samples behind the write position). */
    Floats weightOf (const Floats& length, Ints& key) noexcept
    {
        const Ints whole = xsimd::batch_cast<int> (length);
        const Floats fraction = length - xsimd::batch_cast<float> (whole);
        const FloatMask between = fraction > Floats (0.0f);
        key = whole + xsimd::select (xsimd::bool_cast (between), Ints (1), Ints (0));
        return xsimd::select (between, Floats (1.0f) - fraction, Floats (0.0f));
    }

    /** Eight samples of one line, read `length` behind the write positions writeAt ..
        writeAt + 7. While the lengths move by less than a sample the reads are neighbours and
        come as two plain loads; otherwise they are gathered. */
    void readEight (const float* buffer, int size, int writeAt, const float* lengthAt, float* tapAt) noexcept
    {
        Ints key;
        const Floats w = weightOf (Floats::load_aligned (lengthAt), key);
        const int key0 = first (key);
        int at0 = writeAt - key0;
        if (at0 < 0)
            at0 += size;
        else if (at0 >= size)
            at0 -= size;
        Floats a, b;
        if (xsimd::all (key == Ints (key0)) && at0 + lanes < size)
        {
            a = Floats::load_unaligned (buffer + at0);
            b = Floats::load_unaligned (buffer + at0 + 1);
        }
        else
        {
            const Ints wrap (size);
            Ints at = Ints (writeAt) + Ints { 0, 1, 2, 3, 4, 5, 6, 7 } - key;
            at = xsimd::select (at < Ints (0), at + wrap, at);
            at = xsimd::select (at >= wrap, at - wrap, at);
            Ints after = at + Ints (1);
            after = xsimd::select (after < wrap, after, Ints (0));
            a = gathered (buffer, at);
            b = gathered (buffer, after);
        }
        (a + (b - a) * w).store_aligned (tapAt);
    }

    /** Eight samples of a line whose reads are known to be neighbours from `from` on. */
    void readSteady (const float* from, const float* lengthAt, float* tapAt) noexcept
    {
        Ints key;
        const Floats w = weightOf (Floats::load_aligned (lengthAt), key);
        const Floats a = Floats::load_unaligned (from), b = Floats::load_unaligned (from + 1);
        (a + (b - a) * w).store_aligned (tapAt);
    }

    /** One stretch of the lines. */
    struct Lines
    {
        const Settings& s;
        Clock& clock;
        Network& net;
        Stretch& st;

        const float* line[numLines];
        int size[numLines], index[numLines];
        float longest[numLines];
        float held[numLines];          ///< base length while the size is held
        const float* sineOf[numLines]; ///< mod1, mod2 or none
        const float* steadyFrom[numLines] {};
        int moving[numLines], movingCount = 0; ///< the lines that are not still

        Lines (const Settings& settings, Clock& c, Network& n, Stretch& stretch) noexcept
            : s (settings), clock (c), net (n), st (stretch)
        {
            for (int k = 0; k < numLines; ++k)
            {
                line[k] = net.line[k];
                size[k] = net.lineSize[k];
                index[k] = net.index[k];
                longest[k] = net.longest[k];
                sineOf[k] = s.source[k] == 1 ? st.mod1 : (s.source[k] == 2 ? st.mod2 : nullptr);
                if (! st.still[k])
                    moving[movingCount++] = k;
            }
        }

        /** The clock through the samples of block b (and the last values copied past the
            stretch's end): the size while it glides, the sines, set again where the phase wraps. */
        void stepBlock (int b) noexcept
        {
            // Locals throughout: the stores below would otherwise oblige the compiler to load
            // the settings again after each.
            const int i0 = lanes * b;
            const int count = st.count;
            const int end = i0 + lanes < count ? i0 + lanes : count;
            const bool sizeHeld = st.sizeHeld;
            const Sines step = Sines::steps (s);
            const double inc = s.lfoInc;
            const float target = s.targetSize, sizeCoeff = s.sizeCoeff;
            float* const mod1 = st.mod1;
            float* const mod2 = st.mod2;
            double* const factor = st.factor;
            Sines sines = Sines::of (clock);
            double phase = clock.phase;
            float size = clock.size;
            for (int i = i0; i < end;)
            {
                bool wrapped = false;
                for (; i < end; ++i)
                {
                    if (! sizeHeld)
                    {
                        size += (target - size) * sizeCoeff;
                        factor[i] = sizeFactor (s, size);
                    }
                    sines.store (mod1 + i, mod2 + i);
                    phase += inc;
                    if (phase >= 1.0)
                    {
                        phase -= 1.0;
                        wrapped = true;
                        ++i;
                        break;
                    }
                    sines.next (step);
                }
                if (wrapped)
                {
                    clock.phase = phase;
                    setSines (s, clock);
                    sines = Sines::of (clock);
                }
            }
            clock.phase = phase;
            clock.size = size;
            sines.keep (clock);
            for (int i = end; i < i0 + lanes; ++i)
            {
                if (! sizeHeld)
                    factor[i] = factor[count - 1];
                mod1[i] = mod1[count - 1];
                mod2[i] = mod2[count - 1];
            }
        }

        /** The still lines' reads for the whole stretch: neighbours up to the end of the
            buffer, then the rest one by one. */
        void readStill (int k) noexcept
        {
            const float length = st.length[k][0];
            const int whole = (int) length;
            const float fraction = length - (float) whole;
            const bool between = fraction > 0.0f;
            const float w = between ? 1.0f - fraction : 0.0f;
            int at = index[k] - whole - (between ? 1 : 0);
            if (at < 0)
                at += size[k];
            const float* const from = line[k] + at;
            int plain = size[k] - 1 - at;
            plain = plain < 0 ? 0 : (plain > st.count ? st.count : plain);
            float* const tap = st.tap[k];
            const Floats wv (w);
            int i = 0;
            for (; i + lanes <= plain; i += lanes)
            {
                const Floats a = Floats::load_unaligned (from + i), b = Floats::load_unaligned (from + i + 1);
                (a + (b - a) * wv).store_aligned (tap + i);
            }
            for (; i < plain; ++i)
                tap[i] = from[i] + (from[i + 1] - from[i]) * w;
            for (; i < st.count; ++i)
            {
                int a = at + i;
                if (a >= size[k])
                    a -= size[k];
                const int b = a + 1 >= size[k] ? 0 : a + 1;
                tap[i] = line[k][a] + (line[k][b] - line[k][a]) * w;
            }
        }

        /** A modulated line whose lengths all round up to the same whole number in this stretch
            reads neighbours throughout, from one place on. The sines move by at most their step
            angle a sample (less the bend, bounded by |s| x^2 / 2), the length is a rising
            function of its sine and the rounding up a rising function of the length, so the
            lengths at the ends of the sine's range settle it (no wrap of the phase inside). */
        void findSteady (int padded) noexcept
        {
            if (! st.sizeHeld || ! (clock.phase + (double) (st.count + 2) * s.lfoInc < 1.0 - 1.0e-9))
                return;
            constexpr double twoPi = 6.283185307179586476925286766559;
            for (int k = 0; k < numLines; ++k)
            {
                if (s.source[k] == 0)
                    continue;
                const int j = s.source[k] - 1;
                const double x = (double) st.count * (j == 0 ? twoPi * s.lfoInc : twoPi * 1.53 * s.lfoInc);
                const double s0 = clock.s[j], c0 = clock.c[j];
                const double bend = magnitude (s0) * x * x * 0.5;
                const double lo = s0 - bend + (c0 * x < 0.0 ? c0 * x : 0.0) - 1.0e-9;
                const double hi = s0 + bend + (c0 * x > 0.0 ? c0 * x : 0.0) + 1.0e-9;
                const auto keyAt = [&] (double m) noexcept {
                    float length = held[k] + s.modA[k] * (float) m * s.modB[k];
                    length = longest[k] < length ? longest[k] : length;
                    length = length < 2.0f ? 2.0f : length;
                    const int whole = (int) length;
                    return whole + (length - (float) whole > 0.0f ? 1 : 0);
                };
                const int key = keyAt (lo);
                if (key != keyAt (hi))
                    continue;
                int at = index[k] - key;
                if (at < 0)
                    at += size[k];
                if (at + padded < size[k])
                    steadyFrom[k] = line[k] + at;
            }
        }

        /** Block b's lengths and reads of a moving line; their range goes into low and high. */
        void moveLine (int k, int i0, Floats& low, Floats& high) noexcept
        {
            const Floats top (longest[k]), bottom (2.0f);
            const float* const sine = sineOf[k];
            Floats length;
            if (st.sizeHeld)
            {
                length = Floats (held[k]) + Floats (s.modA[k]) * Floats::load_aligned (sine + i0) * Floats (s.modB[k]);
            }
            else
            {
                const Doubles scale (s.lineMs[k]), rate (s.sampleRate), thousand (1000.0);
                const Doubles f0 = Doubles::load_aligned (st.factor + i0), f1 = Doubles::load_aligned (st.factor + i0 + 4);
                length = toFloats (scale * f0 * rate / thousand, scale * f1 * rate / thousand);
                if (sine != nullptr)
                    length = length + Floats (s.modA[k]) * Floats::load_aligned (sine + i0) * Floats (s.modB[k]);
            }
            length = xsimd::select (top < length, top, length);
            length = xsimd::select (length < bottom, bottom, length);
            length.store_aligned (st.length[k] + i0);
            low = xsimd::select (length < low, length, low);
            high = xsimd::select (high < length, length, high);
            if (steadyFrom[k] != nullptr)
                readSteady (steadyFrom[k] + i0, st.length[k] + i0, st.tap[k] + i0);
            else
                readEight (line[k], size[k], index[k] + i0, st.length[k] + i0, st.tap[k] + i0);
        }

        /** Block i0's damping of all eight lines, turned so that the lines sit in the lanes. With
            `ahead` above zero the sines take the eight steps of the samples from `ahead` on in
            between: the two running sums are independent and overlap. */
        void damp (int i0, int ahead) noexcept
        {
            Floats rows[numLines];
            for (int k = 0; k < numLines; ++k)
                rows[k] = Floats::load_aligned (st.tap[k] + i0);
            transpose (rows);
            Floats state = Floats::load_unaligned (net.damp);
            const Floats coeff (s.dampCoeff);
            if (ahead > 0)
            {
                const Sines step = Sines::steps (s);
                Sines sines = Sines::of (clock);
                alignas (32) float m1[lanes], m2[lanes];
                for (int j = 0; j < lanes; ++j)
                {
                    state = state + (rows[j] - state) * coeff;
                    rows[j] = state;
                    sines.store (m1 + j, m2 + j);
                    sines.next (step);
                }
                Floats::load_aligned (m1).store_aligned (st.mod1 + ahead);
                Floats::load_aligned (m2).store_aligned (st.mod2 + ahead);
                sines.keep (clock);
            }
            else
            {
                for (int j = 0; j < lanes; ++j)
                {
                    state = state + (rows[j] - state) * coeff;
                    rows[j] = state;
                }
            }
            state.store_unaligned (net.damp);
            transpose (rows);
            for (int k = 0; k < numLines; ++k)
                rows[k].store_aligned (st.tap[k] + i0);
        }

        void run() noexcept
        {
            const int count = st.count;
            const int blocks = (count + lanes - 1) / lanes;
            const int padded = blocks * lanes;

            if (st.sizeHeld)
                for (int k = 0; k < numLines; ++k)
                {
                    held[k] = baseLength (s, k, sizeFactor (s, clock.size));
                    if (st.still[k])
                    {
                        float length = longest[k] < held[k] ? longest[k] : held[k];
                        length = length < 2.0f ? 2.0f : length;
                        st.length[k][0] = st.lowest[k] = st.highest[k] = length;
                        readStill (k);
                    }
                }

            setSines (s, clock);
            findSteady (padded);
            Floats low[numLines], high[numLines];
            for (int k = 0; k < numLines; ++k)
            {
                low[k] = Floats (1.0e30f);
                high[k] = Floats (-1.0e30f);
            }

            stepBlock (0);
            if (blocks > 1)
                stepBlock (1);
            for (int b = 0; b < blocks; ++b)
            {
                const int i0 = lanes * b;
                const int end = i0 + lanes < count ? i0 + lanes : count;
                for (int m = 0; m < movingCount; ++m)
                    moveLine (moving[m], i0, low[moving[m]], high[moving[m]]);

                if (end < i0 + lanes)
                {
                    // The last, part-filled block one sample at a time.
                    for (int i = i0; i < end; ++i)
                        for (int k = 0; k < numLines; ++k)
                        {
                            net.damp[k] += (st.tap[k][i] - net.damp[k]) * s.dampCoeff;
                            st.tap[k][i] = net.damp[k];
                        }
                    continue;
                }

                // The sines of the block after next ride along while the size holds and the
                // phase does not wrap in it; otherwise they step on their own. Two blocks ahead,
                // their stores are long done when the lanes load them.
                const int ahead = end + lanes;
                const int next = ahead < count ? (count - ahead < lanes ? count - ahead : lanes) : 0;
                double phaseAfter = clock.phase;
                if (next == lanes)
                    for (int j = 0; j < lanes; ++j)
                        phaseAfter += s.lfoInc;
                if (st.sizeHeld && next == lanes && phaseAfter < 1.0)
                {
                    damp (i0, ahead);
                    clock.phase = phaseAfter;
                }
                else
                {
                    damp (i0, 0);
                    if (next > 0)
                        stepBlock (b + 2);
                }
            }

            for (int k = 0; k < numLines; ++k)
            {
                if (st.still[k])
                    continue;
                alignas (32) float lows[lanes], highs[lanes];
                low[k].store_aligned (lows);
                high[k].store_aligned (highs);
                float lowest = lows[0], highest = highs[0];
                for (int j = 1; j < lanes; ++j)
                {
                    lowest = lows[j] < lowest ? lows[j] : lowest;
                    highest = highest < highs[j] ? highs[j] : highest;
                }
                st.lowest[k] = lowest;
                st.highest[k] = highest;
            }
        }
    };
} // namespace

void linesWide (const Settings& s, Clock& clock, Network& net, Stretch& st) noexcept
{
    Lines (s, clock, net, st).run();
}
} // namespace vorn::reverb
