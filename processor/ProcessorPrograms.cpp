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
    loadFactoryPreset (index);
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
    // An edit made just before keeps its own step: it reaches the history before this one begins.
    apvts.flush();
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

    // What a gesture's end could not write yet enters the step now.
    apvts.flush();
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
    undoManager.perform (new HeldSwap (*this, before, after, restoresSeen));
}
