#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/Engine.h"
#include "sound/ParamSpec.h"

namespace enginetest
{
using vorn::tarnelo::Engine;
using vorn::tarnelo::Transport;
using vorn::tarnelo::Values;
namespace pid = vorn::tarnelo::pid;

/** ln 1000: a decay time is the time to fall by 60 dB. */
constexpr double ln1000 = 6.907755;

/** Every parameter at its default. */
inline Values defaultValues()
{
    Values v {};
    for (int i = 0; i < vorn::tarnelo::numParams; ++i)
        v[(size_t) i] = vorn::tarnelo::getParamSpec (i).defaultValue;
    return v;
}

/** A MIDI event at an absolute sample position of a render. */
struct Event
{
    long position = 0;
    juce::MidiMessage message;
};

inline Event noteOn (long at, int note, int velocity = 100) { return { at, juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity) }; }
inline Event noteOff (long at, int note) { return { at, juce::MidiMessage::noteOff (1, note) }; }
inline Event controller (long at, int number, int value) { return { at, juce::MidiMessage::controllerEvent (1, number, value) }; }

/** An engine with a stereo output, rendered in blocks; keeps everything it rendered. */
struct Rig
{
    explicit Rig (double rate = 48000.0, int channels = 2) : engine (std::make_unique<Engine>()), numChannels (channels)
    {
        engine->prepare (rate);
        sampleRate = rate;
    }

    /** Renders `samples` more samples in blocks of `blockSize`; events are given by absolute
        position counted from the start of the rig's first render. */
    void render (const Values& values, long samples, int blockSize = 256, const std::vector<Event>& events = {},
                 const Transport& transport = {})
    {
        juce::AudioBuffer<float> buffer (numChannels, blockSize);
        for (long done = 0; done < samples; done += blockSize)
        {
            const int n = (int) std::min<long> (blockSize, samples - done);
            buffer.setSize (numChannels, n, false, false, true);
            juce::MidiBuffer midi;
            for (const auto& e : events)
                if (e.position >= rendered && e.position < rendered + n)
                    midi.addEvent (e.message, (int) (e.position - rendered));
            engine->process (values, buffer, midi, transport);
            for (int c = 0; c < numChannels; ++c)
                out[(size_t) c].insert (out[(size_t) c].end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + n);
            rendered += n;
        }
    }

    const std::vector<float>& left() const { return out[0]; }
    const std::vector<float>& right() const { return out[numChannels > 1 ? 1 : 0]; }

    std::unique_ptr<Engine> engine;
    int numChannels = 2;
    double sampleRate = 48000.0;
    long rendered = 0;
    std::vector<float> out[2];
};

/** Values with the echo and the reverb off, so what is heard is the plate and the tones. */
inline Values dryValues()
{
    auto v = defaultValues();
    v[pid::ecoOn] = 0.0f;
    v[pid::spaceOn] = 0.0f;
    return v;
}

/** A plate kept busy for the salt: the generator driving a chord, loose grains, full JUMP and KICK,
    a tilt, no movement and no effects. */
inline Values busyPlate (int shape, bool strike, bool rim)
{
    auto v = dryValues();
    v[pid::moveOn] = 0.0f;
    v[pid::fxOn] = 0.0f;
    v[pid::plateShape] = (float) shape;
    v[pid::genOn] = 1.0f;
    v[pid::genChord] = 4.0f;
    v[pid::toneMode] = strike ? 1.0f : 0.0f;
    v[pid::toneLevel] = 1.0f;
    v[pid::toneSustain] = 1.0f;
    v[pid::saltGrip] = 0.05f;
    v[pid::saltJump] = 1.0f;
    v[pid::saltKick] = 1.0f;
    v[pid::saltTilt] = 0.4f;
    v[pid::saltRim] = rim ? 1.0f : 0.0f;
    v[pid::saltTune] = 0.6f;
    v[pid::granOn] = 0.0f;
    return v;
}

/** Power of `signal` at `hz` over [start, start + length), Hann-windowed. */
inline double powerAt (const std::vector<float>& signal, long start, long length, double hz, double rate)
{
    const double w = 2.0 * juce::MathConstants<double>::pi * hz / rate;
    const double coeff = 2.0 * std::cos (w);
    double s1 = 0.0, s2 = 0.0;
    for (long i = 0; i < length; ++i)
    {
        const double window = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * (double) i / (double) (length - 1));
        const double s0 = window * (double) signal[(size_t) (start + i)] + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - coeff * s1 * s2;
}

/** Index of the first sample that is not exactly zero, or -1. */
inline long firstSound (const std::vector<float>& signal)
{
    for (size_t i = 0; i < signal.size(); ++i)
        if (signal[i] != 0.0f)
            return (long) i;
    return -1;
}

inline bool allFinite (const std::vector<float>& signal)
{
    for (float x : signal)
        if (! std::isfinite (x))
            return false;
    return true;
}

inline double rms (const std::vector<float>& signal, long start, long length)
{
    double sum = 0.0;
    for (long i = start; i < start + length; ++i)
        sum += (double) signal[(size_t) i] * (double) signal[(size_t) i];
    return std::sqrt (sum / (double) std::max (1L, length));
}
} // namespace enginetest
