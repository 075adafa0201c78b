// A host that changes the program or restores a state from a thread of its own (a VST3 host
// through the program parameter, a session loader) must afterwards show the values the plug-in
// holds, without an editor open to nudge anything. What the plug-in holds is taken from its own
// save, restored into a fresh instance whose host is the reference.
//
// On Linux a plug-in without an open editor runs JUCE's message loop on a thread of its own (the
// wrappers start one), so every call from the host's own threads, its GUI thread included, reaches
// the plug-in off the plug-in's message thread.

#include "HostViewChecks.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <thread>

namespace hostview
{
namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

// Makes a host's call on a thread of the host's own and waits for it, the host's message loop
// running meanwhile as a host's GUI thread does: JUCE's VST3 hosting takes the message manager's
// lock around a restore, which only a running loop hands over. A call that never returns is a
// deadlock, past which the validator cannot go on.
void onHostThread (const Validator& v, const std::function<void()>& call, const juce::String& what)
{
    std::atomic<bool> done { false };
    std::thread host ([&] {
        call();
        done = true;
    });
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;
    while (! done.load() && juce::Time::getMillisecondCounter() < deadline)
        v.pump (5);
    if (! done.load())
    {
        v.report (false, what + " on a host thread returns", "still inside after 20 s");
        std::fflush (stdout);
        std::_Exit (1);
    }
    host.join();
}

// What a host does between its call and looking again: plays on and runs its message loop, for
// longer than any timer of the plug-in or of the hosting side takes to pass a change on.
void playAndPump (const Validator& v, std::initializer_list<juce::AudioPluginInstance*> instances)
{
    const auto start = juce::Time::getMillisecondCounter();
    while (juce::Time::getMillisecondCounter() - start < 600)
    {
        for (auto* p : instances)
            v.render (*p, 1);
        v.pump (10);
    }
}

juce::String shownText (const juce::AudioProcessorParameter& param)
{
    return param.getText (param.getValue(), 64);
}

struct Comparison
{
    bool compared = false;
    int ours = 0;
    int stale = 0;
    juce::StringArray examples;
};

// Compares what p's host shows of our parameters with what the host of a fresh instance shows once
// it has restored p's save (a host that loads an instance may show other values than it holds: an
// LV2 host starts from the declared defaults, while a fresh instance holds the INIT sound; after
// its own restore it must show them all). Compared by text, as the plug-in shows
// them: a host may keep unsnapped values for choices and switches. p's view is read before the
// save, which hands the host's queued writes over.
Comparison compareWithRestore (const Validator& v, juce::AudioPluginInstance& p, juce::MemoryBlock& state)
{
    Comparison result;
    juce::StringArray shown;
    for (auto* param : p.getParameters())
        shown.add (shownText (*param));

    state.reset();
    p.getStateInformation (state);
    auto reference = v.create();
    if (reference == nullptr)
        return result;
    reference->setRateAndBufferSizeDetails (rate, block);
    reference->prepareToPlay (rate, block);
    reference->setStateInformation (state.getData(), (int) state.getSize());
    playAndPump (v, { reference.get() });

    const auto& held = reference->getParameters();
    for (int i = 0; i < juce::jmin (shown.size(), held.size()); ++i)
    {
        if (! v.isOurs (*held[i]))
            continue;
        ++result.ours;
        if (const auto holds = shownText (*held[i]); shown[i] != holds)
        {
            ++result.stale;
            if (result.examples.size() < 2)
                result.examples.add (held[i]->getName (32) + " shows " + shown[i] + " for " + holds);
        }
    }
    reference->releaseResources();
    result.compared = true;
    return result;
}

juce::String staleOf (const Comparison& c)
{
    return c.compared ? juce::String (c.stale) + " of " + juce::String (c.ours) : juce::String ("no reference instance");
}

juce::String withExamples (const juce::String& detail, const juce::StringArray& examples)
{
    return examples.isEmpty() ? detail : detail + "; " + examples.joinIntoString ("; ");
}
} // namespace

void checkHostThreadChanges (const Validator& v)
{
    auto p = v.create();
    if (p == nullptr)
        return;
    p->setRateAndBufferSizeDetails (rate, block);
    p->prepareToPlay (rate, block);
    v.render (*p, 20);

    bool programsOk = true, programsReported = true;
    juce::StringArray counts, examples, wrongPrograms, savesApart;
    juce::MemoryBlock state, otherPreset, savedRightAfter;

    // A save the host makes on its thread right after its call is one moment's: the same as the
    // save once the plug-in's message thread has taken the call in.
    auto saveRightAfter = [&] (const std::function<void()>& call)
    {
        return [&, call]
        {
            call();
            savedRightAfter.reset();
            p->getStateInformation (savedRightAfter);
        };
    };

    for (int k : { 10, 40, 80, 3 })
    {
        onHostThread (v, saveRightAfter ([&] { p->setCurrentProgram (k); }), "setCurrentProgram");
        playAndPump (v, { p.get() });

        if (const int current = p->getCurrentProgram(); current != k)
        {
            programsReported = false;
            wrongPrograms.add (juce::String (k) + " reported as " + juce::String (current));
        }

        const auto c = compareWithRestore (v, *p, state);
        programsOk &= c.compared && c.stale == 0;
        counts.add (juce::String (k) + ": " + staleOf (c));
        if (savedRightAfter != state)
            savesApart.add ("program " + juce::String (k));
        if (examples.isEmpty())
            examples = c.examples;
        if (k == 40)
            otherPreset = state; // restored below over another program
    }
    v.report (programsOk, "after setCurrentProgram on a host thread the host shows the plug-in's values",
              withExamples ("stale per program " + counts.joinIntoString (", "), examples));
    v.report (programsReported, "the current program is the one a host thread set", wrongPrograms.joinIntoString (", "));

    onHostThread (v, saveRightAfter ([&] { p->setStateInformation (otherPreset.getData(), (int) otherPreset.getSize()); }),
                  "setStateInformation");
    playAndPump (v, { p.get() });
    const auto c = compareWithRestore (v, *p, state);
    v.report (c.compared && c.stale == 0, "after a restore on a host thread the host shows the plug-in's values",
              withExamples ("stale " + staleOf (c), c.examples));
    if (savedRightAfter != state || state != otherPreset)
        savesApart.add ("the restore");
    v.report (savesApart.isEmpty(), "a save on the host's thread right after its call is the state once the plug-in has taken the call in",
              savesApart.joinIntoString (", "));
    p->releaseResources();
}
} // namespace hostview
