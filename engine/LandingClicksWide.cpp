// The click voices on eight-lane registers: the kernel beside LandingClicks' plain form, with the
// same numbers. Each group of eight voices (one register) steps through the run on its own,
// starting its clicks' voices at their samples and adding its share of every sample to that
// sample's eight running sums (lane j: the voices 8g + j). The groups add in ascending order, so
// every sum takes the same additions in the same order as the plain form's voice by voice, and
// the sums fold as the plain form folds them. A voice that has run out is set to zero, so its
// lane adds nothing while its neighbours still sound, and the steps need no masks. Built for
// AVX2; includes nothing but the SIMD layer and plain data.

#include "engine/ClickVoices.h"
#include "engine/WideOps.h"

namespace vorn::tarnelo
{
namespace
{
    using namespace vorn::wide;

    constexpr int numGroups = ClickVoices::numGroups;
    constexpr int never = 0x7fffffff; ///< the largest int: no voice runs out

    int least (int a, int b) noexcept { return a < b ? a : b; }
    int most (int a, int b) noexcept { return a > b ? a : b; }

    /** One group of voices with its state held in registers. */
    struct ClickGroup
    {
        Floats re, im, c, s, gl, gr;
        Ints left;

        void load (const ClickVoices& v, int k) noexcept
        {
            re = Floats::load_aligned (v.re + k);
            im = Floats::load_aligned (v.im + k);
            c = Floats::load_aligned (v.rotCos + k);
            s = Floats::load_aligned (v.rotSin + k);
            gl = Floats::load_aligned (v.gainL + k);
            gr = Floats::load_aligned (v.gainR + k);
            left = Ints::load_aligned (v.samplesLeft + k);
        }

        void store (ClickVoices& v, int k) const noexcept
        {
            re.store_aligned (v.re + k);
            im.store_aligned (v.im + k);
            left.store_aligned (v.samplesLeft + k);
        }

        /** Ready for unmasked steps: a voice that has run out holds zero, and zero stays zero
            (possibly as -0, which adds nothing to any sum and which the fold makes +0). */
        void quieten() noexcept
        {
            const auto live = xsimd::bool_cast (left > Ints (0));
            re = xsimd::select (live, re, Floats (0.0f));
            im = xsimd::select (live, im, Floats (0.0f));
        }

        void countDown (int steps) noexcept { left = left - xsimd::select (left > Ints (0), Ints (steps), Ints (0)); }

        /** How many samples every sounding voice goes on sounding (`never` when none sounds). */
        int lasting() const noexcept
        {
            alignas (32) int t[lanes];
            xsimd::select (left > Ints (0), left, Ints (never)).store_aligned (t);
            int fewest = never;
            for (int j = 0; j < lanes; ++j)
                fewest = least (fewest, t[j]);
            return fewest;
        }

        /** Adds the voices' next sample to the sums of sample j. No voice runs out on the way
            (see lasting), and one that has run out holds zero (see quieten). */
        void step (float* sumsL, float* sumsR, int j) noexcept
        {
            const Floats nextRe = re * c - im * s;
            const Floats nextIm = re * s + im * c;
            re = nextRe;
            im = nextIm;
            float* l = sumsL + lanes * j;
            float* r = sumsR + lanes * j;
            (Floats::load_aligned (l) + nextIm * gl).store_aligned (l);
            (Floats::load_aligned (r) + nextIm * gr).store_aligned (r);
        }
    };

    /** A group to step through the run: its first voice, the samples it steps (from the start,
        or from its first click where it is silent till then, up to the end of the run or of its
        longest voice, and at least one) and the clicks that start in it (places in the run's
        list, in order). */
    struct GroupPlan
    {
        int k = 0, from = 0, steps = 0, events = 0;
        int event[ClickVoices::maxStarts];
    };

    /** The groups that sound or start a click in the run, in ascending order. Returns how many
        samples have a sounding group. */
    int listGroups (const ClickVoices& voices, int count, const ClickStart* starts, int startCount, GroupPlan* plan,
                    int& groupCount) noexcept
    {
        int fromOf[numGroups], stepsOf[numGroups];
        std::uint32_t groups = voices.sounding;
        for (int g = 0; g < numGroups; ++g)
        {
            fromOf[g] = 0;
            stepsOf[g] = ((groups >> g) & 1u) != 0 ? most (1, least (voices.groupLeft[g], count)) : 0;
        }
        for (int n = 0; n < startCount; ++n)
        {
            const int g = starts[n].voice / lanes;
            if (((groups >> g) & 1u) == 0)
                fromOf[g] = starts[n].at; // the first of its clicks
            groups |= 1u << g;
            stepsOf[g] = most (stepsOf[g], least (count, starts[n].at + most (1, starts[n].left)));
        }

        int longest = 0;
        int placeOf[numGroups];
        groupCount = 0;
        for (int g = 0; g < numGroups; ++g)
        {
            if (((groups >> g) & 1u) == 0)
                continue;
            longest = most (longest, stepsOf[g]);
            GroupPlan& p = plan[groupCount];
            p.k = lanes * g;
            p.from = fromOf[g];
            p.steps = stepsOf[g];
            p.events = 0;
            placeOf[g] = groupCount++;
        }
        for (int n = 0; n < startCount; ++n)
        {
            GroupPlan& p = plan[placeOf[starts[n].voice / lanes]];
            p.event[p.events++] = n;
        }
        return longest;
    }

    /** One group through its samples, its clicks starting on the way. It steps without masks, in
        stretches that end where one of its clicks starts or one of its voices runs out. */
    struct GroupRun
    {
        ClickGroup group;
        const GroupPlan* plan;
        int e = 0; ///< the next of its clicks

        void open (const ClickVoices& voices, const GroupPlan& p) noexcept
        {
            plan = &p;
            group.load (voices, p.k);
        }

        int nextStart (const ClickStart* starts) const noexcept
        {
            return e < plan->events ? starts[plan->event[e]].at : never;
        }

        /** The clicks due at sample j take their voices (in memory, so the group reloads). */
        void begin (ClickVoices& voices, const ClickStart* starts, int j) noexcept
        {
            if (e < plan->events && starts[plan->event[e]].at == j)
            {
                group.store (voices, plan->k);
                do
                    startVoice (voices, starts[plan->event[e++]]);
                while (e < plan->events && starts[plan->event[e]].at == j);
                group.load (voices, plan->k);
            }
        }

        /** Samples [j, to) on its own. */
        void alone (ClickVoices& voices, const ClickStart* starts, int j, int to) noexcept
        {
            while (j < to)
            {
                begin (voices, starts, j);
                const int end = least (least (to, j + least (group.lasting(), to - j)), nextStart (starts));
                group.quieten();
                for (int i = j; i < end; ++i)
                    group.step (voices.sumsL, voices.sumsR, i);
                group.countDown (end - j);
                j = end;
            }
        }
    };

    /** Two groups side by side (their chains of samples are independent and overlap), each sample
        taking the first group's share before the second's; where only one of them steps (before
        the later start, past the earlier end) it goes alone. */
    void stepPair (ClickVoices& voices, const GroupPlan& pa, const GroupPlan& pb, const ClickStart* starts) noexcept
    {
        GroupRun a, b;
        a.open (voices, pa);
        b.open (voices, pb);
        const int from = most (pa.from, pb.from), both = least (pa.steps, pb.steps);
        if (from >= both)
        {
            // one after the other: no sample has both
            a.alone (voices, starts, pa.from, pa.steps);
            b.alone (voices, starts, pb.from, pb.steps);
            a.group.store (voices, pa.k);
            b.group.store (voices, pb.k);
            return;
        }
        a.alone (voices, starts, pa.from, from);
        b.alone (voices, starts, pb.from, from);
        int j = from;
        for (;;)
        {
            a.begin (voices, starts, j);
            b.begin (voices, starts, j);
            if (j >= both)
                break;
            const int quiet = least (a.group.lasting(), b.group.lasting());
            const int end = least (least (both, j + least (quiet, both - j)), least (a.nextStart (starts), b.nextStart (starts)));
            a.group.quieten();
            b.group.quieten();
            for (int i = j; i < end; ++i)
            {
                a.group.step (voices.sumsL, voices.sumsR, i);
                b.group.step (voices.sumsL, voices.sumsR, i);
            }
            a.group.countDown (end - j);
            b.group.countDown (end - j);
            j = end;
        }
        a.alone (voices, starts, j, pa.steps);
        b.alone (voices, starts, j, pb.steps);
        a.group.store (voices, pa.k);
        b.group.store (voices, pb.k);
    }

    /** The groups' counters after the run: a group whose longest voice is done stops. */
    void countDownGroups (ClickVoices& voices, int count, const ClickStart* starts, int startCount) noexcept
    {
        int left[numGroups];
        for (int g = 0; g < numGroups; ++g)
            left[g] = ((voices.sounding >> g) & 1u) != 0 ? voices.groupLeft[g] - count : 0;
        for (int n = 0; n < startCount; ++n)
        {
            const int g = starts[n].voice / lanes;
            left[g] = most (left[g], starts[n].at + starts[n].left - count);
        }
        std::uint32_t sounding = 0;
        for (int g = 0; g < numGroups; ++g)
        {
            voices.groupLeft[g] = most (0, left[g]);
            sounding |= left[g] > 0 ? 1u << g : 0u;
        }
        voices.sounding = sounding;
    }
} // namespace

void stepClicksWide (ClickVoices& voices, int count, const ClickStart* starts, int startCount, float* clickL,
                     float* clickR) noexcept
{
    // The groups two at a time, in ascending order. Every group adds to the sums, which are all
    // zero before the first (the fold clears them again): the first share of a sample is added
    // to zero, as voice by voice.
    GroupPlan plan[numGroups];
    int groupCount = 0;
    const int sounding = listGroups (voices, count, starts, startCount, plan, groupCount);
    int u = 0;
    for (; u + 2 <= groupCount; u += 2)
        stepPair (voices, plan[u], plan[u + 1], starts);
    if (u < groupCount)
    {
        GroupRun a;
        a.open (voices, plan[u]);
        a.alone (voices, starts, plan[u].from, plan[u].steps);
        a.group.store (voices, plan[u].k);
    }
    countDownGroups (voices, count, starts, startCount);

    // hadd folds lane j with lane j + 4, then in pairs: the plain form's order. 0 + makes a -0 +0.
    for (int j = 0; j < sounding; ++j)
    {
        float* l = voices.sumsL + lanes * j;
        float* r = voices.sumsR + lanes * j;
        clickL[j] = 0.0f + xsimd::hadd (Floats::load_aligned (l));
        clickR[j] = 0.0f + xsimd::hadd (Floats::load_aligned (r));
        Floats (0.0f).store_aligned (l);
        Floats (0.0f).store_aligned (r);
    }
    for (int j = sounding; j < count; ++j)
        clickL[j] = clickR[j] = 0.0f;
}
} // namespace vorn::tarnelo
