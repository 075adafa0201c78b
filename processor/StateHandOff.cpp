/*
 * Gives other threads deep copies of the live tree; changes to it, parameter values aside, replace
 * the published copy unless a restored tree still waits.
 */
#include "processor/StateHandOff.h"
#include "processor/ParamNodeKeys.h"

namespace vorn::tarnelo
{
StateHandOff::StateHandOff (juce::ValueTree& liveState) : live (liveState)
{
    live.addListener (this);
    // Without this, copy() would return an invalid tree until the first change.
    publish();
}

StateHandOff::~StateHandOff()
{
    live.removeListener (this);
}

juce::ValueTree StateHandOff::copy() const
{
    juce::ValueTree snapshot;
    {
        const juce::ScopedLock sl (lock);
        snapshot = published;
    }
    return snapshot.createCopy();
}

void StateHandOff::handOver (juce::ValueTree restored)
{
    // Readers need their own copy, since the message thread gets `restored` itself and may change
    // it.
    auto snapshot = restored.createCopy();
    const juce::ScopedLock sl (lock);
    pending = std::move (restored);
    published = std::move (snapshot);
}

juce::ValueTree StateHandOff::take()
{
    juce::ValueTree restored;
    const juce::ScopedLock sl (lock);
    // Leaves `pending` invalid, so publish() can replace the copy again.
    std::swap (restored, pending);
    return restored;
}

void StateHandOff::publish()
{
    auto snapshot = live.createCopy();
    const juce::ScopedLock sl (lock);
    // Publishing now would hide the waiting restore from copy() behind the older live state.
    if (! pending.isValid())
        published = std::move (snapshot);
}

void StateHandOff::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Parameter values are read from the parameters; they change far too often to copy the tree.
    if (property == valueKey && tree.hasType (paramType))
        return;
    publish();
}
} // namespace vorn::tarnelo
