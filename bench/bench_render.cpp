// Offline render benchmark for the plate engine.
//
//   bench_render [--scenario strike|chord|worst|heaviest|all] [--rate 48000] [--block 256]
//                [--seconds 10] [--runs 5] [--set id=value ...] [--note N[@seconds]]
//                [--no-fx] [--narrow] [--wav file.wav] [--hash]
//
// Prints, per scenario, the real-time factor (seconds of audio per second of CPU, the median of
// the runs) and the slowest block, and how busy the plate was on average (modes, live grains,
// landings per second, sounding click voices), so a scenario shows that it is as heavy as its
// name says. --wav writes the last run of the (last) scenario to a file. --hash prints a hash of
// the last run's samples, bit for bit, so that a faster build can show it renders the same.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include <juce_audio_formats/juce_audio_formats.h>

#include "engine/Engine.h"
#include "sound/ParamSpec.h"

using namespace vorn::tarnelo;

namespace
{
struct Note
{
    int note = 57;
    int velocity = 100;
    double at = 0.0;       // seconds
    double length = -1.0;  // seconds held; < 0 held to the end
};

struct Scenario
{
    juce::String name;
    Values values {};
    std::vector<Note> notes;
    bool pictures = false; // an editor asks for a picture every 33 ms
    bool taps = false;     // and taps the plate twice a second
};

Values defaultValues()
{
    Values v {};
    for (int i = 0; i < numParams; ++i)
        v[(size_t) i] = getParamSpec (i).defaultValue;
    return v;
}

void setEffects (Values& v, bool on)
{
    v[pid::ecoOn] = on ? 1.0f : 0.0f;
    v[pid::spaceOn] = on ? 1.0f : 0.0f;
}

Scenario strikeScenario()
{
    Scenario s { "strike: one struck note on the default plate", defaultValues(), {}, false, false };
    s.notes.push_back ({ 57, 100, 0.0, 0.5 });
    return s;
}

Scenario chordScenario()
{
    // No chord has eight notes, so the generator holds MIN7 (four voices) and a held key in
    // BOW mode adds MIN7 on top: eight voices drive all 48 modes of the 110 Hz square plate.
    Scenario s { "chord: 8 voices held on 48 modes", defaultValues(), {}, false, false };
    s.values[pid::genOn] = 1.0f;
    s.values[pid::genChord] = 1.0f;  // MIN7
    s.values[pid::toneMode] = 0.0f;  // BOW
    s.notes.push_back ({ 57, 100, 0.0, -1.0 });
    return s;
}

Scenario worstScenario()
{
    // Everything that costs at once: the chord, every effect at its heaviest setting, LOSS,
    // full salt, the hail at its fastest, the whole movement and an editor asking for pictures.
    Scenario s = chordScenario();
    s.name = "worst: chord + every section at its heaviest";
    auto& v = s.values;
    v[pid::toneWave] = 1.0f;         // TWIN
    v[pid::plateGong] = 1.0f;
    v[pid::plateDamper] = 1.0f;
    v[pid::saltAmount] = 1.0f;
    v[pid::saltJump] = 1.0f;
    v[pid::saltGrip] = 0.0f;
    v[pid::fxOn] = 1.0f;
    v[pid::fxType] = 10.0f;          // FREQ SHIFT
    v[pid::ecoOn] = 1.0f;
    v[pid::ecoType] = 3.0f;          // REVERSE
    v[pid::spaceOn] = 1.0f;
    v[pid::spaceType] = 4.0f;        // SHIMMER
    v[pid::outLoss] = 0.5f;
    v[pid::outWidth] = 1.5f;
    v[pid::moveOn] = 1.0f;
    v[pid::moveOrbit] = 1.0f;
    v[pid::moveDrift] = 1.0f;
    v[pid::moveSize] = 1.0f;
    v[pid::moveTilt] = 1.0f;
    v[pid::granOn] = 1.0f;
    v[pid::granRate] = 5.0f;         // 1/32
    v[pid::granDensity] = 1.0f;
    s.pictures = true;
    s.taps = true;
    return s;
}

Scenario heaviestScenario()
{
    // The salt at its heaviest on top of everything else: 3000 grains on a loose grip with the
    // longest jumps, every strike kicking them, the longest clicks (all 96 voices busy), the
    // hail striking every 1/32 at the fastest tempo, 48 modes and 8 voices.
    Scenario s = worstScenario();
    s.name = "heaviest: worst + 3000 grains, JUMP 1, KICK 1, 96 click voices, hail 1/32 at 240 BPM";
    auto& v = s.values;
    v[pid::saltOn] = 1.0f;
    v[pid::saltAmount] = 1.0f;
    v[pid::saltGrip] = 0.0f;
    v[pid::saltJump] = 1.0f;
    v[pid::saltKick] = 1.0f;
    v[pid::saltGrain] = 12.0f;       // clicks sound 3.5 x 12 ms: 8 ticks of 12 clicks fill 96 voices
    v[pid::saltTune] = 0.5f;
    v[pid::saltLevel] = 1.0f;
    v[pid::tempo] = 240.0f;
    v[pid::granRate] = 5.0f;         // 1/32
    v[pid::granDensity] = 1.0f;
    v[pid::granEvolve] = 1.0f;
    v[pid::granPath] = 1.0f;
    return s;
}

double cpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1e-9 * (double) t.tv_nsec;
}

struct RunResult
{
    double realTime = 0.0;   // audio seconds per CPU second
    double worstBlock = 0.0; // seconds
    double worstLater = 0.0; // seconds, the first block left out (it meets a cold cache)
    double worstAt = 0.0;    // where that block starts, seconds
    float loudest = 0.0f;
    float peak = 0.0f;
    double meanVoices = 0.0; // click voices sounding at the end of a block, on average
    double meanGrains = 0.0; // live grains
    double meanModes = 0.0;
    double landings = 0.0;   // landings per second, on average
};

bool narrowLanes = false; // --narrow: the plain paths even where eight-lane registers are offered (as VORN_PLAIN_PATH=1)

RunResult render (const Scenario& s, double rate, int blockSize, double seconds, juce::AudioBuffer<float>* keep)
{
    auto engine = std::make_unique<Engine>();
    engine->prepare (rate);
    if (narrowLanes)
        engine->wideLanes = false;

    const auto total = (juce::int64) (seconds * rate);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    Transport transport;
    if (keep != nullptr)
        keep->setSize (2, (int) total);

    RunResult result;
    double busy = 0.0;
    double nextPicture = 0.0, nextTap = 0.25;
    long blocks = 0;

    for (juce::int64 done = 0; done < total; done += blockSize)
    {
        const int n = (int) std::min<juce::int64> (blockSize, total - done);
        if (buffer.getNumSamples() != n)
            buffer.setSize (2, n, false, false, true);

        midi.clear();
        for (const auto& note : s.notes)
        {
            const auto on = (juce::int64) (note.at * rate);
            if (on >= done && on < done + n)
                midi.addEvent (juce::MidiMessage::noteOn (1, note.note, (juce::uint8) note.velocity), (int) (on - done));
            if (note.length >= 0.0)
            {
                const auto off = (juce::int64) ((note.at + note.length) * rate);
                if (off >= done && off < done + n)
                    midi.addEvent (juce::MidiMessage::noteOff (1, note.note), (int) (off - done));
            }
        }

        const double now = (double) done / rate;
        if (s.pictures && now >= nextPicture)
        {
            const juce::SpinLock::ScopedLockType lock (engine->pictureLock);
            engine->pictureWanted = true;
            nextPicture += 0.033;
        }
        if (s.taps && now >= nextTap)
        {
            engine->tapX = 0.3f;
            engine->tapY = 0.6f;
            ++engine->tapCount;
            nextTap += 0.5;
        }

        const double t0 = cpuSeconds();
        engine->process (s.values, buffer, midi, transport);
        const double spent = cpuSeconds() - t0;
        busy += spent;
        result.worstBlock = std::max (result.worstBlock, spent);
        if (done > 0 && spent > result.worstLater)
        {
            result.worstLater = spent;
            result.worstAt = (double) done / rate;
        }
        result.loudest = std::max (result.loudest, engine->peak);

        int sounding = 0;
        for (int left : engine->clicks.voices.samplesLeft)
            sounding += left > 0 ? 1 : 0;
        result.meanVoices += sounding;
        result.meanGrains += engine->salt.liveCount;
        result.meanModes += engine->plate.modeCount;
        result.landings += engine->salt.landingRate;
        ++blocks;

        if (keep != nullptr)
            for (int c = 0; c < 2; ++c)
                keep->copyFrom (c, (int) done, buffer, c, 0, n);
    }

    result.realTime = seconds / std::max (busy, 1e-12);
    const double perBlock = 1.0 / (double) std::max (1L, blocks);
    result.meanVoices *= perBlock;
    result.meanGrains *= perBlock;
    result.meanModes *= perBlock;
    result.landings *= perBlock;
    result.peak = engine->peak;
    return result;
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate)
{
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
    if (stream == nullptr)
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 24, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

bool setValue (Values& v, const juce::String& assignment)
{
    const auto id = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto value = assignment.fromFirstOccurrenceOf ("=", false, false).trim();
    for (int i = 0; i < numParams; ++i)
    {
        if (getParamSpec (i).id == id)
        {
            v[(size_t) i] = value.getFloatValue();
            return true;
        }
    }
    return false;
}

// FNV-1a over the bits of every sample, channel by channel.
std::uint64_t hashAudio (const juce::AudioBuffer<float>& audio)
{
    std::uint64_t h = 1469598103934665603ull;
    for (int c = 0; c < audio.getNumChannels(); ++c)
    {
        const auto* p = reinterpret_cast<const unsigned char*> (audio.getReadPointer (c));
        for (size_t i = 0; i < (size_t) audio.getNumSamples() * sizeof (float); ++i)
            h = (h ^ p[i]) * 1099511628211ull;
    }
    return h;
}
} // namespace

int main (int argc, char** argv)
{
    juce::String which = "all";
    double rate = 48000.0, seconds = 10.0;
    int blockSize = 256, runs = 5;
    bool effects = true, hash = false;
    juce::StringArray settings, notes;
    juce::File wavFile;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        auto next = [&] { return i + 1 < argc ? juce::String (argv[++i]) : juce::String(); };
        if (arg == "--scenario") which = next();
        else if (arg == "--rate") rate = next().getDoubleValue();
        else if (arg == "--block") blockSize = next().getIntValue();
        else if (arg == "--seconds") seconds = next().getDoubleValue();
        else if (arg == "--runs") runs = next().getIntValue();
        else if (arg == "--set") settings.add (next());
        else if (arg == "--note") notes.add (next());
        else if (arg == "--no-fx") effects = false;
        else if (arg == "--hash") hash = true;
        else if (arg == "--narrow") narrowLanes = true;
        else if (arg == "--wav") wavFile = juce::File::getCurrentWorkingDirectory().getChildFile (next());
        else
        {
            std::printf ("usage: bench_render [--scenario strike|chord|worst|heaviest|all] [--rate Hz] [--block n]\n"
                         "       [--seconds s] [--runs n] [--set id=value]... [--note N[@s]]... [--no-fx] [--narrow] [--wav file] [--hash]\n");
            return arg == "--help" ? 0 : 1;
        }
    }
    rate = rate > 0.0 ? rate : 48000.0;
    blockSize = juce::jlimit (1, 1 << 16, blockSize);
    runs = std::max (1, runs);

    std::vector<Scenario> scenarios;
    if (which == "strike" || which == "all") scenarios.push_back (strikeScenario());
    if (which == "chord" || which == "all") scenarios.push_back (chordScenario());
    if (which == "worst" || which == "all") scenarios.push_back (worstScenario());
    if (which == "heaviest" || which == "all") scenarios.push_back (heaviestScenario());
    if (scenarios.empty())
    {
        std::printf ("unknown scenario %s\n", which.toRawUTF8());
        return 1;
    }

    for (auto& s : scenarios)
    {
        if (! effects)
        {
            setEffects (s.values, false);
            s.values[pid::fxOn] = 0.0f;
            s.name << " (no effects)";
        }
        for (const auto& a : settings)
            if (! setValue (s.values, a))
                std::printf ("unknown parameter in %s\n", a.toRawUTF8());
        if (! notes.isEmpty())
        {
            s.notes.clear();
            for (const auto& spec : notes)
                s.notes.push_back ({ spec.upToFirstOccurrenceOf ("@", false, false).getIntValue(), 100,
                                     spec.containsChar ('@') ? spec.fromFirstOccurrenceOf ("@", false, false).getDoubleValue() : 0.0,
                                     -1.0 });
        }
    }

    std::printf ("rate %.0f Hz, blocks of %d, %.1f s of audio, %d runs\n", rate, blockSize, seconds, runs);
    juce::AudioBuffer<float> audio;
    for (const auto& s : scenarios)
    {
        std::vector<double> factors;
        double worst = 0.0, worstLater = 0.0, worstAt = 0.0;
        float peak = 0.0f;
        RunResult lastRun;
        for (int r = 0; r < runs; ++r)
        {
            const bool last = r == runs - 1 && (wavFile != juce::File() || hash);
            const auto result = render (s, rate, blockSize, seconds, last ? &audio : nullptr);
            factors.push_back (result.realTime);
            worst = std::max (worst, result.worstBlock);
            if (result.worstLater > worstLater)
            {
                worstLater = result.worstLater;
                worstAt = result.worstAt;
            }
            peak = result.loudest;
            lastRun = result;
        }
        std::sort (factors.begin(), factors.end());
        const double median = factors[factors.size() / 2];
        const double blockSeconds = blockSize / rate;
        std::printf ("%s\n    %.1fx real time (median; runs %.1f..%.1f)   worst block %.1f us = %.2f %% of its %.2f ms"
                     " (after the first: %.1f us at %.3f s)   loudest %.3f\n",
                     s.name.toRawUTF8(), median, factors.front(), factors.back(), worst * 1e6,
                     100.0 * worst / blockSeconds, blockSeconds * 1e3, worstLater * 1e6, worstAt, peak);
        std::printf ("    on average: %.1f modes, %.0f live grains, %.0f landings/s, %.1f of 96 click voices sounding\n",
                     lastRun.meanModes, lastRun.meanGrains, lastRun.landings, lastRun.meanVoices);
        if (hash)
            std::printf ("    hash %016llx\n", (unsigned long long) hashAudio (audio));
    }

    if (wavFile != juce::File())
    {
        if (writeWav (wavFile, audio, rate))
            std::printf ("wrote %s\n", wavFile.getFullPathName().toRawUTF8());
        else
            std::printf ("could not write %s\n", wavFile.getFullPathName().toRawUTF8());
    }
    return 0;
}
