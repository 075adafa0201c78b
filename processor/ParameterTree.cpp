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
    cancelPendingUpdate();
    for (auto& slot : slots)
        slot->param->removeListener (this);
}

void ParameterTree::HostCall::set (juce::RangedAudioParameter& param, float normalised)
{
    if (! call.quiet())
    {
        param.setValueNotifyingHost (normalised);
        return;
    }
    // The message thread may be waiting for the host inside this parameter's notice: telling the
    // host now would wait for it in turn. The value goes in at once, the notice comes later.
    param.setValue (normalised);
    if (auto* slot = owner.slotAt (param.getParameterIndex()))
    {
        slot->value->store (heldAfter (param, normalised));
        slot->untold = true;
        owner.askForTurn();
    }
}

juce::ValueTree ParameterTree::copyState()
{
    if (onMessageThread())
    {
        flush();
        if (! hostCalls.hostCallUnderWay())
            return state.createCopy();
    }

    // A host's own thread: the live tree and the history belong to the message thread. (Or the
    // message thread while a host's call sets parameters: the flush then leaves the tree alone.)
    auto copy = handOff.copy();
    for (int i = 0; i < copy.getNumChildren(); ++i)
    {
        auto child = copy.getChild (i);
        if (auto* slot = slotOf (child))
            write (*slot, child, false);
    }
    return copy;
}

void ParameterTree::restore (juce::ValueTree newState)
{
    HostCall call (*this);
    // From here on, whatever the message thread changes is set back when the state goes in.
    for (auto& slot : slots)
        slot->messageWrote = false;

    for (auto child : newState)
    {
        auto* slot = slotOf (child);
        const auto* stored = child.getPropertyPointer (valueKey);
        if (slot == nullptr || stored == nullptr)
            continue;
        // Read from the parameter itself, which a change on the message thread reaches before its
        // notice (and the value the tree reads) does.
        const auto normalised = normalisedFor (*slot->param, (float) *stored);
        const auto held = heldAfter (*slot->param, normalised);
        if (plainOf (*slot) != held)
            call.set (*slot->param, normalised);
        child.setProperty (valueKey, held, nullptr);
    }
    replaceState (newState);
    if (onMessageThread())
        for (auto& slot : slots)
            slot->messageWrote = false; // its own setting, just done, is no change of the message thread's
}

void ParameterTree::replaceState (const juce::ValueTree& newState)
{
    if (! onMessageThread())
    {
        handOff.handOver (newState);
        askForTurn();
        return;
    }
    handOff.drop(); // this one comes later than any that waits
    install (newState, false);
}

void ParameterTree::install (const juce::ValueTree& newState, bool handedOver)
{
    // The tree follows the parameters, which the restore has set before it came here: setting them
    // once more from the tree would tell the host of a change for every value a parameter cannot
    // hold exactly (a value out of range, one filled in for an older state), after the host's
    // call has returned, and would set back automation that came since. The base then finds
    // nothing to change. What the message thread changed while a handed-over state waited is set
    // back to the restored value instead, and the host hears of it (it heard of the change).
    for (auto child : newState)
        if (auto* slot = slotOf (child))
        {
            if (handedOver && slot->messageWrote.exchange (false))
            {
                const auto restored = (float) child.getProperty (valueKey);
                if (plainOf (*slot) != restored)
                    slot->param->setValueNotifyingHost (normalisedFor (*slot->param, restored));
                else
                    tell (*slot);
            }
            child.setProperty (valueKey, slot->value->load(), nullptr);
        }
    juce::AudioProcessorValueTreeState::replaceState (newState); // also clears the history
    if (handedOver && onRestoredTakenIn != nullptr)
        onRestoredTakenIn (newState);
}

bool ParameterTree::takeInRestored()
{
    if (! onMessageThread())
        return false;
    // Installing tells the host of what it sets back; not while a host's call sets parameters,
    // and never in the middle of an undo or redo, whose history it would end.
    const HostCallGate::Telling mayTell (&hostCalls);
    if (! mayTell || (undoManager != nullptr && undoManager->isPerformingUndoRedo()))
    {
        if (turnWanted.load() || handOff.waiting())
            triggerAsyncUpdate(); // its turn comes again
        return false;
    }
    turnWanted = false; // what is asked for from here on asks again
    const bool tookIn = handOff.takeIn();
    if (! handOff.waiting() && takeInHostChanges != nullptr)
        takeInHostChanges();
    tellWhatIsOwed();
    return tookIn;
}

void ParameterTree::askForTurn()
{
    turnWanted = true;
    triggerAsyncUpdate();
}

void ParameterTree::recordChange (int index, float before)
{
    auto* slot = slotAt (index);
    if (slot == nullptr || ! onMessageThread())
        return;
    if (auto child = childOf (*slot); child.isValid())
    {
        writePastHistory (child, before);
        write (*slot, child, true);
    }
}

void ParameterTree::tell (Slot& slot)
{
    const juce::ScopedValueSetter<bool> noChange (telling, true);
    slot.param->sendValueChangedMessageToListeners (slot.param->getValue());
}

void ParameterTree::tellWhatIsOwed()
{
    for (auto& slot : slots)
        if (slot->untold.exchange (false))
            tell (*slot);
}

void ParameterTree::flush()
{
    if (! onMessageThread())
        return;
    takeInRestored();
    writeValues();
}

void ParameterTree::writeValues()
{
    if (! onMessageThread())
        return;
    // Writing a recorded value lets the base set its parameter, were it to differ by then: a call
    // into the host, which waits while a host's call sets parameters (the next flush writes it).
    const HostCallGate::Telling mayTell (&hostCalls);
    if (! mayTell)
        return;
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

void ParameterTree::parameterValueChanged (int parameterIndex, float)
{
    // Host automation and learned controllers arrive on other threads; what the message thread
    // changes while a restore is under way is set back when the restore goes in.
    if (auto* slot = slotAt (parameterIndex); slot != nullptr && onMessageThread() && ! telling)
        slot->messageWrote = true;
}

void ParameterTree::parameterGestureChanged (int parameterIndex, bool starting)
{
    auto* found = slotAt (parameterIndex);
    if (found == nullptr)
        return;
    auto& slot = *found;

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

float ParameterTree::plainOf (const Slot& slot)
{
    return slot.param->convertFrom0to1 (slot.param->getValue());
}

ParameterTree::Slot* ParameterTree::slotAt (int parameterIndex) const
{
    if (parameterIndex < 0 || parameterIndex >= (int) slotAtIndex.size())
        return nullptr;
    return slotAtIndex[(size_t) parameterIndex];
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

    writePastHistory (child, value);
}

void ParameterTree::writePastHistory (juce::ValueTree child, float value)
{
    // The base class's own listener is left out: it would set the parameter back to this value if
    // the audio thread had changed it meanwhile (JUCE's own writing suppresses that with a private
    // flag). The base is a private base of JUCE's class, which only a C-style cast may name.
    auto* treeListener = (juce::ValueTree::Listener*) static_cast<juce::AudioProcessorValueTreeState*> (this);
    child.setPropertyExcludingListener (treeListener, valueKey, value, nullptr);
}
} // namespace vorn::tarnelo
