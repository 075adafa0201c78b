#pragma once

// A host's call made certain to land in the middle of the message thread's work.

#include <juce_audio_processors/juce_audio_processors.h>
#include <functional>
#include <thread>

namespace testsupport
{
/** Runs a host's call on a thread of the host's own, once, from inside the next notice that the
    message thread tells of a parameter (`index`, or any when -1): after the parameter's own
    listeners have heard of it and before a host's listener added earlier than this one does. */
struct CrossingCall : juce::AudioProcessorListener
{
    explicit CrossingCall (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~CrossingCall() override { processor.removeListener (this); }

    void arm (int index, std::function<void()> call)
    {
        armedIndex = index;
        hostCall = std::move (call);
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        if (hostCall == nullptr || (armedIndex >= 0 && index != armedIndex)
            || ! juce::MessageManager::existsAndIsCurrentThread())
            return;
        auto call = std::move (hostCall);
        hostCall = nullptr;
        std::thread (call).join();
        ++crossed;
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioProcessor& processor;
    int armedIndex = -1;
    std::function<void()> hostCall;
    int crossed = 0;
};
} // namespace testsupport
