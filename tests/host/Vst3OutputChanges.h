#pragma once

// A VST3 plug-in tells its host of values it changed off its message thread with a block's output
// parameter changes, which a VST3 host takes into what it shows. JUCE's VST3 hosting hands them to
// the plug-in's controller only, never to its own parameters: to see what such a host hears, the
// validator plays blocks through the plug-in's own audio processor and reads them itself.

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>

namespace hostview
{
/** The last value a block's output parameter changes carried, by the host's parameter index. */
using HeardValues = std::map<int, float>;

/** Plays `blocks` blocks of silence (512 samples) through a prepared VST3 instance's audio processor
    and adds what their output parameter changes carry to `heard`. Returns false when the instance
    is no VST3 plug-in (nothing is played then). */
bool playTakingOutputChanges (juce::AudioPluginInstance& instance, int blocks, HeardValues& heard);
} // namespace hostview
