/*
 * Feeds the same settings and notes to HailModel and to the engine, 128 samples at a time, and
 * compares their states exactly after each block. The model is called once per sample, and acts
 * only where a new step begins or a note arrives. Notes and hail steps draw from one generator, so
 * a single draw too many or too few on either side shifts everything after it. The order of the
 * draws therefore matters as much as their values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "EngineRig.h"
#include "sound/ScaleTable.h"
#include "sound/TempoDivisions.h"

// A step-by-step model of the hail (pattern, step numbers, EVOLVE, notes, levels, points) and of
// the SCATTER draws of MIDI notes, which share the hail's generator, run beside the engine in
// the standalone application. Every draw comes from one juce::Random in its documented order.

using namespace enginetest;

namespace
{
struct Step
{
    float gate, pitch, octave, accent;
    juce::Point<float> offset;
};

// The four plain draws come first, then pairs until one falls inside the unit circle, so a step
// uses at least six draws but no fixed number. For example u = w = 0.9 gives (0.8, 0.8), whose
// squared length 1.28 is rejected.
void drawStep (juce::Random& r, Step& s)
{
    s.gate = r.nextFloat();
    s.pitch = r.nextFloat();
    s.octave = r.nextFloat();
    s.accent = r.nextFloat();
    for (;;)
    {
        const float u = r.nextFloat(), w = r.nextFloat();
        s.offset = { 2.0f * u - 1.0f, 2.0f * w - 1.0f };
        if (s.offset.x * s.offset.x + s.offset.y * s.offset.y <= 1.0f)
            break;
    }
}

int choice (float v, int lo, int hi) { return juce::jlimit (lo, hi, (int) std::nearbyint (v)); }

struct HailModel
{
    juce::Random random;
    Step steps[16] {};
    std::int64_t number = Engine::hailNone;
    int step = -1;
    int hitCount = 0;
    juce::Point<float> hits[16] {};
    int lastNote = -1;
    bool lastWasHail = false;
    float lastVelocity = 0.0f;
    bool held[128] {};
    int heldCount = 0;
    int latch[16] {};
    int latchCount = 0;

    // All 16 steps are drawn whatever LENGTH is, which fixes where the generator stands when the
    // first note or step draws from it.
    void seed()
    {
        random.setSeed (27154);
        for (auto& s : steps)
            drawStep (random, s);
    }

    // The slot is taken before the count goes up, so the 17th hit, at count 16, overwrites slot 0.
    void hit (juce::Point<float> p)
    {
        hits[((hitCount % 16) + 16) % 16] = p;
        ++hitCount;
    }

    /** A MIDI note on in STRIKE mode with MOVIMIENTO on: latch, scatter draw, strike. */
    void noteOn (int k, const Values& v)
    {
        // The first key after all were released starts a new latch. Releasing keys does not empty
        // it, so the hail can go on playing notes no longer held.
        if (heldCount == 0)
            latchCount = 0;
        if (! held[k])
        {
            held[k] = true;
            ++heldCount;
        }
        if (latchCount < 16)
        {
            latch[latchCount++] = k;
            std::sort (latch, latch + latchCount);
        }
        juce::Point<float> d;
        const float sc = v[pid::moveScatter] * 0.3f;
        // Without scatter nothing is drawn and the generator stays where it was; d is then zero
        // and the strike lands on the set point.
        if (v[pid::moveOn] > 0.5f && sc > 0.0f)
            for (;;)
            {
                const float u = random.nextFloat(), w = random.nextFloat();
                d = { 2.0f * u - 1.0f, 2.0f * w - 1.0f };
                if (d.x * d.x + d.y * d.y <= 1.0f)
                    break;
            }
        lastWasHail = false;
        hit ({ juce::jlimit (0.04f, 0.96f, v[pid::exciteX] + sc * d.x), juce::jlimit (0.04f, 0.96f, v[pid::exciteY] + sc * d.y) });
    }

    void noteOff (int k)
    {
        if (held[k])
        {
            held[k] = false;
            heldCount = std::max (heldCount, 1) - 1;
        }
    }

    void sample (double p, const Values& v)
    {
        // The small term lets a position that rounding left just under a whole number, such as
        // 2.9999999999, count as step 3.
        const auto n = (std::int64_t) std::floor (p + 1e-9);
        if (n == number)
            return;
        const auto old = number;
        const int length = choice (v[pid::granLength], 2, 16);
        number = n;
        step = (int) (((n % length) + length) % length);
        const float e = v[pid::granEvolve] * 0.5f;
        // EVOLVE acts each time the pattern comes round, but not on the very first step. Every
        // step costs one draw even if it is kept; at 0.9, e is 0.45, so a little under half are
        // redrawn. This comes before the current step is read, so a new step 0 sounds at once.
        if (old != Engine::hailNone && step == 0)
            for (int j = 0; j < length; ++j)
            {
                const float u = random.nextFloat();
                if (e > u)
                    drawStep (random, steps[j]);
            }
        const Step& s = steps[step];
        if (! (s.gate < v[pid::granDensity]))
            return;
        const auto& scale = vorn::tarnelo::getGranScale (choice (v[pid::granScale], 0, 7));
        int note;
        if (scale.empty())
        {
            if (latchCount == 0)
                return;
            // The latch is sorted, so a low pitch draw picks a low note: three notes and 0.5 give
            // index 1. The limit covers a product that rounds up to the count.
            note = latch[std::min ((int) ((float) latchCount * s.pitch), latchCount - 1)];
        }
        else
        {
            const int size = (int) scale.size();
            note = choice (v[pid::genRoot], 0, 11) + 12 * choice (v[pid::genOctave], 0, 6) + 12
                   + scale[(size_t) std::min ((int) ((float) size * s.pitch), size - 1)];
        }
        // SPREAD 3 gives 0 to 3 whole octaves: an octave draw of 0.6 makes 3.999 x 0.6 = 2.4, so
        // two.
        note += 12 * (int) ((std::floor (v[pid::granSpread]) + 0.999f) * s.octave);
        // Notes above 108 drop by whole octaves into 97 to 108: 109 becomes 97, 120 becomes 108
        // and 121 becomes 97.
        if (note > 108)
            note -= 12 * (int) std::floor ((note - 97) / 12.0);
        lastNote = note;
        lastVelocity = 1.0f - 0.8f * s.accent * v[pid::granAccent];
        lastWasHail = true;
        hit ({ juce::jlimit (0.04f, 0.96f, v[pid::exciteX] + 0.45f * v[pid::granPath] * s.offset.x),
               juce::jlimit (0.04f, 0.96f, v[pid::exciteY] + 0.45f * v[pid::granPath] * s.offset.y) });
    }
};

// The exciter sits near the left edge, so both scatter (up to 0.24) and PATH (up to 0.405) can
// push a point past the 0.04 limit. LENGTH 5 leaves steps 5 to 15 as they were seeded, and they
// are compared too.
Values hailPlate (int scale)
{
    auto v = dryValues();
    v[pid::fxOn] = 0.0f;
    v[pid::genOn] = 0.0f;
    v[pid::toneMode] = 1.0f; // STRIKE
    v[pid::moveOn] = 1.0f;
    v[pid::moveScatter] = 0.8f;
    v[pid::granOn] = 1.0f;
    v[pid::granRate] = 5.0f; // 1/8 of a beat
    v[pid::granDensity] = 0.75f;
    v[pid::granScale] = (float) scale;
    v[pid::granSpread] = 3.0f;
    v[pid::granEvolve] = 0.9f;
    v[pid::granLength] = 5.0f;
    v[pid::granPath] = 0.9f;
    v[pid::granAccent] = 0.8f;
    v[pid::exciteX] = 0.1f;
    v[pid::tempo] = 137.0f;
    return v;
}
} // namespace

TEST (ReviewSaltHail, StepsEvolveNotesAndScatterDrawForDraw)
{
    for (int scale : { 1, 0, 5 })
    {
        SCOPED_TRACE ("scale " + juce::String (scale));
        const auto v = hailPlate (scale);
        Rig rig;
        Engine& e = *rig.engine;
        HailModel m;
        m.seed();

        // Beats per sample; dividing a position in beats by b turns it into hail steps.
        const double bps = juce::jlimit (20.0, 400.0, (double) v[pid::tempo]) / 60.0 / e.sampleRate;
        const double b = vorn::tarnelo::getGranRateBeats (choice (v[pid::granRate], 0, 5));
        double position = 0.0;
        const int blockSize = 128;
        int mismatches = 0;
        juce::String first;

        for (int block = 0; block < 2000; ++block)
        {
            // Notes now and then, some on the very sample a step begins.
            std::vector<Event> events;
            std::vector<std::pair<int, int>> ons, offs; // sample in block, note
            if (block % 37 == 3)
            {
                const int at = (block * 13) % blockSize;
                const int note = 40 + (block * 7) % 40;
                events.push_back (noteOn (rig.rendered + at, note, 90));
                ons.push_back ({ at, note });
            }
            // Releases the note begun 17 blocks earlier, hence the same formula. The next one
            // starts 20 blocks later, so one key at most is held and each new note clears the
            // latch.
            if (block % 37 == 20)
            {
                const int note = 40 + ((block - 17) * 7) % 40;
                events.push_back (noteOff (rig.rendered + 5, note));
                offs.push_back ({ 5, note });
            }

            // Within a sample, releases come first, then new notes, then the hail step. A note on
            // the step's own sample thus takes its scatter draws first and is already latched when
            // the step picks.
            for (int s = 0; s < blockSize; ++s)
            {
                for (auto& o : offs)
                    if (o.first == s)
                        m.noteOff (o.second);
                for (auto& o : ons)
                    if (o.first == s)
                        m.noteOn (o.second, v);
                m.sample (((double) s * bps + position) / b, v);
            }
            position += blockSize * bps;
            rig.render (v, blockSize, blockSize, events);

            // Equal seeds mean both generators stand at the same place, which catches a surplus
            // draw even before it changes a note.
            bool same = e.hail.number == m.number && e.hail.step == m.step && e.hitCount == m.hitCount
                        && e.hail.random.getSeed() == m.random.getSeed() && e.latchCount == m.latchCount
                        && e.heldCount == m.heldCount;
            for (int j = 0; j < 16 && same; ++j)
                same = e.hail.steps[j].gate == m.steps[j].gate && e.hail.steps[j].pitch == m.steps[j].pitch
                       && e.hail.steps[j].octave == m.steps[j].octave && e.hail.steps[j].accent == m.steps[j].accent
                       && e.hail.steps[j].offset == m.steps[j].offset && e.hits[j] == m.hits[j];
            for (int j = 0; j < m.latchCount && same; ++j)
                same = e.latch[j] == m.latch[j];
            // The newest voice belongs to the hail only if no MIDI note struck after it. A voice
            // that has already ended is not compared.
            if (same && m.lastWasHail)
                for (const auto& t : e.tones)
                    if (t.active && t.order == e.toneVoices.toneOrder)
                        same = t.key == -3 && t.note == m.lastNote && t.velocity == m.lastVelocity && ! t.held;
            if (! same)
            {
                if (mismatches++ == 0)
                    first = "block " + juce::String (block) + ": number " + juce::String (e.hail.number) + " vs "
                            + juce::String (m.number) + ", hits " + juce::String (e.hitCount) + " vs " + juce::String (m.hitCount);
                // Once the two have parted, later blocks would only repeat the failure, so the
                // first difference ends the run.
                break;
            }
        }
        EXPECT_EQ (mismatches, 0) << first;
        // The notes alone make 54 hits in 2000 blocks, so passing 100 needs the hail to have
        // struck as well.
        EXPECT_GT (m.hitCount, 100);
    }
}
