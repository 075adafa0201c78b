// State benchmark, in two parts.
//
// Hostile restores: what one restore of a hostile host state costs, as a ratio to the restore of
// a clean state: "base64:" attributes whose size prefix is negative or huge, a character
// reference written with nine hex digits, states of millions of character references or tiny
// elements (beyond a file's 4 MiB, and up to it), and as many elements as the XML gate takes.
// No restore may take more than a second.
//
// Unknown attributes: what one host save costs after a host restored a state that carries content
// the state format does not define (unknown attributes on an unknown child, on the pad's "PAD"
// child, on a parameter's child or on the root), against a save of a clean state.
//
//   bench_state [--attributes 200] [--runs 5] [--case NAME]
//
// --case runs only the hostile restore of that name (each crash of the code before the XML gate
// built the tree itself took the whole program with it).
//
// Hostile lines: the case, the state's size, the restore's time (median of the runs), its ratio to
// the clean restore, the preset name the restore left and the process's peak memory so far.
//
// Unknown-attribute lines: where the unknown attributes sat, the restore's time, the first and the
// next save's times after it, the next save's ratio to the same after restoring the clean state,
// and the saved size (medians of the runs). A restore that keeps only what the format defines saves
// in the clean state's time and size. The XML gate takes at most 256 attributes on one element
// (the pad's child holds 20 of its own), hence the default count. The last line, the clean state
// once more, shows what the process keeps of the earlier parses.

#include "bench/BenchArguments.h"
#include "bench/StateBlob.h"
#include "processor/VornTarneloProcessor.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace
{
double secondsOf (const std::function<void()>& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

double median (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    return v[v.size() / 2];
}

double peakMegabytes()
{
    struct rusage usage {};
    ::getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_maxrss / 1024.0;
}

juce::MemoryBlock wrap (const std::string& text)
{
    return bench::stateBlob (text.data(), text.size());
}

std::string repeated (const std::string& piece, size_t times)
{
    std::string text;
    text.reserve (piece.size() * times);
    for (size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

/** The clean state's XML text with `insert` put right after the root's name. */
std::string intoRoot (const std::string& clean, const std::string& insert)
{
    auto text = clean;
    text.insert (text.find ("<VORN_TARNELO") + 13, insert);
    return text;
}

/** The clean state's XML text with `children` put before the root's end. */
std::string beforeRootEnd (const std::string& clean, const std::string& children)
{
    auto text = clean;
    text.insert (text.rfind ("</VORN_TARNELO>"), children);
    return text;
}

/** The clean state's XML text with the preset name replaced by `name` (XML text as it stands). */
std::string withPresetName (const std::string& clean, const std::string& name)
{
    auto text = clean;
    const auto at = text.find ("presetName=\"") + 12;
    text.replace (at, text.find ('"', at) - at, name);
    return text;
}

/** The clean state's XML text with `count` unknown attributes put into the element whose
    opening text begins with `tag`, into a new unknown child when `tag` is empty, nowhere for "-". */
std::string withUnknownAttributes (const std::string& clean, const std::string& tag, int count)
{
    std::string attributes;
    attributes.reserve ((size_t) count * 16);
    for (int i = 0; i < count; ++i)
        attributes += " junk" + std::to_string (i) + "=\"" + std::to_string (i) + "\"";

    auto text = clean;
    if (tag == "-")
        return text;
    if (tag.empty())
        text.insert (text.rfind ("</VORN_TARNELO>"), "<JUNK" + attributes + "/>");
    else
    {
        const auto at = text.find (tag);
        text.insert (at + tag.size(), attributes);
    }
    return text;
}

constexpr size_t fileBound = 4u << 20; // the largest file the instrument reads

/** An element with as many attributes as the gate takes on one, named alike in every copy. */
std::string fullElement()
{
    std::string element = "<a";
    for (int i = 0; i < 256; ++i)
        element += " a" + std::to_string (i) + "=\"" + std::to_string (i) + "\"";
    return element + "/>";
}

/** Elements of `count` different names, each with an attribute of its own name. */
std::string differentNames (int count)
{
    std::string elements;
    for (int i = 0; i < count / 2; ++i)
        elements += "<e" + std::to_string (i) + " a" + std::to_string (i) + "=\"1\"/>";
    return elements;
}

struct HostileState
{
    const char* name;
    std::function<std::string (const std::string& clean)> make;
};

const HostileState hostileStates[] = {
    { "clean", [] (const std::string& clean) { return clean; } },
    { "base64 -1", [] (const std::string& clean) { return intoRoot (clean, " base64:junk=\"-1.A\""); } },
    { "base64 400000000", [] (const std::string& clean) { return intoRoot (clean, " base64:junk=\"400000000.\""); } },
    { "nine hex digits", [] (const std::string& clean) { return withPresetName (clean, "&#x000000041;"); } },
    { "refs 4 MiB", [] (const std::string& clean) { return withPresetName (clean, repeated ("&#65;", (fileBound - clean.size()) / 5)); } },
    { "refs 8 MB", [] (const std::string& clean) { return withPresetName (clean, repeated ("&#65;", 8000000 / 5)); } },
    { "refs 16 MB", [] (const std::string& clean) { return withPresetName (clean, repeated ("&#65;", 16000000 / 5)); } },
    { "elements 100000", [] (const std::string& clean) { return beforeRootEnd (clean, repeated ("<a/>", 100000 - 200)); } },
    { "attributes 100000", [] (const std::string& clean) { return beforeRootEnd (clean, repeated (fullElement(), 350)); } },
    { "names 1000", [] (const std::string& clean) { return beforeRootEnd (clean, differentNames (900)); } },
    { "elements 4 MiB", [] (const std::string& clean) { return beforeRootEnd (clean, repeated ("<a/>", (fileBound - clean.size()) / 4)); } },
    { "elements 40 MB", [] (const std::string& clean) { return beforeRootEnd (clean, repeated ("<a/>", 10000000)); } },
};

void hostileRestores (VornTarneloProcessor& processor, const std::string& cleanText, int runs, const juce::String& only)
{
    std::printf ("hostile restores; times are medians of %d runs\n", runs);
    std::printf ("%-18s %12s %12s %9s  %-24s %8s\n", "state", "bytes", "restore ms", "ratio", "preset name", "peak MB");
    double cleanRestore = 0.0;
    for (const auto& hostile : hostileStates)
    {
        const bool isClean = juce::String (hostile.name) == "clean";
        if (only.isNotEmpty() && ! isClean && only != hostile.name)
            continue;
        const auto state = wrap (hostile.make (cleanText));
        std::vector<double> restores;
        for (int r = 0; r < runs; ++r)
        {
            processor.setHeld ({ "BEFORE", 0, -1 });
            restores.push_back (secondsOf ([&] { processor.setStateInformation (state.getData(), (int) state.getSize()); }));
        }
        const double restore = median (restores);
        if (isClean)
            cleanRestore = restore;
        auto name = processor.getHeld().name;
        if (name.length() > 16)
            name = name.substring (0, 8) + "... (" + juce::String (name.length()) + ")";
        juce::String shown;
        for (auto c : name)
            shown << (c < 32 ? "U+" + juce::String::toHexString ((int) c).paddedLeft ('0', 4) : juce::String::charToString (c));
        std::printf ("%-18s %12d %12.3f %9.1f  %-24s %8.0f\n", hostile.name, (int) state.getSize(), restore * 1e3,
                     restore / cleanRestore, shown.toRawUTF8(), peakMegabytes());
        std::fflush (stdout);
    }
}

void unknownAttributes (VornTarneloProcessor& processor, const std::string& cleanText, int attributes, int runs)
{
    std::printf ("\n%d unknown attributes; times are medians of %d runs\n", attributes, runs);
    std::printf ("%-22s %11s %15s %14s %7s %12s\n", "unknown attributes on", "restore ms", "first save ms", "next save ms",
                 "ratio", "saved bytes");

    const std::pair<const char*, std::string> places[] = {
        { "nothing (clean state)", "-" }, { "an unknown child", "" }, { "the PAD child", "<PAD" },
        { "a PARAM child", "<PARAM id=\"plateSize\"" }, { "the root", "<VORN_TARNELO" }, { "nothing, once more", "-" }
    };
    double cleanSave = 0.0;
    for (const auto& [where, tag] : places)
    {
        const auto state = wrap (withUnknownAttributes (cleanText, tag, attributes));
        std::vector<double> restores, firstSaves, nextSaves;
        juce::MemoryBlock saved;
        for (int r = 0; r < runs; ++r)
        {
            restores.push_back (secondsOf ([&] { processor.setStateInformation (state.getData(), (int) state.getSize()); }));
            firstSaves.push_back (secondsOf ([&] { processor.getStateInformation (saved); }));
            nextSaves.push_back (secondsOf ([&] { processor.getStateInformation (saved); }));
        }
        const double next = median (nextSaves);
        if (cleanSave == 0.0)
            cleanSave = next;
        std::printf ("%-22s %11.3f %15.3f %14.3f %7.2f %12d\n", where, median (restores) * 1e3, median (firstSaves) * 1e3,
                     next * 1e3, next / cleanSave, (int) saved.getSize());
    }
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const bench::Arguments args (argc, argv);
    const int attributes = (int) args.number ("--attributes", 200);
    const int runs = std::max (1, (int) args.number ("--runs", 5));
    const auto only = args.get ("--case");

    VornTarneloProcessor processor;
    processor.loadFactoryPreset (40);

    juce::MemoryBlock clean;
    processor.getStateInformation (clean);
    const auto cleanText = std::string (static_cast<const char*> (clean.getData()) + 8);

    hostileRestores (processor, cleanText, runs, only);
    if (only.isEmpty())
        unknownAttributes (processor, cleanText, attributes, runs);
    return 0;
}
