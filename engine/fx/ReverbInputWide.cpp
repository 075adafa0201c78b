// The reverb's input side on eight-lane registers: the kernels beside inputPlain (ReverbPlain.cpp),
// with the same numbers. SPRING's twelve allpasses pipelined across the lanes; SHIMMER's two
// heads four samples at a time; the predelay as block copies; each diffuser over eight samples at
// a time. Built for AVX2; includes nothing but the SIMD layer and plain data.

#include "engine/WideOps.h"
#include "engine/fx/ReverbPlain.h"

namespace vorn::reverb
{
namespace
{
    using namespace vorn::wide;
    using Doubles4 = Doubles;

    // The effect suite's soft clipper (Saturate.h), written out: a kernel shares no inline code
    // with the rest of the program.
    float saturated (float x) noexcept
    {
        x = x < -3.0f ? -3.0f : (x > 3.0f ? 3.0f : x);
        const float x2 = x * x;
        return x * (x2 + 27.0f) / (9.0f * x2 + 27.0f);
    }

    //==============================================================================================
    // SPRING: the twelve stages pipelined. Stage s works on sample t - 2s at step t, so every
    // step advances all twelve at once. The even stages sit in register A, the odd ones in B, each
    // in lanes 5..0 (stages 0 and 1 in lane 5, 10 and 11 in lane 0; lanes 6 and 7 run idle): an
    // odd stage takes its input from the even stage in the same lane of A, an even stage from the
    // odd stage one lane up in B (stage 0 takes the sample), each as it was two steps earlier
    // (the same sample).

    /** Stage 0's input at a step, and the odd stages' outputs one lane down. */
    Floats springInputs (const Floats& odd, float sample) noexcept
    {
        const Floats down = xsimd::swizzle (odd, xsimd::batch_constant<xsimd::batch<std::uint32_t, xsimd::avx2>, 1, 2, 3, 4, 5, 6, 7, 7>());
        const FloatMask lane5 = xsimd::bool_cast (Ints { 0, 0, 0, 0, 0, 1, 0, 0 } != Ints (0));
        return xsimd::select (lane5, Floats (sample), down);
    }

    struct SpringPipe
    {
        Floats inA, inB, outA, outB;
        Floats pastA, pastB; // the outputs as they were one step before
        const Floats minus = Floats (-0.62f), plus = Floats (0.62f);

        /** One step of the middle, where every lane is live: A_t and B_t are the outputs of step
            t, kept in a[t % 3] and b[t % 2] (u = t modulo 6); the odd stages' last inputs are A
            three steps back, the even stages' the last xA. */
        template <int u>
        void middleStep (Floats (&a)[3], Floats (&b)[2], Floats& lastA, float* x, int t) const noexcept
        {
            const Floats xA = springInputs (b[u % 2], x[t + u]);
            const Floats yA = minus * xA + lastA + plus * a[(u + 2) % 3];
            const Floats yB = minus * a[(u + 1) % 3] + a[u % 3] + plus * b[(u + 1) % 2];
            lastA = xA;
            a[u % 3] = yA;
            b[u % 2] = yB;
            x[t + u - 22] = first (yB);
        }
    };

    /** The twelve stages over `count` (at least 22) samples in place; in the first and last 22
        steps the lanes outside 0 <= t - 2s < count keep their state. */
    void springPipelined (float* x, int count, float* springIn, float* springOut) noexcept
    {
        alignas (32) float inA[lanes] {}, inB[lanes] {}, outA[lanes] {}, outB[lanes] {};
        for (int j = 0; j < 6; ++j)
        {
            inA[j] = springIn[10 - 2 * j];
            outA[j] = springOut[10 - 2 * j];
            inB[j] = springIn[11 - 2 * j];
            outB[j] = springOut[11 - 2 * j];
        }
        SpringPipe p;
        p.inA = Floats::load_aligned (inA);
        p.inB = Floats::load_aligned (inB);
        p.outA = Floats::load_aligned (outA);
        p.outB = Floats::load_aligned (outB);
        p.pastA = p.outA;
        p.pastB = p.outB;
        // Twice the stage of each lane; the idle lanes never come live.
        const Ints twiceA { 20, 16, 12, 8, 4, 0, 1 << 29, 1 << 29 }, twiceB { 22, 18, 14, 10, 6, 2, 1 << 29, 1 << 29 };
        int t = 0;
        for (int edge = 0; edge < 2; ++edge)
        {
            const int end = edge == 0 ? 22 : count + 22;
            for (; t < end; ++t)
            {
                const Floats xA = springInputs (p.pastB, t < count ? x[t] : 0.0f);
                const Floats xB = p.pastA;
                const Floats yA = p.minus * xA + p.inA + p.plus * p.outA;
                const Floats yB = p.minus * xB + p.inB + p.plus * p.outB;
                p.pastA = p.outA;
                p.pastB = p.outB;
                const Ints e (edge == 0 ? t : t - count);
                const IntMask aboveA = twiceA > e, aboveB = twiceB > e;
                const FloatMask liveA = xsimd::bool_cast (edge == 0 ? ! aboveA : aboveA);
                const FloatMask liveB = xsimd::bool_cast (edge == 0 ? ! aboveB : aboveB);
                p.inA = xsimd::select (liveA, xA, p.inA);
                p.inB = xsimd::select (liveB, xB, p.inB);
                p.outA = xsimd::select (liveA, yA, p.outA);
                p.outB = xsimd::select (liveB, yB, p.outB);
                if (t >= 22)
                    x[t - 22] = first (p.outB);
            }
            if (edge == 1)
                break;
            // The middle, six steps at a time: A rotates through three places and B through two,
            // so six steps leave every value where it started.
            Floats a[3] = { p.inB, p.pastA, p.outA }; // A three steps back, two, one
            Floats b[2] = { p.pastB, p.outB };
            Floats lastA = p.inA;
            for (; t + 6 <= count; t += 6)
            {
                p.middleStep<0> (a, b, lastA, x, t);
                p.middleStep<1> (a, b, lastA, x, t);
                p.middleStep<2> (a, b, lastA, x, t);
                p.middleStep<3> (a, b, lastA, x, t);
                p.middleStep<4> (a, b, lastA, x, t);
                p.middleStep<5> (a, b, lastA, x, t);
            }
            p.inA = lastA;
            p.inB = a[0];
            p.pastA = a[1];
            p.outA = a[2];
            p.pastB = b[0];
            p.outB = b[1];
            for (; t < count; ++t)
            {
                const Floats xA = springInputs (p.pastB, x[t]);
                const Floats xB = p.pastA;
                const Floats yA = p.minus * xA + p.inA + p.plus * p.outA;
                const Floats yB = p.minus * xB + p.inB + p.plus * p.outB;
                p.pastA = p.outA;
                p.pastB = p.outB;
                p.inA = xA;
                p.inB = xB;
                p.outA = yA;
                p.outB = yB;
                x[t - 22] = first (p.outB);
            }
        }
        p.inA.store_aligned (inA);
        p.inB.store_aligned (inB);
        p.outA.store_aligned (outA);
        p.outB.store_aligned (outB);
        for (int j = 0; j < 6; ++j)
        {
            springIn[10 - 2 * j] = inA[j];
            springOut[10 - 2 * j] = outA[j];
            springIn[11 - 2 * j] = inB[j];
            springOut[11 - 2 * j] = outB[j];
        }
    }

    //==============================================================================================
    // SHIMMER: the two heads of four samples at once, in double lanes for the positions; the
    // reads of both heads share one eight-lane register (head 0 low).
    struct Heads
    {
        const float* data;
        int length;
        double span, step;
        Doubles4 now;   ///< the four samples' write places (whole numbers, exact)
        double phase;

        double advance() noexcept
        {
            const double at = phase;
            phase += step;
            if (phase >= 1.0)
            {
                // Rare (once per sweep of the heads): the empty statement keeps this a branch.
                // Turned into compare and select, it would lengthen the running sum's chain from
                // one addition to three steps, four times per four samples.
                __asm__ volatile ("");
                phase -= 1.0;
            }
            return at;
        }

        /** The next four samples' heads, each weighted and summed. */
        Floats4 four() noexcept
        {
            const double p0 = advance(), p1 = advance(), p2 = advance(), p3 = advance();
            const Doubles4 q0 { p0, p1, p2, p3 };
            const Doubles4 one (1.0), two (2.0), sizeD ((double) length);
            Ints4 from[2];
            Floats4 fraction[2], weight[2];
            for (int head = 0; head < 2; ++head)
            {
                // The phase stays in [0, 1) and is never -0, so head 0's phase plus 0 is the
                // phase and never wraps.
                Doubles4 q = q0;
                if (head == 1)
                {
                    q = q0 + Doubles4 (0.5);
                    q = xsimd::select (q >= one, q - one, q);
                }
                Doubles4 position = now - ((one - q) * Doubles4 (span) + two);
                position = xsimd::select (position < Doubles4 (0.0), position + sizeD, position);
                from[head] = truncated (position);
                fraction[head] = narrowed (position - widened (from[head]));
                weight[head] = narrowed (one - xsimd::abs (two * q - one));
            }
            const Ints size (length);
            Ints at = joined (from[0], from[1]);
            at = xsimd::select (at >= size, at - size, at);
            Ints after = at + Ints (1);
            after = xsimd::select (after < size, after, Ints (0));
            const Floats x0 = gathered (data, at), x1 = gathered (data, after);
            const Floats weighted = joined (weight[0], weight[1]) * (x0 + (x1 - x0) * joined (fraction[0], fraction[1]));
            const Floats4 v = (Floats4 (0.0f) + lowHalf (weighted)) + highHalf (weighted);
            // The next four write places (at most one wrap).
            now = now + Doubles4 (4.0);
            now = xsimd::select (now >= sizeD, now - sizeD, now);
            return v;
        }
    };

    /** `count` (a multiple of four) samples of the heads from the buffer place `first` on, with
        the low cut after them. The heads of the next four are worked out before the low cut (a
        running sum) takes the last four, so the two overlap. */
    void shimmerHeads (const Settings& s, Network& net, int first, int count, float* out) noexcept
    {
        Heads h { net.shimmerData, net.shimmerLength, s.shimmerSpan, s.shimmerStep, Doubles4 (0.0), net.shimmerPhase };
        alignas (16) int places[4];
        for (int j = 0; j < 4; ++j)
            places[j] = first + j >= net.shimmerLength ? first + j - net.shimmerLength : first + j;
        h.now = widened (Ints4::load_aligned (places));
        float lowCut = net.shimmerLowCut;
        const float c3 = s.shimmerCutCoeff;
        Floats4 pending = count > 0 ? h.four() : Floats4 (0.0f);
        for (int i = 0; i < count; i += 4)
        {
            alignas (16) float v[4];
            pending.store_aligned (v);
            if (i + 4 < count)
                pending = h.four();
            for (int j = 0; j < 4; ++j)
            {
                lowCut += (v[j] - lowCut) * c3;
                out[i + j] = v[j] - lowCut;
            }
        }
        net.shimmerPhase = h.phase;
        net.shimmerLowCut = lowCut;
    }

    /** The stretch's SHIMMER: its buffer takes a piece's writes before its reads, the pieces
        short enough that no read reaches a place written later in the same piece (reads are 2
        to X + 3 samples behind). */
    void shimmer (const Settings& s, Network& net, Stretch& st) noexcept
    {
        const int length = net.shimmerLength;
        int piece = length - (int) s.shimmerSpan - 5;
        piece = piece < 1 ? 1 : piece;
        for (int c0 = 0; c0 < st.count; c0 += piece)
        {
            const int c1 = st.count < c0 + piece ? st.count : c0 + piece;
            const int first = net.shimmerIndex;
            int at = first;
            // In runs up to the end of the buffer: a wrap test per sample costs more than the
            // copy itself.
            for (int i = c0; i < c1;)
            {
                const int run = c1 - i < length - at ? c1 - i : length - at;
                float* const to = net.shimmerData + at;
                const float* const from = st.feed + i;
                for (int j = 0; j < run; ++j)
                    to[j] = from[j];
                i += run;
                at += run;
                if (at >= length)
                    at = 0;
            }
            const int four = (c1 - c0) & ~3;
            shimmerHeads (s, net, first, four, st.shimmerOut + c0);
            for (int i = c0 + four; i < c1; ++i)
            {
                int now = first + (i - c0);
                if (now >= length)
                    now -= length;
                st.shimmerOut[i] = shimmerOctave (s, net, now);
            }
            net.shimmerIndex = at;
        }
        for (int i = 0; i < st.count; ++i)
            st.input[i] += saturated (2.0f * st.shimmerOut[i]);
    }

    //==============================================================================================
    /** The predelay: every write, then every read, where no read reaches a place written later
        in the stretch; otherwise sample by sample. */
    void predelay (const Settings& s, Network& net, float* x, int count) noexcept
    {
        float* const data = net.predelayData;
        const int length = net.predelayLength;
        if (s.predelay + count <= length)
        {
            int pos = net.predelayIndex;
            for (int i = 0; i < count;)
            {
                const int run = count - i < length - pos ? count - i : length - pos;
                for (int j = 0; j < run; ++j)
                    data[pos + j] = x[i + j];
                i += run;
                pos += run;
                if (pos >= length)
                    pos = 0;
            }
            int readAt = net.predelayIndex - s.predelay;
            if (readAt < 0)
                readAt += length;
            for (int i = 0; i < count;)
            {
                const int run = count - i < length - readAt ? count - i : length - readAt;
                for (int j = 0; j < run; ++j)
                    x[i + j] = data[readAt + j];
                i += run;
                readAt += run;
                if (readAt >= length)
                    readAt = 0;
            }
            net.predelayIndex = pos;
            return;
        }
        for (int i = 0; i < count; ++i)
        {
            data[net.predelayIndex] = x[i];
            int readAt = net.predelayIndex - s.predelay;
            if (readAt < 0)
                readAt += length;
            x[i] = data[readAt];
            if (++net.predelayIndex >= length)
                net.predelayIndex = 0;
        }
    }

    /** Each diffuser through the whole stretch before the next: eight samples at a time up to
        the end of its buffer, then round again. */
    void diffusers (const Settings& s, Network& net, float* x, int count) noexcept
    {
        const Floats a (s.diffusion);
        for (int d = 0; d < numDiffusers; ++d)
        {
            const int length = net.diffuserLength[d];
            int pos = net.diffuserIndex[d];
            for (int i = 0; i < count;)
            {
                const int run = count - i < length - pos ? count - i : length - pos;
                float* const buffer = net.diffuser[d] + pos;
                float* const v = x + i;
                int j = 0;
                for (; j + lanes <= run; j += lanes)
                {
                    const Floats in = Floats::load_unaligned (v + j);
                    const Floats y = Floats::load_unaligned (buffer + j) - a * in;
                    (in + a * y).store_unaligned (buffer + j);
                    y.store_unaligned (v + j);
                }
                for (; j < run; ++j)
                {
                    const float y = buffer[j] - s.diffusion * v[j];
                    buffer[j] = v[j] + s.diffusion * y;
                    v[j] = y;
                }
                i += run;
                pos += run;
                if (pos >= length)
                    pos = 0;
            }
            net.diffuserIndex[d] = pos;
        }
    }
} // namespace

void springWide (float* x, int count, Network& net) noexcept
{
    springPipelined (x, count, net.springIn, net.springOut);
}

void inputWide (const Settings& s, Network& net, Stretch& st) noexcept
{
    if (s.shimmer && ! s.frozen)
        shimmer (s, net, st);
    else
        for (int i = 0; i < st.count; ++i)
            st.shimmerOut[i] = 0.0f;
    predelay (s, net, st.input, st.count);
    diffusers (s, net, st.input, st.count);
}
} // namespace vorn::reverb
