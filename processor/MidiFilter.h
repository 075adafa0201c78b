#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vorn::tarnelo
{
/** The audio block's channel and program-change filter: drops from `midi` every channel message
    whose channel is not `listen` (0 lets every channel through) and, unless `takePrograms`, every
    program change, and events of no bytes. System messages pass. The events that stay keep their
    order and sample positions.

    It works inside the buffer's own storage and never allocates, however much MIDI the block
    holds: the buffer keeps its storage and the host's reservation. */
void filterMidi (juce::MidiBuffer& midi, int listen, bool takePrograms) noexcept;
} // namespace vorn::tarnelo
