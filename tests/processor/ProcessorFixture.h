#pragma once

#include "processor/VornTarneloProcessor.h"
#include "processor/UndoStepNames.h"
#include <juce_audio_processors/juce_audio_processors.h>

namespace testsupport
{
/** A play head that reports whatever the test sets (or no position at all). */
struct FakePlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return position; }
    juce::Optional<PositionInfo> position;
};

inline float plainOf (const juce::RangedAudioParameter& p)
{
    return p.convertFrom0to1 (p.getValue());
}

/** Renders one block of the given length with the given MIDI; returns the buffer. */
inline juce::AudioBuffer<float> renderBlock (VornTarneloProcessor& p, juce::MidiBuffer& midi, int samples = 512,
                                             int channels = 2)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    buffer.clear();
    p.processBlock (buffer, midi);
    return buffer;
}
} // namespace testsupport

namespace testsupport
{
/** The host state of a processor, as a host would keep it. */
inline juce::MemoryBlock saveState (VornTarneloProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

inline void restoreState (VornTarneloProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

/** XML text wrapped the way JUCE wraps XML state (what getXmlFromBinary reads). */
inline juce::MemoryBlock wrapXml (const juce::String& text)
{
    juce::MemoryBlock block;
    {
        juce::MemoryOutputStream out (block, false);
        out.writeInt (0x21324356);
        out.writeInt ((int) text.getNumBytesAsUTF8() + 1);
        out << text;
        out.writeByte (0);
    }
    return block;
}

/** The state's XML, unwrapped. */
inline std::unique_ptr<juce::XmlElement> stateXml (const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

/** The labels of the undo history, newest first. */
inline juce::StringArray undoLabels (VornTarneloProcessor& p)
{
    juce::StringArray labels;
    for (auto& name : p.undoManager.getUndoDescriptions())
        labels.add (vorn::tarnelo::UndoStepNames::labelOf (name));
    return labels;
}

/** Gives the processor a RANDOM memory, as a few rolls would leave it. */
inline void rememberRolls (VornTarneloProcessor& p, bool atOriginal = true)
{
    auto memory = p.getRandomMemory();
    memory.randomOriginal = vorn::tarnelo::Values {};
    memory.atRandomOriginal = atOriginal;
    p.setRandomMemory (memory);
}

/** The shared map file; removed before and after a test that may write it. */
inline juce::File midiMapFile()
{
    return VornTarneloProcessor::getUserPresetFolder().getSiblingFile ("MIDI Map.xml");
}

struct NoMapFile
{
    NoMapFile() { midiMapFile().deleteFile(); }
    ~NoMapFile() { midiMapFile().deleteFile(); }
};
} // namespace testsupport

