// The 100 ms message-thread timer: carries out what the audio thread only noted.

#include "processor/VornTarneloProcessor.h"
#include "sound/FactoryPresets.h"

namespace
{
enum Action
{
    actionRandom = 0,
    actionNextPreset,
    actionPreviousPreset,
    actionSpillSalt,
    actionTapThePlate
};
} // namespace

void VornTarneloProcessor::timerCallback()
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr || ! messageManager->isThisTheMessageThread())
        return;

    auto say = [this] (const juce::String& text)
    {
        if (onStatus)
            onStatus (text);
    };

    // A map file that could not be read is told once, when there is a status line to tell it on.
    if (onStatus)
        if (const auto problem = midiMap->takeUntoldProblem(); problem.isNotEmpty())
            say (problem);

    // A finished learn: save the map, then report what is now bound to the controller, or that
    // the map could not be saved.
    const int learned = midiMap->learnedSlot.exchange (0);
    int action = -1, program = -1;
    if (learned >= 1 && learned <= vorn::MidiMap::numSlots)
    {
        const int target = midiMap->map[(size_t) (learned - 1)].load() - 1;
        juce::String notSaved;
        const bool saved = midiMap->saveDefault (&notSaved);
        action = midiMap->pendingAction.exchange (-1);
        program = midiMap->pendingProgram.exchange (-1);
        say (saved ? "MIDI  |  " + describeMidiTarget (target) + "  <  CC " + juce::String ((learned - 1) % 128) + ", CHANNEL "
                         + juce::String ((learned - 1) / 128 + 1)
                   : notSaved);
    }
    else
    {
        action = midiMap->pendingAction.exchange (-1);
        program = midiMap->pendingProgram.exchange (-1);
    }

    const int count = getNumPrograms();

    // A program change loads its preset even when it is the one already held.
    if (program >= 0 && program < count)
    {
        loadFactoryPreset (program);
        say ("MIDI  |  PROGRAM " + juce::String (program) + "  |  " + getHeld().name.toUpperCase());
    }

    switch (action)
    {
        case actionRandom:
            randomRequested = true;
            break;

        case actionNextPreset:
        case actionPreviousPreset:
            if (count > 0)
            {
                const int step = action == actionNextPreset ? 1 : count - 1;
                loadFactoryPreset ((getHeld().program + step) % count);
                say ("MIDI  |  " + getHeld().name.toUpperCase());
            }
            break;

        case actionSpillSalt:
            engine.spillCount.fetch_add (1);
            say ("MIDI  |  SAL  |  FRESH SALT");
            break;

        case actionTapThePlate:
            // The point goes first, so the engine never sees a new tap with an old point.
            engine.tapX.store (raw[vorn::tarnelo::pid::exciteX]->load());
            engine.tapY.store (raw[vorn::tarnelo::pid::exciteY]->load());
            engine.tapCount.fetch_add (1);
            break;

        default:
            break;
    }
}
