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
    : juce::AudioProcessorValueTreeState (processor, um, type, std::move (layout)),
      hostLearnsOnlyFromNotices (processor.wrapperType == juce::AudioProcessor::wrapperType_LV2)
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

// A host's call --------------------------------------------------------------------------------

ParameterTree::HostCall::HostCall (ParameterTree& tree) : owner (tree), scope (tree.hostCalls)
{
    if (! scope.onHostThread())
        owner.catchUp(); // what earlier calls left comes before this one
}

ParameterTree::HostCall::~HostCall()
{
    if (scope.onHostThread())
        owner.askForTurn();
}

void ParameterTree::HostCall::set (juce::RangedAudioParameter& param, float normalised)
{
    auto* slot = owner.slotAt (param.getParameterIndex());
    if (! scope.onHostThread() || slot == nullptr)
    {
        if (param.getValue() != normalised)
            param.setValueNotifyingHost (normalised);
        return;
    }

    // From here on, whatever the message thread writes over this value goes back to it.
    const float held = heldAfter (param, normalised);
    slot->messageWrote = false;
    slot->asked = held;
    slot->askedBy = scope.serial();
    if (plainOf (*slot) == held)
        return;
    if (owner.hostLearnsOnlyFromNotices)
    {
        param.setValueNotifyingHost (normalised);
        return;
    }
    // Set without a word: telling anyone would take the parameter's lock (see HostCalls).
    owner.setWithoutAWord (*slot, normalised);
    slot->setQuietly = true;
}

void ParameterTree::HostCall::restore (juce::ValueTree newState)
{
    for (auto child : newState)
    {
        auto* slot = owner.slotOf (child);
        const auto* stored = child.getPropertyPointer (valueKey);
        if (slot == nullptr || stored == nullptr)
            continue;
        const auto normalised = normalisedFor (*slot->param, (float) *stored);
        set (*slot->param, normalised);
        child.setProperty (valueKey, heldAfter (*slot->param, normalised), nullptr);
    }

    if (scope.onHostThread())
        owner.handOff.handOver (newState);
    else
        owner.install (newState);
}

// The message thread's turn ---------------------------------------------------------------------

bool ParameterTree::hostCallsPending() const noexcept
{
    return hostCalls.underWay() || turnWanted.load() || handOff.waiting();
}

std::optional<float> ParameterTree::askedByHost (int index) const
{
    const auto* slot = slotAt (index);
    if (slot == nullptr || slot->askedBy.load() == 0)
        return std::nullopt;
    return slot->asked.load();
}

void ParameterTree::askForTurn()
{
    turnWanted = true;
    triggerAsyncUpdate();
}

bool ParameterTree::catchUp()
{
    return catchUpTelling (true);
}

bool ParameterTree::catchUpTelling (bool tellNow)
{
    if (! onMessageThread() || catchingUp || (! turnWanted.load() && ! handOff.waiting()))
        return false;
    // Never halfway through a host's call, nor in the middle of an undo or redo, whose history
    // taking a restore in would end. (The serial is read first: a call counts itself under way
    // before it takes its number, so every call up to it is seen under way or done.)
    const auto upTo = hostCalls.latestSerial();
    if (hostCalls.underWay() || (undoManager != nullptr && undoManager->isPerformingUndoRedo()))
    {
        triggerAsyncUpdate();
        return false;
    }

    const juce::ScopedValueSetter<bool> busy (catchingUp, true);
    turnWanted = false; // a call that ends from here on asks again

    // What the message thread wrote over a call goes back to what the call asked for, and the host
    // hears of it (it heard of the write): below, or at the next turn when this runs inside a
    // parameter's notice. What the message thread did with such a value in a gesture of its own is
    // gone with it.
    for (auto& slot : slots)
    {
        const bool recheck = slot->recheck.exchange (false);
        if (slot->askedBy.load() == 0)
            continue;
        const bool overwritten = slot->messageWrote.exchange (false);
        if (overwritten || (recheck && plainOf (*slot) != slot->asked.load()))
            setBack (*slot);
        // A notice of a write that crossed the call (the value set before the call's, the notice
        // run after it) leaves JUCE's copy of the value, which the audio thread plays and the
        // tree records, behind the parameter.
        if (const float holds = plainOf (*slot); slot->value->load() != holds)
            slot->value->store (holds);
        if (slot->openGestures.load() == 0)
            slot->gestured = false;
    }

    // A restored tree goes in (it follows the parameters, and ends the history); then the owner's
    // part: the identity and a program change's step.
    bool historyChanged = handOff.takeIn();
    if (takeInHostCalls != nullptr && takeInHostCalls (upTo))
        historyChanged = true;

    // The values of the calls taken in are done with. A call that began meanwhile is the next
    // turn's: what this turn set (a value set back, one a restored tree set as it went in) may
    // have crossed what that call set, and is looked at again then.
    for (auto& slot : slots)
        if (auto by = slot->askedBy.load(); by != 0 && by <= upTo)
            slot->askedBy.compare_exchange_strong (by, 0);
    const bool callCameMeanwhile = hostCalls.latestSerial() != upTo;
    for (auto& slot : slots)
        if (slot->setByTurn.exchange (false) && callCameMeanwhile)
            slot->recheck = true;
    if (callCameMeanwhile)
        askForTurn();

    // The editor hears of the values the calls set (the host knows them: it set them). Only our
    // own controls listen: no parameter's lock is taken.
    for (auto& slot : slots)
        if (slot->setQuietly.exchange (false))
            hostValuesListeners.call ([&] (HostValuesListener& l) { l.hostSetValue (*slot->param); });

    if (tellNow)
        tellWhatWaits();
    else
        triggerAsyncUpdate();
    return historyChanged;
}

void ParameterTree::setBack (Slot& slot)
{
    // The host heard of the message thread's write: it hears of the value set back (tellWhatWaits),
    // also when the parameter already holds it again.
    if (const float asked = slot.asked.load(); plainOf (slot) != asked)
        setWithoutAWord (slot, normalisedFor (*slot.param, asked));
    slot.owed = true;
    slot.setByTurn = true;
}

void ParameterTree::setWithoutAWord (Slot& slot, float normalised)
{
    slot.param->setValue (normalised);
    slot.value->store (plainOf (slot)); // JUCE's tree keeps it only when told
}

void ParameterTree::handleAsyncUpdate()
{
    catchUp();
    tellWhatWaits();
}

void ParameterTree::tellWhatWaits()
{
    // What was set back: the host and the editor hear of it now.
    const juce::ScopedValueSetter<bool> own (catchingUp, true);
    for (auto& slot : slots)
        if (slot->owed.exchange (false))
        {
            slot->param->sendValueChangedMessageToListeners (slot->param->getValue());
            slot->setByTurn = false; // a notice, not a value the turn set
        }
}

void ParameterTree::install (const juce::ValueTree& newState)
{
    // The tree follows the parameters, which the restore has set before it came here: setting them
    // once more from the tree would tell the host of a change for every value a parameter cannot
    // hold exactly (a value out of range, one filled in for an older state), after the host's call
    // has returned, and would set back automation that came since. The base then finds nothing to
    // change.
    for (auto child : newState)
        if (auto* slot = slotOf (child))
            child.setProperty (valueKey, slot->value->load(), nullptr);
    juce::AudioProcessorValueTreeState::replaceState (newState); // also clears the history
}

void ParameterTree::recordChange (int index, std::optional<float> from)
{
    auto* slot = slotAt (index);
    if (slot == nullptr || ! onMessageThread())
        return;
    if (auto child = childOf (*slot); child.isValid())
    {
        if (from.has_value())
            writePastHistory (child, *from);
        write (*slot, child, true, slot->value->load());
    }
}

// Copies and flushes ------------------------------------------------------------------------------

juce::ValueTree ParameterTree::copyState()
{
    if (onMessageThread())
    {
        flush();
        if (! hostCallsPending())
            return state.createCopy();
    }

    // A host's own thread: the live tree and the history belong to the message thread. (Or the
    // message thread while a host's call is under way.)
    auto copy = handOff.copy();
    for (auto child : copy)
        if (auto* slot = slotOf (child))
            child.setProperty (valueKey, valueAsAsked (*slot), nullptr);
    return copy;
}

float ParameterTree::valueAsAsked (const Slot& slot)
{
    // What the message thread writes over a host's call is set back at its next turn. (Whether it
    // did so is only known once its notice has run, after the value changed: until that turn the
    // value asked for is the one a copy holds.)
    if (slot.askedBy.load() != 0)
        return slot.asked.load();
    return slot.value->load();
}

void ParameterTree::flush()
{
    if (! onMessageThread())
        return;
    catchUp();
    writeValues();
}

void ParameterTree::writeValues()
{
    if (! onMessageThread())
        return;
    for (int i = 0; i < state.getNumChildren(); ++i)
    {
        auto child = state.getChild (i);
        auto* slot = slotOf (child);
        if (slot == nullptr)
            continue;
        // Read before looking whether a host's call asked for it: a call sets that first.
        const float value = slot->value->load();
        if (slot->askedBy.load() != 0)
            continue; // catchUp writes it
        const bool open = slot->openGestures.load() > 0;
        write (*slot, child, open || slot->gestured.load(), value);
        if (! open)
            slot->gestured = false;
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

// Listeners -------------------------------------------------------------------------------------

void ParameterTree::parameterValueChanged (int parameterIndex, float)
{
    // Host automation and learned controllers arrive on other threads; what the message thread
    // itself writes over a host's call goes back at its next turn (what the turn sets is its own).
    if (auto* slot = slotAt (parameterIndex); slot != nullptr && onMessageThread())
        (catchingUp ? slot->setByTurn : slot->messageWrote) = true;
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
            write (slot, child, record, slot.value->load());
        return true;
    };

    if (starting)
    {
        // A gesture that begins a step of its own comes after what a host's calls left.
        if (slot.openGestures.load() == 0)
            catchUpBeforeGesture();
        // What automation did before the gesture goes past the history first, so that the
        // gesture's step starts from the value the person saw.
        if (slot.openGestures.fetch_add (1) == 0 && ! slot.gestured.load() && slot.askedBy.load() == 0)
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
    if (open == 1 && slot.askedBy.load() == 0 && writeNow (true))
        slot.gestured = false;
}

void ParameterTree::catchUpBeforeGesture()
{
    // A restored tree waits for the next turn: taking it in here, inside the parameter's notice,
    // would redirect JUCE's tree under that parameter's lock. (The restore then sets the gesture
    // back, as any write of the message thread's over it.)
    if (! onMessageThread() || stepDepth > 0 || catchingUp || undoManager == nullptr || handOff.waiting())
        return;
    // The caller may have begun a transaction for the gesture: a new one begins after the steps
    // that catching up records, so that the gesture stays a step of its own. (JUCE does not tell
    // what name the caller gave it: the editor names its gestures as they end, and its named steps
    // catch up before they begin.) This runs inside the parameter's notice, under its lock: what is
    // set back now is told at the next turn, never under that lock.
    const bool fresh = undoManager->getNumActionsInCurrentTransaction() == 0;
    if (catchUpTelling (false) && fresh)
        undoManager->beginNewTransaction();
}

// Helpers ---------------------------------------------------------------------------------------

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

void ParameterTree::write (Slot& slot, juce::ValueTree child, bool record, float value)
{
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
