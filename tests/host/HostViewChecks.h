#pragma once

// What a host shows of the plug-in's parameters after it changed the sound from a thread of its
// own (a program change, a state restore), checked against what the plug-in then holds.

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace hostview
{
/** What the validator lends the checks: its hosting, its report line and its helpers. */
struct Validator
{
    std::function<std::unique_ptr<juce::AudioPluginInstance>()> create;
    std::function<void (bool ok, const juce::String& what, const juce::String& detail)> report;
    /** Plays `blocks` blocks of silence (512 samples at 48 kHz) through a prepared instance. */
    std::function<void (juce::AudioPluginInstance&, int blocks)> render;
    /** Runs the host's message loop for `ms` milliseconds. */
    std::function<void (int ms)> pump;
    /** Whether a parameter is the instrument's own rather than one a wrapper adds. */
    std::function<bool (const juce::AudioProcessorParameter&)> isOurs;
};

/** Program changes and a restore made on a thread of the host's own, no editor open: after each,
    the host's view of every parameter of ours must show what the plug-in holds. */
void checkHostThreadChanges (const Validator& validator);
} // namespace hostview
