// Names benchmark, in two parts.
//
// Filters: what the filters that a typed or pasted name passes through cost on the message
// thread for a paste of a given size, against a budget of 100 ms. Lines: the filter, the kind of
// text, its size in characters, the median time of the runs in ms and its share of the budget.
// Kinds: ASCII letters, Cyrillic letters (two bytes each in UTF-8), quote marks, and letters with
// a character that XML cannot hold after every seventh.
//
// Written sizes: what the instrument writes after a long name came in, and whether its own reader
// takes it back (the bound is 4 MiB, 4,194,304 bytes): a host state whose preset name is 1.5 M
// Cyrillic letters or 3 M quote marks (JUCE writes them as "&#1046;" and "&quot;"), restored and
// saved again; a pad template name pasted at 4 MiB and saved, in the templates file and the host
// state; a templates file of 999 templates with long names and targets, read and written again.
//
//   bench_names [--megabytes 4] [--runs 5] [--filter NAME] [--part filters|sizes]

#include "bench/BenchArguments.h"
#include "bench/StateBlob.h"
#include "files/Names.h"
#include "files/UserFiles.h"
#include "files/XmlText.h"
#include "pad/PadPanel.h"
#include "pad/TemplatesFile.h"
#include "processor/VornTarneloProcessor.h"

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{
double millisecondsOf (const std::function<void()>& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

double median (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    return v[v.size() / 2];
}

juce::String pasted (const juce::String& piece, int characters)
{
    return juce::String::repeatedString (piece, characters / piece.length());
}

const juce::String cyrillic (juce::CharPointer_UTF8 ("\xd0\x96\xd0\xb8\xd0\xb2\xd0\xbe\xd0\xb9\xd0\xbc\xd0\xb8\xd1\x80"));

void filters (const bench::Arguments& arguments)
{
    const auto megabytes = arguments.number ("--megabytes", 4.0);
    const int runs = juce::jmax (1, (int) arguments.number ("--runs", 5));
    const int characters = (int) (megabytes * 1024 * 1024);

    struct Kind
    {
        const char* what;
        juce::String text;
    };
    const std::vector<Kind> kinds {
        { "ASCII letters", pasted ("abcdefgh", characters) },
        { "Cyrillic letters", pasted (cyrillic, characters) },
        { "quote marks", pasted ("\"\"\"\"\"\"\"\"", characters) },
        { "letters and U+0001", pasted ("abcdefg" + juce::String::charToString (1), characters) },
    };
    struct Filter
    {
        const char* what;
        std::function<juce::String (const juce::String&)> filter;
    };
    const std::vector<Filter> filters {
        { "textXmlCanHold", [] (const juce::String& t) { return vorn::files::textXmlCanHold (t); } },
        { "keptName", vorn::files::keptName },
        { "safeFileName", vorn::files::safeFileName },
    };

    std::printf ("%-16s %-20s %10s %12s %10s\n", "filter", "text", "characters", "median ms", "of 100 ms");
    const auto only = arguments.get ("--filter");
    for (const auto& filter : filters)
        for (const auto& kind : kinds)
        {
            if (only.isNotEmpty() && ! juce::String (filter.what).startsWith (only))
                continue;
            std::vector<double> times;
            juce::String kept;
            for (int run = 0; run < runs; ++run)
                times.push_back (millisecondsOf ([&] { kept = filter.filter (kind.text); }));
            const auto ms = median (times);
            std::printf ("%-16s %-20s %10d %12.2f %9.1f%%\n", filter.what, kind.what, kind.text.length(), ms, ms);
            std::fflush (stdout);
        }
}

void line (const char* what, juce::int64 inBytes, juce::int64 writtenBytes, bool readBack)
{
    std::printf ("%-52s %12lld %12lld %8s\n", what, (long long) inBytes, (long long) writtenBytes, readBack ? "yes" : "NO");
    std::fflush (stdout);
}

/** The state the processor saves now, and whether a fresh instance restores it (a refused
    restore leaves its preset name INIT and its pad on its first template). */
void stateLine (const char* what, juce::int64 inBytes, VornTarneloProcessor& p)
{
    p.padEngine->tick (1000.0); // the pad takes a restored state in at its next tick
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    VornTarneloProcessor fresh;
    fresh.setStateInformation (saved.getData(), (int) saved.getSize());
    fresh.padEngine->tick (1000.0);
    line (what, inBytes, (juce::int64) saved.getSize(),
          fresh.getHeld().name == p.getHeld().name && fresh.padEngine->templateName() == p.padEngine->templateName());
}

void sizes()
{
    // The instrument's files go to a home of the benchmark's own, not the user's.
    const juce::TemporaryFile home;
    home.getFile().createDirectory();
    ::setenv ("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto templates = VornTarneloProcessor::getUserPresetFolder().getSiblingFile ("Pad Templates.xml");

    std::printf ("%-52s %12s %12s %8s\n", "what came in", "bytes in", "written", "reads");
    for (const auto& [what, name] : { std::pair { "host state, preset name of 1.5 M Cyrillic letters",
                                                  juce::String::repeatedString (cyrillic.substring (0, 1), 1500000) },
                                      std::pair { "host state, preset name of 3 M quote marks",
                                                  juce::String::repeatedString ("\"", 3000000) } })
    {
        const auto text = "<VORN_TARNELO presetName='" + name + "'/>";
        VornTarneloProcessor p;
        const auto blob = bench::stateBlob (text.toRawUTF8(), text.getNumBytesAsUTF8());
        p.setStateInformation (blob.getData(), (int) blob.getSize());
        stateLine (what, (juce::int64) blob.getSize(), p);
    }

    {
        VornTarneloProcessor p;
        templates.deleteFile();
        vorn::pad::Panel panel (*p.padEngine, vorn::pad::Style(), nullptr, nullptr);
        const auto name = juce::String::repeatedString ("A", 4 * 1024 * 1024);
        panel.templateNamed (1, name);
        juce::String whyNot;
        const auto yours = p.padEngine->userTemplates (&whyNot);
        line ("templates file, a template name pasted at 4 MiB", name.getNumBytesAsUTF8(), templates.getSize(),
              whyNot.isEmpty() && yours.size() == 1);
        stateLine ("host state, the same pad", name.getNumBytesAsUTF8(), p);
    }

    {
        // 999 templates, each named with 1,000 quote marks and with eight targets of 300.
        const auto name = juce::String::repeatedString ("\"", 1000), id = juce::String::repeatedString ("\"", 300);
        juce::String file ("<PADTEMPLATES>");
        for (int i = 0; i < vorn::pad::templatesfile::maxTemplates; ++i)
        {
            file << "<TEMPLATE name='" << name << "'";
            for (int k = 0; k < 4; ++k)
                file << " t" << k << "='" << id << "' c" << k << "='" << id << "'";
            file << "/>";
        }
        file << "</PADTEMPLATES>";
        templates.replaceWithText (file);
        const auto inBytes = templates.getSize();
        const auto read = vorn::pad::templatesfile::read (templates);
        vorn::pad::templatesfile::write (templates, read);
        juce::String whyNot;
        const auto back = vorn::pad::templatesfile::read (templates, &whyNot);
        line ("templates file, 999 of long names, read and written", inBytes, templates.getSize(),
              whyNot.isEmpty() && back.size() == read.size());
    }

    home.getFile().deleteRecursively();
}
} // namespace

int main (int argc, char** argv)
{
    const bench::Arguments arguments (argc, argv);
    const auto part = arguments.get ("--part");
    if (part.isEmpty() || part == "filters")
        filters (arguments);
    if (part.isEmpty() || part == "sizes")
        sizes();
    return 0;
}
