// Save benchmark: what one host save costs after a host restored a state that carries content the
// state format does not define (many unknown attributes on an unknown child, on the pad's "PAD"
// child, on a parameter's child or on the root), against a save of a clean state.
//
//   bench_state [--attributes 100000] [--runs 5]
//
// Each line: where the unknown attributes sat, the restore's time, the first and the next save's
// times after it, the next save's ratio to the same after restoring the clean state, and the saved
// size (medians of the runs). A restore that keeps only what the format defines saves in the clean
// state's time and size. The first save after a restore that freed a large parse also pays the C
// library's one-time sorting of the many small blocks freed, at its first larger allocation; and
// the last line, the clean state once more, shows what the process keeps of the large parses
// (JUCE's pool of names holds the unknown ones until it next collects).

#include "processor/VornTarneloProcessor.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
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

juce::MemoryBlock wrap (const std::string& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356); // JUCE's XML state wrapper
    out.writeInt ((int) text.size() + 1);
    out.write (text.data(), text.size());
    out.writeByte (0);
    return block;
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
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);
    auto option = [&args] (const char* name, int fallback)
    {
        const int at = args.indexOf (name);
        return at >= 0 && at + 1 < args.size() ? args[at + 1].getIntValue() : fallback;
    };
    const int attributes = option ("--attributes", 100000);
    const int runs = std::max (1, option ("--runs", 5));

    VornTarneloProcessor processor;
    processor.loadFactoryPreset (40);

    juce::MemoryBlock clean;
    processor.getStateInformation (clean);
    const auto cleanText = juce::AudioProcessor::getXmlFromBinary (clean.getData(), (int) clean.getSize())->toString().toStdString();

    std::printf ("%d unknown attributes; times are medians of %d runs\n", attributes, runs);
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
    return 0;
}
