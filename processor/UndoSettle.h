#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vorn::tarnelo
{
/** Keeps undo and redo from leaving a stray step behind.

    The parameter tree stores plain values. When undo or redo sets one, the parameter takes it
    through its normalised range, and on a skewed range the plain value it ends up holding can
    differ from the stored one in the last bit. The tree's next flush would then record that
    difference as a new, unnamed step, which also throws the redo history away. While the undo
    manager performs an undo or redo, this listener sets the parameter so that it holds the
    stored value exactly, or, where it cannot, writes the value it does hold back into the tree,
    outside the history. */
class UndoSettle : private juce::ValueTree::Listener
{
public:
    UndoSettle (juce::AudioProcessorValueTreeState& tree, juce::UndoManager& undoManager);
    ~UndoSettle() override;

private:
    void valueTreePropertyChanged (juce::ValueTree& child, const juce::Identifier& property) override;

    juce::AudioProcessorValueTreeState& apvts;
    juce::UndoManager& undoManager;

    JUCE_DECLARE_NON_COPYABLE (UndoSettle)
};
} // namespace vorn::tarnelo
