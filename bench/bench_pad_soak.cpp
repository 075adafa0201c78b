// Soak benchmark for the performance pad: one simulated hour of the pad's drive while a host
// automates four parameters, with the undo history's size and the process's resident memory
// before and after. Time is simulated: the processor renders its blocks, and the pad's tick, the
// parameter tree's flush and the processor's timer are called at their own intervals of the
// rendered time, so an hour takes as long as the processor needs to render it.
//
//   bench_pad_soak [--minutes 60] [--rate 48000] [--block 512]
//
// The host plays (the drive locked to its song position) in every other minute and stands still
// (the drive running free) in between. The automated parameters are the pad's Z and W, which
// move their targets through the pad, and two sound parameters. Goal: neither the history nor
// the memory grows beyond the history's own limits.

#include "bench/BenchArguments.h"
#include <cstdio>
#include <fstream>
#include <string>

#include "processor/VornTarneloProcessor.h"

namespace
{
/** The host's transport: plays in odd minutes, its song position following the rendered time. */
struct SoakPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (playing);
        info.setPpqPosition (ppq);
        return info;
    }
    double bpm = 126.0;
    bool playing = false;
    double ppq = 0.0;
};

long residentKiB()
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind ("VmRSS:", 0) == 0)
            return std::stol (line.substr (6));
    return -1;
}

struct Figures
{
    int steps;
    int units;
    long rssKiB;
};

Figures measure (VornTarneloProcessor& p)
{
    return { p.undoManager.getUndoDescriptions().size(), p.undoManager.getNumberOfUnitsTakenUpByStoredCommands(),
             residentKiB() };
}

} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const bench::Arguments args (argc, argv);
    const double minutes = args.number ("--minutes", 60.0);
    const double rate = args.number ("--rate", 48000.0);
    const int block = juce::jmax (16, (int) args.number ("--block", 512));

    VornTarneloProcessor processor;
    SoakPlayHead head;
    processor.setPlayHead (&head);
    processor.setRateAndBufferSizeDetails (rate, block);
    processor.prepareToPlay (rate, block);
    auto& pad = *processor.padEngine;

    std::array<juce::RangedAudioParameter*, 4> automated { pad.axisParams[2], pad.axisParams[3],
                                                           processor.apvts.getParameter ("plateDecay"),
                                                           processor.apvts.getParameter ("spaceMix") };
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;

    // The user switches the drive on: one named step.
    processor.undoManager.beginNewTransaction ("DRIVE");
    pad.set ("shape", 1);
    pad.setDrive (true);
    processor.apvts.copyState();

    double seconds = 0.0, nextTick = 0.0, nextFlush = 0.0, nextTimer = 0.0;
    auto run = [&] (double until)
    {
        while (seconds < until)
        {
            const auto minute = (long) (seconds / 60.0);
            head.playing = (minute % 2) == 1;
            head.ppq = seconds * head.bpm / 60.0;

            // Host automation arrives with the block, without gestures.
            for (size_t i = 0; i < automated.size(); ++i)
                if (automated[i] != nullptr)
                    automated[i]->setValueNotifyingHost (
                        0.5f + 0.45f * (float) std::sin (seconds * (0.31 + 0.17 * (double) i)));

            midi.clear();
            if ((long) (seconds * 2.0) != (long) ((seconds + block / rate) * 2.0))
                midi.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100), 0);
            buffer.clear();
            processor.processBlock (buffer, midi);
            seconds += block / rate;

            for (; nextTick <= seconds; nextTick += 0.016)
                pad.tick (1000.0 + nextTick * 1000.0);
            for (; nextFlush <= seconds; nextFlush += 0.020)
                processor.apvts.copyState(); // the parameter tree's own flush
            for (; nextTimer <= seconds; nextTimer += 0.1)
                processor.timerCallback();
        }
    };

    const auto started = juce::Time::getMillisecondCounterHiRes();
    run (60.0); // a minute to settle: allocations made once are in place
    const auto before = measure (processor);
    run (60.0 * (1.0 + minutes));
    const auto after = measure (processor);
    const auto elapsed = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;

    std::printf ("pad soak: %.0f simulated minutes after one to settle, drive (FIGURE 8) and automation of 4 parameters\n",
                 minutes);
    std::printf ("  undo history: %d steps, %d units before; %d steps, %d units after (limit %d units, %d steps kept)\n",
                 before.steps, before.units, after.steps, after.units, 30000, 50);
    std::printf ("  resident memory: %ld KiB before, %ld KiB after (%+ld KiB)\n", before.rssKiB, after.rssKiB,
                 after.rssKiB - before.rssKiB);
    std::printf ("  %.1f s of CPU time for %.0f s of audio (%.1f x real time)\n", elapsed, seconds, seconds / elapsed);
    return 0;
}
