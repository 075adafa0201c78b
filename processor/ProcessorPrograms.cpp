// Factory programs, whole-sound changes and the undo steps that carry the preset name.

#include "processor/VornTarneloProcessor.h"
#include "sound/FactoryPresets.h"
#include "processor/UndoStepNames.h"
#include "processor/NormalisedFor.h"

#include <cmath>

using vorn::tarnelo::numParams;
using vorn::tarnelo::UndoStepNames;

namespace
{
// Two values closer than this on the normalised scale are the same setting: it absorbs the
// rounding of a plain -> normalised -> plain round trip on skewed ranges, and is far below the
// smallest step of any choice or integer parameter.
constexpr float sameValueTolerance = 1.0e-6f;
} // namespace

int VornTarneloProcessor::getNumPrograms()
{
    return (int) vorn::tarnelo::getFactoryPresets().size();
}

int VornTarneloProcessor::getCurrentProgram()
{
    return getHeld().program;
}

void VornTarneloProcessor::setCurrentProgram (int index)
{
    // Hosts send the current program again after restoring a project; that must never replace
    // the sound the user has, so the current program and the held preset are left alone.
    const auto identity = getHeld();
    if (index == identity.program || index == identity.held)
        return;
    if (juce::MessageManager::existsAndIsCurrentThread())
        loadFactoryPreset (index);
    else
        loadFactoryPresetFromHost (index);
}

void VornTarneloProcessor::loadFactoryPresetFromHost (int index)
{
    // Hosts change programs from their own threads too (a VST3 host through the program
    // parameter, an LV2 host through its program presets). The values change at once, so a host
    // that reads them or saves right after has the preset; the identity is what everybody reads
    // from then on, and the message thread makes it its own, with the undo step, at its take-in.
    const auto& presets = vorn::tarnelo::getFactoryPresets();
    if (index < 0 || index >= (int) presets.size())
        return;
    const auto& preset = presets[(size_t) index];

    int shownBefore = 0;
    {
        vorn::tarnelo::ParameterTree::HostCall call (apvts, vorn::tarnelo::ParameterTree::HostCall::Kind::program);
        // Asked again now that this call has its turn: another host thread may have changed it.
        const auto identity = getHeld();
        if (index == identity.program || index == identity.held)
            return;

        // The values as the calls before this one asked for them: a restore's, which the step of a
        // program change that follows it starts from.
        vorn::tarnelo::Values asked {};
        for (int i = 0; i < numParams; ++i)
            asked[(size_t) i] = apvts.askedByHost (params[(size_t) i]->getParameterIndex()).value_or (raw[(size_t) i]->load());

        auto newValues = preset.values;
        newValues[vorn::tarnelo::pid::tempo] = asked[vorn::tarnelo::pid::tempo]; // a preset never moves the tempo
        for (int i = 0; i < numParams; ++i)
            if (std::isfinite (newValues[(size_t) i]))
                call.set (*params[(size_t) i], params[(size_t) i]->convertTo0to1 (newValues[(size_t) i]));

        const juce::ScopedLock lock (heldLock);
        auto change = hostChange.value_or (HostChange {});
        if (change.restored.has_value() && ! change.program.has_value())
            change.stepFrom = asked;
        change.program = index;
        change.identity = { preset.name, index, index };
        hostChange = change;
        shownBefore = identity.program;
    }

    letRandomOriginalGo();
    engine.spillCount.fetch_add (1);
    tellHostOfProgram (shownBefore, index);
}

bool VornTarneloProcessor::takeInHostCalls()
{
    std::optional<HostChange> change;
    Held before;
    {
        const juce::ScopedLock lock (heldLock);
        if (! hostChange.has_value())
            return false;
        std::swap (change, hostChange);
        before = { presetName, factory, held };
        presetName = change->identity.name;
        factory = change->identity.program;
        held = change->identity.held;
    }
    if (! change->program.has_value())
        return false;

    // The step a preset load makes: the tree from the sound the history ends with (or, after a
    // restore among the calls, the restored one) to the preset's, which the parameters hold since
    // the host's call, and the identity swap.
    const auto& preset = vorn::tarnelo::getFactoryPresets()[(size_t) *change->program];
    undoManager.beginNewTransaction (UndoStepNames::name ("PRESET  " + preset.name));
    for (int i = 0; i < numParams; ++i)
    {
        std::optional<float> from;
        if (change->stepFrom.has_value())
            from = (*change->stepFrom)[(size_t) i];
        apvts.recordChange (params[(size_t) i]->getParameterIndex(), from);
    }
    addHeldSwap (change->restored.value_or (before), change->identity);
    undoManager.beginNewTransaction(); // what the message thread does next is a step of its own
    return true;
}

const juce::String VornTarneloProcessor::getProgramName (int index)
{
    const auto& presets = vorn::tarnelo::getFactoryPresets();
    if (index < 0 || index >= (int) presets.size())
        return {};
    return presets[(size_t) index].name;
}

void VornTarneloProcessor::changeProgramName (int, const juce::String&) {}

VornTarneloProcessor::Held VornTarneloProcessor::getHeld() const
{
    const juce::ScopedLock lock (heldLock);
    if (hostChange.has_value())
        return hostChange->identity;
    return { presetName, factory, held };
}

VornTarneloProcessor::Held VornTarneloProcessor::heldHere() const
{
    const juce::ScopedLock lock (heldLock);
    return { presetName, factory, held };
}

void VornTarneloProcessor::setHeld (const Held& identity)
{
    int shownBefore = 0, shownAfter = 0;
    {
        const juce::ScopedLock lock (heldLock);
        // Until the message thread has taken a host's call in, the call's program is the one shown.
        shownBefore = hostChange.has_value() ? hostChange->identity.program : factory;
        presetName = identity.name;
        factory = identity.program;
        held = identity.held;
        shownAfter = hostChange.has_value() ? hostChange->identity.program : factory;
    }
    tellHostOfProgram (shownBefore, shownAfter);
}

void VornTarneloProcessor::tellHostOfProgram (int before, int after)
{
    // The host shows the current program; it is told when that changes (never under a lock of ours).
    if (before != after)
        updateHostDisplay (ChangeDetails().withProgramChanged (true));
}

VornTarneloProcessor::RandomMemory VornTarneloProcessor::getRandomMemory() const
{
    const juce::ScopedLock lock (heldLock);
    return randomMemory;
}

bool VornTarneloProcessor::setRandomMemory (const RandomMemory& memory)
{
    const juce::ScopedLock lock (heldLock);
    if (memory.lettings != randomMemory.lettings)
        return false;
    randomMemory = memory;
    return true;
}

void VornTarneloProcessor::letRandomOriginalGo()
{
    const juce::ScopedLock lock (heldLock);
    randomMemory.randomOriginal.reset();
    randomMemory.atRandomOriginal = false;
    ++randomMemory.lettings;
}

void VornTarneloProcessor::loadFactoryPreset (int index)
{
    const auto& presets = vorn::tarnelo::getFactoryPresets();
    if (index < 0 || index >= (int) presets.size())
        return;

    const Step step (*this);
    const auto& preset = presets[(size_t) index];

    auto newValues = preset.values;
    newValues[vorn::tarnelo::pid::tempo] = raw[vorn::tarnelo::pid::tempo]->load(); // a preset never moves the tempo

    setValues (newValues, UndoStepNames::name ("PRESET  " + preset.name));
    setHeld ({ preset.name, index, index });
    addHeldStep (step.before);

    letRandomOriginalGo();

    engine.spillCount.fetch_add (1);
}

void VornTarneloProcessor::setValues (const vorn::tarnelo::Values& newValues, const juce::String& stepName)
{
    // What a host's calls left comes first; the step comes after it, whole: a call that ends while
    // the step runs goes in at the next turn and sets back what the step wrote over it.
    const vorn::tarnelo::ParameterTree::Step step (apvts);
    // An edit made just before keeps its own step: it reaches the history before this one begins.
    apvts.writeValues();
    undoManager.beginNewTransaction (stepName);

    std::array<float, numParams> current {};
    for (int i = 0; i < numParams; ++i)
        current[(size_t) i] = params[(size_t) i]->getValue();

    for (int i = 0; i < numParams; ++i)
    {
        const auto plain = newValues[(size_t) i];
        if (! std::isfinite (plain))
            continue;

        auto* p = params[(size_t) i];
        const auto target = p->convertTo0to1 (plain);
        if (std::abs (target - current[(size_t) i]) <= sameValueTolerance)
            continue;

        p->beginChangeGesture();
        p->setValueNotifyingHost (target);
        p->endChangeGesture();
    }

    // The step holds every value it gives, also where a gesture's end could not write it: a host's
    // call that set one meanwhile has its own step after this one, from this step's sound.
    for (int i = 0; i < numParams; ++i)
        if (const auto plain = newValues[(size_t) i]; std::isfinite (plain))
            apvts.recordStepValue (params[(size_t) i]->getParameterIndex(),
                                   vorn::tarnelo::heldAfter (*params[(size_t) i], params[(size_t) i]->convertTo0to1 (plain)));
    apvts.writeValues();
}

void VornTarneloProcessor::addHeldStep (const Held& before)
{
    addHeldSwap (before, heldHere());
}

void VornTarneloProcessor::addHeldSwap (const Held& before, const Held& after)
{
    struct HeldSwap : juce::UndoableAction
    {
        HeldSwap (VornTarneloProcessor& p, Held b, Held a) : processor (p), before (std::move (b)), after (std::move (a)) {}

        bool perform() override
        {
            // The caller has already made the change; only redos set it again.
            if (! first)
                processor.setHeld (after);
            first = false;
            return true;
        }

        bool undo() override
        {
            processor.setHeld (before);
            return true;
        }

        int getSizeInUnits() override { return 16; }

        VornTarneloProcessor& processor;
        Held before, after;
        bool first = true;
    };

    undoManager.perform (new HeldSwap (*this, before, after));
}
