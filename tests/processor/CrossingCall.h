#pragma once

// A host's call made certain to land in the middle of another thread's work.

#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <functional>
#include <thread>

namespace testsupport
{
/** Runs a host's call on a thread of the host's own, once, from inside the next notice of a
    parameter (`index`, or any when -1) told on the message thread, or with `fromOtherThreads` on
    any other (the audio thread): after the parameter's own listeners have heard of it and before a
    host's listener added earlier than this one does (JUCE calls a processor's listeners last added
    first). */
struct CrossingCall : juce::AudioProcessorListener
{
    explicit CrossingCall (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~CrossingCall() override { processor.removeListener (this); }

    void arm (int index, std::function<void()> call, bool fromOtherThreads = false)
    {
        armedIndex = index;
        otherThreads = fromOtherThreads;
        hostCall = std::move (call);
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        if (hostCall == nullptr || (armedIndex >= 0 && index != armedIndex)
            || juce::MessageManager::existsAndIsCurrentThread() == otherThreads)
            return;
        auto call = std::move (hostCall);
        hostCall = nullptr;
        std::thread (call).join();
        ++crossed;
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioProcessor& processor;
    int armedIndex = -1;
    bool otherThreads = false;
    std::function<void()> hostCall;
    std::atomic<int> crossed { 0 };
};
} // namespace testsupport
