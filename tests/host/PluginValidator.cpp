// Host-side validation of the built plug-ins: loads a VST3 or LV2 build through JUCE's own
// plug-in hosting and puts it through what a strict validator checks. Each check prints one
// line; the program exits non-zero when any check fails.
//
//   plugin_validator VST3 <path to .vst3 bundle>
//   plugin_validator LV2  <path to .lv2 bundle>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <malloc.h>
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

struct Scope
{
    Scope() { countHere = true; }
    ~Scope() { countHere = false; }
};

inline void note() noexcept
{
    if (countHere)
        counted.fetch_add (1, std::memory_order_relaxed);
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
    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::PluginDescription description;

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

        if (found.isEmpty())
            return false;
        description = *found[0];
        return true;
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

void pump (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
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

    auto layout = p.getBusesLayout();
    if (layout.outputBuses.size() == 1)
    {
        layout.outputBuses.getReference (0) = juce::AudioChannelSet::mono();
        const bool mono = p.checkBusesLayoutSupported (layout);
        report (mono, "mono output layout accepted");
    }

    // Wrappers may add their own parameters (bypass, program); ours are the first 95 by name.
    auto& params = p.getParameters();
    int ours = 0;
    for (auto* param : params)
        if (! param->getName (64).startsWithIgnoreCase ("bypass") && param->getName (64) != "Program")
            ++ours;
    report (ours == expectedParameters, "95 parameters", juce::String (params.size()) + " declared, " + juce::String (ours) + " of ours");

    bool namesOk = params.size() >= 4;
    for (int i = 0; i < 4 && namesOk; ++i)
        namesOk = params[91 + i]->getName (64) == "PAD " + juce::String::charToString ("XYZW"[i]);
    report (namesOk, "pad parameters are the last four of ours");

    report (p.getNumPrograms() == expectedPrograms, "125 programs", juce::String (p.getNumPrograms()));
    if (p.getNumPrograms() == expectedPrograms)
        report (p.getProgramName (0) == "INIT" && p.getProgramName (124) == "WANDERING HAIL",
                "program names", p.getProgramName (0) + " .. " + p.getProgramName (124));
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

void checkAutomation (juce::AudioPluginInstance& p)
{
    p.releaseResources();
    p.setRateAndBufferSizeDetails (48000.0, 256);
    p.prepareToPlay (48000.0, 256);
    auto& params = p.getParameters();

    std::atomic<bool> stop { false }, audioOk { true };
    std::atomic<long> audioAllocations { 0 };
    std::thread audio ([&] {
        juce::Random rng (99);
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
    report (audioOk.load(), "output stays finite under automation from two threads");
    report (audioAllocations.load() == 0, "no heap allocation on the audio thread under automation",
            juce::String (audioAllocations.load()) + " allocations");

    // Value texts parse back to their values.
    juce::StringArray bad;
    for (auto* param : params)
    {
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

void checkState (Host& host, juce::AudioPluginInstance& p)
{
    // Move away from the defaults so the state carries something.
    juce::Random rng (42);
    for (auto* param : p.getParameters())
        param->setValueNotifyingHost (rng.nextFloat());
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

        bool paramsEqual = true;
        for (int i = 0; i < juce::jmin (p.getParameters().size(), fresh->getParameters().size()); ++i)
            paramsEqual &= std::abs (p.getParameters()[i]->getValue() - fresh->getParameters()[i]->getValue()) < 1.0e-6f;
        report (paramsEqual, "restored parameters equal the saved ones");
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
        window.clearContentComponent();
        editor.reset();
        pump (50);
    }
    stop = true;
    audio.join();
    report (ok, "editor opens and closes 4 times while audio runs");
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
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: %s VST3|LV2 <bundle>\n", argv[0]);
        return 2;
    }

#if JUCE_LINUX
    XSetErrorHandler (ignoreXErrors);
#endif

    juce::ScopedJuceInitialiser_GUI juceInit;
    Host host;
    host.formatName = argv[1];
    host.path = juce::File (juce::String (argv[2])).getFullPathName();
    std::printf ("== %s  %s\n", host.formatName.toRawUTF8(), host.path.toRawUTF8());

    const bool scanned = host.scan();
    report (scanned, "scan finds the plug-in");
    if (! scanned)
        return 1;

    {
        auto p = host.create();
        if (p == nullptr)
            return 1;
        report (true, "instantiate");
        checkIdentity (host, *p);
        checkProcessing (*p);
        checkAutomation (*p);
        checkState (host, *p);
        checkEditor (*p);
        p->releaseResources();
    }
    checkLifecycle (host);

    std::printf ("%d checks failed\n", failures);
    return failures == 0 ? 0 : 1;
}
