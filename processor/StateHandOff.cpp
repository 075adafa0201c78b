#include "processor/StateHandOff.h"
#include "processor/ParamNodeKeys.h"

namespace vorn::tarnelo
{
StateHandOff::StateHandOff (juce::ValueTree& liveState, std::function<void (const juce::ValueTree&)> installState)
    : live (liveState), install (std::move (installState))
{
    live.addListener (this);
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
    auto snapshot = restored.createCopy();
    const juce::ScopedLock sl (lock);
    pending = std::move (restored);
    published = std::move (snapshot);
}

bool StateHandOff::waiting() const
{
    const juce::ScopedLock sl (lock);
    return pending.isValid();
}

bool StateHandOff::takeIn()
{
    juce::ValueTree restored;
    {
        const juce::ScopedLock sl (lock);
        std::swap (restored, pending);
    }
    if (! restored.isValid())
        return false;
    // Installing it publishes it afresh (the live state is redirected), unless a later restore
    // has been handed over meanwhile.
    install (restored);
    return true;
}

void StateHandOff::drop()
{
    const juce::ScopedLock sl (lock);
    pending = {};
}

void StateHandOff::publish()
{
    auto snapshot = live.createCopy();
    const juce::ScopedLock sl (lock);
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
