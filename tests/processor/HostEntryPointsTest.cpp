// Every call that JUCE's VST3 and LV2 wrappers pass on from a host's threads, made while the
// message thread runs the instance: its timers, the pad's drive, undo and redo, an open editor.

#include "HostThreadFixture.h"
#include "sound/FactoryPresets.h"

using namespace testsupport;

namespace
{
juce::MemoryBlock drivenState (int preset, float padX)
{
    VornTarneloProcessor source;
    source.loadFactoryPreset (preset);
    source.padEngine->setDrive (true);
    source.padEngine->axisParams[0]->setValueNotifyingHost (padX);
    return saveState (source);
}
} // namespace

// A host that holds its own lock around a restore and takes it again when the instance tells it of
// a parameter: the pad's drive tells it on the message thread while the host's thread restores.
TEST (HostEntryPoints, AHostsOwnLockAroundARestoreNeverDeadlocksWithThePadsTick)
{
    NoMapFile noMap;
    const juce::MemoryBlock states[] = { drivenState (12, 0.2f), drivenState (40, 0.8f) };
    VornTarneloProcessor p;
    p.padEngine->setDrive (true);
    LockingHost host (p);

    double now = 1000.0;
    int ticks = 0;
    whileTheHostRuns ([&]
    {
        for (int i = 0; i < 150; ++i)
            host.call ([&] { restoreState (p, states[i % 2]); });
    },
    [&]
    {
        p.padEngine->tick (now += 16.0);
        ++ticks;
    },
    std::chrono::seconds (30));

    EXPECT_GT (ticks, 0);
    turnTheMessageLoop (5);
    p.apvts.flush();
    EXPECT_EQ (saveState (p).getSize() > 0, true);
}
