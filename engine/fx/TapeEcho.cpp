#include "engine/fx/TapeEcho.h"
#include "engine/fx/Phasor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vorn
{
namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

// Left and right in the first two lanes of a vector (the compiler's vector extension).
using Pair = float __attribute__ ((vector_size (16)));

// Wow in lane 0 and flutter in lane 1.
using Twin = double __attribute__ ((vector_size (16)));

// 4-point Catmull-Rom read at fractional position r (0 <= r < n) of two circular buffers of
// equal length: left in lane 0, right in lane 1.
inline Pair cubicReadPair (const float* left, const float* right, int n, double r) noexcept
{
    int i = (int) r;
    const float x = (float) (r - i);
    if (i >= n)
        i -= n;
    if ((unsigned) (i - 1) < (unsigned) (n - 3)) // 1 <= i and i + 2 < n, in one test
    {
        // Away from the ends: the four samples of each side in one load, paired up by lane.
        Pair l, r4;
        std::memcpy (&l, left + i - 1, sizeof (l));
        std::memcpy (&r4, right + i - 1, sizeof (r4));
        const Pair zero {};
        const Pair lo = __builtin_shufflevector (l, r4, 0, 4, 1, 5), hi = __builtin_shufflevector (l, r4, 2, 6, 3, 7);
        const Pair ym1 = __builtin_shufflevector (lo, zero, 0, 1, 4, 5), y0 = __builtin_shufflevector (lo, zero, 2, 3, 4, 5);
        const Pair y1 = __builtin_shufflevector (hi, zero, 0, 1, 4, 5), y2 = __builtin_shufflevector (hi, zero, 2, 3, 4, 5);
        return ((((y2 - ym1) * 0.5f + (y0 - y1) * 1.5f) * x + (ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2)) * x
                + (y1 - ym1) * 0.5f) * x + y0;
    }
    const int im1 = i == 0 ? n - 1 : i - 1;
    const int i1 = i + 1 >= n ? i + 1 - n : i + 1;
    const int i2 = i + 2 >= n ? i + 2 - n : i + 2;
    const Pair ym1 = { left[im1], right[im1], 0.0f, 0.0f }, y0 = { left[i], right[i], 0.0f, 0.0f };
    const Pair y1 = { left[i1], right[i1], 0.0f, 0.0f }, y2 = { left[i2], right[i2], 0.0f, 0.0f };
    return ((((y2 - ym1) * 0.5f + (y0 - y1) * 1.5f) * x + (ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2)) * x
            + (y1 - ym1) * 0.5f) * x + y0;
}

// saturate() on each lane.
inline Pair saturatePair (Pair x) noexcept
{
    const Pair low = { -3.0f, -3.0f, -3.0f, -3.0f }, high = { 3.0f, 3.0f, 3.0f, 3.0f };
    x = x < low ? low : (x > high ? high : x);
    const Pair x2 = x * x;
    return x * (x2 + 27.0f) / (9.0f * x2 + 27.0f);
}

// The running state and the per-call constants of one process() call.
struct Loop
{
    const float* inL = nullptr;
    const float* inR = nullptr;
    float* outL = nullptr;
    float* outR = nullptr;
    float* bl = nullptr;
    float* br = nullptr;
    int size = 0;
    double maxDelay = 0.0, target = 0.0, g = 0.0, u = 0.0;
    double wowDepth = 0.0, flutterDepth = 0.0, slowInc = 0.0, fastInc = 0.0;
    float c = 0.0f, h = 0.0f, f = 0.0f, k = 1.0f, mix = 0.0f;
    Phasor wow, flutter;

    int at = 0;
    double glide = 0.0;
    Pair colour {}, colour2 {}, lowCut {};
    double slow = 0.0, fast = 0.0, headPhase = 0.0;
};

// The two channels side by side in the first two lanes of a vector: the reads, the feedback
// path and the soft clipper run once for both. Wobbles is never set together with Reverse;
// HardClip only for DIGITAL.
template <bool Reverse, bool Bucket, bool HardClip, bool PingPong, bool Wobbles>
void runLoop (Loop& s, int n) noexcept
{
    const bool bothInputs = s.inL != nullptr && s.inR != nullptr;
    const float* const inL = s.inL;
    const float* const inR = s.inR;
    float* const outL = s.outL;
    float* const outR = s.outR;
    float* const bl = s.bl;
    float* const br = s.br;
    const int size = s.size;
    const double maxDelay = s.maxDelay, target = s.target, g = s.g, u = s.u;
    const double wowDepth = s.wowDepth, flutterDepth = s.flutterDepth;
    const double slowInc = s.slowInc, fastInc = s.fastInc;
    const float c = s.c, h = s.h, f = s.f, k = s.k, mix = s.mix;
    // Both phasors and both phases side by side, lane by lane the same arithmetic as Phasor.
    Twin cosine = { s.wow.c, s.flutter.c }, sine = { s.wow.s, s.flutter.s };
    const Twin stepCos = { s.wow.dc, s.flutter.dc }, stepSin = { s.wow.ds, s.flutter.ds };
    const Twin depth = { wowDepth, flutterDepth };
    Twin phase = { s.slow, s.fast };
    const Twin inc = { slowInc, fastInc }, one = { 1.0, 1.0 };

    int at = s.at;
    double glide = s.glide;
    Pair colour = s.colour, colour2 = s.colour2, lowCut = s.lowCut;
    double headPhase = s.headPhase;

    for (int i = 0; i < n; ++i)
    {
        glide += (target - glide) * g;

        Pair y;
        if constexpr (! Reverse)
        {
            double d = glide;
            if constexpr (Wobbles)
            {
                if ((i & 255) == 255)
                {
                    const double a0 = twoPi * phase[0], a1 = twoPi * phase[1];
                    cosine = Twin { std::cos (a0), std::cos (a1) };
                    sine = Twin { std::sin (a0), std::sin (a1) };
                }
                const Twin term = depth * sine;
                d += u * (term[0] + term[1]);
                const Twin nextCos = cosine * stepCos - sine * stepSin;
                sine = sine * stepCos + cosine * stepSin;
                cosine = nextCos;
            }
            d = std::clamp (d, 1.0, maxDelay);
            double r = at - d;
            if (r < 0.0)
                r += size;
            y = cubicReadPair (bl, br, size, r);
        }
        else
        {
            y = Pair {};
            const double sweep = std::max (glide, 64.0);
            for (int head = 0; head < 2; ++head)
            {
                double q = headPhase + head * 0.5;
                if (q >= 1.0)
                    q -= 1.0;
                const double d = std::clamp (2.0 * q * sweep + 1.0, 1.0, maxDelay);
                double r = at - d;
                if (r < 0.0)
                    r += size;
                const float w = (float) (1.0 - std::abs (2.0 * q - 1.0));
                y += w * cubicReadPair (bl, br, size, r);
            }
            headPhase += 1.0 / sweep;
            if (headPhase >= 1.0)
                headPhase -= 1.0;
        }

        // Colour, low cut and saturation of the taps on their way back into the lines.
        colour += (y - colour) * c;
        Pair z = colour;
        if constexpr (Bucket)
        {
            colour2 += (colour - colour2) * c;
            z = colour2;
        }
        lowCut += (z - lowCut) * h;
        const Pair v = z - lowCut;
        Pair wet;
        if constexpr (Bucket)
            wet = v;
        else
            wet = y;
        Pair fed = f * v; // what goes back into the lines
        if constexpr (HardClip)
        {
            fed = fed < -2.0f ? Pair { -2.0f, -2.0f, -2.0f, -2.0f } : fed;
            fed = 2.0f < fed ? Pair { 2.0f, 2.0f, 2.0f, 2.0f } : fed;
        }
        else
        {
            fed = saturatePair (fed * k) / k;
        }

        // Usually both inputs are there: one test for the two.
        const float a = bothInputs ? inL[i] : (inL != nullptr ? inL[i] : 0.0f);
        const float b = bothInputs ? inR[i] : (inR != nullptr ? inR[i] : 0.0f);
        if constexpr (PingPong)
        {
            bl[at] = (a + b) * 0.5f + fed[1];
            br[at] = fed[0];
        }
        else
        {
            bl[at] = a + fed[0];
            br[at] = b + fed[1];
        }

        outL[i] += mix * wet[0];
        outR[i] += mix * wet[1];

        if (++at >= size)
            at = 0;
        phase += inc;
        phase -= (Twin) ((phase >= one) & (decltype (phase >= one)) one); // 0.0 leaves a lane as it is
    }

    s.at = at;
    s.glide = glide;
    s.colour = colour;
    s.colour2 = colour2;
    s.lowCut = lowCut;
    s.slow = phase[0];
    s.fast = phase[1];
    s.headPhase = headPhase;
}
} // namespace

TapeEcho::TapeEcho() = default;
TapeEcho::~TapeEcho() = default;

void TapeEcho::prepare (double newRate)
{
    sampleRate = newRate > 0.0 ? newRate : 44100.0;
    const auto length = (size_t) (4.0 * sampleRate) + 16;
    bufferL.assign (length, 0.0f);
    bufferR.assign (length, 0.0f);
    reset();
}

void TapeEcho::reset()
{
    std::fill (bufferL.begin(), bufferL.end(), 0.0f);
    std::fill (bufferR.begin(), bufferR.end(), 0.0f);
    writeIndex = 0;
    delay = 0.0;
    wowPhase = flutterPhase = 0.0;
    colourL = colourR = 0.0f;
    lowCutL = lowCutR = 0.0f;
    colour2L = colour2R = 0.0f;
    reversePhase = 0.0;
}

void TapeEcho::process (const float* inL, const float* inR, float* outL, float* outR, int n, const Params& p)
{
    if (bufferL.empty() || bufferR.empty())
        return;

    const int t = std::clamp (p.type, 0, 3);
    if (t != lastType)
    {
        lastType = t;
        reset();
    }

    const int size = (int) bufferL.size();
    const double maxDelay = size - 8;
    const bool reverse = t == 3;
    const bool bucket = t == 2;
    const bool digital = t == 1;

    double target = std::min (p.delaySamples, reverse ? size / 2 - 8.0 : maxDelay);
    if (! (target >= 1.0)) // also catches a target that is not a number
        target = 1.0;
    if (delay <= 0.0)
        delay = target;

    const double sr = sampleRate;
    const double glideTime = digital ? 0.01 : 0.12;
    float corner = bucket ? std::min (p.colourHz, 3000.0f) : p.colourHz;
    corner = std::clamp (corner, 200.0f, 16000.0f);
    const double lowCutHz = digital ? 30.0 : (bucket ? 140.0 : 90.0);
    const float wowAmount = std::clamp (p.wow, 0.0f, 1.0f);
    const double u = t == 0 ? wowAmount : (bucket ? 0.35 * wowAmount : 0.0);
    const double slowRate = bucket ? 0.9 : 0.55;
    const float k = bucket ? 1.8f : 1.1f;

    const double g = 1.0 - std::exp (-1.0 / (glideTime * sr));
    const float c = (float) (1.0 - std::exp (-twoPi * corner / sr));
    const float h = (float) (1.0 - std::exp (-twoPi * lowCutHz / sr));
    const float f = std::clamp (p.feedback, 0.0f, 1.05f);
    const bool hardClip = digital && f <= 1.0f;
    const double wowDepth = 0.0035 * sr, flutterDepth = 0.0006 * sr;
    const double slowInc = slowRate / sr, fastInc = 6.3 / sr;

    // Wow and flutter as rotating phasors, set from the exact phases at the start of each
    // call and every 256 samples after; the steps are set once per call.
    const bool wobbles = ! reverse && u != 0.0;
    Loop s;
    if (wobbles)
    {
        s.wow.set (twoPi * wowPhase, twoPi * slowInc);
        s.flutter.set (twoPi * flutterPhase, twoPi * fastInc);
    }

    s.inL = inL;
    s.inR = inR;
    s.outL = outL;
    s.outR = outR;
    s.bl = bufferL.data();
    s.br = bufferR.data();
    s.size = size;
    s.maxDelay = maxDelay;
    s.target = target;
    s.g = g;
    s.u = u;
    s.wowDepth = wowDepth;
    s.flutterDepth = flutterDepth;
    s.slowInc = slowInc;
    s.fastInc = fastInc;
    s.c = c;
    s.h = h;
    s.f = f;
    s.k = k;
    s.mix = p.mix;
    s.at = writeIndex;
    s.glide = delay;
    s.colour = Pair { colourL, colourR, 0.0f, 0.0f };
    s.colour2 = Pair { colour2L, colour2R, 0.0f, 0.0f };
    s.lowCut = Pair { lowCutL, lowCutR, 0.0f, 0.0f };
    s.slow = wowPhase;
    s.fast = flutterPhase;
    s.headPhase = reversePhase;

    // One loop per combination of the per-call switches, so none of them is tested per sample.
    const bool pingPong = p.pingPong;
    if (reverse)
    {
        if (pingPong)
            runLoop<true, false, false, true, false> (s, n);
        else
            runLoop<true, false, false, false, false> (s, n);
    }
    else if (bucket)
    {
        if (pingPong)
            wobbles ? runLoop<false, true, false, true, true> (s, n)
                    : runLoop<false, true, false, true, false> (s, n);
        else
            wobbles ? runLoop<false, true, false, false, true> (s, n)
                    : runLoop<false, true, false, false, false> (s, n);
    }
    else if (hardClip)
    {
        if (pingPong)
            runLoop<false, false, true, true, false> (s, n);
        else
            runLoop<false, false, true, false, false> (s, n);
    }
    else
    {
        if (pingPong)
            wobbles ? runLoop<false, false, false, true, true> (s, n)
                    : runLoop<false, false, false, true, false> (s, n);
        else
            wobbles ? runLoop<false, false, false, false, true> (s, n)
                    : runLoop<false, false, false, false, false> (s, n);
    }

    const int at = s.at;
    const double glide = s.glide;
    const Pair colour = s.colour, colour2 = s.colour2, lowCut = s.lowCut;
    const double slow = s.slow, fast = s.fast, headPhase = s.headPhase;
    writeIndex = at;
    delay = glide;
    colourL = colour[0];
    colourR = colour[1];
    colour2L = colour2[0];
    colour2R = colour2[1];
    lowCutL = lowCut[0];
    lowCutR = lowCut[1];
    wowPhase = slow;
    flutterPhase = fast;
    reversePhase = headPhase;
}
} // namespace vorn
