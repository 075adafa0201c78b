// The echo's loop a chunk of samples at a time: the kernel beside runPlain (EchoPlain.cpp), with
// the same numbers. Per chunk: (1) the clock, a chunk ahead of the signal: glide, wow and flutter,
// REVERSE's heads; (2) every sample's read positions; then the signal a stretch at a time:
// (3) the reads of the whole stretch, (4) the colour and low cut sample by sample, (5) the clipper
// and the writes into the lines, and the outputs. That gives what running sample by sample gives
// as long as no read reaches a sample written earlier in the same stretch, so a stretch ends
// before the first sample whose read would. The reads, the clipper and the writes take four
// samples of one channel at a time, the filters left and right side by side; the filters and the
// next chunk's clock share one loop where they can, so neither waits for the other. Built for
// AVX2; includes nothing but the SIMD layer and plain data.

#include "engine/WideOps.h"
#include "engine/fx/EchoLoop.h"

namespace vorn::echo
{
namespace
{
    using namespace vorn::wide;
    using Quad = Floats4;     ///< four samples of one channel, or L and R of a sample (lanes 0, 1)
    using QuadInts = Ints4;
    using Twin = Doubles2;    ///< two samples' delays; or wow (lane 0) and flutter (lane 1)
    using TwinMask = xsimd::batch_bool<double, xsimd::sse4_2>;

    constexpr int chunk = 32;  ///< samples worked out at a time; no stretch is longer
    constexpr int quad = 4;

    int least (int a, int b) noexcept { return a < b ? a : b; }
    int most (int a, int b) noexcept { return a > b ? a : b; }

    Quad reversed (const Quad& v) noexcept
    {
        return xsimd::swizzle (v, xsimd::batch_constant<xsimd::batch<std::uint32_t, xsimd::sse4_2>, 3, 2, 1, 0>());
    }

    // Catmull-Rom through four neighbours at fraction x: the one formula every read uses.
    Quad catmullRom (const Quad& ym1, const Quad& y0, const Quad& y1, const Quad& y2, const Quad& x) noexcept
    {
        return ((((y2 - ym1) * Quad (0.5f) + (y0 - y1) * Quad (1.5f)) * x
                 + (ym1 - Quad (2.5f) * y0 + Quad (2.0f) * y1 - Quad (0.5f) * y2)) * x
                + (y1 - ym1) * Quad (0.5f)) * x + y0;
    }

    /** Eight zeros: where a group of reads lies wholly in what a clear left behind, it reads
        these instead (the same steps on zeros give the same numbers as zeroed lines). */
    alignas (16) constexpr float silence[2 * quad] {};

    /** 4-point read at index i (wrapped into 0..n-1) and fraction x of two lines of equal
        length: left in lane 0, right in lane 1 (lanes 2 and 3 carry copies or zeros). The places
        from `fresh` on hold what a clear left behind and read as zeros. */
    Quad cubicReadPair (const float* left, const float* right, int n, int fresh, int i, float x) noexcept
    {
        if (1 <= i && i + 2 < fresh)
        {
            // Away from the ends: the four samples of each side in one load, paired up by lane.
            const Quad l = Quad::load_unaligned (left + i - 1), r = Quad::load_unaligned (right + i - 1);
            const Quad lo = xsimd::zip_lo (l, r), hi = xsimd::zip_hi (l, r);
            using Pick = xsimd::batch<std::uint32_t, xsimd::sse4_2>;
            const Quad ym1 = xsimd::swizzle (lo, xsimd::batch_constant<Pick, 0, 1, 0, 1>());
            const Quad y0 = xsimd::swizzle (lo, xsimd::batch_constant<Pick, 2, 3, 2, 3>());
            const Quad y1 = xsimd::swizzle (hi, xsimd::batch_constant<Pick, 0, 1, 0, 1>());
            const Quad y2 = xsimd::swizzle (hi, xsimd::batch_constant<Pick, 2, 3, 2, 3>());
            return catmullRom (ym1, y0, y1, y2, Quad (x));
        }
        const auto pair = [left, right, fresh] (int place) noexcept {
            return place < fresh ? Quad { left[place], right[place], 0.0f, 0.0f } : Quad (0.0f);
        };
        return catmullRom (pair (i == 0 ? n - 1 : i - 1), pair (i), pair (i + 1 >= n ? i + 1 - n : i + 1),
                           pair (i + 2 >= n ? i + 2 - n : i + 2), Quad (x));
    }

    // The feedback on its way into the lines: hard clip for DIGITAL, otherwise the soft clipper
    // scaled by k; the same steps on every lane.
    template <bool hardClip>
    Quad clipFed (Quad fed, float k) noexcept
    {
        if constexpr (hardClip)
        {
            fed = xsimd::max (Quad (-2.0f), fed); // fed < -2 ? -2 : fed
            return xsimd::min (Quad (2.0f), fed); // 2 < fed ? 2 : fed
        }
        else
        {
            Quad x = fed * Quad (k);
            x = xsimd::min (Quad (3.0f), xsimd::max (Quad (-3.0f), x));
            const Quad x2 = x * x;
            return x * (x2 + Quad (27.0f)) / (Quad (9.0f) * x2 + Quad (27.0f)) / Quad (k);
        }
    }

    template <bool hardClip>
    float clipFed (float fed, float k) noexcept
    {
        if constexpr (hardClip)
        {
            fed = -2.0f > fed ? -2.0f : fed;
            return 2.0f < fed ? 2.0f : fed;
        }
        else
        {
            float x = fed * k;
            x = -3.0f > x ? -3.0f : x;
            x = 3.0f < x ? 3.0f : x;
            const float x2 = x * x;
            return x * (x2 + 27.0f) / (9.0f * x2 + 27.0f) / k;
        }
    }

    /** A wow or flutter phase after `count` steps of inc, wrapped at 1 as it goes. The phase
        only grows between wraps, so if it ends below 1 it never wrapped and the steps need no
        test. */
    double phaseAfter (double phase, double inc, int count) noexcept
    {
        double p = phase;
        for (int j = 0; j < count; ++j)
            p += inc;
        if (p < 1.0)
            return p;
        for (int j = 0; j < count; ++j)
        {
            phase += inc;
            if (phase >= 1.0)
                phase -= 1.0;
        }
        return phase;
    }

    /** One chunk's worth of positions and signal. */
    struct Scratch
    {
        // Per sample: the glide, and the wow and flutter sines (REVERSE: the head phase, and the
        // sweep while it glides)
        alignas (32) double delay[chunk + quad];
        alignas (32) double sweep[chunk + quad];
        alignas (32) double wow[chunk + quad], flutter[chunk + quad];
        // per head: where the read lands, and REVERSE's head weights
        alignas (16) int index[2][chunk + quad];
        alignas (16) float fraction[2][chunk + quad];
        alignas (16) float weight[2][chunk + quad];
        // the first sample a stretch holding the sample may start at (when delays are short)
        alignas (16) int earliest[chunk];
        // the taps, one channel after the other, and left and right side by side; then the
        // latter after colour and low cut
        alignas (16) float yL[chunk], yR[chunk];
        alignas (16) float y[2 * chunk + 2], v[2 * chunk + 2];
    };

    // Wobbles is never set together with Reverse; HardClip only for DIGITAL.
    template <bool Reverse, bool Bucket, bool HardClip, bool PingPong, bool Wobbles>
    struct Loop
    {
        static constexpr int heads = Reverse ? 2 : 1;

        const Settings& s;
        State& st;
        const float* const inL;
        const float* const inR;
        float* const outL;
        float* const outR;
        float* const bl;
        float* const br;
        const int size;
        const double maxDelay, target, g, u, wowDepth, flutterDepth, slowInc, fastInc;
        const float c, h, f, k, mix;
        const Twin stepCos, stepSin;

        /** The running values of the clock ahead. */
        struct Clock
        {
            Twin cosine, sine;
            double slow, fast, glide, headPhase;
            bool stillAhead;   ///< the glide no longer moves through the chunk ahead
            double headStep;
        };

        /** The filters' states, L and R in lanes 0 and 1. */
        struct Filters
        {
            Quad colour, colour2, lowCut;
        };

        Loop (const Settings& settings, State& state) noexcept
            : s (settings), st (state), inL (s.inL), inR (s.inR), outL (s.outL), outR (s.outR),
              bl (st.bufferL), br (st.bufferR), size (st.size), maxDelay (s.maxDelay), target (s.target),
              g (s.glideCoeff), u (s.wobble), wowDepth (s.wowDepth), flutterDepth (s.flutterDepth),
              slowInc (s.slowInc), fastInc (s.fastInc), c (s.colourCoeff), h (s.lowCutCoeff), f (s.feedback),
              k (s.drive), mix (s.mix), stepCos (Twin::load_unaligned (s.stepCos)), stepSin (Twin::load_unaligned (s.stepSin))
        {
        }

        //==========================================================================================
        // 1. The clock, one sample after another, a chunk ahead of the signal. A glide that no
        // longer moves stays where it is through the chunk.
        void beginAhead (Clock& k) const noexcept
        {
            k.stillAhead = k.glide + (target - k.glide) * g == k.glide;
            if (Reverse && k.stillAhead)
                k.headStep = 1.0 / (k.glide < 64.0 ? 64.0 : k.glide);
        }

        /** One sample of the chunk ahead (without setting the phasors again). Unchecked leaves
            the wow and flutter phases unwrapped: the caller checks they stayed below 1. */
        template <bool checked>
        void stepAhead (Clock& k, Scratch& w, int j) const noexcept
        {
            if constexpr (Reverse)
            {
                w.delay[j] = k.headPhase;
                if (k.stillAhead)
                {
                    k.headPhase += k.headStep;
                }
                else
                {
                    k.glide += (target - k.glide) * g;
                    const double sweep = k.glide < 64.0 ? 64.0 : k.glide;
                    w.sweep[j] = sweep;
                    k.headPhase += 1.0 / sweep;
                }
                if (k.headPhase >= 1.0)
                    k.headPhase -= 1.0;
            }
            else
            {
                if (! k.stillAhead)
                {
                    k.glide += (target - k.glide) * g;
                    w.delay[j] = k.glide;
                }
                if constexpr (Wobbles)
                {
                    alignas (16) double sines[2];
                    k.sine.store_aligned (sines);
                    w.wow[j] = sines[0];
                    w.flutter[j] = sines[1];
                    const Twin nextCos = k.cosine * stepCos - k.sine * stepSin;
                    k.sine = k.sine * stepCos + k.cosine * stepSin;
                    k.cosine = nextCos;
                }
            }
            k.slow += slowInc;
            k.fast += fastInc;
            if constexpr (checked)
            {
                if (k.slow >= 1.0)
                    k.slow -= 1.0;
                if (k.fast >= 1.0)
                    k.fast -= 1.0;
            }
        }

        /** Samples from..to of the chunk ahead, which starts `base` samples into the call; the
            phasors are set again from the exact phases on every sample numbered 255 modulo 256. */
        void runAhead (Clock& k, Scratch& w, int base, int from, int to) const noexcept
        {
            for (int j = from; j < to;)
            {
                int end = to;
                if constexpr (Wobbles)
                {
                    int span = phasorPeriod - 1 - ((base + j) & (phasorPeriod - 1)); // samples before the next setting
                    if (span == 0)
                    {
                        st.slow = k.slow;
                        st.fast = k.fast;
                        setPhasors (st);
                        k.cosine = Twin::load_unaligned (st.cos);
                        k.sine = Twin::load_unaligned (st.sin);
                        span = phasorPeriod;
                    }
                    end = least (to, j + span);
                }
                for (; j < end; ++j)
                    stepAhead<true> (k, w, j);
            }
        }

        /** The last lanes of a part-filled register. */
        static void padAhead (const Clock& k, Scratch& w, int m) noexcept
        {
            for (int j = m; j < m + quad; ++j)
            {
                if (Reverse || ! k.stillAhead)
                    w.delay[j] = w.delay[m - 1];
                if (Reverse && ! k.stillAhead)
                    w.sweep[j] = w.sweep[m - 1];
                if constexpr (Wobbles)
                {
                    w.wow[j] = w.wow[m - 1];
                    w.flutter[j] = w.flutter[m - 1];
                }
            }
        }

        //==========================================================================================
        /** 2. Every sample's read positions, two samples a register; returns the shortest delay
            read in the chunk. */
        double positions (Scratch& w, int at, double glide, int m, bool still) const noexcept
        {
            const Doubles one (1.0), two (2.0), longest (maxDelay), length ((double) size);
            const Doubles stillSweep (glide < 64.0 ? 64.0 : glide);
            Doubles nearest (maxDelay);
            QuadInts a = QuadInts (at) + QuadInts { 0, 1, 2, 3 }; // the write positions
            a = xsimd::select (a >= QuadInts (size), a - QuadInts (size), a);
            for (int j = 0; j < m; j += quad)
            {
                for (int head = 0; head < heads; ++head)
                {
                    Doubles d;
                    if constexpr (Reverse)
                    {
                        Doubles q = Doubles::load_aligned (w.delay + j) + Doubles (head * 0.5);
                        q = q - xsimd::select (q >= one, one, Doubles (0.0));
                        const Doubles sweep = still ? stillSweep : Doubles::load_aligned (w.sweep + j);
                        d = two * q * sweep + one;
                        narrowed (one - xsimd::abs (two * q - one)).store_aligned (w.weight[head] + j);
                    }
                    else
                    {
                        d = still ? Doubles (glide) : Doubles::load_aligned (w.delay + j);
                        if constexpr (Wobbles)
                            d = d + Doubles (u) * (Doubles (wowDepth) * Doubles::load_aligned (w.wow + j)
                                                   + Doubles (flutterDepth) * Doubles::load_aligned (w.flutter + j));
                    }
                    // held to 1..maxDelay
                    d = xsimd::min (longest, xsimd::max (one, d));
                    nearest = xsimd::min (nearest, d);
                    Doubles r = widened (a) - d;
                    r = r + xsimd::select (r < Doubles (0.0), length, Doubles (0.0));
                    QuadInts index = truncated (r);
                    narrowed (r - widened (index)).store_aligned (w.fraction[head] + j);
                    index = xsimd::select (index >= QuadInts (size), index - QuadInts (size), index);
                    index.store_aligned (w.index[head] + j);
                }
                a = a + QuadInts (quad);
                a = xsimd::select (a >= QuadInts (size), a - QuadInts (size), a);
            }
            alignas (32) double shortest[quad];
            nearest.store_aligned (shortest);
            const double low = shortest[0] < shortest[1] ? shortest[0] : shortest[1];
            const double high = shortest[2] < shortest[3] ? shortest[2] : shortest[3];
            return low < high ? low : high;
        }

        /** Where delays are short, the first sample a stretch holding each sample may start at:
            a read reaches back its delay less one sample, its newest sample written `reach - 2`
            samples earlier. */
        void findEarliest (Scratch& w, int at, int m) const noexcept
        {
            int a = at;
            for (int j = 0; j < m; ++j)
            {
                int first = 0;
                for (int head = 0; head < heads; ++head)
                {
                    int reach = a - w.index[head][j];
                    if (reach < 0)
                        reach += size;
                    first = most (first, j + 3 - reach);
                }
                w.earliest[j] = first;
                if (++a >= size)
                    a = 0;
            }
        }

        //==========================================================================================
        /** 3. The taps of samples from..to. Four samples whose reads sit side by side in the lines
            (one sample further on each, or one back for REVERSE's heads) take four loads per
            channel; any others are read one by one. The places from `fresh` on hold what a clear
            left behind: four reads wholly among them read zeros, four that reach across its start
            go one by one. */
        void taps (Scratch& w, int from, int to, int fresh) const noexcept
        {
            for (int j = from; j < to;)
            {
                Quad tapL[heads], tapR[heads];
                bool together = j + quad <= to;
                for (int head = 0; together && head < heads; ++head)
                {
                    const int* const idx = w.index[head] + j;
                    const int i0 = idx[0];
                    const int lowest = Reverse ? i0 - (quad - 1) : i0;
                    const QuadInts lined = Reverse ? QuadInts (i0) - QuadInts { 0, 1, 2, 3 } : QuadInts (i0) + QuadInts { 0, 1, 2, 3 };
                    if (! xsimd::all (QuadInts::load_unaligned (idx) == lined)
                        || (unsigned) (lowest - 1) >= (unsigned) (size - 3 - quad)) // 1 <= lowest, lowest + quad + 1 < size
                    {
                        together = false;
                        break;
                    }
                    const bool stale = lowest - 1 >= fresh;
                    if (! stale && lowest + quad + 1 >= fresh)
                    {
                        together = false;
                        break;
                    }
                    // REVERSE's heads work with the samples in reverse order, lane by lane.
                    const Quad x = Reverse ? reversed (Quad::load_unaligned (w.fraction[head] + j)) : Quad::load_unaligned (w.fraction[head] + j);
                    const float* const pl = stale ? silence + 1 : bl + lowest;
                    const float* const pr = stale ? silence + 1 : br + lowest;
                    tapL[head] = catmullRom (Quad::load_unaligned (pl - 1), Quad::load_unaligned (pl), Quad::load_unaligned (pl + 1),
                                             Quad::load_unaligned (pl + 2), x);
                    tapR[head] = catmullRom (Quad::load_unaligned (pr - 1), Quad::load_unaligned (pr), Quad::load_unaligned (pr + 1),
                                             Quad::load_unaligned (pr + 2), x);
                }
                if (together)
                {
                    Quad yl, yr;
                    if constexpr (Reverse)
                    {
                        const Quad w0 = reversed (Quad::load_unaligned (w.weight[0] + j)), w1 = reversed (Quad::load_unaligned (w.weight[1] + j));
                        yl = reversed ((Quad (0.0f) + w0 * tapL[0]) + w1 * tapL[1]);
                        yr = reversed ((Quad (0.0f) + w0 * tapR[0]) + w1 * tapR[1]);
                    }
                    else
                    {
                        yl = tapL[0];
                        yr = tapR[0];
                    }
                    if constexpr (! Bucket)
                    {
                        yl.store_unaligned (w.yL + j);
                        yr.store_unaligned (w.yR + j);
                    }
                    xsimd::zip_lo (yl, yr).store_unaligned (w.y + 2 * j);
                    xsimd::zip_hi (yl, yr).store_unaligned (w.y + 2 * j + quad);
                    j += quad;
                    continue;
                }
                for (const int end = least (to, j + quad); j < end; ++j)
                {
                    Quad y;
                    if constexpr (Reverse)
                    {
                        y = Quad (0.0f);
                        for (int head = 0; head < 2; ++head)
                            y = y + Quad (w.weight[head][j]) * cubicReadPair (bl, br, size, fresh, w.index[head][j], w.fraction[head][j]);
                    }
                    else
                    {
                        y = cubicReadPair (bl, br, size, fresh, w.index[0][j], w.fraction[0][j]);
                    }
                    alignas (16) float v[quad];
                    y.store_unaligned (v);
                    w.yL[j] = v[0];
                    w.yR[j] = v[1];
                    w.y[2 * j] = v[0];
                    w.y[2 * j + 1] = v[1];
                }
            }
        }

        /** 4. Colour and low cut of sample j, left and right side by side. Each step loads and
            stores the lanes of the next sample too (they are worked on and then written over). */
        void filter (Filters& q, Scratch& w, int j) const noexcept
        {
            const Quad y = Quad::load_unaligned (w.y + 2 * j);
            q.colour = q.colour + (y - q.colour) * Quad (c);
            Quad z = q.colour;
            if constexpr (Bucket)
            {
                q.colour2 = q.colour2 + (q.colour - q.colour2) * Quad (c);
                z = q.colour2;
            }
            q.lowCut = q.lowCut + (z - q.lowCut) * Quad (h);
            (z - q.lowCut).store_unaligned (w.v + 2 * j);
        }

        /** 5. The clipper and the writes into the lines, up to their end and then on from their
            start; BUCKET sends the filtered taps out, the others the taps as read. */
        void writes (const Scratch& w, int& at, int from, int to, int done) const noexcept
        {
            for (int j = from; j < to;)
            {
                const int start = j;
                const int end = least (to, j + (size - at));
                float* const lineL = bl + at;
                float* const lineR = br + at;
                for (; j + quad <= end; j += quad)
                {
                    const Quad v01 = Quad::load_unaligned (w.v + 2 * j), v23 = Quad::load_unaligned (w.v + 2 * j + quad);
                    const Quad fed01 = clipFed<HardClip> (Quad (f) * v01, k), fed23 = clipFed<HardClip> (Quad (f) * v23, k);
                    const Quad fedL = evenLanes (fed01, fed23), fedR = oddLanes (fed01, fed23);
                    const Quad a = inL != nullptr ? Quad::load_unaligned (inL + done + j) : Quad (0.0f);
                    const Quad b = inR != nullptr ? Quad::load_unaligned (inR + done + j) : Quad (0.0f);
                    if constexpr (PingPong)
                    {
                        ((a + b) * Quad (0.5f) + fedR).store_unaligned (lineL + (j - start));
                        fedL.store_unaligned (lineR + (j - start));
                    }
                    else
                    {
                        (a + fedL).store_unaligned (lineL + (j - start));
                        (b + fedR).store_unaligned (lineR + (j - start));
                    }
                    const Quad wetL = Bucket ? evenLanes (v01, v23) : Quad::load_unaligned (w.yL + j);
                    const Quad wetR = Bucket ? oddLanes (v01, v23) : Quad::load_unaligned (w.yR + j);
                    (Quad::load_unaligned (outL + done + j) + Quad (mix) * wetL).store_unaligned (outL + done + j);
                    (Quad::load_unaligned (outR + done + j) + Quad (mix) * wetR).store_unaligned (outR + done + j);
                }
                for (; j < end; ++j)
                {
                    const float fedL = clipFed<HardClip> (f * w.v[2 * j], k);
                    const float fedR = clipFed<HardClip> (f * w.v[2 * j + 1], k);
                    const float a = inL != nullptr ? inL[done + j] : 0.0f;
                    const float b = inR != nullptr ? inR[done + j] : 0.0f;
                    if constexpr (PingPong)
                    {
                        lineL[j - start] = (a + b) * 0.5f + fedR;
                        lineR[j - start] = fedL;
                    }
                    else
                    {
                        lineL[j - start] = a + fedL;
                        lineR[j - start] = b + fedR;
                    }
                    outL[done + j] += mix * (Bucket ? w.v[2 * j] : w.yL[j]);
                    outR[done + j] += mix * (Bucket ? w.v[2 * j + 1] : w.yR[j]);
                }
                at += end - start;
                if (at >= size)
                    at = 0;
            }
        }

        //==========================================================================================
        void run (int n) noexcept
        {
            // The running values live here, in locals, so that they stay in registers.
            Scratch w;
            Clock k { Twin::load_unaligned (st.cos), Twin::load_unaligned (st.sin), st.slow, st.fast, st.glide, st.headPhase, false, 0.0 };
            Filters q { Quad { st.colour[0], st.colour[1], 0.0f, 0.0f }, Quad { st.colour2[0], st.colour2[1], 0.0f, 0.0f },
                        Quad { st.lowCut[0], st.lowCut[1], 0.0f, 0.0f } };
            int at = st.at;
            bool staleAhead = st.staleAhead;

            int m = least (chunk, n);
            if (m > 0)
            {
                beginAhead (k);
                runAhead (k, w, 0, 0, m);
                padAhead (k, w, m);
            }
            for (int done = 0; done < n;)
            {
                const bool still = k.stillAhead;
                const int next = done + m;
                const int mNext = least (chunk, n - next);

                // A read reaches back at least its delay less one sample, so with every delay at
                // least the chunk's length and three, no read reaches a sample written in the
                // chunk; otherwise each sample's reach sets where its stretch may start.
                const bool oneStretch = positions (w, at, k.glide, m, still) >= m + 3.0;
                if (! oneStretch)
                    findEarliest (w, at, m);

                bool ahead = false; // the chunk ahead is worked out
                for (int from = 0; from < m;)
                {
                    int to = m;
                    if (! oneStretch)
                        for (to = from + 1; to < m; ++to)
                            if (w.earliest[to] > from)
                                break;

                    // The stretch's reads come before its writes: what a clear left behind starts
                    // where the writes will.
                    taps (w, from, to, staleAhead ? at : size);

                    // The lanes past the stretch's last sample hold zeros.
                    w.y[2 * to] = w.y[2 * to + 1] = 0.0f;
                    int j = from;
                    if (oneStretch && mNext > 0)
                    {
                        // The chunk ahead's first samples (up to its first phasor setting) run in
                        // the same loop: its chains and the filters' do not wait for each other.
                        beginAhead (k);
                        // The phases only grow between wraps: if they end below 1 they never
                        // wrapped and needed no test; otherwise they run again with the tests.
                        const int fused = least (least (m, mNext), Wobbles ? phasorPeriod - 1 - (next & (phasorPeriod - 1)) : chunk);
                        const double slowBefore = k.slow, fastBefore = k.fast;
                        for (; j < fused; ++j)
                        {
                            filter (q, w, j);
                            stepAhead<false> (k, w, j);
                        }
                        if (! (k.slow < 1.0 && k.fast < 1.0))
                        {
                            k.slow = phaseAfter (slowBefore, slowInc, fused);
                            k.fast = phaseAfter (fastBefore, fastInc, fused);
                        }
                        for (; j < to; ++j)
                            filter (q, w, j);
                        runAhead (k, w, next, fused, mNext);
                        padAhead (k, w, mNext);
                        ahead = true;
                    }
                    for (; j < to; ++j)
                        filter (q, w, j);

                    if (staleAhead && at + (to - from) >= size)
                        staleAhead = false; // the writes go round: every place written since the clear
                    writes (w, at, from, to, done);
                    from = to;
                }
                if (mNext > 0 && ! ahead)
                {
                    beginAhead (k);
                    runAhead (k, w, next, 0, mNext);
                    padAhead (k, w, mNext);
                }
                done = next;
                m = mNext;
            }

            k.cosine.store_unaligned (st.cos);
            k.sine.store_unaligned (st.sin);
            st.slow = k.slow;
            st.fast = k.fast;
            st.glide = k.glide;
            st.headPhase = k.headPhase;
            st.at = at;
            st.staleAhead = staleAhead;
            alignas (16) float v[quad];
            q.colour.store_aligned (v);
            st.colour[0] = v[0];
            st.colour[1] = v[1];
            q.colour2.store_aligned (v);
            st.colour2[0] = v[0];
            st.colour2[1] = v[1];
            q.lowCut.store_aligned (v);
            st.lowCut[0] = v[0];
            st.lowCut[1] = v[1];
        }
    };

    template <bool Reverse, bool Bucket, bool HardClip, bool PingPong, bool Wobbles>
    void runLoop (const Settings& s, State& st, int n) noexcept
    {
        Loop<Reverse, Bucket, HardClip, PingPong, Wobbles> (s, st).run (n);
    }
} // namespace

void runWide (const Settings& s, State& st, int n) noexcept
{
    // One loop per combination of the per-call switches, so none of them is tested per sample.
    const bool pingPong = s.pingPong, wobbles = s.wobbles;
    if (s.reverse)
    {
        if (pingPong)
            runLoop<true, false, false, true, false> (s, st, n);
        else
            runLoop<true, false, false, false, false> (s, st, n);
    }
    else if (s.bucket)
    {
        if (pingPong)
            wobbles ? runLoop<false, true, false, true, true> (s, st, n) : runLoop<false, true, false, true, false> (s, st, n);
        else
            wobbles ? runLoop<false, true, false, false, true> (s, st, n) : runLoop<false, true, false, false, false> (s, st, n);
    }
    else if (s.hardClip)
    {
        if (pingPong)
            runLoop<false, false, true, true, false> (s, st, n);
        else
            runLoop<false, false, true, false, false> (s, st, n);
    }
    else
    {
        if (pingPong)
            wobbles ? runLoop<false, false, false, true, true> (s, st, n) : runLoop<false, false, false, true, false> (s, st, n);
        else
            wobbles ? runLoop<false, false, false, false, true> (s, st, n) : runLoop<false, false, false, false, false> (s, st, n);
    }
}
} // namespace vorn::echo
