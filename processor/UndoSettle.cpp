#include "processor/UndoSettle.h"
#include "processor/NormalisedFor.h"
#include "processor/ParamNodeKeys.h"

namespace vorn::tarnelo
{
UndoSettle::UndoSettle (juce::AudioProcessorValueTreeState& tree, juce::UndoManager& um) : apvts (tree), undoManager (um)
{
    apvts.state.addListener (this);
}

UndoSettle::~UndoSettle()
{
    apvts.state.removeListener (this);
}

void UndoSettle::valueTreePropertyChanged (juce::ValueTree& child, const juce::Identifier& property)
{
    if (property != valueKey || ! undoManager.isPerformingUndoRedo() || ! child.hasType (paramType)
        || child.getParent() != apvts.state)
        return;

    const auto id = child.getProperty (idKey).toString();
    auto* param = apvts.getParameter (id);
    auto* held = apvts.getRawParameterValue (id);
    if (param == nullptr || held == nullptr)
        return;

    // Let the parameter take the stored value now, exactly where it can (the tree's own
    // listener then finds nothing to do, whichever of the two is called first); where it cannot,
    // store what it really holds.
    const auto stored = (float) child.getProperty (valueKey);
    if (stored != held->load())
        param->setValueNotifyingHost (normalisedFor (*param, stored));
    const float value = held->load();
    if (stored != value)
        child.setProperty (valueKey, value, nullptr);
}

} // namespace vorn::tarnelo
