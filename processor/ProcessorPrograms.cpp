// Factory programs, whole-sound changes and the undo steps that carry the preset name.

#include "processor/VornTarneloProcessor.h"
#include "sound/FactoryPresets.h"
#include "processor/UndoStepNames.h"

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
    // parameter, an LV2 host through its program presets). The undo history and the tree are the
    // message thread's: here the parameters and the identity change at once, so a host that reads
    // them or saves right after has the preset, and the message thread makes the undo step when
    // it takes the change in.
    const auto& presets = vorn::tarnelo::getFactoryPresets();
    if (index < 0 || index >= (int) presets.size())
        return;
    const auto& preset = presets[(size_t) index];

    int restoresSeen = 0;
    HostProgramChange change;
    change.before = getHeldSince (restoresSeen);
    change.restoresSeen = restoresSeen;
    change.program = index;
    for (int i = 0; i < numParams; ++i)
        change.valuesBefore[(size_t) i] = raw[(size_t) i]->load();

    auto newValues = preset.values;
    newValues[vorn::tarnelo::pid::tempo] = raw[vorn::tarnelo::pid::tempo]->load(); // a preset never moves the tempo
    {
        vorn::tarnelo::ParameterTree::HostCall call (apvts);
        for (int i = 0; i < numParams; ++i)
        {
            auto& p = *params[(size_t) i];
            const auto target = p.convertTo0to1 (newValues[(size_t) i]);
            if (std::isfinite (newValues[(size_t) i]) && std::abs (target - p.getValue()) > sameValueTolerance)
                call.set (p, target);
        }
    }

    if (setHeldSince ({ preset.name, index, index }, restoresSeen))
    {
        // One step for every change the message thread has not taken in yet; none across a restore,
        // which has ended the history it would lead back into.
        const juce::ScopedLock lock (heldLock);
        if (restores == restoresSeen)
        {
            if (hostProgramChange.has_value())
                hostProgramChange->program = index;
            else
                hostProgramChange = change;
        }
    }

    letRandomOriginalGo();
    engine.spillCount.fetch_add (1);
    apvts.askForTurn();
}

void VornTarneloProcessor::takeInRestoredIdentity (const juce::ValueTree& tree)
{
    // A state a host restored on its own thread has gone in: the identity the message thread set
    // meanwhile (a preset it loaded, say) goes back to the restored one, as its values did.
    std::optional<Held> identity;
    {
        const juce::ScopedLock lock (heldLock);
        if (restoredIdentity.has_value() && restoredIdentity->first == tree)
            identity = restoredIdentity->second;
        restoredIdentity.reset();
    }
    if (identity.has_value())
        setHeld (*identity);
}

void VornTarneloProcessor::takeInHostProgramChange()
{
    std::optional<HostProgramChange> change;
    {
        const juce::ScopedLock lock (heldLock);
        std::swap (change, hostProgramChange);
    }
    if (! change.has_value())
        return;

    // The step a preset load makes: the tree from the values before to the preset's (which the
    // parameters hold since the host's call), and the identity swap.
    const auto& preset = vorn::tarnelo::getFactoryPresets()[(size_t) change->program];
    undoManager.beginNewTransaction (UndoStepNames::name ("PRESET  " + preset.name));
    for (int i = 0; i < numParams; ++i)
        apvts.recordChange (params[(size_t) i]->getParameterIndex(), change->valuesBefore[(size_t) i]);
    addHeldStep (change->before);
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
    int ignored = 0;
    return getHeldSince (ignored);
}

VornTarneloProcessor::Held VornTarneloProcessor::getHeldSince (int& restoresSeen) const
{
    const juce::ScopedLock lock (heldLock);
    restoresSeen = restores;
    return { presetName, factory, held };
}

void VornTarneloProcessor::setHeld (const Held& identity)
{
    setHeldSince (identity, -1);
}

bool VornTarneloProcessor::setHeldSince (const Held& identity, int restoresSeen, bool restoring)
{
    bool programChanged = false;
    {
        const juce::ScopedLock lock (heldLock);
        if (restoresSeen >= 0 && restoresSeen != restores)
            return false;
        restores += restoring ? 1 : 0;
        if (restoring)
            hostProgramChange.reset(); // a restore ends the history its step would go into
        programChanged = factory != identity.program;
        presetName = identity.name;
        factory = identity.program;
        held = identity.held;
    }
    // The host shows the current program; tell it when that changes.
    if (programChanged)
        updateHostDisplay (ChangeDetails().withProgramChanged (true));
    return true;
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

    const auto before = getHeld();
    const auto& preset = presets[(size_t) index];

    auto newValues = preset.values;
    newValues[vorn::tarnelo::pid::tempo] = raw[vorn::tarnelo::pid::tempo]->load(); // a preset never moves the tempo

    setValues (newValues, UndoStepNames::name ("PRESET  " + preset.name));
    setHeld ({ preset.name, index, index });
    addHeldStep (before);

    letRandomOriginalGo();

    engine.spillCount.fetch_add (1);
}

void VornTarneloProcessor::setValues (const vorn::tarnelo::Values& newValues, const juce::String& stepName)
{
    // A restored state that waits goes in first, and the step comes after it. The caller may have
    // read the identity to swap back (addHeldStep) before that: the restored one is it then.
    identityAtStepStart.reset();
    if (apvts.takeInRestored())
        identityAtStepStart = getHeld();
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

    // What a gesture's end could not write yet enters the step now. A restore that came on a host's
    // thread meanwhile goes in later, not in the middle of the step: it sets back the whole step.
    apvts.writeValues();
}

void VornTarneloProcessor::addHeldStep (const Held& before)
{
    // A restore sets the identity at once, on the host's thread, and clears the history on the
    // message thread afterwards: a swap made before a restore leaves the identity alone.
    struct HeldSwap : juce::UndoableAction
    {
        HeldSwap (VornTarneloProcessor& p, Held b, Held a, int r)
            : processor (p), before (std::move (b)), after (std::move (a)), restoresSeen (r)
        {
        }

        bool perform() override
        {
            // The caller has already made the change; only redos set it again.
            if (! first)
                processor.setHeldSince (after, restoresSeen);
            first = false;
            return true;
        }

        bool undo() override
        {
            processor.setHeldSince (before, restoresSeen);
            return true;
        }

        int getSizeInUnits() override { return 16; }

        VornTarneloProcessor& processor;
        Held before, after;
        int restoresSeen;
        bool first = true;
    };

    int restoresSeen = 0;
    const auto after = getHeldSince (restoresSeen);
    const auto from = identityAtStepStart.value_or (before);
    identityAtStepStart.reset();
    undoManager.perform (new HeldSwap (*this, from, after, restoresSeen));
}
