#pragma once

#include "pad/PadAxes.h"
#include "pad/Template.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <atomic>
#include <functional>
#include <vector>

namespace vorn::pad
{
/** The performance pad's logic. This is the part the processor relies on: the setup it hands
    over, the four axis parameters, the "PAD" settings child and the tempo fields that the audio
    thread writes. The pad's drive and targets are built on top of it. */
class Engine : private juce::ValueTree::Listener
{
public:
    struct Setup
    {
        std::vector<juce::RangedAudioParameter*> params;
        std::function<juce::String (int)> sectionOf;
        std::vector<Template> templates;
        juce::File templatesFile;
        bool allowRandom = true;
        juce::String prefix;
    };

    Engine (juce::AudioProcessorValueTreeState& tree, Setup setupToUse);
    virtual ~Engine();

    /** Creates the "PAD" child when missing and gives a pad without targets the first template. */
    void ensureSetup();

    /** Writes a template's mode, targets and polarities into "PAD". */
    void applyTemplate (const Template& t, bool undoable);

    juce::AudioProcessorValueTreeState& apvts;
    const Setup setup;
    std::array<juce::RangedAudioParameter*, 4> axisParams {};

    // Written by the audio thread every block, read on the message thread.
    std::atomic<double> bpm { 120.0 };
    std::atomic<double> ppq { 0.0 };
    std::atomic<bool> playing { false };

private:
    juce::ValueTree padState();

    // A restored state replaces the tree: read it again, creating "PAD" when the state had none.
    void valueTreeRedirected (juce::ValueTree&) override { ensureSetup(); }

    JUCE_DECLARE_NON_COPYABLE (Engine)
};
} // namespace vorn::pad
