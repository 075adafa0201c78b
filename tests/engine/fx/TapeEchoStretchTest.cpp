// The echo works a chunk of samples at a time (read positions first, then the signal in
// stretches whose reads never reach a sample written in the same stretch). These tests hold
// it, bit for bit, against the echo written plainly sample by sample with the same operations
// in the same order: every type and switch, several rates and block sizes, delays shorter
// than a block, gliding delays and type changes between calls.

#include <gtest/gtest.h>

#include "engine/fx/TapeEcho.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

// The echo sample by sample.
struct PlainEcho
{
    double sampleRate = 44100.0;
    // Both lines are rings of the same length, four seconds plus 16 samples: at 44100 Hz that is
    // 176416 slots. One writeIndex serves both, so they must be resized together.
    std::vector<float> bufferL, bufferR;
    int writeIndex = 0;
    // A delay of 0 means "no delay yet", and the next process() then jumps to its target instead
    // of gliding. The three phases count cycles and stay in [0, 1).
    double delay = 0.0, wowPhase = 0.0, flutterPhase = 0.0, reversePhase = 0.0;
    float colourL = 0.0f, colourR = 0.0f, lowCutL = 0.0f, lowCutR = 0.0f, colour2L = 0.0f, colour2R = 0.0f;
    int lastType = 0;

    void prepare (double rate)
    {
        sampleRate = rate;
        bufferL.assign ((size_t) (4.0 * rate) + 16, 0.0f);
        bufferR.assign (bufferL.size(), 0.0f);
        reset();
    }

    // Leaves lastType alone. process() therefore stores the new type before it calls this, and a
    // reset between calls does not look like a type change.
    void reset()
    {
        std::fill (bufferL.begin(), bufferL.end(), 0.0f);
        std::fill (bufferR.begin(), bufferR.end(), 0.0f);
        writeIndex = 0;
        delay = wowPhase = flutterPhase = reversePhase = 0.0;
        colourL = colourR = lowCutL = lowCutR = colour2L = colour2R = 0.0f;
    }

    // Cubic (Catmull-Rom) interpolation between y0 and y1 with one more neighbour on each side. At
    // a whole position x is 0 and the result is exactly y0, which is why a delay of whole samples
    // returns the input unchanged.
    float read (const std::vector<float>& b, double r) const
    {
        const int n = (int) b.size();
        int i = (int) r;
        // The fraction has to be taken before i is wrapped. A tiny negative position plus the size
        // can round up to the size itself; i then equals n and wraps to slot 0 with x still 0.
        const float x = (float) (r - i);
        if (i >= n)
            i -= n;
        const float ym1 = b[(size_t) (i == 0 ? n - 1 : i - 1)], y0 = b[(size_t) i];
        const float y1 = b[(size_t) (i + 1 >= n ? i + 1 - n : i + 1)], y2 = b[(size_t) (i + 2 >= n ? i + 2 - n : i + 2)];
        return ((((y2 - ym1) * 0.5f + (y0 - y1) * 1.5f) * x + (ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2)) * x
                + (y1 - ym1) * 0.5f) * x + y0;
    }

    // The hard form cuts at 2 and leaves everything below untouched. The soft form is a rational
    // tanh curve: small signals pass at unity gain, and at x = 3 it gives 3 * 36 / 108 = 1, so the
    // output never exceeds 1 / k, about 0.91 for k = 1.1 and 0.56 for k = 1.8.
    static float clip (float fed, bool hard, float k)
    {
        if (hard)
        {
            fed = fed < -2.0f ? -2.0f : fed;
            return 2.0f < fed ? 2.0f : fed;
        }
        float x = fed * k;
        x = x < -3.0f ? -3.0f : (x > 3.0f ? 3.0f : x);
        const float x2 = x * x;
        return x * (x2 + 27.0f) / (9.0f * x2 + 27.0f) / k;
    }

    // Adds the echo to outL and outR rather than overwriting them. The settings are turned into
    // coefficients once per call; then each sample glides the delay, reads, filters, clips, writes
    // and advances, in that order. Changing the order or grouping of the arithmetic can change the
    // last bits that these tests compare.
    void process (const float* inL, const float* inR, float* outL, float* outR, int n, const vorn::TapeEcho::Params& p)
    {
        const int t = std::clamp (p.type, 0, 3);
        // A new type starts from empty lines and cleared filters, so nothing recorded under the
        // old type is heard through the new one.
        if (t != lastType)
        {
            lastType = t;
            reset();
        }
        const int size = (int) bufferL.size();
        const double maxDelay = size - 8;
        const bool reverse = t == 3, bucket = t == 2, digital = t == 1;
        // The reverse heads look back up to twice the delay, hence half the buffer. With 192016
        // slots the limit is 96000 and the furthest read is 2 * 96000 + 1 = 192001 samples back,
        // still under maxDelay at 192008.
        double target = std::min (p.delaySamples, reverse ? size / 2 - 8.0 : maxDelay);
        // Written as a negated comparison so that a NaN delay also ends up as 1.
        if (! (target >= 1.0))
            target = 1.0;
        if (delay <= 0.0)
            delay = target;
        const double sr = sampleRate;
        // The bucket type never opens above 3000 Hz, whatever colour is asked for; the clamp after
        // it then holds every type between 200 and 16000 Hz.
        float corner = bucket ? std::min (p.colourHz, 3000.0f) : p.colourHz;
        corner = std::clamp (corner, 200.0f, 16000.0f);
        const double lowCutHz = digital ? 30.0 : (bucket ? 140.0 : 90.0);
        const float wowAmount = std::clamp (p.wow, 0.0f, 1.0f);
        const double u = t == 0 ? wowAmount : (bucket ? 0.35 * wowAmount : 0.0);
        // Cycles per sample, to match the phases: the slow wobble runs at 0.9 or 0.55 Hz and the
        // fast one at 6.3 Hz.
        const double slowInc = (bucket ? 0.9 : 0.55) / sr, fastInc = 6.3 / sr;
        const float k = bucket ? 1.8f : 1.1f;
        // One-pole glide with a time constant of 10 ms for digital and 120 ms for the others. The
        // delay covers about 63 % of the way to a new target in that time.
        const double g = 1.0 - std::exp (-1.0 / ((digital ? 0.01 : 0.12) * sr));
        const float c = (float) (1.0 - std::exp (-twoPi * corner / sr));
        const float h = (float) (1.0 - std::exp (-twoPi * lowCutHz / sr));
        const float f = std::clamp (p.feedback, 0.0f, 1.05f);
        // Above full feedback digital falls back to the soft curve, so hard clipping needs both
        // type 1 and f of at most 1.
        const bool hard = digital && f <= 1.0f;
        const double wowDepth = 0.0035 * sr, flutterDepth = 0.0006 * sr;
        const bool wobbles = ! reverse && u != 0.0;
        // wow and flutter as rotating phasors, set from the exact phases at the start and
        // every 256 samples
        double wc = std::cos (twoPi * wowPhase), ws = std::sin (twoPi * wowPhase);
        double fc = std::cos (twoPi * flutterPhase), fs = std::sin (twoPi * flutterPhase);
        // The turn for one sample. Multiplying by it replaces a sine and a cosine per sample; the
        // rounding that builds up is removed by the periodic restart from the phases.
        const double wdc = std::cos (twoPi * slowInc), wds = std::sin (twoPi * slowInc);
        const double fdc = std::cos (twoPi * fastInc), fds = std::sin (twoPi * fastInc);

        for (int i = 0; i < n; ++i)
        {
            delay += (target - delay) * g;
            float yl = 0.0f, yr = 0.0f;
            if (! reverse)
            {
                double d = delay;
                if (wobbles)
                {
                    // Counted from the start of the call, so the restart falls on samples 255, 511
                    // and so on of each block, and a block of 100 has none. Moving it would change
                    // the low bits of the wobble.
                    if ((i & 255) == 255)
                    {
                        wc = std::cos (twoPi * wowPhase), ws = std::sin (twoPi * wowPhase);
                        fc = std::cos (twoPi * flutterPhase), fs = std::sin (twoPi * flutterPhase);
                    }
                    d += u * (wowDepth * ws + flutterDepth * fs);
                    // Both new cosines are worked out before anything is stored, because the sine
                    // updates below still need the old ones.
                    const double nwc = wc * wdc - ws * wds, nfc = fc * fdc - fs * fds;
                    ws = ws * wdc + wc * wds;
                    fs = fs * fdc + fc * fds;
                    wc = nwc;
                    fc = nfc;
                }
                // Clamped after the wobble is added: a short delay with deep wow could otherwise
                // swing below one sample and read a slot not yet written.
                d = std::clamp (d, 1.0, maxDelay);
                double r = writeIndex - d;
                if (r < 0.0)
                    r += size;
                yl = read (bufferL, r);
                yr = read (bufferR, r);
            }
            else
            {
                const double sweep = std::max (delay, 64.0);
                // Two heads half a cycle apart take turns. Their triangular weights always add up
                // to 1: with q at 0.25 and 0.75 each has 0.5.
                for (int head = 0; head < 2; ++head)
                {
                    double q = reversePhase + head * 0.5;
                    if (q >= 1.0)
                        q -= 1.0;
                    // q grows by 1 / sweep per sample, so the distance grows by 2 while the write
                    // position moves by 1. The head therefore steps back one sample at a time,
                    // which plays the line backwards.
                    const double d = std::clamp (2.0 * q * sweep + 1.0, 1.0, maxDelay);
                    double r = writeIndex - d;
                    if (r < 0.0)
                        r += size;
                    // The weight is 0 at q = 0, so the head is silent when it jumps from the far
                    // end of its sweep back to the newest sample.
                    const float w = (float) (1.0 - std::abs (2.0 * q - 1.0));
                    yl += w * read (bufferL, r);
                    yr += w * read (bufferR, r);
                }
                reversePhase += 1.0 / sweep;
                if (reversePhase >= 1.0)
                    reversePhase -= 1.0;
            }
            colourL += (yl - colourL) * c;
            colourR += (yr - colourR) * c;
            float zl = colourL, zr = colourR;
            if (bucket)
            {
                colour2L += (colourL - colour2L) * c;
                colour2R += (colourR - colour2R) * c;
                zl = colour2L;
                zr = colour2R;
            }
            // lowCut follows the slow part of the signal, and subtracting it below leaves a
            // high-pass. This keeps offsets and rumble from building up in the feedback.
            lowCutL += (zl - lowCutL) * h;
            lowCutR += (zr - lowCutR) * h;
            const float vl = zl - lowCutL, vr = zr - lowCutR;
            const float fedL = clip (f * vl, hard, k), fedR = clip (f * vr, hard, k);
            const float a = inL != nullptr ? inL[i] : 0.0f, b = inR != nullptr ? inR[i] : 0.0f;
            // Ping-pong feeds the mono sum into the left line only and crosses the feedback, so
            // the repeats alternate left, right, left.
            if (p.pingPong)
            {
                bufferL[(size_t) writeIndex] = (a + b) * 0.5f + fedR;
                bufferR[(size_t) writeIndex] = fedL;
            }
            else
            {
                bufferL[(size_t) writeIndex] = a + fedL;
                bufferR[(size_t) writeIndex] = b + fedR;
            }
            // Bucket is heard through its filters. The other types output the raw read, so their
            // colour shows only from the second repeat on.
            outL[i] += p.mix * (bucket ? vl : yl);
            outR[i] += p.mix * (bucket ? vr : yr);
            if (++writeIndex >= size)
                writeIndex = 0;
            // The phases move on even when nothing wobbles, so turning wow up later picks up the
            // cycle where it stands.
            wowPhase += slowInc;
            if (wowPhase >= 1.0)
                wowPhase -= 1.0;
            flutterPhase += fastInc;
            if (flutterPhase >= 1.0)
                flutterPhase -= 1.0;
        }
    }
};

// Compares the bytes, not the values: unlike ==, this tells 0 from -0 and accepts two NaNs with
// the same bits.
bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; }
bool sameBits (double a, double b) { return std::memcmp (&a, &b, sizeof a) == 0; }

// How the delay target moves from call to call.
enum class Delay
{
    tempo,   // a tempo-synced time, held
    short_,  // a few samples, well under a block
    around,  // about a chunk's length and a little more, stepping by fractions
    jumpy,   // a new target every few calls, from one sample to a fifth of a second
};

struct Case
{
    double rate;
    int block;
    Delay delay;
};

// Runs both over a loud chord with noise (enough to drive the clippers), some silence and an
// input left out now and then; returns the first difference, or "".
std::string compare (const Case& run, int type, bool pingPong, float wow, float feedback)
{
    vorn::TapeEcho echo;
    PlainEcho plain;
    echo.prepare (run.rate);
    plain.prepare (run.rate);
    // wow and flutter about to wrap
    echo.wowPhase = plain.wowPhase = 0.9995;
    // With type 0 at 48000 Hz the flutter phase grows by 6.3 / 48000, about 0.00013, per sample,
    // so it passes 1 on the 16th sample.
    echo.flutterPhase = plain.flutterPhase = 0.998;
    // Seeded from the type and block size, so a failing combination gives the same signal when it
    // is run again.
    std::mt19937 random (1234u + (unsigned) type * 7u + (unsigned) run.block);
    std::normal_distribution<float> noise (0.0f, 0.3f);
    std::uniform_real_distribution<double> uniform (0.0, 1.0);
    const int total = 6000;
    std::vector<float> inL ((size_t) total), inR ((size_t) total);
    for (int i = 0; i < total; ++i)
    {
        const double t = i / run.rate;
        inL[(size_t) i] = (float) (1.2 * std::sin (twoPi * 220.0 * t)) + noise (random);
        inR[(size_t) i] = (float) (1.1 * std::sin (twoPi * 331.0 * t + 0.5)) + noise (random);
        // Silences samples 3000 to 4499, so that the lines ring on their own for a while before
        // the input returns.
        if ((i / 1500) % 3 == 2)
            inL[(size_t) i] = inR[(size_t) i] = 0.0f;
    }
    vorn::TapeEcho::Params p;
    p.type = type;
    p.pingPong = pingPong;
    p.wow = wow;
    p.feedback = feedback;
    p.colourHz = 4000.0f;
    p.mix = 0.7f;
    std::vector<float> aL, aR, bL, bR;
    int call = 0;
    for (int start = 0; start < total; start += run.block, ++call)
    {
        const int n = std::min (run.block, total - start);
        switch (run.delay)
        {
            case Delay::tempo: p.delaySamples = 0.375 * run.rate; break;
            // Runs from 1 to 5.5 samples in steps of 0.75, so whole and fractional positions both
            // occur.
            case Delay::short_: p.delaySamples = 1.0 + 0.75 * (call % 7); break;
            case Delay::around: p.delaySamples = 30.0 + 0.25 * (call % 48); break;
            case Delay::jumpy:
                // The target is held for three calls, which lets the glide run on across block
                // borders.
                if (call % 3 == 0)
                    p.delaySamples = uniform (random) < 0.3 ? 1.0 + 8.0 * uniform (random) : 0.2 * run.rate * uniform (random);
                break;
        }
        // The outputs start at unequal non-zero values, so overwriting them instead of adding, or
        // swapping the sides, shows up as a difference.
        aL.assign ((size_t) n, 0.25f);
        aR.assign ((size_t) n, -0.25f);
        bL = aL;
        bR = aR;
        // The two patterns overlap now and then: call 3 lacks the left input, call 4 the right,
        // and call 18 both.
        const float* left = call % 5 == 3 ? nullptr : inL.data() + start;
        const float* right = call % 7 == 4 ? nullptr : inR.data() + start;
        echo.process (left, right, aL.data(), aR.data(), n, p);
        plain.process (left, right, bL.data(), bR.data(), n, p);
        for (int i = 0; i < n; ++i)
            if (! sameBits (aL[(size_t) i], bL[(size_t) i]) || ! sameBits (aR[(size_t) i], bR[(size_t) i]))
                return "sample " + std::to_string (start + i) + ": " + std::to_string (aL[(size_t) i]) + " "
                       + std::to_string (aR[(size_t) i]) + " instead of " + std::to_string (bL[(size_t) i]) + " "
                       + std::to_string (bR[(size_t) i]);
    }
    // Equal output is not enough: a wrong sample could still be waiting in a line, or a phase be
    // slightly off, and only be heard after the run ends.
    const bool sameState = echo.writeIndex == plain.writeIndex && sameBits (echo.delay, plain.delay)
                           && sameBits (echo.wowPhase, plain.wowPhase) && sameBits (echo.flutterPhase, plain.flutterPhase)
                           && sameBits (echo.reversePhase, plain.reversePhase) && sameBits (echo.colourL, plain.colourL)
                           && sameBits (echo.colourR, plain.colourR) && sameBits (echo.lowCutL, plain.lowCutL)
                           && sameBits (echo.lowCutR, plain.lowCutR) && sameBits (echo.colour2L, plain.colour2L)
                           && sameBits (echo.colour2R, plain.colour2R) && echo.bufferL == plain.bufferL
                           && echo.bufferR == plain.bufferR;
    return sameState ? "" : "state after the run";
}
} // namespace

TEST (TapeEchoStretches, SameBitsAsSampleBySample)
{
    // Eight cases by four types, two ping-pong settings and three wow amounts make 192 runs. The
    // block sizes include 1 and odd lengths, so the chunks inside the echo also end at awkward
    // places.
    const Case cases[] = {
        { 48000.0, 256, Delay::tempo }, { 44100.0, 7, Delay::short_ }, { 48000.0, 64, Delay::short_ },
        { 22050.0, 1000, Delay::around }, { 96000.0, 1, Delay::around }, { 192000.0, 256, Delay::jumpy },
        { 48000.0, 1000, Delay::jumpy }, { 44100.0, 33, Delay::jumpy },
    };
    const float wows[] = { 0.0f, 0.4f, 1.0f };
    for (const auto& run : cases)
        for (int type = 0; type < 4; ++type)
            for (const bool pingPong : { false, true })
                for (int w = 0; w < 3; ++w)
                {
                    // DIGITAL clips hard up to full feedback and softly above
                    const float feedback = w == 0 ? 1.05f : (w == 1 ? 0.6f : 1.0f);
                    const auto difference = compare (run, type, pingPong, wows[w], feedback);
                    EXPECT_EQ (difference, "") << "rate " << run.rate << " block " << run.block << " delay "
                                               << (int) run.delay << " type " << type << " ping-pong "
                                               << pingPong << " wow " << wows[w];
                }
}

TEST (TapeEchoStretches, TypeChangesBetweenCallsMatchSampleBySample)
{
    vorn::TapeEcho echo;
    PlainEcho plain;
    echo.prepare (44100.0);
    plain.prepare (44100.0);
    std::vector<float> in (4000);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = (float) std::sin (0.03 * (double) i);
    vorn::TapeEcho::Params p;
    p.feedback = 0.9f;
    p.wow = 0.7f;
    p.mix = 1.0f;
    std::vector<float> aL (100), aR (100), bL (100), bR (100);
    for (int call = 0; call < 40; ++call)
    {
        // Five calls per type, going through 0, 1, 2, 3 and back to 0 at call 20, so each type is
        // also entered with the lines full of another type's signal.
        p.type = (call / 5) % 4;
        p.pingPong = call % 2 == 0;
        // Moves by 3.3 samples per call, from 40 to 168.7, so the delay is still gliding when the
        // type changes and is below the block length for the first calls.
        p.delaySamples = 40.0 + 3.3 * call;
        std::fill (aL.begin(), aL.end(), 0.0f);
        std::fill (aR.begin(), aR.end(), 0.0f);
        std::fill (bL.begin(), bL.end(), 0.0f);
        std::fill (bR.begin(), bR.end(), 0.0f);
        echo.process (in.data() + call * 100, in.data() + call * 100, aL.data(), aR.data(), 100, p);
        plain.process (in.data() + call * 100, in.data() + call * 100, bL.data(), bR.data(), 100, p);
        for (int i = 0; i < 100; ++i)
        {
            ASSERT_TRUE (sameBits (aL[(size_t) i], bL[(size_t) i])) << "call " << call << " sample " << i;
            ASSERT_TRUE (sameBits (aR[(size_t) i], bR[(size_t) i])) << "call " << call << " sample " << i;
        }
    }
}
