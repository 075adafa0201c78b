// A host that changes the program or restores a state from a thread of its own (a VST3 host
// through the program parameter, a session loader) must afterwards show the values the plug-in
// holds, without an editor open to nudge anything. What the plug-in holds is taken from its own
// save, restored into a fresh instance whose host is the reference.
//
// On Linux a plug-in without an open editor runs JUCE's message loop on a thread of its own (the
// wrappers start one), so every call from the host's own threads, its GUI thread included, reaches
// the plug-in off the plug-in's message thread.

#include "HostViewChecks.h"
#include "Vst3OutputChanges.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <thread>
#include <vector>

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

// playAndPump as a VST3 host that takes a block's output parameter changes into what it shows
// (`heard`); through JUCE's hosting for any other.
void playAndPumpHearing (const Validator& v, juce::AudioPluginInstance& p, HeardValues& heard)
{
    const auto start = juce::Time::getMillisecondCounter();
    while (juce::Time::getMillisecondCounter() - start < 600)
    {
        if (! playTakingOutputChanges (p, 1, heard))
            v.render (p, 1);
        v.pump (10);
    }
}

struct Comparison
{
    bool compared = false;
    int ours = 0;
    int stale = 0;
    juce::StringArray examples;
};

// What the plug-in holds, as the host of a fresh instance shows it once it has restored p's save
// (a host that loads an instance may show other values than it holds: an LV2 host starts from the
// declared defaults, while a fresh instance holds the INIT sound; after its own restore it must
// show them all), once it has played and pumped. Null when no instance could be made.
std::unique_ptr<juce::AudioPluginInstance> restoredCopy (const Validator& v, juce::AudioPluginInstance& p, juce::MemoryBlock& state)
{
    state.reset();
    p.getStateInformation (state);
    auto reference = v.create();
    if (reference == nullptr)
        return nullptr;
    reference->setRateAndBufferSizeDetails (rate, block);
    reference->prepareToPlay (rate, block);
    reference->setStateInformation (state.getData(), (int) state.getSize());
    return reference;
}

// Compares what p's host shows of our parameters (the last value heard in a block's output changes,
// where there is one) with what the plug-in holds (restoredCopy). Compared by text, as the plug-in
// shows them: a host may keep unsnapped values for choices and switches. p's view is read before
// the save, which hands the host's queued writes over.
Comparison compareWithRestore (const Validator& v, juce::AudioPluginInstance& p, juce::MemoryBlock& state,
                               const HeardValues& heard = {})
{
    Comparison result;
    juce::StringArray shown;
    for (auto* param : p.getParameters())
    {
        const auto found = heard.find (param->getParameterIndex());
        shown.add (found == heard.end() ? shownText (*param) : param->getText (found->second, 64));
    }

    auto reference = restoredCopy (v, p, state);
    if (reference == nullptr)
        return result;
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

// A transport that rolls, as a host's while its session plays. JUCE's VST3 wrapper then hands a
// value that reaches the plug-in's controller on to the processor only through the audio blocks,
// which makes JUCE's hosting a host that keeps a change it makes for its next block.
struct RollingTransport final : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setTimeSignature (TimeSignature {});
        info.setTimeInSamples (0);
        info.setTimeInSeconds (0.0);
        info.setPpqPosition (0.0);
        info.setIsPlaying (true);
        return info;
    }
};

// Hears when the hosting side, on its message thread, learns that the plug-in's program changed:
// a VST3 plug-in asks for that from its own message thread, after the work a program change left
// it there.
struct ProgramHeard final : juce::AudioProcessorListener
{
    std::atomic<bool> heard { false };

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.programChanged && juce::MessageManager::existsAndIsCurrentThread())
            heard = true;
    }
};

int indexOfNamed (juce::AudioPluginInstance& p, const juce::String& name)
{
    const auto& params = p.getParameters();
    for (int i = 0; i < params.size(); ++i)
        if (params[i]->getName (64) == name)
            return i;
    return -1;
}

juce::String listed (const std::vector<int>& programs)
{
    juce::StringArray names;
    for (int k : programs)
        names.add (juce::String (k));
    return names.joinIntoString (" then ");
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

    // A VST3 host hears a program change's values with the plug-in's next blocks.
    HeardValues heard;
    for (int k : { 10, 40, 80, 3 })
    {
        onHostThread (v, saveRightAfter ([&] { p->setCurrentProgram (k); }), "setCurrentProgram");
        playAndPumpHearing (v, *p, heard);

        if (const int current = p->getCurrentProgram(); current != k)
        {
            programsReported = false;
            wrongPrograms.add (juce::String (k) + " reported as " + juce::String (current));
        }

        const auto c = compareWithRestore (v, *p, state, heard);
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

void checkHostChangeAfterProgram (const Validator& v)
{
    // The host's message thread picks the programs: JUCE's hosting hands a program change made
    // there to the plug-in's controller at once, on that thread, which to the plug-in is a host
    // thread (its own message thread is one its wrapper runs). The host then at once sets ATTACK,
    // which the programs set to another value, for its next block. That block comes a cycle later,
    // once the plug-in's message thread has had its turn with the program change (a host hears
    // from it some 3 ms on; its cycle is 10-20 ms). The host's value must win, in the plug-in and
    // in what the host shows, and the programs' other values stay.
    const juce::String name = "ATTACK";
    constexpr float hostValue = 0.3f;
    constexpr juce::uint32 cycleMs = 21, longestTurnMs = 300; // 1024 samples at 48 kHz

    for (const auto& programs : { std::vector<int> { 80 }, std::vector<int> { 40, 80 } })
    {
        RollingTransport transport;
        // The same programs without the host's change: what they leave in the plug-in.
        auto alone = v.create();
        auto p = v.create();
        if (alone == nullptr || p == nullptr)
            return;
        for (auto* q : { alone.get(), p.get() })
        {
            q->setPlayHead (&transport);
            q->setRateAndBufferSizeDetails (rate, block);
            q->prepareToPlay (rate, block);
        }
        playAndPump (v, { alone.get(), p.get() }); // the start has nothing left to tell; the transport rolls

        const auto what = "a host's change of " + name + " right after its program change (" + listed (programs)
                          + ") holds in the plug-in and the host";
        const int index = indexOfNamed (*p, name);
        std::vector<int> numbers, numbersAlone;
        for (int k : programs)
        {
            numbers.push_back (v.hostProgram (*p, k));
            numbersAlone.push_back (v.hostProgram (*alone, k));
        }
        if (index < 0 || std::find (numbers.begin(), numbers.end(), -1) != numbers.end()
            || std::find (numbersAlone.begin(), numbersAlone.end(), -1) != numbersAlone.end())
        {
            v.report (false, what, index < 0 ? "no parameter " + name : juce::String ("the host lists no such program"));
            return;
        }
        auto* param = p->getParameters()[index];
        const auto hostText = param->getText (hostValue, 64);

        for (int k : numbersAlone)
            alone->setCurrentProgram (k);

        ProgramHeard programHeard;
        p->addListener (&programHeard);
        for (int k : numbers)
            p->setCurrentProgram (k);
        param->setValue (hostValue);

        const auto start = juce::Time::getMillisecondCounter();
        for (auto waited = 0u; waited < longestTurnMs && (waited < cycleMs || ! programHeard.heard.load());
             waited = juce::Time::getMillisecondCounter() - start)
            v.pump (1);
        playAndPump (v, { alone.get(), p.get() });
        p->removeListener (&programHeard);

        const auto shown = shownText (*param);
        juce::MemoryBlock state, stateAlone;
        auto held = restoredCopy (v, *p, state);
        auto heldAlone = restoredCopy (v, *alone, stateAlone);
        if (held == nullptr || heldAlone == nullptr)
            return;
        playAndPump (v, { held.get(), heldAlone.get() });

        const auto heldText = shownText (*held->getParameters()[index]);
        const auto programText = shownText (*heldAlone->getParameters()[index]);
        juce::StringArray others;
        for (int i = 0; i < juce::jmin (held->getParameters().size(), heldAlone->getParameters().size()); ++i)
        {
            const auto* a = held->getParameters()[i];
            const auto* b = heldAlone->getParameters()[i];
            if (i != index && v.isOurs (*a) && shownText (*a) != shownText (*b))
                others.add (a->getName (32) + " " + shownText (*a) + " for " + shownText (*b));
        }

        // A program that gives the host's value too would leave nothing to lose.
        const bool meaningful = programText != hostText;
        v.report (meaningful && heldText == hostText && shown == hostText && others.isEmpty(), what,
                  "host set " + hostText + ", the programs give " + programText + (meaningful ? "" : " too")
                      + "; the plug-in holds " + heldText + ", the host shows " + shown
                      + (others.isEmpty() ? juce::String() : "; not the programs': " + others.joinIntoString (", ").substring (0, 200)));

        for (auto* q : { alone.get(), p.get(), held.get(), heldAlone.get() })
        {
            q->releaseResources();
            q->setPlayHead (nullptr);
        }
    }
}
} // namespace hostview
