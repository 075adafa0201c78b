// A host restores and saves states on a thread of its own while the pad ticks on the message
// thread and the audio thread moves the pad. Run under ThreadSanitizer to see the guard work:
//
//   cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNELO_BUILD_PLUGIN=OFF \
//         -DTARNELO_BUILD_BENCH=OFF -DCMAKE_C_FLAGS=-fsanitize=thread -DCMAKE_CXX_FLAGS=-fsanitize=thread \
//         -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread
//   cmake --build build-tsan -j4 --target tests_pad && xvfb-run -a build-tsan/tests_pad

#include "PadFixture.h"
#include <thread>

namespace
{
juce::MemoryBlock stateWith (const vorn::pad::Template& t, float x, bool drive)
{
    VornTarneloProcessor source;
    auto& pad = *source.padEngine;
    pad.applyTemplate (t, false);
    pad.setDrive (drive);
    pad.axisParams[0]->setValueNotifyingHost (x);
    juce::MemoryBlock block;
    source.getStateInformation (block);
    return block;
}

TEST (PadThreadsTest, AStateRestoredOnAHostThreadNeverRacesTheTick)
{
    VornTarneloProcessor processor;
    auto& pad = *processor.padEngine;
    const auto& templates = pad.setup.templates;
    const auto axesState = stateWith (templates[2], 0.2f, false);
    const auto cornersState = stateWith (templates[9], 0.8f, true);

    std::atomic<bool> done { false };
    std::thread host ([&]
    {
        for (int i = 0; i < 200; ++i)
        {
            const auto& state = i % 2 == 0 ? cornersState : axesState;
            processor.setStateInformation (state.getData(), (int) state.getSize());
            juce::MemoryBlock saved;
            processor.getStateInformation (saved);
        }
        done = true;
    });
    std::thread audio ([&]
    {
        juce::Random random (1);
        while (! done)
        {
            pad.axisParams[2]->setValueNotifyingHost (random.nextFloat());
            pad.bpm.store (60.0 + 100.0 * random.nextDouble(), std::memory_order_relaxed);
            pad.playing.store (random.nextBool(), std::memory_order_relaxed);
            pad.ppq.store (random.nextDouble() * 16.0, std::memory_order_relaxed);
        }
    });

    double now = 1000.0;
    int round = 0;
    while (! done)
    {
        pad.tick (now += 16.0);
        pad.axisParams[0]->setValueNotifyingHost ((float) (round % 7) / 7.0f);
        if (++round % 3 == 0)
        {
            pad.grab();
            pad.axisParams[1]->setValueNotifyingHost ((float) (round % 5) / 5.0f);
            pad.tick (now += 16.0);
            pad.release();
        }
        pad.set ("hold", round % 2 == 0);
        processor.apvts.copyState(); // as the tree's own timer does
        pad.valueText (pad.target (0), 0.5f);
    }
    host.join();
    audio.join();

    // The last state restored was the AXES one: the next tick takes it in and follows it as a
    // whole.
    pad.tick (now += 16.0);
    EXPECT_FALSE (pad.isCorners());
    EXPECT_EQ (pad.templateName(), templates[2].name);
}

TEST (PadThreadsTest, TheTickRightAfterARestoreOnAHostThreadFollowsTheRestoredSettings)
{
    VornTarneloProcessor processor;
    auto& pad = *processor.padEngine;
    pad.setDrive (true);
    double now = 1000.0;
    for (int i = 0; i < 10; ++i)
        pad.tick (now += 16.0); // the drive runs
    const auto state = stateWith (pad.setup.templates[0], 0.2f, false);

    struct HostEars : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++notices; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        std::atomic<int> notices { 0 };
    } ears;
    processor.addListener (&ears);

    std::thread ([&] { processor.setStateInformation (state.getData(), (int) state.getSize()); }).join();
    const int duringTheCall = ears.notices.load();

    // Ticks before the message thread's next turn: the drive the restore switched off moves nothing.
    pad.tick (now += 16.0);
    pad.tick (now += 16.0);
    EXPECT_FALSE (pad.isDriveOn());
    EXPECT_FLOAT_EQ (pad.axisParams[0]->getValue(), 0.2f);
    EXPECT_EQ (ears.notices.load(), duringTheCall);

    juce::MemoryBlock saved;
    std::thread ([&] { processor.getStateInformation (saved); }).join();
    EXPECT_EQ (saved, state);
    processor.removeListener (&ears);
}
} // namespace
