// Block times as shares of the block's deadline (its length in time) at the moments where one block
// may do more than its neighbours: ECO or ESPACIO switched on, ECO TYPE or SPACE TYPE changed
// while they play, the first blocks after prepareToPlay with a fresh sound (every factory preset,
// and RANDOM rolls), and the blocks after a preset or a RANDOM roll while playing. It drives the
// processor as a host does: parameters set between blocks, one note held, 64-sample blocks.
//
//   bench_deadline [--rates 48000,96000,192000,768000] [--block 64] [--runs 5] [--rolls 40]
//
// Each figure is the least over the runs (the run least disturbed by a busy machine) of the
// thread's CPU time for the block, divided by the block's length in time: 1.0 is a dropout.
//   switch lines:  the median and the slowest block of the 32 before the change, the block that
//                  sees it, and the median and the slowest of the 32 after it (an effect switched
//                  on costs its share from then on; the slowest blocks are those with a control
//                  tick).
//   fresh sounds:  the first block after prepareToPlay (the slowest sound, which one, and INIT),
//                  and the slowest of the seven after it.
//   while playing: the slowest of the eight blocks after a preset or a roll (the slowest sound).
// The last line says whether every block after prepareToPlay, a preset or a roll stayed within
// half its deadline at 192 kHz.

#include "bench/BenchArguments.h"
#include "editor/RandomRoll.h"
#include "processor/VornTarneloProcessor.h"
#include "sound/FactoryPresets.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace pid = vorn::tarnelo::pid;

namespace
{
double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1e-9 * (double) t.tv_nsec;
}

/** The processor, a block buffer and the deadline; plays blocks and times them. */
struct Host
{
    Host (VornTarneloProcessor& p, double sampleRate, int blockSize)
        : processor (p), rate (sampleRate), buffer (2, blockSize), deadline (blockSize / sampleRate)
    {
        midi.ensureSize (256);
    }

    /** One block, with a note held from it when `note` is set; its time as a share of the deadline. */
    double block (bool note = false)
    {
        midi.clear();
        if (note)
        {
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 123, 0), 0);
            midi.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100), 0);
        }
        const double t0 = threadSeconds();
        processor.processBlock (buffer, midi);
        return (threadSeconds() - t0) / deadline;
    }

    void prepare() { processor.prepareToPlay (rate, buffer.getNumSamples()); }

    VornTarneloProcessor& processor;
    double rate;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    double deadline;
};

double median (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    return v[v.size() / 2];
}

double slowest (const std::vector<double>& v, size_t from = 0)
{
    return v.size() > from ? *std::max_element (v.begin() + (long) from, v.end()) : 0.0;
}

/** Keeps, figure by figure, the least over the runs. */
void keepLeast (std::vector<double>& least, const std::vector<double>& run)
{
    if (least.empty())
        least = run;
    for (size_t i = 0; i < least.size(); ++i)
        least[i] = std::min (least[i], run[i]);
}

//==================================================================================================
// Switches: a heavy sound (a chord on the plate, REVERSE echo, SHIMMER room, both off at first),
// then ECO on, ESPACIO on, ECO TYPE changed, SPACE TYPE changed, 48 blocks apart.

struct Change
{
    const char* name;
    int index;
    float value;
};

const Change changes[] = {
    { "ECO switched on", pid::ecoOn, 1.0f },
    { "ESPACIO switched on", pid::spaceOn, 1.0f },
    { "ECO TYPE changed", pid::ecoType, 1.0f },
    { "SPACE TYPE changed", pid::spaceType, 5.0f },
};
constexpr int around = 32;

void setSound (VornTarneloProcessor& p, const vorn::tarnelo::Values& v)
{
    p.setValues (v, "BENCH");
}

vorn::tarnelo::Values switchSound()
{
    vorn::tarnelo::Values v = vorn::tarnelo::getFactoryPresets()[0].values;
    v[pid::genOn] = 1.0f;
    v[pid::genChord] = 1.0f;
    v[pid::ecoOn] = 0.0f;
    v[pid::ecoType] = 3.0f;
    v[pid::ecoFeedback] = 0.7f;
    v[pid::spaceOn] = 0.0f;
    v[pid::spaceType] = 4.0f;
    return v;
}

/** Per change: the median and the slowest before, the block of the change, the median and the
    slowest after. */
std::vector<double> runSwitches (VornTarneloProcessor& p, Host& host)
{
    setSound (p, switchSound());
    host.prepare();
    std::vector<double> figures;
    host.block (true);
    for (int i = 0; i < 2 * around; ++i)
        host.block();
    for (const auto& change : changes)
    {
        std::vector<double> before, after;
        for (int i = 0; i < around; ++i)
            before.push_back (host.block());
        p.setParameterPlain (change.index, change.value);
        const double at = host.block();
        for (int i = 0; i < around; ++i)
            after.push_back (host.block());
        figures.insert (figures.end(), { median (before), slowest (before), at, median (after), slowest (after) });
    }
    return figures;
}

//==================================================================================================
// Fresh sounds: each factory preset and each roll set, then prepareToPlay, then eight blocks.
// While playing: each set between blocks, then eight blocks.

/** The sounds in turn: the factory presets, then RANDOM rolls (every part, the widest amount),
    each from the one before, from a fixed seed. */
std::vector<vorn::tarnelo::Values> sounds (int rolls)
{
    std::vector<vorn::tarnelo::Values> all;
    for (const auto& preset : vorn::tarnelo::getFactoryPresets())
        all.push_back (preset.values);
    const juce::StringArray parts { "TONE", "PLATE", "POINTS", "SALT", "ECO", "MOVE", "FX", "SPACE", "HAIL" };
    juce::Random random (36);
    auto v = all.front();
    for (int i = 0; i < rolls; ++i)
    {
        v = vorn::tarnelo::randomroll::roll (v, parts, 1.0f, random);
        all.push_back (v);
    }
    return all;
}

/** Per sound: the first block after prepareToPlay, and the slowest of the next seven. */
std::vector<double> runFresh (VornTarneloProcessor& p, Host& host, const std::vector<vorn::tarnelo::Values>& all)
{
    std::vector<double> figures;
    for (const auto& v : all)
    {
        setSound (p, v);
        host.prepare();
        std::vector<double> times;
        for (int i = 0; i < 8; ++i)
            times.push_back (host.block (i == 0));
        figures.insert (figures.end(), { times[0], slowest (times, 1) });
    }
    return figures;
}

/** Per sound: the slowest of the eight blocks after it is set while playing. */
std::vector<double> runPlaying (VornTarneloProcessor& p, Host& host, const std::vector<vorn::tarnelo::Values>& all)
{
    host.prepare();
    std::vector<double> figures;
    for (const auto& v : all)
    {
        setSound (p, v);
        std::vector<double> times;
        for (int i = 0; i < 8; ++i)
            times.push_back (host.block (i == 0));
        figures.push_back (slowest (times));
    }
    return figures;
}

juce::String soundName (size_t index)
{
    const auto& presets = vorn::tarnelo::getFactoryPresets();
    return index < presets.size() ? presets[index].name : "RANDOM roll " + juce::String ((int) (index - presets.size() + 1));
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const bench::Arguments args (argc, argv);
    juce::StringArray rateList;
    rateList.addTokens (args.get ("--rates", "48000,96000,192000,768000"), ",", "");
    const int blockSize = juce::jlimit (1, 4096, (int) args.number ("--block", 64));
    const int runs = std::max (1, (int) args.number ("--runs", 5));
    const int rolls = std::max (0, (int) args.number ("--rolls", 40));

    VornTarneloProcessor processor;
    const auto all = sounds (rolls);
    std::printf ("block times as shares of the deadline, %d-sample blocks, least of %d runs\n", blockSize, runs);
    bool withinHalf = true;
    bool measured192 = false;

    for (const auto& rateText : rateList)
    {
        const double rate = bench::Arguments::numberIn (rateText, 0.0);
        if (rate <= 0.0)
            continue;
        Host host (processor, rate, blockSize);
        std::vector<double> switches, fresh, playing;
        for (int run = 0; run < runs; ++run)
        {
            keepLeast (switches, runSwitches (processor, host));
            keepLeast (fresh, runFresh (processor, host, all));
            keepLeast (playing, runPlaying (processor, host, all));
        }

        std::printf ("%.0f Hz (deadline %.1f us)\n", rate, host.deadline * 1e6);
        for (size_t c = 0; c < std::size (changes); ++c)
        {
            const double* f = switches.data() + 5 * c;
            std::printf ("  %-20s  before %6.3f (slowest %6.3f)   its block %7.3f   after %6.3f (slowest %6.3f)\n",
                         changes[c].name, f[0], f[1], f[2], f[3], f[4]);
        }

        size_t first = 0, later = 0, busiest = 0;
        for (size_t s = 0; s < all.size(); ++s)
        {
            first = fresh[2 * s] > fresh[2 * first] ? s : first;
            later = fresh[2 * s + 1] > fresh[2 * later + 1] ? s : later;
            busiest = playing[s] > playing[busiest] ? s : busiest;
        }
        std::printf ("  after prepareToPlay:  first block %7.3f (%s; INIT %.3f)   slowest of the next seven %6.3f (%s)\n",
                     fresh[2 * first], soundName (first).toRawUTF8(), fresh[0], fresh[2 * later + 1], soundName (later).toRawUTF8());
        std::printf ("  while playing:        slowest block after a preset or a roll %6.3f (%s)\n", playing[busiest],
                     soundName (busiest).toRawUTF8());

        if (rate == 192000.0 && blockSize == 64)
        {
            measured192 = true;
            withinHalf = fresh[2 * first] <= 0.5 && fresh[2 * later + 1] <= 0.5 && playing[busiest] <= 0.5;
        }
    }
    if (measured192)
        std::printf ("192 kHz, 64 samples: every block after prepareToPlay, a preset or a roll %s half its deadline\n",
                     withinHalf ? "within" : "NOT within");
    return 0;
}
