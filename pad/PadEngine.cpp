#include "pad/PadEngine.h"

namespace vorn::pad
{
namespace
{
    const juce::Identifier padType ("PAD");
}

Engine::Engine (juce::AudioProcessorValueTreeState& tree, Setup setupToUse)
    : apvts (tree), setup (std::move (setupToUse))
{
    for (int a = 0; a < 4; ++a)
        axisParams[(size_t) a] = apvts.getParameter (setup.prefix + axisLetter (a));
    ensureSetup();
    apvts.state.addListener (this);
}

Engine::~Engine()
{
    apvts.state.removeListener (this);
}

juce::ValueTree Engine::padState()
{
    auto pad = apvts.state.getChildWithName (padType);
    if (! pad.isValid())
    {
        pad = juce::ValueTree (padType);
        apvts.state.appendChild (pad, nullptr);
    }
    return pad;
}

void Engine::ensureSetup()
{
    auto pad = padState();
    if (! pad.hasProperty ("t0") && ! pad.hasProperty ("c0") && ! setup.templates.empty())
        applyTemplate (setup.templates.front(), false);
}

void Engine::applyTemplate (const Template& t, bool undoable)
{
    auto* um = undoable ? apvts.undoManager : nullptr;
    auto pad = padState();
    pad.setProperty ("corners", t.corners, um);
    for (int i = 0; i < 4; ++i)
    {
        pad.setProperty ("t" + juce::String (i), t.axis[(size_t) i], um);
        pad.setProperty ("c" + juce::String (i), t.corner[(size_t) i], um);
        pad.setProperty ("d" + juce::String (i), t.down[(size_t) i], um);
    }
    pad.setProperty ("template", t.name, um);
}
} // namespace vorn::pad
