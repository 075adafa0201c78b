// What the open editor costs while the instrument plays the 8-voice chord with a full plate of
// salt (3000 grains):
//
//   bench_editor [--runs n] [--seconds s] [--rounds r] [--png folder] [--ticks-only]
//
// - ms per full repaint of the window (every component, painted into an image) at scale 1.0 and
//   1.75, the median of the runs;
// - ms per timer tick (picture copy, ripples, captions, hint, status), the median;
// - with a display: the message thread's CPU time while the editor sits in a window for
//   `seconds` and the audio runs in real time on its own thread, less the same without the
//   editor, as a share of one core: `rounds` times, without and with the editor in turn, so
//   that a change in the machine's load falls on both; the median of the differences.
// --png writes the window at scale 1.0 in each skin to editor-vorn.png, editor-paper.png and
// editor-silver.png in the folder, for a person to look at.
// --ticks-only measures the ticks and their repaints and nothing else: under callgrind
// (--toggle-collect on the tick and on paintEntireComponent) it counts what one frame costs.
//
// It runs in a fresh HOME, so it neither reads nor changes the user's own settings.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <thread>
#include <dlfcn.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "editor/EditorSettings.h"
#include "editor/VornTarneloEditor.h"

using namespace vorn::tarnelo;

/** The timer tick is the editor's own; the benchmark calls it as the timer does, and asks what
    a tick repaints. */
struct EditorProbe
{
    static void tick (VornTarneloEditor& e) { e.timerCallback(); }

    /** A tick, and what it repaints in the editor's pixels: the plate view and the readouts whose
        content it found changed. */
    static juce::RectangleList<int> tickAndItsRegion (VornTarneloEditor& e)
    {
        // The readouts are found again from the record the tick started from, as the tick found them.
        const auto before = e.shownReadouts;
        e.timerCallback();
        e.shownReadouts = before;
        const auto readouts = e.changedReadouts();

        juce::RectangleList<int> list;
        auto add = [&] (juce::Rectangle<int> r) { list.add (e.getLocalArea (&e.content, r)); };
        add (e.plateView.getBounds());
        for (auto area : readouts)
            add (area.getIntersection (e.content.getLocalBounds()));
        return list;
    }
};

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1e-9 * (double) t.tv_nsec;
}

double median (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

/** A processor holding the 8-voice chord on a plate full of salt. */
struct Playing
{
    Playing()
    {
        processor.prepareToPlay (sampleRate, blockSize);
        for (auto [index, value] : { std::pair { pid::genOn, 1.0f }, { pid::genChord, 1.0f }, // MIN7: four voices
                                     { pid::toneMode, 0.0f },                                 // BOW
                                     { pid::genWithPlay, 0.0f }, { pid::saltOn, 1.0f }, { pid::saltAmount, 1.0f },
                                     { pid::granOn, 1.0f } })
            processor.setParameterPlain (index, value);
        processor.engine.spillCount++;
        noteOn = true; // a held key adds MIN7 on A3: eight voices
    }

    /** One block of audio, as the audio thread renders it. */
    void block()
    {
        juce::MidiBuffer midi;
        if (std::exchange (noteOn, false))
            midi.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100), 0);
        buffer.clear();
        processor.processBlock (buffer, midi);
    }

    /** Blocks worth `ms` of audio. */
    void play (double ms)
    {
        for (int n = (int) std::ceil (ms / 1000.0 * sampleRate / blockSize); n > 0; --n)
            block();
    }

    VornTarneloProcessor processor;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    bool noteOn = false;
};

/** Every component of the editor painted into an image at its size, as a full repaint. */
double repaintMs (VornTarneloEditor& editor, int runs)
{
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
    {
        juce::Graphics g (image);
        const double start = threadSeconds();
        editor.paintEntireComponent (g, true);
        times.push_back (1000.0 * (threadSeconds() - start));
    }
    return median (times);
}

/** What the window paints after one tick: only the regions the tick repaints, as a peer would. */
double tickRepaintMs (Playing& playing, VornTarneloEditor& editor, int runs)
{
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
    {
        playing.play (33.0);
        const auto region = EditorProbe::tickAndItsRegion (editor);
        juce::LowLevelGraphicsSoftwareRenderer context (image, {}, region);
        juce::Graphics g (context);
        const double start = threadSeconds();
        editor.paintEntireComponent (g, true);
        times.push_back (1000.0 * (threadSeconds() - start));
    }
    return median (times);
}

void writeSettings (Skin skin)
{
    juce::PropertiesFile settings (editorsettings::file(), editorsettings::options());
    settings.setValue ("skin", (int) skin);
    settings.setValue ("scale", 1.0);
    settings.saveIfNeeded();
}

void writePngs (Playing& playing, const juce::File& folder)
{
    folder.createDirectory();
    for (auto [skin, name] : { std::pair { Skin::vorn, "vorn" }, { Skin::paper, "paper" }, { Skin::silver, "silver" } })
    {
        writeSettings (skin);
        VornTarneloEditor editor (playing.processor);
        editor.setSize (1180, 760);
        for (int i = 0; i < 10; ++i)
        {
            playing.play (33.0);
            EditorProbe::tick (editor);
        }
        const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
        const auto file = folder.getChildFile (juce::String ("editor-") + name + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        if (out.openedOk() && png.writeImageToStream (image, out))
            std::printf ("wrote %s\n", file.getFullPathName().toRawUTF8());
        else
            std::printf ("could not write %s\n", file.getFullPathName().toRawUTF8());
    }
}

/** The message thread's CPU share over `seconds` of real time while audio plays on its own
    thread, with or without the editor in a window. */
double messageThreadShare (Playing& playing, double seconds, bool withEditor)
{
    std::atomic<bool> stop { false };
    std::thread audio ([&] {
        auto next = std::chrono::steady_clock::now();
        const auto period = std::chrono::microseconds ((long long) (1e6 * blockSize / sampleRate));
        while (! stop.load())
        {
            playing.block();
            next += period;
            std::this_thread::sleep_until (next);
        }
    });

    std::unique_ptr<juce::DocumentWindow> window;
    if (withEditor)
    {
        window = std::make_unique<juce::DocumentWindow> ("bench_editor", juce::Colours::black, 0);
        window->setUsingNativeTitleBar (true);
        window->setContentOwned (new VornTarneloEditor (playing.processor), true);
        window->setTopLeftPosition (0, 0);
        window->setVisible (true);
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil (500); // settle

    const double cpu0 = threadSeconds();
    const auto wall0 = std::chrono::steady_clock::now();
    juce::MessageManager::getInstance()->runDispatchLoopUntil ((int) (seconds * 1000.0));
    const double cpu = threadSeconds() - cpu0;
    const double wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - wall0).count();

    window.reset();
    stop = true;
    audio.join();
    return cpu / wall;
}

/** A window under Xvfb may draw X errors that JUCE only tolerates inside a full application:
    make them harmless (libX11 is already loaded by JUCE when a display is in use). */
void tolerateXErrors()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);
    if (auto* lib = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD))
        if (auto set = (SetHandler) dlsym (lib, "XSetErrorHandler"))
            set ([] (void*, void*) { return 0; });
}
} // namespace

int main (int argc, char** argv)
{
    int runs = 30, rounds = 3;
    double seconds = 10.0;
    juce::String pngFolder;
    bool ticksOnly = false;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        auto next = [&] { return i + 1 < argc ? juce::String (argv[++i]) : juce::String(); };
        if (arg == "--runs") runs = std::max (1, next().getIntValue());
        else if (arg == "--seconds") seconds = std::max (1.0, next().getDoubleValue());
        else if (arg == "--rounds") rounds = std::max (1, next().getIntValue());
        else if (arg == "--png") pngFolder = next();
        else if (arg == "--ticks-only") ticksOnly = true;
        else
        {
            std::printf ("usage: bench_editor [--runs n] [--seconds s] [--rounds r] [--png folder] [--ticks-only]\n");
            return arg == "--help" ? 0 : 1;
        }
    }
    const auto pngTarget = pngFolder.isEmpty() ? juce::File()
                                               : juce::File::getCurrentWorkingDirectory().getChildFile (pngFolder);

    // A fresh HOME: the editor's settings file and the processor's files go there.
    const auto home = std::filesystem::temp_directory_path() / ("bench-editor-" + std::to_string (::getpid()));
    std::filesystem::create_directories (home);
    ::setenv ("HOME", home.c_str(), 1);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        Playing playing;
        playing.play (3000.0);

        if (pngTarget != juce::File())
            writePngs (playing, pngTarget);

        writeSettings (Skin::silver);
        {
            VornTarneloEditor editor (playing.processor);
            std::vector<double> ticks;
            for (int i = 0; i < std::max (runs, 100); ++i)
            {
                playing.play (33.0);
                const double start = threadSeconds();
                EditorProbe::tick (editor);
                ticks.push_back (1000.0 * (threadSeconds() - start));
            }
            const auto& shown = playing.processor.engine.picture;
            std::printf ("on the plate: %d grains, %d tones sounding\n", shown.grainCount, shown.toneCount);
            std::printf ("timer tick:                %8.3f ms (median of %d)\n", median (ticks), (int) ticks.size());
            std::printf ("its repaint at 1.00:       %8.3f ms (median of %d)\n", tickRepaintMs (playing, editor, runs), runs);

            for (float scale : { 1.0f, 1.75f })
            {
                if (ticksOnly)
                    break;
                editor.setSize ((int) std::lround (1180 * scale), (int) std::lround (760 * scale));
                std::printf ("full repaint at %4.2f:      %8.3f ms (median of %d)\n", scale, repaintMs (editor, runs), runs);
            }
        }

        if (ticksOnly)
            std::printf ("open editor, share of a core: not measured (--ticks-only)\n");
        else if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            std::printf ("open editor, share of a core: no display (run under xvfb-run)\n");
        else
        {
            tolerateXErrors();
            std::vector<double> without, with, difference;
            for (int round = 0; round < rounds; ++round)
            {
                without.push_back (messageThreadShare (playing, seconds, false));
                with.push_back (messageThreadShare (playing, seconds, true));
                difference.push_back (with.back() - without.back());
            }
            std::printf ("message thread, no editor:  %6.2f %% of a core (median of %d)\n", 100.0 * median (without), rounds);
            std::printf ("message thread, editor:     %6.2f %% of a core (median of %d)\n", 100.0 * median (with), rounds);
            std::printf ("open editor, share of a core: %6.2f %% (median of %d)\n", 100.0 * median (difference), rounds);
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all (home, ignored);
    return result;
}
