// The pad engine's life, its settings in the "PAD" child, templates and the listeners through
// which it hears of changes. The touches are in PadTouch.cpp, the tick and the drive in
// PadTick.cpp and PadDrive.cpp.

#include "pad/PadEngine.h"
#include "pad/PadSettingKeys.h"
#include "pad/TemplatesFile.h"
#include "files/Numbers.h"
#include "files/UserFiles.h"

#include <cmath>
#include <limits>

namespace vorn::pad
{
using namespace settingkeys;

Engine::Engine (juce::AudioProcessorValueTreeState& tree, Setup setupToUse)
    : apvts (tree), setup (std::move (setupToUse))
{
    random.setSeedRandomly();
    touched.reserve (4);

    for (int a = 0; a < 4; ++a)
    {
        axisIds[(size_t) a] = setup.prefix + axisLetter (a);
        // Null when the tree has no parameter of that id, which is why uses of axisParams test for
        // null first.
        axisParams[(size_t) a] = apvts.getParameter (axisIds[(size_t) a]);
        apvts.addParameterListener (axisIds[(size_t) a], this);
        axisValues[(size_t) a] = axisValue (a);
    }

    // Runs before the tree listener is added, so the first template's writes do not come back
    // through the callbacks below. The timer starts last, once the fields that a tick works on are
    // filled.
    ensureSetup();
    apvts.state.addListener (this);
    startTimer (tickIntervalMs);
}

Engine::~Engine()
{
    stopTimer();
    apvts.state.removeListener (this);
    for (const auto& id : axisIds)
        apvts.removeParameterListener (id, this);

    // A gesture left open would keep the host (and the undo history) waiting for its end for good.
    if (grabbed)
        for (auto* p : axisParams)
            if (p != nullptr)
                p->endChangeGesture();
    grabbed = false;
    // Closed after the listeners are gone, so nothing that ending the touch does to a parameter or
    // the tree comes back into this object.
    closeTouch();
}

float Engine::axisValue (int i) const
{
    auto* p = axisParams[(size_t) juce::jlimit (0, 3, i)];
    return p != nullptr ? p->getValue() : 0.0f;
}

// Settings ------------------------------------------------------------------------------------

juce::ValueTree Engine::padState() const
{
    // Looked up afresh on each call, because a restore can replace the whole tree and a kept
    // handle would go on pointing at the old one. A juce::ValueTree is a shared handle, so writes
    // through the result reach the state. A missing child is added outside the undo history, so no
    // undo step can take it away.
    auto pad = apvts.state.getChildWithName (padType);
    if (! pad.isValid())
    {
        pad = juce::ValueTree (padType);
        apvts.state.appendChild (pad, nullptr);
    }
    return pad;
}

// Reading goes through padState too, so even a getter creates the "PAD" child when it is missing.
juce::var Engine::setting (const juce::Identifier& key, const juce::var& fallback) const
{
    return padState().getProperty (key, fallback);
}

bool Engine::isOn() const { return (bool) setting (onKey, true); }
bool Engine::isDriveOn() const { return (bool) setting (driveKey, false); }
bool Engine::isHold() const { return (bool) setting (holdKey, false); }
bool Engine::isCorners() const { return (bool) setting (cornersKey, false); }
// An index outside 0..5 is not limited here; driveBeats and driveRateName clamp it when they use
// it.
int Engine::driveRate() const { return vorn::files::toIntSaturated (setting (rateKey, 2), 2); }
int Engine::driveShape() const { return vorn::files::toIntSaturated (setting (shapeKey, 0), 0); }
juce::String Engine::templateName() const { return setting (templateKey, juce::String()).toString(); }

float Engine::driveSize() const
{
    // A size that is no finite number (as the float it is used as) counts as missing; text that
    // is no number reads as 0. Text is read the same in every locale.
    const auto stored = setting (sizeKey, 0.7);
    const auto size = stored.isString() ? vorn::files::readNumber (stored.toString()).value_or (0.0) : (double) stored;
    // The test against float's maximum comes before the cast: 1e300 is a finite double but does
    // not fit a float, so it gives 0.7.
    return std::isfinite (size) && std::abs (size) <= (double) std::numeric_limits<float>::max() ? (float) size : 0.7f;
}

bool Engine::cornerDown (int i) const
{
    return i >= 0 && i < 4 && (bool) setting (downKeys[(size_t) i], false);
}

int Engine::axisTarget (int i) const
{
    return i >= 0 && i < 4 ? targetIndexOf (setting (axisKeys[(size_t) i], juce::String()).toString()) : -1;
}

int Engine::cornerTarget (int i) const
{
    return i >= 0 && i < 4 ? targetIndexOf (setting (cornerKeys[(size_t) i], juce::String()).toString()) : -1;
}

// The two modes keep separate targets, so switching the mode and back finds the earlier ones
// unchanged.
int Engine::target (int i) const
{
    return isCorners() ? cornerTarget (i) : axisTarget (i);
}

// Targets are stored as parameter ids, and the index is looked up at each use, so a reordered list
// does not change what a saved pad moves. An axis without a stored id gives -1, as does an id no
// longer in the list. Null entries are skipped but still count as an index.
int Engine::targetIndexOf (const juce::String& id) const
{
    if (id.isEmpty())
        return -1;
    for (size_t t = 0; t < setup.params.size(); ++t)
        if (setup.params[t] != nullptr && setup.params[t]->getParameterID() == id)
            return (int) t;
    return -1;
}

void Engine::catchUp() const
{
    if (setup.catchUp != nullptr)
        setup.catchUp();
}

void Engine::set (const juce::String& key, const juce::var& value)
{
    if (key.isEmpty())
        return;
    catchUp(); // a setting written into the tree a restore replaces would be lost
    padState().setProperty (juce::Identifier (key), value, apvts.undoManager);
    // The tree calls back only when a value really changes; this counts a write of an equal value
    // as well. A changed value counts twice, which does no harm, as the panel only looks for a
    // difference.
    raiseChange();
}

void Engine::ensureSetup()
{
    const auto pad = padState();
    // Tests whether the properties exist, not what they hold: a target cleared by hand is still a
    // property, so a pad emptied on purpose is not filled again.
    if (! pad.hasProperty (axisKeys[0]) && ! pad.hasProperty (cornerKeys[0]) && ! setup.templates.empty())
        applyTemplate (setup.templates.front(), false);
}

juce::String Engine::valueText (int t, float normalised) const
{
    if (t < 0 || t >= (int) setup.params.size() || setup.params[(size_t) t] == nullptr)
        return {};
    const auto& p = *setup.params[(size_t) t];
    const auto text = p.getText (normalised, 12).trim();
    const auto label = p.getLabel().trim();
    // The unit is added only when the text lacks it: "440" with the label "Hz" becomes "440 Hz",
    // while "50 %" with the label "%" stays as it is.
    if (label.isEmpty() || text.endsWithIgnoreCase (label))
        return text;
    return text + " " + label;
}

// Templates -----------------------------------------------------------------------------------

void Engine::applyTemplate (const Template& t, bool undoable)
{
    if (undoable)
        catchUp();
    // The open touch belongs to the old targets, so it has to end before their ids are
    // overwritten.
    endTouch();
    auto* um = undoable ? apvts.undoManager : nullptr;
    auto pad = padState();
    pad.setProperty (cornersKey, t.corners, um);
    // The targets of both modes are replaced whichever mode the template uses, so nothing of the
    // former setup shows up when the mode is switched later.
    for (size_t i = 0; i < 4; ++i)
    {
        pad.setProperty (axisKeys[i], t.axis[i], um);
        pad.setProperty (cornerKeys[i], t.corner[i], um);
        pad.setProperty (downKeys[i], t.down[i], um);
    }
    pad.setProperty (templateKey, t.name, um);
    raiseChange();
}

std::vector<Template> Engine::userTemplates (juce::String* whyNot) const
{
    return templatesfile::read (setup.templatesFile, whyNot);
}

bool Engine::writeUserTemplates (const std::vector<Template>& list, juce::String* whyNot) const
{
    return templatesfile::write (setup.templatesFile, list, whyNot);
}

// Listeners -----------------------------------------------------------------------------------
// These may run on the audio thread or a host's thread: they only set atomics.

void Engine::parameterChanged (const juce::String& parameterID, float)
{
    if (ignoreAxisChanges.load (std::memory_order_acquire))
        return;
    // Only the fact of a move is kept, not its value, so many moves between two ticks come down to
    // one flag per axis.
    for (size_t a = 0; a < 4; ++a)
        if (parameterID == axisIds[a])
            axisMoved[a].store (true, std::memory_order_release);
}

void Engine::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier&)
{
    // The listener hears of changes anywhere below the state's root, the parameters' own entries
    // included; only those on the pad's child count as a change of settings.
    if (tree.hasType (padType))
        raiseChange();
}

void Engine::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    if (child.hasType (padType))
        raiseChange();
}

void Engine::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int)
{
    if (child.hasType (padType))
        raiseChange();
}

void Engine::valueTreeRedirected (juce::ValueTree&)
{
    // Called when the state is made to refer to another tree. The flag leaves the work to the
    // tick, since this call may come on a thread that must not touch the pad's other fields.
    resetPending.store (true, std::memory_order_release);
    raiseChange();
}
} // namespace vorn::pad
