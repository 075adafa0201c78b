// The RANDOM dock in the editor: its opening and closing, the roll of the ticked parts as one
// undo step, and the way back that swaps between the sound before the first roll and the last
// roll. The memory of the rolls lives in the processor, so it outlasts the dock and the editor.

#include "editor/VornTarneloEditor.h"

#include "editor/RandomRoll.h"
#include "editor/SoundParts.h"

using namespace vorn::tarnelo;

void VornTarneloEditor::toggleRandomDock()
{
    if (randomDock != nullptr)
    {
        keepDockState ("random", *randomDock);
        randomDock.reset();
        randomKey.setToggleState (false, juce::dontSendNotification);
        wayBack (false);
        return;
    }

    wayBack (true);

    const std::vector<ui::RandomDock::Quick> quicks { { "THE PLATE", { "PLATE", "POINTS" } },
                                                      { "THE SOUND", { "TONE", "PLATE", "ECO" } },
                                                      { "ALL", soundparts::keys() } };
    randomDock = std::make_unique<ui::RandomDock> (soundparts::chips(), quicks, juce::StringArray { "PLATE", "POINTS" },
                                                   ui::RandomDock::Words());
    restoreDockState ("random", *randomDock);

    randomDock->onRoll = [this] (const juce::StringArray& parts, float amount) { rollRandom (parts, amount); };
    randomDock->onOriginal = [this] { randomWayBack(); };
    const auto memory = processor.getRandomMemory();
    randomDock->setOriginal (memory.randomOriginal.has_value(), memory.atRandomOriginal);
    randomDock->onClose = closeLater (*randomDock, &VornTarneloEditor::toggleRandomDock);

    showPanel (*randomDock, randomKey);
}

void VornTarneloEditor::rollRandom (const juce::StringArray& parts, float amount)
{
    // What a host's calls left goes in first: the roll starts from the sound that then stands.
    const VornTarneloProcessor::Step step (processor);
    auto memory = processor.getRandomMemory();
    const auto now = currentValues();

    // The first roll of a series, or a roll made while the original shows, keeps the sound as it
    // stands as the way back.
    if (! memory.randomOriginal.has_value() || memory.atRandomOriginal)
    {
        memory.randomOriginal = now;
        memory.randomOriginalHeld = step.before;
    }

    const auto label = "RANDOM  " + parts.joinIntoString (" ");
    const auto rolled = randomroll::roll (now, parts, amount, processor.random);
    processor.setValues (rolled, ui::HistoryPanel::name (label));

    memory.randomRolled = rolled;
    memory.randomRolledHeld = processor.getHeld();
    memory.atRandomOriginal = false;
    // Not kept when a restore let the memory go meanwhile: then there is no way back.
    const bool kept = processor.setRandomMemory (memory);

    if (randomDock != nullptr)
    {
        randomDock->note = label + "   (ON KEYS, FRESH, RIM, THE MIX LEVELS, TEMPO AND OUTPUT NEVER CHANGE)";
        randomDock->repaint();
        randomDock->setOriginal (kept, false);
    }
}

void VornTarneloEditor::randomWayBack()
{
    const VornTarneloProcessor::Step step (processor);
    const auto& before = step.before;
    auto memory = processor.getRandomMemory();
    if (memory.randomOriginal.has_value())
    {
        if (memory.atRandomOriginal)
        {
            processor.setValues (memory.randomRolled, ui::HistoryPanel::name ("BACK TO RANDOM"));
            processor.setHeld (memory.randomRolledHeld);
        }
        else
        {
            // Edits made since the roll are what BACK TO RANDOM returns to.
            memory.randomRolled = currentValues();
            memory.randomRolledHeld = before;
            processor.setValues (*memory.randomOriginal, ui::HistoryPanel::name ("ORIGINAL"));
            processor.setHeld (memory.randomOriginalHeld.value_or (before));
        }
        // The same undo step swaps the shown preset name and program back.
        processor.addHeldStep (before);
        memory.atRandomOriginal = ! memory.atRandomOriginal;
        if (! processor.setRandomMemory (memory))
            memory = processor.getRandomMemory(); // a restore let it go meanwhile
    }

    if (randomDock != nullptr)
    {
        randomDock->setOriginal (memory.randomOriginal.has_value(), memory.atRandomOriginal);
        randomDock->note = memory.atRandomOriginal ? "ORIGINAL: WHAT YOU HAD BEFORE YOU ROLLED" : "BACK TO THE ROLL";
        randomDock->repaint();
    }
}
