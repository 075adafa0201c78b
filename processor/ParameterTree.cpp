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

ParameterTree::ParameterTree (juce::AudioProcessor& owner, juce::UndoManager* um, const juce::Identifier& type,
                              ParameterLayout layout)
    : juce::AudioProcessorValueTreeState (owner, um, type, std::move (layout)),
      hostLearnsOnlyFromNotices (owner.wrapperType == juce::AudioProcessor::wrapperType_LV2)
{
    // A host may build the owner on its own thread while the message thread runs timers: no
    // flush may read the state before the owner has finished building it (startFlushing).
    timerOf (*this).stopTimer();

    const auto& all = owner.getParameters();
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

    // JUCE calls a processor's listeners last added first: added while the owner is being built,
    // before any host can add its own, this one hears of every notice after the host has.
    owner.addListener (&noticeEnds);
}

ParameterTree::~ParameterTree()
{
    timerOf (*this).stopTimer();
    cancelPendingUpdate();
    processor.removeListener (&noticeEnds);
    for (auto& slot : slots)
        slot->param->removeListener (this);
}

// A host's call --------------------------------------------------------------------------------

ParameterTree::HostCall::HostCall (ParameterTree& tree, Kind k) : owner (tree), kind (k), scope (tree.hostCalls)
{
    if (! scope.onHostThread())
        owner.catchUp(); // what earlier calls left comes before this one
}

ParameterTree::HostCall::~HostCall()
{
    if (! scope.onHostThread())
        return;
    scope.end();
    owner.triggerAsyncUpdate(); // the take-in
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

    // The host has heard every notice of the message thread's that has ended; one still under
    // way may end with the value this call replaces, and is told over at the take-in. From here
    // on, whatever the message thread tells of goes back to this call's value.
    slot->forgetEndedNotices();
    const float held = heldAfter (param, normalised);
    slot->askedValue = held;
    slot->asked = true;
    if (kind == Kind::restore)
        slot->programSet = false; // the host reads every value after a restore
    if (owner.hostLearnsOnlyFromNotices)
    {
        // Also of a value that does not change: the host may never have heard it (it starts from
        // the defaults its bundle declares, which the instance need not hold).
        if (plainOf (*slot) == held)
            param.sendValueChangedMessageToListeners (param.getValue());
        else
            param.setValueNotifyingHost (normalised);
        return;
    }
    if (plainOf (*slot) == held)
        return;
    owner.setQuietly (*slot, normalised);
    slot->unheard = true;
    if (kind == Kind::program)
        slot->programSet = true;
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
        owner.install (newState, false);
}

std::optional<float> ParameterTree::askedByHost (int index) const
{
    const auto* slot = slotAt (index);
    if (slot == nullptr || ! slot->asked.load())
        return std::nullopt;
    return slot->askedValue.load();
}

// The message thread's take-in ------------------------------------------------------------------

bool ParameterTree::catchUp()
{
    const bool historyChanged = takeIn (false);
    tellTheEditor();
    tellTheHost();
    return historyChanged;
}

bool ParameterTree::takeIn (bool insideANotice)
{
    if (! onMessageThread() || takingIn || ! hostCalls.left())
        return false;
    // Never in the middle of an undo or redo, whose history taking a restore in would end.
    if (undoManager != nullptr && undoManager->isPerformingUndoRedo())
    {
        triggerAsyncUpdate();
        return false;
    }
    HostCalls::TakeIn turn (hostCalls);
    if (! turn.holdsTheTurn())
    {
        triggerAsyncUpdate(); // a call is under way: the next turn
        return false;
    }
    // Inside a parameter's notice a restored tree waits: installing it would redirect JUCE's tree
    // under that parameter's lock.
    if (insideANotice && handOff.waiting())
        return false;

    const juce::ScopedValueSetter<bool> busy (takingIn, true);
    turn.done();
    for (auto& slot : slots)
        takeInValue (*slot);
    bool historyChanged = handOff.takeIn();
    if (takeInHostCalls != nullptr && takeInHostCalls())
        historyChanged = true;
    return historyChanged;
}

void ParameterTree::takeInValue (Slot& slot)
{
    if (slot.asked.load())
    {
        // What the message thread told of since the call asked for a value (a write over it, or a
        // notice the call crossed) goes back to the call's value, in the parameter and in JUCE's
        // copy, and the host hears of it again. What a gesture did with it is gone with it.
        if (slot.notices.load() != 0)
        {
            const float asked = slot.askedValue.load();
            setQuietly (slot, plainOf (slot) == asked ? slot.param->getValue() : normalisedFor (*slot.param, asked));
            slot.hostToHear = true;
        }
        slot.editorToHear = slot.editorToHear || slot.unheard;
        slot.hostToHear = slot.hostToHear || slot.programSet;
        slot.unheard = false;
        slot.programSet = false;
        slot.asked = false;
        if (slot.openGestures.load() == 0)
            slot.gestured = false;
    }
    slot.forgetEndedNotices();
}

void ParameterTree::setQuietly (Slot& slot, float normalised)
{
    slot.param->setValue (normalised);
    slot.value->store (plainOf (slot)); // JUCE's tree keeps it only when told
}

void ParameterTree::handleAsyncUpdate()
{
    catchUp();
}

void ParameterTree::tellTheEditor()
{
    // Only our own controls listen: no parameter's lock is taken.
    if (! onMessageThread())
        return;
    for (auto& slot : slots)
        if (std::exchange (slot->editorToHear, false))
            hostValuesListeners.call ([&] (HostValuesListener& l) { l.hostSetValue (*slot->param); });
}

void ParameterTree::tellTheHost()
{
    // Of the values as they stand now: a call that sets one meanwhile has it told again.
    if (! onMessageThread())
        return;
    for (auto& slot : slots)
        if (std::exchange (slot->hostToHear, false))
            slot->param->sendValueChangedMessageToListeners (slot->param->getValue());
}

void ParameterTree::install (const juce::ValueTree& newState, bool followParameters)
{
    // A tree handed over goes in at the take-in, when the parameters may have moved on from it
    // (a program change after the restore, automation): it takes what they hold, so that the base
    // has nothing to set or tell. A restore on the message thread keeps the values it set, which
    // become the history's base even while a host's call on another thread sets others.
    if (followParameters)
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

void ParameterTree::recordStepValue (int index, float plain)
{
    // Elsewhere the gesture's end has written the value already.
    auto* slot = slotAt (index);
    if (slot == nullptr || ! onMessageThread() || ! slot->asked.load())
        return;
    if (auto child = childOf (*slot); child.isValid())
        write (*slot, child, true, plain);
}

// Copies and flushes ------------------------------------------------------------------------------

juce::ValueTree ParameterTree::copyState()
{
    flush();
    const HostCalls::Moment moment (hostCalls);
    return copyOfTheMoment();
}

juce::ValueTree ParameterTree::copyOfTheMoment()
{
    if (onMessageThread() && ! hostCalls.left())
        return state.createCopy();

    // A host's own thread: the live tree and the history belong to the message thread. (Or the
    // message thread with a call not yet taken in.) What the message thread wrote over a call goes
    // back to the call's value at the take-in.
    auto copy = handOff.copy();
    for (auto child : copy)
        if (auto* slot = slotOf (child))
            child.setProperty (valueKey, slot->asked.load() ? slot->askedValue.load() : slot->value->load(), nullptr);
    return copy;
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
        if (slot->asked.load())
            continue; // the take-in writes it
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

void ParameterTree::Slot::noticeBegins()
{
    int n = notices.load();
    while (! notices.compare_exchange_weak (n, (n | 1) + 2))
    {
    }
}

void ParameterTree::Slot::noticeEnds()
{
    int n = notices.load();
    while (n >= 2 && ! notices.compare_exchange_weak (n, n - 2))
    {
    }
}

void ParameterTree::Slot::forgetEndedNotices()
{
    int endedAll = 1;
    notices.compare_exchange_strong (endedAll, 0);
}

void ParameterTree::parameterValueChanged (int parameterIndex, float)
{
    // Host automation and learned controllers arrive on other threads; what the message thread
    // tells of is marked until the host has heard it (NoticeEnds).
    if (auto* slot = slotAt (parameterIndex); slot != nullptr && onMessageThread())
        slot->noticeBegins();
}

void ParameterTree::NoticeEnds::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float)
{
    if (auto* slot = tree.slotAt (index); slot != nullptr && onMessageThread())
        slot->noticeEnds();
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
        if (slot.openGestures.fetch_add (1) == 0 && ! slot.gestured.load() && ! slot.asked.load())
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
    if (open == 1 && ! slot.asked.load() && writeNow (true))
        slot.gestured = false;
}

void ParameterTree::catchUpBeforeGesture()
{
    // The editor's controls, setParameterPlain and the pad take in before they begin a gesture;
    // any other writer is met here, inside the parameter's notice and under its lock: the take-in
    // calls no one, and the host is told what it has to hear at the next turn, never under that
    // lock. The editor hears now, before the gesture's change.
    if (! onMessageThread() || stepDepth > 0 || takingIn || undoManager == nullptr || ! hostCalls.left())
        return;
    // The caller may have begun a transaction for the gesture: a new one begins after the steps
    // that the take-in records, so that the gesture stays a step of its own. (JUCE does not tell
    // what name the caller gave it: the editor names its gestures as they end.)
    const bool fresh = undoManager->getNumActionsInCurrentTransaction() == 0;
    if (takeIn (true) && fresh)
        undoManager->beginNewTransaction();
    tellTheEditor();
    triggerAsyncUpdate();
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
