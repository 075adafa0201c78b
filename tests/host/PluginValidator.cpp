// Host-side validation of the built plug-ins: loads a VST3 or LV2 build through JUCE's own
// plug-in hosting and puts it through what a strict validator checks. Each check prints one
// line; the program exits non-zero when any check fails.
//
//   plugin_validator VST3 <path to .vst3 bundle> <plug-in>
//   plugin_validator LV2  <path to .lv2 bundle>  <plug-in>
//
// <plug-in> names the plug-in to test: its LV2 URI, its identifier or its name. A host sees every
// plug-in installed on the machine (an LV2 host every bundle on its search path), so the one
// tested is chosen by that, never by the order the host lists them in; the run fails when it is
// not found, and says which plug-in it tested.

#include "HostViewChecks.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <execinfo.h>
#include <malloc.h>
#include <unistd.h>
#include <thread>

#if JUCE_LINUX
 #include <X11/Xlib.h>
#endif

//==============================================================================
// Allocation hook. The plug-in is a shared library; the program exports these symbols, so the
// plug-in's malloc and operator new resolve here. Only threads that raise their own flag count.
namespace alloc
{
static std::atomic<long> counted { 0 };
static thread_local bool countHere = false;
static thread_local bool tracing = false;
static const bool traceWanted = std::getenv ("VALIDATOR_TRACE_ALLOCATIONS") != nullptr;

struct Scope
{
    Scope() { countHere = true; }
    ~Scope() { countHere = false; }
};

// An allocation counts only when it comes from the instrument's own code: the plug-in binary
// also holds JUCE's format wrappers, which keep buffers of their own (JUCE 7's LV2 wrapper, for
// one, regrows its audio buffer when a block is longer than the one before), and the hosting side
// allocates on its own account. The plug-in's symbol table (read with nm before any counting)
// tells which address ranges are the instrument's. With VALIDATOR_TRACE_ALLOCATIONS set, every
// counted allocation prints its call stack.
struct Range
{
    uintptr_t start;
    bool ours;
};
static std::vector<Range> ranges;

inline bool ownCode (uintptr_t offset) noexcept
{
    auto it = std::upper_bound (ranges.begin(), ranges.end(), offset,
                                [] (uintptr_t o, const Range& r) { return o < r.start; });
    return it != ranges.begin() && std::prev (it)->ours;
}

inline bool fromInstrument (void* const* frames, int n) noexcept
{
    for (int i = 1; i < n; ++i)
    {
        Dl_info info;
        if (dladdr (frames[i], &info) != 0 && info.dli_fname != nullptr
            && std::strstr (info.dli_fname, "VORN TARNELO.so") != nullptr
            && ownCode ((uintptr_t) frames[i] - (uintptr_t) info.dli_fbase))
            return true;
    }
    return false;
}

inline void note() noexcept
{
    if (! countHere || tracing)
        return;
    tracing = true;
    void* frames[64];
    const int n = backtrace (frames, 64);
    if (fromInstrument (frames, n))
    {
        counted.fetch_add (1, std::memory_order_relaxed);
        if (traceWanted)
        {
            (void) ! write (2, "-- allocation on the audio thread:\n", 35);
            backtrace_symbols_fd (frames, n, 2);
        }
    }
    tracing = false;
}

// Reads the function ranges of the plug-in binary; the instrument's are those of its processor
// and of the vorn namespace.
inline bool loadRanges (const std::string& binary)
{
    const std::string command = "nm -C --defined-only '" + binary + "' 2>/dev/null";
    FILE* pipe = popen (command.c_str(), "r");
    if (pipe == nullptr)
        return false;
    char line[4096];
    while (std::fgets (line, sizeof (line), pipe) != nullptr)
    {
        char* end = nullptr;
        const auto address = (uintptr_t) std::strtoull (line, &end, 16);
        if (end == line || end[0] != ' ' || (end[1] != 't' && end[1] != 'T' && end[1] != 'W' && end[1] != 'w'))
            continue;
        const char* name = end + 3;
        const bool ours = std::strstr (name, "VornTarneloProcessor") != nullptr || std::strncmp (name, "vorn::", 6) == 0;
        ranges.push_back ({ address, ours });
    }
    pclose (pipe);
    std::sort (ranges.begin(), ranges.end(), [] (const Range& a, const Range& b) { return a.start < b.start; });
    return ! ranges.empty();
}
} // namespace alloc

extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void __libc_free (void*);

void* malloc (size_t n)
{
    alloc::note();
    return __libc_malloc (n);
}
void* calloc (size_t a, size_t b)
{
    alloc::note();
    return __libc_calloc (a, b);
}
void* realloc (void* p, size_t n)
{
    alloc::note();
    return __libc_realloc (p, n);
}
void free (void* p) { __libc_free (p); }
int posix_memalign (void** out, size_t align, size_t n)
{
    alloc::note();
    *out = __libc_memalign (align, n);
    return *out != nullptr ? 0 : 12;
}
void* aligned_alloc (size_t align, size_t n)
{
    alloc::note();
    return __libc_memalign (align, n);
}
void* memalign (size_t align, size_t n)
{
    alloc::note();
    return __libc_memalign (align, n);
}
}

void* operator new (size_t n)
{
    if (auto* p = malloc (n == 0 ? 1 : n))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (size_t n) { return operator new (n); }
void* operator new (size_t n, const std::nothrow_t&) noexcept { return malloc (n == 0 ? 1 : n); }
void* operator new[] (size_t n, const std::nothrow_t&) noexcept { return malloc (n == 0 ? 1 : n); }
void* operator new (size_t n, std::align_val_t a)
{
    if (auto* p = aligned_alloc ((size_t) a, ((n + (size_t) a - 1) / (size_t) a) * (size_t) a))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (size_t n, std::align_val_t a) { return operator new (n, a); }
void operator delete (void* p) noexcept { free (p); }
void operator delete[] (void* p) noexcept { free (p); }
void operator delete (void* p, size_t) noexcept { free (p); }
void operator delete[] (void* p, size_t) noexcept { free (p); }
void operator delete (void* p, std::align_val_t) noexcept { free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { free (p); }
void operator delete (void* p, size_t, std::align_val_t) noexcept { free (p); }
void operator delete[] (void* p, size_t, std::align_val_t) noexcept { free (p); }

//==============================================================================
namespace
{
constexpr int expectedParameters = 95;
constexpr int expectedPrograms = 125;

int failures = 0;

void report (bool ok, const juce::String& what, const juce::String& detail = {})
{
    if (! ok)
        ++failures;
    std::printf ("%s  %s%s\n", ok ? "PASS" : "FAIL", what.toRawUTF8(),
                 detail.isEmpty() ? "" : ("  (" + detail + ")").toRawUTF8());
    std::fflush (stdout);
}

struct Host
{
    juce::String formatName;
    juce::String path;
    juce::String wanted;
    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::PluginDescription description;

    static juce::String describe (const juce::PluginDescription& d)
    {
        return d.pluginFormatName + " \"" + d.name + "\" " + d.version + " by " + d.manufacturerName + "  ("
               + d.fileOrIdentifier + ")";
    }

    bool isWanted (const juce::PluginDescription& d) const
    {
        return d.fileOrIdentifier == wanted || d.createIdentifierString() == wanted || d.name == wanted;
    }

    bool scan()
    {
        juce::OwnedArray<juce::PluginDescription> found;

        if (formatName == "VST3")
        {
            format = std::make_unique<juce::VST3PluginFormat>();
            format->findAllTypesForFile (found, path);
        }
        else
        {
            format = std::make_unique<juce::LV2PluginFormat>();
            juce::File bundle (path);
            for (auto& uri : format->searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false, false))
                format->findAllTypesForFile (found, uri);
        }

        juce::Array<const juce::PluginDescription*> matching;
        for (const auto* d : found)
        {
            std::printf ("   found %s\n", describe (*d).toRawUTF8());
            if (isWanted (*d))
                matching.add (d);
        }
        if (matching.size() != 1)
        {
            report (false, "scan finds the plug-in " + wanted,
                    matching.isEmpty() ? juce::String ("not found among ") + juce::String (found.size())
                                       : juce::String (matching.size()) + " plug-ins answer to it");
            return false;
        }
        description = *matching[0];
        report (true, "scan finds the plug-in " + wanted, juce::String (found.size()) + " found");
        std::printf ("== tested: %s\n", describe (description).toRawUTF8());
        return true;
    }

    // The host's number for the plug-in's program `program`. A VST3 host numbers the programs as
    // the plug-in does. JUCE's LV2 hosting lists the presets in an order of its own, not even the
    // same from one instance to the next: there the preset is found by its label, which the
    // bundle's manifest gives for the plug-in's program (JUCE names its presets <URI>:preset<n+1>).
    int hostProgram (juce::AudioPluginInstance& p, int program) const
    {
        if (formatName != "LV2")
            return program;
        const auto manifest = juce::File (path).getChildFile ("manifest.ttl").loadFileAsString();
        const auto entry = manifest.fromFirstOccurrenceOf ("<" + description.fileOrIdentifier + ":preset" + juce::String (program + 1) + ">", false, false)
                               .upToFirstOccurrenceOf (" .", false, false);
        const auto label = entry.fromFirstOccurrenceOf ("rdfs:label \"", false, false).upToFirstOccurrenceOf ("\"", false, false);
        for (int i = 0; label.isNotEmpty() && i < p.getNumPrograms(); ++i)
            if (p.getProgramName (i) == label)
                return i;
        return -1;
    }

    std::unique_ptr<juce::AudioPluginInstance> create (double rate = 48000.0, int block = 512)
    {
        juce::String error;
        auto instance = format->createInstanceFromDescription (description, rate, block, error);
        if (instance == nullptr)
            report (false, "instantiate", error);
        return instance;
    }
};

juce::MemoryBlock stateOf (juce::AudioPluginInstance& p)
{
    juce::MemoryBlock mb;
    p.getStateInformation (mb);
    return mb;
}

struct RenderResult
{
    bool finite = true;
    bool denormal = false;
    float peak = 0.0f;
    long allocations = 0;
};

// Renders `seconds` of audio in blocks of `block` samples (or varying sizes when block is 0),
// with a chord held for the first `noteSeconds`. Runs on the calling thread.
RenderResult render (juce::AudioPluginInstance& p, double rate, int block, double seconds,
                     double noteSeconds, juce::Random& rng, int tailFromSample = -1, float* tailPeak = nullptr)
{
    RenderResult result;
    const int maxBlock = block > 0 ? block : 4096;
    const int channels = juce::jmax (p.getTotalNumOutputChannels(), p.getTotalNumInputChannels(), 1);
    juce::AudioBuffer<float> buffer (channels, maxBlock);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);

    const int total = (int) (seconds * rate);
    const int noteOff = (int) (noteSeconds * rate);
    bool on = false, off = noteSeconds <= 0.0;
    int pos = 0;

    while (pos < total)
    {
        const int n = juce::jmin (total - pos, block > 0 ? block : 1 + rng.nextInt (maxBlock));
        buffer.setSize (channels, n, false, false, true);
        buffer.clear();
        midi.clear();

        if (! on && noteSeconds > 0.0)
        {
            for (int note : { 57, 60, 64, 67 })
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
            on = true;
        }
        if (! off && pos + n > noteOff)
        {
            for (int note : { 57, 60, 64, 67 })
                midi.addEvent (juce::MidiMessage::noteOff (1, note), juce::jlimit (0, n - 1, noteOff - pos));
            off = true;
        }

        {
            alloc::Scope counting;
            const long before = alloc::counted.load();
            p.processBlock (buffer, midi);
            result.allocations += alloc::counted.load() - before;
        }

        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            auto* d = buffer.getReadPointer (c);
            for (int i = 0; i < n; ++i)
            {
                const float x = d[i];
                if (! std::isfinite (x))
                    result.finite = false;
                else if (x != 0.0f && std::abs (x) < std::numeric_limits<float>::min())
                    result.denormal = true;
                result.peak = juce::jmax (result.peak, std::abs (x));
                if (tailPeak != nullptr && tailFromSample >= 0 && pos + i >= tailFromSample)
                    *tailPeak = juce::jmax (*tailPeak, std::abs (x));
            }
        }
        pos += n;
    }
    return result;
}

// The instrument's own parameters, not the ones a wrapper adds (bypass, program, and the VST3
// wrapper's MIDI controller stand-ins).
bool isOurs (const juce::AudioProcessorParameter& param)
{
    const auto name = param.getName (64);
    return ! name.equalsIgnoreCase ("bypass") && name != "Program" && ! name.startsWith ("MIDI CC ");
}

void pump (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

// JUCE's hosting (LV2 and VST3 alike) puts the plug-in's window in an XEmbedComponent that may not
// resize itself. Such a component answers each ConfigureNotify of the embedded window with
// MessageManager::callAsync ([this] { componentMovedOrResized (...); }), and its destructor takes
// no such message back: an editor deleted while one is queued has it call through freed memory.
// The embedded window is still being placed some 250 ms after it is shown (later on a loaded
// machine), about when the editor check closes it, so now and again one is queued at the close.
// Letting the windows go stops new ones being queued, and the queue then runs up to a marker
// posted behind those already there, while the components still live. Returns false when the
// marker never ran.
bool releaseEmbeddedWindows (juce::Component& editor)
{
#if JUCE_LINUX || JUCE_BSD
    std::function<void (juce::Component&)> release = [&] (juce::Component& c)
    {
        if (auto* embedded = dynamic_cast<juce::XEmbedComponent*> (&c))
            embedded->removeClient();
        for (auto* child : c.getChildren())
            release (*child);
    };
    release (editor);

    auto ran = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([ran] { *ran = true; });
    const auto deadline = juce::Time::getMillisecondCounter() + 5000;
    while (! *ran && juce::Time::getMillisecondCounter() < deadline)
        pump (1);
    return *ran;
#else
    juce::ignoreUnused (editor);
    return true;
#endif
}

//==============================================================================
void checkIdentity (Host& host, juce::AudioPluginInstance& p)
{
    report (host.description.name == "VORN TARNELO", "name", host.description.name);
    report (host.description.isInstrument, "category is instrument", host.description.category);
    report (p.acceptsMidi(), "accepts MIDI input");
    report (p.getBusCount (true) == 0 || p.getTotalNumInputChannels() == 0, "no audio input",
            juce::String (p.getTotalNumInputChannels()) + " input channels");
    report (p.getBusCount (false) == 1 && p.getChannelCountOfBus (false, 0) == 2, "one stereo output bus",
            juce::String (p.getBusCount (false)) + " buses, " + juce::String (p.getTotalNumOutputChannels()) + " channels");

    // LV2 ports are fixed when the bundle is built, so a hosted LV2 instance cannot change layout.
    auto layout = p.getBusesLayout();
    if (host.formatName != "LV2" && layout.outputBuses.size() == 1)
    {
        layout.outputBuses.getReference (0) = juce::AudioChannelSet::mono();
        const bool mono = p.checkBusesLayoutSupported (layout);
        report (mono, "mono output layout accepted");
    }

    // Wrappers add their own parameters (bypass, program, and in VST3 the MIDI controller
    // emulation); ours come first.
    auto& params = p.getParameters();
    const int ours = (int) std::count_if (params.begin(), params.end(), [] (auto* q) { return isOurs (*q); });
    report (ours == expectedParameters, "95 parameters", juce::String (params.size()) + " declared, " + juce::String (ours) + " of ours");

    // VST3 keeps the declaration order; LV2 hosts list parameters and presets in their own order.
    const bool ordered = host.formatName == "VST3";
    bool namesOk = params.size() >= expectedParameters;
    for (int i = 0; i < 4 && namesOk; ++i)
    {
        const auto name = "PAD " + juce::String::charToString ("XYZW"[i]);
        if (ordered)
            namesOk = params[91 + i]->getName (64) == name;
        else
            namesOk = std::any_of (params.begin(), params.end(), [&] (auto* q) { return q->getName (64) == name; });
    }
    report (namesOk, ordered ? "pad parameters are the last four of ours" : "pad parameters present");

    report (p.getNumPrograms() == expectedPrograms, "125 programs", juce::String (p.getNumPrograms()));
    juce::StringArray programNames;
    for (int i = 0; i < p.getNumPrograms(); ++i)
        programNames.add (p.getProgramName (i));
    if (ordered)
        report (programNames[0] == "INIT" && programNames[124] == "WANDERING HAIL",
                "program names in order", programNames[0] + " .. " + programNames[124]);
    else
        report (programNames.contains ("INIT") && programNames.contains ("WANDERING HAIL") && programNames.contains ("IRON CHAPEL"),
                "program names");
}

void checkProcessing (juce::AudioPluginInstance& p)
{
    juce::Random rng (1234);
    bool allFinite = true, noDenormals = true, allSounded = true;
    long allocations = 0;
    juce::StringArray failed;

    for (double rate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        for (int block : { 1, 16, 64, 512, 4096, 0 })
        {
            p.releaseResources();
            p.setRateAndBufferSizeDetails (rate, block > 0 ? block : 4096);
            p.prepareToPlay (rate, block > 0 ? block : 4096);
            const double seconds = block == 1 ? 0.15 : 0.6;
            auto r = render (p, rate, block, seconds, seconds * 0.5, rng);
            allFinite &= r.finite;
            noDenormals &= ! r.denormal;
            allSounded &= r.peak > 1.0e-5f;
            allocations += r.allocations;
            if (! r.finite || r.denormal || r.peak <= 1.0e-5f)
                failed.add (juce::String (rate) + "/" + (block > 0 ? juce::String (block) : "var"));
        }
    }
    report (allFinite, "output finite at 22050..192000 Hz, blocks 1..4096 and varying", failed.joinIntoString (" "));
    report (noDenormals, "no denormals in the output");
    report (allSounded, "notes sound at every rate and block size", failed.joinIntoString (" "));
    report (allocations == 0, "no heap allocation on the audio thread after prepare", juce::String (allocations) + " allocations");

    // Silence once the notes are released and the tails have decayed.
    p.releaseResources();
    p.setRateAndBufferSizeDetails (48000.0, 512);
    p.prepareToPlay (48000.0, 512);
    float tail = 0.0f;
    const double seconds = 40.0;
    render (p, 48000.0, 512, seconds, 0.5, rng, (int) ((seconds - 2.0) * 48000.0), &tail);
    report (tail < 1.0e-4f, "silence after the tails have decayed", "peak of the last 2 s " + juce::String (tail, 8));
}

// A host whose play head reports a tempo and a position that are not numbers.
struct BrokenPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (std::numeric_limits<double>::quiet_NaN());
        info.setPpqPosition (std::numeric_limits<double>::infinity());
        info.setIsPlaying (true);
        return info;
    }
};

void checkBrokenTransport (juce::AudioPluginInstance& p)
{
    BrokenPlayHead head;
    p.setPlayHead (&head);
    p.releaseResources();
    p.setRateAndBufferSizeDetails (48000.0, 512);
    p.prepareToPlay (48000.0, 512);
    juce::Random rng (17);
    auto r = render (p, 48000.0, 512, 1.0, 0.5, rng);
    p.setPlayHead (nullptr);
    report (r.finite && r.peak > 1.0e-5f, "a play head with a tempo and position that are not numbers: notes still sound, output finite");
}

void checkAutomation (juce::AudioPluginInstance& p)
{
    p.releaseResources();
    p.setRateAndBufferSizeDetails (48000.0, 256);
    p.prepareToPlay (48000.0, 256);
    // Our own parameters: the VST3 wrapper's MIDI-controller stand-ins turn into MIDI events that
    // JUCE's wrapper collects in a buffer of its own, which is not what is being checked here.
    juce::Array<juce::AudioProcessorParameter*> params;
    for (auto* param : p.getParameters())
        if (! param->getName (64).startsWith ("MIDI CC "))
            params.add (param);

    std::atomic<bool> stop { false }, audioOk { true };
    std::atomic<long> audioAllocations { 0 };
    std::thread audio ([&] {
        juce::Random rng (99);
        // A fresh thread's first block touches the plug-in's thread-local storage, which the
        // dynamic loader allocates once per thread; that block is not counted.
        {
            juce::AudioBuffer<float> warm (2, 256);
            juce::MidiBuffer none;
            p.processBlock (warm, none);
        }
        while (! stop.load())
        {
            auto r = render (p, 48000.0, 256, 0.05, 0.02, rng);
            audioOk = audioOk.load() && r.finite;
            audioAllocations += r.allocations;
        }
    });
    std::thread automator ([&] {
        juce::Random rng (7);
        for (int k = 0; k < 20000 && ! stop.load(); ++k)
        {
            auto* param = params[rng.nextInt (params.size())];
            param->setValue (rng.nextFloat());
        }
    });

    juce::Random rng (5);
    for (int k = 0; k < 20000; ++k)
    {
        auto* param = params[rng.nextInt (params.size())];
        param->setValueNotifyingHost (rng.nextFloat());
        if (k % 2000 == 0)
            pump (1);
    }
    automator.join();
    pump (50);
    stop = true;
    audio.join();

    // A write from a host's other thread may reach the plug-in after a later one from the message
    // thread: the hosting side hands it to the plug-in's controller on its own timer, after the
    // audio thread has already passed the newer value on. The plug-in then holds the older value
    // while the host shows the newer, and the host is never told otherwise (a value the host set
    // is not echoed back). Made to happen here every run, on a pad axis, so that what follows
    // copes with a host whose view is not the plug-in's.
    if (auto* axis = std::find_if (params.begin(), params.end(), [] (auto* q) { return q->getName (16) == "PAD X"; });
        axis != params.end())
    {
        std::thread late ([axis] { (*axis)->setValue (0.1f); });
        late.join();
        (*axis)->setValueNotifyingHost (0.9f);
        render (p, 48000.0, 256, 0.01, 0.0, rng);
        pump (50);
    }

    report (audioOk.load(), "output stays finite under automation from two threads");
    report (audioAllocations.load() == 0, "no heap allocation on the audio thread under automation",
            juce::String (audioAllocations.load()) + " allocations");

    // Value texts parse back to their values.
    juce::StringArray bad;
    for (auto* param : params)
    {
        if (! isOurs (*param))
            continue;

        for (float v : { 0.0f, 0.137f, 0.5f, 0.81f, 1.0f })
        {
            const auto text = param->getText (v, 64);
            const float back = param->getValueForText (text);
            const auto again = param->getText (back, 64);
            if (! std::isfinite (back) || back < 0.0f || back > 1.0f || again != text)
            {
                bad.add (param->getName (32) + " '" + text + "' -> '" + again + "'");
                break;
            }
        }
    }
    report (bad.isEmpty(), "every value text parses back to the same text", bad.joinIntoString ("; ").substring (0, 400));
}

// Pumps the message loop until two saves of p a pump apart are the same (the plug-in's timers
// have nothing left to carry out), or a few seconds have passed.
void settle (juce::AudioPluginInstance& p)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 5000;
    auto before = stateOf (p);
    while (juce::Time::getMillisecondCounter() < deadline)
    {
        pump (20);
        auto now = stateOf (p);
        if (now == before)
            return;
        before = std::move (now);
    }
}

void checkState (Host& host, juce::AudioPluginInstance& p)
{
    juce::Random rng (42);

    // The host's view of p is the reference below, so host and plug-in must first agree on every
    // parameter of ours: after automation from two threads they need not (see checkAutomation).
    // A save hands the host's queued writes to the plug-in; the pad's axes are then written from
    // the message thread, and the pad given time to move its targets after them (it does so on
    // its own timer, and tells the host), before anything else is set or saved.
    stateOf (p);
    for (auto* param : p.getParameters())
        if (isOurs (*param) && param->getName (16).startsWith ("PAD "))
            param->setValueNotifyingHost (rng.nextFloat());
    p.prepareToPlay (48000.0, 512);
    render (p, 48000.0, 512, 0.02, 0.0, rng); // LV2 delivers parameter changes with the next block
    settle (p);

    // Move the other parameters away from the defaults so the state carries something (the
    // wrapper's program parameter would load a preset over them).
    for (auto* param : p.getParameters())
        if (isOurs (*param) && ! param->getName (16).startsWith ("PAD "))
            param->setValueNotifyingHost (rng.nextFloat());
    pump (50);
    // LV2 delivers parameter changes to the plug-in with the next block.
    p.prepareToPlay (48000.0, 512);
    render (p, 48000.0, 512, 0.02, 0.0, rng);
    p.releaseResources();
    pump (50);

    const auto first = stateOf (p);
    report (first.getSize() > 0, "state saved", juce::String ((int) first.getSize()) + " bytes");

    if (auto fresh = host.create())
    {
        fresh->setStateInformation (first.getData(), (int) first.getSize());
        pump (50);
        const auto second = stateOf (*fresh);
        report (second == first, "save, restore into a fresh instance, save again: identical bytes",
                juce::String ((int) first.getSize()) + " vs " + juce::String ((int) second.getSize()));

        // An LV2 host learns parameter values from the plug-in's output ports, so run a block first.
        // Values are compared as the plug-in shows them: the host keeps unsnapped values for
        // choices and switches that the restored instance holds snapped.
        fresh->prepareToPlay (48000.0, 512);
        render (*fresh, 48000.0, 512, 0.02, 0.0, rng);
        pump (50);
        juce::StringArray differing;
        for (int i = 0; i < juce::jmin (p.getParameters().size(), fresh->getParameters().size()); ++i)
        {
            auto* a = p.getParameters()[i];
            auto* b = fresh->getParameters()[i];
            if (isOurs (*a) && a->getText (a->getValue(), 64) != b->getText (b->getValue(), 64))
                differing.add (a->getName (32) + (std::getenv ("VALIDATOR_VERBOSE") ? " " + a->getText (a->getValue(), 64) + "/" + b->getText (b->getValue(), 64) + "/" + b->getName (32) : juce::String()));
        }
        report (differing.isEmpty(), "restored parameters show the saved values", differing.joinIntoString (", ").substring (0, 300));
        fresh->releaseResources();
    }

    // Garbage, truncated and foreign blobs leave the instance as it was.
    const auto before = stateOf (p);
    juce::Array<juce::MemoryBlock> blobs;
    for (int k = 0; k < 200; ++k)
    {
        juce::MemoryBlock mb ((size_t) (1 + rng.nextInt (2000)));
        rng.fillBitsRandomly (mb.getData(), mb.getSize());
        blobs.add (mb);
    }
    for (int cut : { 1, 8, 16, 64, 200 })
        if ((size_t) cut < first.getSize())
            blobs.add (juce::MemoryBlock (first.getData(), (size_t) cut));
    {
        juce::MemoryBlock truncated (first.getData(), first.getSize() / 2);
        blobs.add (truncated);
        juce::MemoryBlock mutated (first);
        for (int k = 0; k < 40; ++k)
            static_cast<char*> (mutated.getData())[rng.nextInt ((int) mutated.getSize())] ^= (char) (1 + rng.nextInt (255));
        blobs.add (mutated);
    }
    {
        juce::XmlElement foreign ("SOMETHING_ELSE");
        foreign.setAttribute ("presetName", "HIJACKED");
        juce::MemoryBlock mb;
        juce::AudioProcessor::copyXmlToBinary (foreign, mb);
        blobs.add (mb);
    }
    blobs.add (juce::MemoryBlock());

    bool unchanged = true, survived = true;
    for (auto& blob : blobs)
    {
        p.setStateInformation (blob.getData(), (int) blob.getSize());
        pump (1);
        auto now = stateOf (p);
        if (now != before)
        {
            // A mutated blob may still be a valid state; only foreign and broken ones must not change it.
            juce::XmlElement* xml = nullptr;
            auto parsed = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
            xml = parsed.get();
            if (xml == nullptr || ! xml->hasTagName ("VORN_TARNELO"))
                unchanged = false;
            p.setStateInformation (before.getData(), (int) before.getSize());
        }
        for (auto* param : p.getParameters())
            survived &= std::isfinite (param->getValue());
    }
    report (survived, "garbage, truncated and foreign state blobs: no crash, parameters finite",
            juce::String (blobs.size()) + " blobs");
    report (unchanged, "an invalid or foreign state blob leaves the instance unchanged");
}

void checkEditor (juce::AudioPluginInstance& p)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
    {
        report (true, "editor open/close skipped: no display");
        return;
    }

    p.releaseResources();
    p.setRateAndBufferSizeDetails (48000.0, 256);
    p.prepareToPlay (48000.0, 256);
    std::atomic<bool> stop { false };
    std::thread audio ([&] {
        juce::Random rng (3);
        while (! stop.load())
            render (p, 48000.0, 256, 0.05, 0.02, rng);
    });

    bool ok = p.hasEditor();
    bool own = true;
    juce::String size;
    for (int k = 0; k < 4 && ok; ++k)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
        ok = editor != nullptr;
        if (! ok)
            break;
        juce::DocumentWindow window ("validator", juce::Colours::black, 0);
        window.setUsingNativeTitleBar (true);
        window.setContentNonOwned (editor.get(), true);
        window.setVisible (true);
        pump (300);
        // The instrument's own window is its 1180 x 760 canvas scaled (never below half), which
        // JUCE's generic list of parameters is not.
        const int w = editor->getWidth(), h = editor->getHeight();
        size = juce::String (w) + " x " + juce::String (h);
        own = own && w >= 590 && h >= 380 && std::abs (w * 760 - h * 1180) <= 2 * 1180;
        ok = releaseEmbeddedWindows (*editor);
        window.clearContentComponent();
        editor.reset();
        pump (50);
    }
    stop = true;
    audio.join();
    report (ok, "editor opens and closes 4 times while audio runs");
    report (ok && own, "the editor is the instrument's own window", size);
}

void checkLifecycle (Host& host)
{
    bool ok = true;
    juce::Random rng (11);
    for (int k = 0; k < 5 && ok; ++k)
    {
        auto p = host.create (44100.0, 128);
        ok = p != nullptr;
        if (! ok)
            break;
        for (int cycle = 0; cycle < 3; ++cycle)
        {
            const double rate = cycle == 1 ? 96000.0 : 44100.0;
            p->setRateAndBufferSizeDetails (rate, 128);
            p->prepareToPlay (rate, 128);
            ok &= render (*p, rate, 128, 0.1, 0.05, rng).finite;
            p->releaseResources();
        }
        p.reset(); // destroyed while idle
        pump (10);
    }
    report (ok, "prepare/process/release cycles; instances destroyed while idle");
}

#if JUCE_LINUX
int ignoreXErrors (Display*, XErrorEvent*) { return 0; }
#endif
} // namespace

int main (int argc, char** argv)
{
    if (argc < 4)
    {
        std::fprintf (stderr, "usage: %s VST3|LV2 <bundle> <LV2 URI, identifier or name of the plug-in>\n", argv[0]);
        return 2;
    }

#if JUCE_LINUX
    XSetErrorHandler (ignoreXErrors);
#endif

    juce::ScopedJuceInitialiser_GUI juceInit;
    Host host;
    host.formatName = argv[1];
    host.path = juce::File (juce::String (argv[2])).getFullPathName();
    host.wanted = juce::String (argv[3]);
    std::printf ("== %s  %s  %s\n", host.formatName.toRawUTF8(), host.path.toRawUTF8(), host.wanted.toRawUTF8());

    if (! host.scan())
        return 1;

    {
        juce::Array<juce::File> binaries;
        for (auto& f : juce::File (host.path).findChildFiles (juce::File::findFiles, true, "*.so"))
            binaries.add (f);
        const bool symbols = binaries.size() == 1 && alloc::loadRanges (binaries[0].getFullPathName().toStdString())
                             && std::any_of (alloc::ranges.begin(), alloc::ranges.end(), [] (auto& r) { return r.ours; });
        report (symbols, "plug-in binary's symbol table read for the allocation check",
                binaries.isEmpty() ? juce::String ("no .so found") : binaries[0].getFileName());
    }

    {
        auto p = host.create();
        if (p == nullptr)
            return 1;
        report (true, "instantiate");
        checkIdentity (host, *p);
        checkProcessing (*p);
        checkBrokenTransport (*p);
        checkAutomation (*p);
        checkState (host, *p);
        checkEditor (*p);
        p->releaseResources();
    }
    checkLifecycle (host);

    {
        hostview::Validator validator;
        validator.create = [&host] { return host.create(); };
        validator.report = [] (bool ok, const juce::String& what, const juce::String& detail) { report (ok, what, detail); };
        validator.render = [] (juce::AudioPluginInstance& p, int blocks)
        {
            juce::Random rng (23);
            render (p, 48000.0, 512, (blocks * 512 + 0.5) / 48000.0, 0.0, rng);
        };
        validator.pump = pump;
        validator.isOurs = isOurs;
        validator.hostProgram = [&host] (juce::AudioPluginInstance& p, int program) { return host.hostProgram (p, program); };
        hostview::checkHostThreadChanges (validator);
        hostview::checkHostChangeAfterProgram (validator);
    }

    std::printf ("%d checks failed; tested %s\n", failures, Host::describe (host.description).toRawUTF8());
    return failures == 0 ? 0 : 1;
}
