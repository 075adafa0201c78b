#include "processor/ParameterTree.h"
#include "processor/NormalisedFor.h"
#include "processor/ParamNodeKeys.h"

#include <cmath>
#include <limits>

namespace vorn::tarnelo
{
namespace
{
    bool onMessageThread()
    {
        return juce::MessageManager::existsAndIsCurrentThread();
    }

    /** JUCE's tree runs its timer from its constructor on, and listens to its own state; both are
        private bases there, which only a C-style cast may name. */
    juce::Timer& timerOf (juce::AudioProcessorValueTreeState& tree)
    {
        return *(juce::Timer*) &tree;
    }

    juce::ValueTree::Listener* stateListenerOf (juce::AudioProcessorValueTreeState& tree)
    {
        return (juce::ValueTree::Listener*) &tree;
    }

    constexpr int tickMs = 20;     // the take-in and the telling
    constexpr int ticksAFlush = 5; // the flush: every 100 ms
} // namespace

ParameterTree::ParameterTree (juce::AudioProcessor& owner, juce::UndoManager* um, const juce::Identifier& type,
                              ParameterLayout layout)
    : juce::AudioProcessorValueTreeState (owner, um, type, std::move (layout)),
      lv2Host (owner.wrapperType == juce::AudioProcessor::wrapperType_LV2),
      vst3Host (owner.wrapperType == juce::AudioProcessor::wrapperType_VST3)
{
    // A host may build the owner on its own thread while the message thread runs timers: nothing
    // may read the state before the owner has finished building it (startFlushing).
    timerOf (*this).stopTimer();
    // JUCE's own listener sets a parameter, telling the host, whenever the state holds another
    // value: in a restore, an undo, a step written into the history. Here the state follows the
    // parameters, never the other way round.
    state.removeListener (stateListenerOf (*this));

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
        slot->position = slots.size();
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
    processor.removeListener (&noticeEnds);
    for (auto& slot : slots)
        slot->param->removeListener (this);
}

// Whole changes ----------------------------------------------------------------------------------

ParameterTree::Change::Change (ParameterTree& t, bool writeValuesFirst, bool tellHost)
    : tree (t),
      onMessageThread (vorn::tarnelo::onMessageThread()),
      outermost (onMessageThread && t.changeDepth == 0),
      tellTheHost (tellHost)
{
    const bool takesIn = tree.mayTakeIn();
    tree.changeLock.lock();
    if (! onMessageThread)
        return;
    ++tree.changeDepth;
    if (! takesIn)
        return;
    tookIn = tree.takeIn();
    if (writeValuesFirst)
        tree.writeValues();
}

ParameterTree::Change::~Change()
{
    if (onMessageThread)
        --tree.changeDepth;
    tree.changeLock.unlock();
    if (outermost)
        tree.tell (tellTheHost);
}

ParameterTree::Moment::Moment (ParameterTree& tree)
{
    if (onMessageThread())
        change.emplace (tree);
    else
        hold.emplace (tree.changeLock);
}

bool ParameterTree::mayTakeIn() const
{
    // Only the outermost change of the message thread's, and not from within the telling or a walk
    // of the history (a step there would be out of place).
    return onMessageThread() && changeDepth == 0 && ! tellingNow
           && ! (undoManager != nullptr && undoManager->isPerformingUndoRedo());
}

bool ParameterTree::catchUp()
{
    if (! mayTakeIn() || ! (left.load() || telling.load()))
        return false;
    const Change change (*this, false);
    return change.historyChanged();
}

bool ParameterTree::takeIn()
{
    if (! left.exchange (false))
        return false;
    bool historyChanged = false;
    if (auto restored = handOff.take(); restored.isValid())
    {
        install (restored);
        historyChanged = true;
    }
    if (takeInHostCalls != nullptr && takeInHostCalls())
        historyChanged = true;
    return historyChanged;
}

void ParameterTree::install (const juce::ValueTree& newState)
{
    // The restored tree holds the values as the restore left them: the history's base. Redirecting
    // the state sets no parameter (JUCE's listener is off), and tells our listeners (the pad, the
    // hand-off).
    state = newState;
    if (undoManager != nullptr)
        undoManager->clearUndoHistory();
}

void ParameterTree::takeInForAGesture()
{
    // A gesture that begins or ends a step comes after what a host's calls left, and after a call
    // under way, so that its step lands in the history the sound now has. Here, inside the
    // parameter's notice and under its lock, the editor hears at once and the host at the next
    // turn: no other parameter is told under this one's lock.
    if (undoManager != nullptr && mayTakeIn())
        const Change change (*this, false, false);
}

// A host's call ---------------------------------------------------------------------------------

ParameterTree::HostCall::HostCall (ParameterTree& tree, Kind k)
    : owner (tree), kind (k), onHost (! onMessageThread())
{
    if (onHost)
        hold.emplace (owner.changeLock);
    else
        change = std::make_unique<Change> (owner, false);
}

ParameterTree::HostCall::~HostCall()
{
    if (! onHost)
    {
        change.reset(); // lets go, then tells
        return;
    }
    owner.left = true;
    hold.reset();
    // An LV2 host hears of a restore on its own thread, right after the lock: JUCE's own LV2
    // hosting renders straight after restoring, before our message thread could tell it.
    for (auto* param : toTellNow)
        param->sendValueChangedMessageToListeners (param->getValue());
}

void ParameterTree::HostCall::set (juce::RangedAudioParameter& param, float normalised)
{
    auto* slot = owner.slotAt (param.getParameterIndex());
    if (slot == nullptr)
        return;

    const bool changes = plainOf (*slot) != heldAfter (param, normalised);
    if (changes)
    {
        owner.setQuietly (*slot, normalised);
        slot->toEditor = true;
    }

    if (owner.lv2Host)
    {
        // An LV2 host learns values from notices alone, and starts from the defaults its bundle
        // declares, which the instance need not hold: it hears of every value a call sets.
        if (onHost && kind == Kind::restore)
            toTellNow.push_back (&param);
        slot->toHost = true;
    }
    else if (kind == Kind::program && changes)
    {
        if (owner.vst3Host)
        {
            // A VST3 host that queues its own sets takes a later message-thread edit as newer than
            // them; with the next block's output changes it hears the values as they stand then.
            slot->toHostInBlock = true;
            owner.tellInBlock = true;
        }
        else
        {
            slot->toHost = true;
        }
    }
    owner.somethingToTell();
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

    if (onHost)
        owner.handOff.handOver (newState);
    else
        owner.install (newState);
}

// Values within a change -------------------------------------------------------------------------

void ParameterTree::setQuietly (Slot& slot, float normalised)
{
    slot.param->setValue (normalised);
    slot.value->store (plainOf (slot)); // JUCE's tree keeps it only when told
}

bool ParameterTree::setInChange (int index, float plain)
{
    auto* slot = slotAt (index);
    if (slot == nullptr || ! std::isfinite (plain))
        return false;
    const float before = plainOf (*slot);
    const float normalised = slot->param->convertTo0to1 (plain);
    // What the change set, computed: the audio thread's automation may land right after it.
    const float set = heldAfter (*slot->param, normalised);
    setQuietly (*slot, normalised);
    if (set == before)
        return false;
    if (onMessageThread())
    {
        slot->toHostInGesture = true;
        somethingToTell();
        if (auto child = childOf (*slot); child.isValid())
            write (child, true, set);
    }
    return true;
}

void ParameterTree::recordChange (int index, float from, float to)
{
    auto* slot = slotAt (index);
    if (slot == nullptr || ! onMessageThread())
        return;
    if (auto child = childOf (*slot); child.isValid())
    {
        child.setProperty (valueKey, from, nullptr);
        write (child, true, to);
    }
}

std::vector<float> ParameterTree::historyValues() const
{
    std::vector<float> values (slots.size(), std::numeric_limits<float>::quiet_NaN());
    for (const auto& child : state)
        if (auto* slot = slotOf (child))
            if (const auto* stored = child.getPropertyPointer (valueKey))
                values[slot->position] = (float) *stored;
    return values;
}

void ParameterTree::setFromHistory (const std::vector<float>& before)
{
    const auto after = historyValues();
    for (auto child : state)
    {
        auto* slot = slotOf (child);
        if (slot == nullptr || slot->position >= before.size())
            continue;
        const float stored = after[slot->position];
        if (std::isnan (stored) || stored == before[slot->position])
            continue; // only what the walk changed: single writes since the last flush stay
        if (plainOf (*slot) != stored)
            setQuietly (*slot, normalisedFor (*slot->param, stored));
        // On a skewed range the parameter may not hold the stored value exactly: the state takes
        // what it holds, past the history, so that no flush records the difference as a step.
        if (const float held = plainOf (*slot); held != stored)
            child.setProperty (valueKey, held, nullptr);
        slot->toHost = true;
        somethingToTell();
    }
}

// Copies and flushes ------------------------------------------------------------------------------

juce::ValueTree ParameterTree::copyState()
{
    if (onMessageThread())
    {
        const Change change (*this);
        return state.createCopy();
    }
    const Moment moment (*this);
    return copyOfTheMoment();
}

juce::ValueTree ParameterTree::copyOfTheMoment()
{
    // Other threads read the published copy; the values are the parameters' own.
    auto copy = handOff.copy();
    for (auto child : copy)
        if (auto* slot = slotOf (child))
            child.setProperty (valueKey, plainOf (*slot), nullptr);
    return copy;
}

void ParameterTree::flush()
{
    if (onMessageThread())
        const Change change (*this);
}

void ParameterTree::writeValues()
{
    for (int i = 0; i < state.getNumChildren(); ++i)
    {
        auto child = state.getChild (i);
        auto* slot = slotOf (child);
        if (slot == nullptr)
            continue;
        // The parameter's own value: JUCE's copy may still hold what a notice read just before a
        // whole change set the parameter (telling matches it again).
        const bool open = slot->openGestures.load() > 0;
        write (child, open || slot->gestured.load(), plainOf (*slot));
        if (! open)
            slot->gestured = false;
    }
}

void ParameterTree::startFlushing()
{
    handOff.publish();
    timerOf (*this).startTimer (tickMs);
}

void ParameterTree::timerCallback()
{
    // At a bounded rate, not once per host call: a host calling back to back must not keep the
    // message queue from ever emptying.
    if (++ticks % ticksAFlush == 0)
        flush();
    else
        catchUp();
}

// Telling ---------------------------------------------------------------------------------------

void ParameterTree::tell (bool theHostToo)
{
    if (! onMessageThread() || tellingNow)
        return;
    const juce::ScopedValueSetter<bool> busy (tellingNow, true);
    telling = false;

    bool later = ! theHostToo;
    for (auto& slot : slots)
    {
        // The quiet setter's two stores are not one: a write in between leaves JUCE's copy behind.
        if (const float held = plainOf (*slot); slot->value->load() != held)
            slot->value->store (held);

        const bool editor = slot->toEditor.exchange (false);
        if (! theHostToo)
        {
            if (editor)
                hostValuesListeners.call ([&] (HostValuesListener& l) { l.hostSetValue (*slot->param); });
            continue;
        }

        auto& param = *slot->param;
        const bool inGesture = std::exchange (slot->toHostInGesture, false);
        const bool now = slot->toHost.exchange (false);
        const bool onceMore = std::exchange (slot->toHostAgain, false);
        if (inGesture)
        {
            param.beginChangeGesture();
            param.sendValueChangedMessageToListeners (param.getValue());
            param.endChangeGesture();
        }
        else if (now || onceMore)
        {
            param.sendValueChangedMessageToListeners (param.getValue());
        }
        // JUCE's LV2 wrapper drops a notice that lands while it sets a value from the host.
        if (lv2Host && (inGesture || now))
            slot->toHostAgain = later = true;
        // A notice reaches the editor's controls too.
        if (editor && ! (inGesture || now || onceMore))
            hostValuesListeners.call ([&] (HostValuesListener& l) { l.hostSetValue (param); });
    }
    if (later)
        telling = true;
    if (theHostToo && afterTheChange != nullptr)
        afterTheChange();
}

void ParameterTree::tellFromTheAudioThread() noexcept
{
    if (! tellInBlock.exchange (false))
        return;
    for (auto& slot : slots)
        if (slot->toHostInBlock.exchange (false))
            slot->param->sendValueChangedMessageToListeners (slot->param->getValue());
}

void ParameterTree::NoticeEnds::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value)
{
    // The host has just heard `value`. When the parameter holds another by now and no notice will
    // carry it (a whole change set it quietly while this notice was under way), it is told again.
    auto* slot = tree.slotAt (index);
    if (slot == nullptr)
        return;
    const auto& param = *slot->param;
    const float held = param.getValue();
    if (std::abs (value - held) <= 1.0e-6f || param.convertFrom0to1 (value) == param.convertFrom0to1 (held))
        return;
    slot->toHost = true;
    tree.somethingToTell();
}

// Gestures -------------------------------------------------------------------------------------

void ParameterTree::parameterGestureChanged (int parameterIndex, bool starting)
{
    auto* found = slotAt (parameterIndex);
    if (found == nullptr)
        return;
    auto& slot = *found;
    // The gestures of our own telling record nothing: the change that set the value did.
    if (onMessageThread() && tellingNow)
        return;

    // The tree is the message thread's: elsewhere the next flush writes the change.
    auto writeNow = [this, &slot] (bool record)
    {
        if (! onMessageThread())
            return false;
        if (auto child = childOf (slot); child.isValid())
            write (child, record, plainOf (slot));
        return true;
    };

    if (starting)
    {
        if (slot.openGestures.load() == 0)
            takeInForAGesture();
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
    if (open == 1)
    {
        takeInForAGesture();
        if (writeNow (true))
            slot.gestured = false;
    }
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

void ParameterTree::write (juce::ValueTree child, bool record, float value)
{
    const auto* stored = child.getPropertyPointer (valueKey);
    if (stored != nullptr && (float) *stored == value)
        return;
    const bool intoTheHistory = record && stored != nullptr && undoManager != nullptr && ! undoManager->isPerformingUndoRedo();
    child.setProperty (valueKey, value, intoTheHistory ? undoManager : nullptr);
}
} // namespace vorn::tarnelo
