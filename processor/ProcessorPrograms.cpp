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
        // Asked again now that this call holds the lock: another host thread may have changed it.
        const auto identity = getHeld();
        if (index == identity.program || index == identity.held)
            return;

        const auto before = soundNow();
        auto newValues = preset.values;
        newValues[vorn::tarnelo::pid::tempo] = before[vorn::tarnelo::pid::tempo]; // a preset never moves the tempo
        // The step leads to what this call sets, as the parameters hold it: a single write (a knob,
        // the pad's drive) that lands meanwhile outside the lock is a change of its own, after it.
        auto setTo = before;
        for (int i = 0; i < numParams; ++i)
            if (std::isfinite (newValues[(size_t) i]))
            {
                const auto normalised = params[(size_t) i]->convertTo0to1 (newValues[(size_t) i]);
                call.set (*params[(size_t) i], normalised);
                setTo[(size_t) i] = vorn::tarnelo::heldAfter (*params[(size_t) i], normalised);
            }

        const juce::ScopedLock lock (heldLock);
        auto change = hostChange.value_or (HostChange {});
        if (! change.program.has_value())
            change.stepFrom = before; // the first program change since the message thread took in
        change.stepTo = setTo;
        change.program = index;
        change.identity = { preset.name, index, index };
        hostChange = change;
        shownBefore = identity.program;
    }

    letRandomOriginalGo();
    engine.spillCount.fetch_add (1);
    // A VST3 host changes programs through its program parameter, so it shows the program already.
    // Told of it, it would read every value back from the plug-in's controller, which hears of them
    // only with the next block's output changes, and a host may send the old values back.
    if (wrapperType != juce::AudioProcessor::wrapperType_VST3)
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

    // The step a preset load makes, from the sound before the host's program changes (after a
    // restore among the calls, the restored one, which the tree now holds) to the sound they left,
    // and the identity swap.
    const auto& preset = vorn::tarnelo::getFactoryPresets()[(size_t) *change->program];
    undoManager.beginNewTransaction (UndoStepNames::name ("PRESET  " + preset.name));
    for (int i = 0; i < numParams; ++i)
        apvts.recordChange (params[(size_t) i]->getParameterIndex(), change->stepFrom[(size_t) i], change->stepTo[(size_t) i]);
    addHeldSwap (change->restored.value_or (before), change->identity);
    undoManager.beginNewTransaction(); // what the message thread does next is a step of its own
    return true;
}

bool VornTarneloProcessor::walkHistory (const std::function<bool()>& walk)
{
    // Whatever a host's calls left goes in first: a restore ends the history this would walk.
    // The walk sets no parameter itself (the tree's state never does); the parameters it moved
    // follow it under the same lock, with the identity its steps swap.
    const vorn::tarnelo::ParameterTree::Change change (apvts, false);
    const auto before = apvts.historyValues();
    const bool walked = walk();
    if (walked)
        apvts.setFromHistory (before);
    return walked;
}

vorn::tarnelo::Values VornTarneloProcessor::soundNow() const
{
    vorn::tarnelo::Values sound {};
    for (int i = 0; i < numParams; ++i)
        sound[(size_t) i] = params[(size_t) i]->convertFrom0to1 (params[(size_t) i]->getValue());
    return sound;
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
        const Step step (*this, false);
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
    // The host shows the current program; it is told when that changes, never under the lock that
    // keeps whole changes apart: inside a change, once it has ended.
    if (before == after)
        return;
    if (apvts.changeLock.heldHere())
        programToTell = true;
    else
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
    // What a host's calls left comes first, and an edit made just before keeps its own step; from
    // there to the step's end no host's call or save comes in between.
    const Step step (*this);
    undoManager.beginNewTransaction (stepName);

    for (int i = 0; i < numParams; ++i)
    {
        const auto plain = newValues[(size_t) i];
        if (! std::isfinite (plain))
            continue;
        auto* p = params[(size_t) i];
        if (std::abs (p->convertTo0to1 (plain) - p->getValue()) <= sameValueTolerance)
            continue;
        apvts.setInChange (p->getParameterIndex(), plain);
    }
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
