#pragma once

// What a host shows of the plug-in's parameters after it changed the sound from a thread of its
// own (a program change, a state restore), checked against what the plug-in then holds; and a
// host's own change made right after its program change, which must hold in both.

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
    /** The host's number for one of the plug-in's programs (-1 when the host has none for it). */
    std::function<int (juce::AudioPluginInstance&, int program)> hostProgram;
};

/** Program changes and a restore made on a thread of the host's own, no editor open: after each,
    the host's view of every parameter of ours must show what the plug-in holds. */
void checkHostThreadChanges (const Validator& validator);

/** A host picks a program and at once changes a parameter the program sets, for its next block,
    while its transport rolls: the host's change must hold in the plug-in and in what the host
    shows, whatever the plug-in's message thread does with the program meanwhile. */
void checkHostChangeAfterProgram (const Validator& validator);
} // namespace hostview
