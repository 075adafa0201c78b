// Audition of the factory presets: renders every preset offline through the plate engine with
// one fixed phrase and prints its level and brightness, so that levels and likeness can be
// compared at a glance. Optionally writes one WAV file per preset.
//
//   bench_presets [--wav FOLDER] [--rate HZ] [--seconds S] [--only PROGRAM]
//
// The phrase: the generator groups (FIGURES, TONES) hold their own chord for the whole
// phrase; every other preset is played five notes (each note sounds the preset's chord);
// the GRANIZO presets also run their hail, which the standalone beat clock drives.
// Each line also names the plate mode that rings strongest at the phrase's end (for the
// FIGURES presets, the figure the salt draws), counts the salt's landings and the grains left.

#include "engine/Engine.h"
#include "sound/FactoryPresets.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <memory>
#include <vector>

using namespace vorn::tarnelo;

namespace
{
struct Options
{
    juce::File wavFolder;
    double rate = 48000.0;
    double seconds = 6.0;
    int only = -1;
};

struct Figures
{
    float peakDb = -200.0f;
    float rmsDb = -200.0f;
    float centroidHz = 0.0f;
    int strongestMode = -1; ///< the plate mode with the most energy at the phrase's end
    double landings = 0.0;  ///< salt landings over the phrase
    int grainsLeft = 0;     ///< grains still on the plate at the phrase's end
};

bool isGeneratorGroup (const Preset& p)
{
    return p.category == "FIGURES" || p.category == "TONES";
}

// Note on times (s), note numbers and lengths (s) of the phrase.
struct PhraseNote
{
    double start, length;
    int note;
};
const PhraseNote phrase[] {
    { 0.0, 0.35, 45 }, { 0.5, 0.35, 48 }, { 1.0, 0.35, 52 }, { 1.5, 0.35, 55 }, { 2.5, 1.0, 57 },
};

juce::MidiBuffer midiForBlock (const Preset& p, int blockStart, int n, double rate)
{
    juce::MidiBuffer midi;
    if (isGeneratorGroup (p))
        return midi;
    for (const auto& note : phrase)
    {
        const int on = (int) std::lround (note.start * rate);
        const int off = (int) std::lround ((note.start + note.length) * rate);
        if (on >= blockStart && on < blockStart + n)
            midi.addEvent (juce::MidiMessage::noteOn (1, note.note, (juce::uint8) 100), on - blockStart);
        if (off >= blockStart && off < blockStart + n)
            midi.addEvent (juce::MidiMessage::noteOff (1, note.note), off - blockStart);
    }
    return midi;
}

void fft (std::vector<std::complex<double>>& a)
{
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1)
    {
        const double angle = -2.0 * juce::MathConstants<double>::pi / (double) len;
        const std::complex<double> step (std::cos (angle), std::sin (angle));
        for (size_t i = 0; i < n; i += len)
        {
            std::complex<double> w (1.0);
            for (size_t k = 0; k < len / 2; ++k)
            {
                const auto u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

// Magnitude-weighted mean frequency of the mono sum, over Hann-windowed frames.
float spectralCentroid (const juce::AudioBuffer<float>& audio, double rate)
{
    constexpr size_t frame = 4096;
    std::vector<double> magnitude (frame / 2, 0.0);
    std::vector<std::complex<double>> work (frame);
    const int total = audio.getNumSamples();
    for (int start = 0; start + (int) frame <= total; start += (int) frame / 2)
    {
        for (size_t i = 0; i < frame; ++i)
        {
            const double w = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * (double) i / (double) frame);
            const int s = start + (int) i;
            work[i] = w * 0.5 * (audio.getSample (0, s) + audio.getSample (1, s));
        }
        fft (work);
        for (size_t k = 0; k < frame / 2; ++k)
            magnitude[k] += std::abs (work[k]);
    }
    double sum = 0.0, weighted = 0.0;
    for (size_t k = 1; k < frame / 2; ++k)
    {
        sum += magnitude[k];
        weighted += magnitude[k] * (double) k * rate / (double) frame;
    }
    return sum > 0.0 ? (float) (weighted / sum) : 0.0f;
}

float toDb (double x)
{
    return x > 1e-10 ? (float) (20.0 * std::log10 (x)) : -200.0f;
}

Figures render (const Preset& p, const Options& options, juce::AudioBuffer<float>& audio)
{
    auto engine = std::make_unique<Engine>();
    engine->prepare (options.rate);
    const int total = (int) std::lround (options.seconds * options.rate);
    audio.setSize (2, total);
    audio.clear();

    Transport transport; // the standalone: the beat clock runs at the tempo parameter
    constexpr int blockSize = 512;
    juce::AudioBuffer<float> block (2, blockSize);
    for (int start = 0; start < total; start += blockSize)
    {
        const int n = std::min (blockSize, total - start);
        block.setSize (2, n, false, false, true);
        engine->process (p.values, block, midiForBlock (p, start, n, options.rate), transport);
        for (int ch = 0; ch < 2; ++ch)
            audio.copyFrom (ch, start, block, ch, 0, n);
    }

    Figures f;
    float strongest = 0.0f;
    for (int k = 0; k < engine->plate.modeCount; ++k)
    {
        const float e = engine->plate.modeRe[k] * engine->plate.modeRe[k] + engine->plate.modeIm[k] * engine->plate.modeIm[k];
        if (e > strongest)
        {
            strongest = e;
            f.strongestMode = k;
        }
    }
    f.landings = engine->salt.landingTotal;
    f.grainsLeft = engine->salt.liveCount;

    double sumSquares = 0.0;
    float peak = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
    {
        const float* d = audio.getReadPointer (ch);
        for (int i = 0; i < total; ++i)
        {
            sumSquares += (double) d[i] * d[i];
            peak = std::max (peak, std::abs (d[i]));
        }
    }
    f.peakDb = toDb (peak);
    f.rmsDb = toDb (std::sqrt (sumSquares / (2.0 * total)));
    f.centroidHz = spectralCentroid (audio, options.rate);
    return f;
}

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 24, {}, 0));
    if (writer == nullptr)
        return;
    stream.release(); // the writer owns it now
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

Options parse (int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        const bool hasValue = i + 1 < argc;
        if (arg == "--wav" && hasValue)
            o.wavFolder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
        else if (arg == "--rate" && hasValue)
            o.rate = juce::jmax (8000.0, juce::String (argv[++i]).getDoubleValue());
        else if (arg == "--seconds" && hasValue)
            o.seconds = juce::jlimit (0.5, 60.0, juce::String (argv[++i]).getDoubleValue());
        else if (arg == "--only" && hasValue)
            o.only = juce::String (argv[++i]).getIntValue();
        else
        {
            std::printf ("usage: bench_presets [--wav FOLDER] [--rate HZ] [--seconds S] [--only PROGRAM]\n");
            std::exit (arg == "--help" ? 0 : 2);
        }
    }
    return o;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce; // message manager for the audio format code
    const auto options = parse (argc, argv);
    if (options.wavFolder != juce::File())
        options.wavFolder.createDirectory();

    const auto& presets = getFactoryPresets();
    std::vector<float> rms;
    std::vector<std::pair<int, Figures>> results;
    juce::AudioBuffer<float> audio;
    std::printf ("prog  name              group     peak dBFS   RMS dBFS   centroid Hz   mode (m, n)   landings  grains\n");
    for (int i = 0; i < (int) presets.size(); ++i)
    {
        if (options.only >= 0 && i != options.only)
            continue;
        const auto& p = presets[(size_t) i];
        const auto f = render (p, options, audio);
        juce::String mode ("-");
        if (f.strongestMode >= 0)
        {
            const auto& m = getShapeTable ((int) std::nearbyint (p.values[pid::plateShape])).modes[(size_t) f.strongestMode];
            mode = juce::String (f.strongestMode) + " (" + juce::String (m.m) + ", " + juce::String (m.n) + ")";
        }
        std::printf ("%4d  %-16s  %-8s  %9.1f  %9.1f  %11.0f   %-12s  %8.0f  %6d\n", i, p.name.toRawUTF8(),
                     p.category.toRawUTF8(), f.peakDb, f.rmsDb, f.centroidHz, mode.toRawUTF8(), f.landings,
                     f.grainsLeft);
        std::fflush (stdout);
        rms.push_back (f.rmsDb);
        results.emplace_back (i, f);
        if (options.wavFolder != juce::File())
            writeWav (options.wavFolder.getChildFile (juce::String (i).paddedLeft ('0', 3) + " "
                                                      + p.name + ".wav"),
                      audio, options.rate);
    }
    if (rms.empty())
        return 0;

    auto sorted = rms;
    std::sort (sorted.begin(), sorted.end());
    const size_t mid = sorted.size() / 2;
    const float median = sorted.size() % 2 ? sorted[mid] : 0.5f * (sorted[mid - 1] + sorted[mid]);
    std::printf ("\nRMS: median %.1f dBFS, lowest %.1f, highest %.1f (window %.1f .. %.1f)\n", median,
                 sorted.front(), sorted.back(), median - 6.0f, median + 6.0f);
    constexpr float ceilingDb = 6.0206f; // the output stage clamps at +-2
    for (const auto& [i, f] : results)
    {
        if (std::abs (f.rmsDb - median) > 6.0f)
            std::printf ("outside the level window: %d %s (%+.1f dB)\n", i,
                         presets[(size_t) i].name.toRawUTF8(), f.rmsDb - median);
        if (f.peakDb >= ceilingDb - 0.01f)
            std::printf ("reaches the output ceiling: %d %s\n", i, presets[(size_t) i].name.toRawUTF8());
    }
    return 0;
}
