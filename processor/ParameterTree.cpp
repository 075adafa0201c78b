#include "processor/ParameterTree.h"
#include "processor/NormalisedFor.h"
#include "processor/ParamNodeKeys.h"

namespace vorn::tarnelo
{
namespace
{
    bool onMessageThread()
    {
        return juce::MessageManager::existsAndIsCurrentThread();
    }

    /** JUCE's tree runs its timer from its constructor on; the timer is a private base there,
        which only a C-style cast may name. */
    juce::Timer& timerOf (juce::AudioProcessorValueTreeState& tree)
    {
        return *(juce::Timer*) &tree;
    }
} // namespace

ParameterTree::ParameterTree (juce::AudioProcessor& processor, juce::UndoManager* um, const juce::Identifier& type,
                              ParameterLayout layout)
    : juce::AudioProcessorValueTreeState (processor, um, type, std::move (layout))
{
    // A host may build the owner on its own thread while the message thread runs timers: no
    // flush may read the state before the owner has finished building it (startFlushing).
    timerOf (*this).stopTimer();

    const auto& all = processor.getParameters();
    slotAtIndex.resize ((size_t) all.size(), nullptr);
    for (auto* p : all)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (ranged == nullptr || getParameter (ranged->paramID) != ranged)
            continue;
        auto slot = std::make_unique<Slot>();
        slot->param = ranged;
        slot->value = getRawParameterValue (ranged->paramID);
        slotAtIndex[(size_t) ranged->getParameterIndex()] = slot.get();
        slotOfId.emplace (ranged->paramID, slot.get());
        ranged->addListener (this);
        slots.push_back (std::move (slot));
    }
}

ParameterTree::~ParameterTree()
{
    timerOf (*this).stopTimer();
    for (auto& slot : slots)
        slot->param->removeListener (this);
}

juce::ValueTree ParameterTree::copyState()
{
    if (onMessageThread())
    {
        flush();
        return state.createCopy();
    }

    // A host's own thread: the live tree and the history belong to the message thread.
    auto copy = handOff.copy();
    for (int i = 0; i < copy.getNumChildren(); ++i)
    {
        auto child = copy.getChild (i);
        if (auto* slot = slotOf (child))
            write (*slot, child, false);
    }
    return copy;
}

void ParameterTree::replaceState (const juce::ValueTree& newState)
{
    if (! onMessageThread())
    {
        handOff.handOver (newState);
        return;
    }
    handOff.drop(); // this one comes later than any that waits
    install (newState);
}

void ParameterTree::setParametersFrom (const juce::ValueTree& tree)
{
    for (const auto& child : tree)
    {
        auto* slot = slotOf (child);
        const auto* stored = child.getPropertyPointer (valueKey);
        if (slot == nullptr || stored == nullptr)
            continue;
        const auto value = (float) *stored;
        if (slot->value->load() != value)
            slot->param->setValueNotifyingHost (normalisedFor (*slot->param, value));
    }
}

void ParameterTree::install (const juce::ValueTree& newState)
{
    // The tree follows the parameters, which the restore has set (setParametersFrom) before it
    // came here: setting them once more from the tree would tell the host of a change for every
    // value a parameter cannot hold exactly (a value out of range, one filled in for an older
    // state), after the host's call has returned, and would set back automation that came since.
    // The base then finds nothing to change.
    for (auto child : newState)
        if (auto* slot = slotOf (child))
            child.setProperty (valueKey, slot->value->load(), nullptr);
    juce::AudioProcessorValueTreeState::replaceState (newState); // also clears the history
}

bool ParameterTree::takeInRestored()
{
    return onMessageThread() && handOff.takeIn();
}

void ParameterTree::flush()
{
    if (! onMessageThread())
        return;
    takeInRestored();
    for (int i = 0; i < state.getNumChildren(); ++i)
    {
        auto child = state.getChild (i);
        if (auto* slot = slotOf (child))
        {
            const bool open = slot->openGestures.load() > 0;
            write (*slot, child, open || slot->gestured.load());
            if (! open)
                slot->gestured = false;
        }
    }
}

void ParameterTree::startFlushing()
{
    handOff.publish();
    timerOf (*this).startTimerHz (10);
}

void ParameterTree::timerCallback()
{
    flush();
}

void ParameterTree::parameterGestureChanged (int parameterIndex, bool starting)
{
    if (parameterIndex < 0 || parameterIndex >= (int) slotAtIndex.size() || slotAtIndex[(size_t) parameterIndex] == nullptr)
        return;
    auto& slot = *slotAtIndex[(size_t) parameterIndex];

    // The tree is the message thread's: elsewhere the next flush writes the change.
    auto writeNow = [this, &slot] (bool record)
    {
        if (! onMessageThread())
            return false;
        if (auto child = childOf (slot); child.isValid())
            write (slot, child, record);
        return true;
    };

    if (starting)
    {
        // What automation did before the gesture goes past the history first, so that the
        // gesture's step starts from the value the person saw.
        if (slot.openGestures.fetch_add (1) == 0 && ! slot.gestured.load())
            writeNow (false);
        slot.gestured = true;
        return;
    }

    // An end without a beginning never takes the count below zero.
    int open = slot.openGestures.load();
    while (open > 0 && ! slot.openGestures.compare_exchange_weak (open, open - 1))
    {
    }
    // The gesture's change enters the history now, before anything can open the next step.
    if (open == 1 && writeNow (true))
        slot.gestured = false;
}

ParameterTree::Slot* ParameterTree::slotOf (const juce::ValueTree& child) const
{
    if (! child.hasType (paramType))
        return nullptr;
    const auto found = slotOfId.find (child.getProperty (idKey).toString());
    return found == slotOfId.end() ? nullptr : found->second;
}

juce::ValueTree ParameterTree::childOf (const Slot& slot) const
{
    for (int i = 0; i < state.getNumChildren(); ++i)
        if (auto child = state.getChild (i); slotOf (child) == &slot)
            return child;
    return {};
}

void ParameterTree::write (Slot& slot, juce::ValueTree child, bool record)
{
    const float value = slot.value->load();
    const auto* stored = child.getPropertyPointer (valueKey);
    if (stored != nullptr && (float) *stored == value)
        return;

    if (record && stored != nullptr && undoManager != nullptr && ! undoManager->isPerformingUndoRedo())
    {
        child.setProperty (valueKey, value, undoManager);
        return;
    }

    // Past the history. The base class's own listener is left out: it would set the parameter back
    // to this value if the audio thread had changed it meanwhile (JUCE's own writing suppresses that
    // with a private flag). The base is a private base of JUCE's class, which only a C-style cast
    // may name.
    auto* treeListener = (juce::ValueTree::Listener*) static_cast<juce::AudioProcessorValueTreeState*> (this);
    child.setPropertyExcludingListener (treeListener, valueKey, value, nullptr);
}
} // namespace vorn::tarnelo
