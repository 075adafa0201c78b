#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace fxtest
{
constexpr double twoPi = 6.283185307179586476925286766559;

/** What an effect added, per channel. */
struct Wet
{
    std::vector<float> left, right;
};

/** A held chord (four detuned partials per channel, L and R slightly apart) with a short
    silence at the start, peaking a little under 1: loud enough to drive every effect. */
struct Chord
{
    std::vector<float> left, right;

    Chord (double sampleRate, int samples, float level = 0.8f)
        : left ((size_t) samples), right ((size_t) samples)
    {
        const double freqs[4] = { 110.0, 138.6, 164.8, 659.3 };
        for (int i = 0; i < samples; ++i)
        {
            double l = 0.0, r = 0.0;
            for (int k = 0; k < 4; ++k)
            {
                l += std::sin (twoPi * freqs[k] * i / sampleRate);
                r += std::sin (twoPi * freqs[k] * 1.003 * i / sampleRate + 0.3 * k);
            }
            left[(size_t) i] = (float) (level * l / 4.0);
            right[(size_t) i] = (float) (level * r / 4.0);
        }
    }
};

inline std::vector<float> sine (double freq, double sampleRate, int samples, float level)
{
    std::vector<float> out ((size_t) samples);
    for (int i = 0; i < samples; ++i)
        out[(size_t) i] = (float) (level * std::sin (twoPi * freq * i / sampleRate));
    return out;
}

inline double rms (const std::vector<float>& v, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) v[i] * v[i];
    return to > from ? std::sqrt (sum / (double) (to - from)) : 0.0;
}

/** Level of one frequency in a stretch of signal (Goertzel), as the amplitude of a sine. */
inline double toneLevel (const std::vector<float>& v, size_t from, size_t to, double freq, double sampleRate)
{
    const double w = twoPi * freq / sampleRate;
    const double coeff = 2.0 * std::cos (w);
    double s1 = 0.0, s2 = 0.0;
    for (size_t i = from; i < to; ++i)
    {
        const double s = v[i] + coeff * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    return 2.0 * std::sqrt (std::max (power, 0.0)) / (double) (to - from);
}

inline bool allFinite (const std::vector<float>& v)
{
    for (float x : v)
        if (! std::isfinite (x))
            return false;
    return true;
}

inline float peak (const std::vector<float>& v)
{
    float p = 0.0f;
    for (float x : v)
        p = std::max (p, std::abs (x));
    return p;
}
} // namespace fxtest
