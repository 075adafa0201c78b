#include "engine/fx/TapeEcho.h"
#include "engine/fx/Phasor.h"
#include "engine/fx/Saturate.h"

#include <algorithm>
#include <cmath>

namespace vorn
{
namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

// 4-point Catmull-Rom read at fractional position r (0 <= r < n) of two circular buffers of
// equal length.
inline void cubicReadPair (const float* left, const float* right, int n, double r, float& outLeft, float& outRight) noexcept
{
    int i = (int) r;
    const float x = (float) (r - i);
    if (i >= n)
        i -= n;
    const int im1 = i == 0 ? n - 1 : i - 1;
    const int i1 = i + 1 >= n ? i + 1 - n : i + 1;
    const int i2 = i + 2 >= n ? i + 2 - n : i + 2;
    auto read = [&] (const float* buf) {
        const float ym1 = buf[im1], y0 = buf[i], y1 = buf[i1], y2 = buf[i2];
        return ((((y2 - ym1) * 0.5f + (y0 - y1) * 1.5f) * x + (ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2)) * x
                + (y1 - ym1) * 0.5f) * x + y0;
    };
    outLeft = read (left);
    outRight = read (right);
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

    float* const bl = bufferL.data();
    float* const br = bufferR.data();
    const float mix = p.mix;
    const bool pingPong = p.pingPong;

    // Colour, low cut and saturation of one tap on its way back into the line.
    auto feedbackPath = [&] (float y, float& colour, float& colour2, float& lowCut, float& wet) -> float
    {
        colour += (y - colour) * c;
        float z = colour;
        if (bucket)
        {
            colour2 += (colour - colour2) * c;
            z = colour2;
        }
        lowCut += (z - lowCut) * h;
        const float v = z - lowCut;
        wet = bucket ? v : y;
        const float s = f * v;
        if (hardClip)
            return std::clamp (s, -2.0f, 2.0f);
        return saturate (s * k) / k;
    };

    // Wow and flutter as rotating phasors, set from the exact phases at the start of each
    // call and every 256 samples after.
    const bool wobbles = ! reverse && u != 0.0;
    Phasor wow, flutter;
    auto syncWobble = [&] (double slowPhase, double fastPhase) {
        wow.set (twoPi * slowPhase, twoPi * slowInc);
        flutter.set (twoPi * fastPhase, twoPi * fastInc);
    };
    if (wobbles)
        syncWobble (wowPhase, flutterPhase);

    int at = writeIndex;
    double glide = delay;
    float cl = colourL, cr = colourR, c2l = colour2L, c2r = colour2R, lcl = lowCutL, lcr = lowCutR;
    double slow = wowPhase, fast = flutterPhase, back = reversePhase;

    for (int i = 0; i < n; ++i)
    {
        glide += (target - glide) * g;

        float yL = 0.0f, yR = 0.0f;
        if (! reverse)
        {
            double d = glide;
            if (wobbles)
            {
                if ((i & 255) == 255)
                    syncWobble (slow, fast);
                d += u * (wowDepth * wow.s + flutterDepth * flutter.s);
                wow.next();
                flutter.next();
            }
            d = std::clamp (d, 1.0, maxDelay);
            double r = at - d;
            if (r < 0.0)
                r += size;
            cubicReadPair (bl, br, size, r, yL, yR);
        }
        else
        {
            const double sweep = std::max (glide, 64.0);
            for (int head = 0; head < 2; ++head)
            {
                double q = back + head * 0.5;
                if (q >= 1.0)
                    q -= 1.0;
                const double d = std::clamp (2.0 * q * sweep + 1.0, 1.0, maxDelay);
                double r = at - d;
                if (r < 0.0)
                    r += size;
                const float w = (float) (1.0 - std::abs (2.0 * q - 1.0));
                float hl, hr;
                cubicReadPair (bl, br, size, r, hl, hr);
                yL += w * hl;
                yR += w * hr;
            }
            back += 1.0 / sweep;
            if (back >= 1.0)
                back -= 1.0;
        }

        float wL = 0.0f, wR = 0.0f;
        const float sL = feedbackPath (yL, cl, c2l, lcl, wL);
        const float sR = feedbackPath (yR, cr, c2r, lcr, wR);

        const float a = inL != nullptr ? inL[i] : 0.0f;
        const float b = inR != nullptr ? inR[i] : 0.0f;
        if (pingPong)
        {
            bl[at] = (a + b) * 0.5f + sR;
            br[at] = sL;
        }
        else
        {
            bl[at] = a + sL;
            br[at] = b + sR;
        }

        outL[i] += mix * wL;
        outR[i] += mix * wR;

        if (++at >= size)
            at = 0;
        slow += slowInc;
        if (slow >= 1.0)
            slow -= 1.0;
        fast += fastInc;
        if (fast >= 1.0)
            fast -= 1.0;
    }

    writeIndex = at;
    delay = glide;
    colourL = cl;
    colourR = cr;
    colour2L = c2l;
    colour2R = c2r;
    lowCutL = lcl;
    lowCutR = lcr;
    wowPhase = slow;
    flutterPhase = fast;
    reversePhase = back;
}
} // namespace vorn
