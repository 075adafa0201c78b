// The audio block's channel and program-change filter works in the host's buffer and never
// allocates, whatever amount of MIDI a block brings.

#include "AllocationCounter.h"
#include "ProcessorFixture.h"
#include "processor/MidiFilter.h"
#include <gtest/gtest.h>
#include <vector>

using namespace testsupport;

namespace
{
// An owned copy of one event. The iterator hands out pointers into the buffer's storage, which the
// filter rewrites, so a list that is compared later has to hold its own bytes.
struct Event
{
    std::vector<juce::uint8> bytes;
    int position;
    bool operator== (const Event& other) const { return bytes == other.bytes && position == other.position; }
};

std::vector<Event> eventsOf (const juce::MidiBuffer& midi)
{
    std::vector<Event> out;
    for (const auto event : midi)
        out.push_back ({ { event.data, event.data + event.numBytes }, event.samplePosition });
    return out;
}

/** What passes, as the filter's rule says it, worked out event by event. */
std::vector<Event> expectedAfter (const juce::MidiBuffer& midi, int listen, bool takePrograms)
{
    std::vector<Event> out;
    for (auto& e : eventsOf (midi))
    {
        const auto status = e.bytes.front();
        // Status bytes 0x80 to 0xEF carry a channel in their low four bits; from 0xF0 on they do
        // not, so SysEx and clock pass both filters. Status 0xC2 is a program change on channel 3:
        // it passes with listen 3 or 0, and only if programs are taken.
        const bool channelMessage = status >= 0x80 && status < 0xF0;
        const bool passes = ! channelMessage
                            || ((listen == 0 || (status & 0x0F) + 1 == listen) && (takePrograms || (status & 0xF0) != 0xC0));
        if (passes)
            out.push_back (e);
    }
    return out;
}

// The payload is masked to seven bits, as SysEx data must stay below 0x80, and the seed shifts the
// pattern. createSysExMessage() adds the 0xF0 and 0xF7 ends, so the event has size + 2 bytes.
juce::MidiMessage sysEx (int size, int seed)
{
    std::vector<juce::uint8> data ((size_t) size);
    for (int i = 0; i < size; ++i)
        data[(size_t) i] = (juce::uint8) ((i * 7 + seed) & 0x7F);
    return juce::MidiMessage::createSysExMessage (data.data(), size);
}

/** A block of many kinds of events on channels 1 to 5, long SysEx among them (some longer than
    the filter's copy on the stack), at rising sample positions. */
juce::MidiBuffer mixedBlock (int events)
{
    juce::MidiBuffer midi;
    // Seeded with the event count, so a given count makes the same block on each run.
    juce::Random random (events);
    for (int i = 0; i < events; ++i)
    {
        const int channel = 1 + random.nextInt (5);
        // Three events in a row share a position, which makes their order within one sample part
        // of the comparison.
        const int position = i / 3;
        switch (random.nextInt (7))
        {
            case 0: midi.addEvent (juce::MidiMessage::noteOn (channel, random.nextInt (128), (juce::uint8) 90), position); break;
            case 1: midi.addEvent (juce::MidiMessage::controllerEvent (channel, random.nextInt (120), random.nextInt (128)), position); break;
            case 2: midi.addEvent (juce::MidiMessage::programChange (channel, random.nextInt (128)), position); break;
            case 3: midi.addEvent (juce::MidiMessage::pitchWheel (channel, random.nextInt (16384)), position); break;
            case 4: midi.addEvent (sysEx (1 + random.nextInt (700), i), position); break;
            case 5: midi.addEvent (juce::MidiMessage::midiClock(), position); break;
            default: midi.addEvent (juce::MidiMessage::channelPressureChange (channel, random.nextInt (128)), position); break;
        }
    }
    return midi;
}
} // namespace

TEST (MidiFilter, KeepsWhatPassesInOrderInTheBuffersOwnStorage)
{
    struct Setting { int listen; bool takePrograms; };
    // Listen 16 matches none of the generated channels 1 to 5, so just the system messages survive
    // there; listen 0 takes all channels.
    const Setting settings[] = { { 3, true }, { 0, false }, { 5, false }, { 16, true } };
    for (int events : { 0, 1, 40, 3000 })
        for (auto setting : settings)
        {
            SCOPED_TRACE (juce::String (events) + " events, listen " + juce::String (setting.listen)
                          + (setting.takePrograms ? ", programs" : ", no programs"));
            auto midi = mixedBlock (events);
            const auto expected = expectedAfter (midi, setting.listen, setting.takePrograms);
            const auto* storage = midi.data.getRawDataPointer();

            long allocations = 0;
            {
                // The counter's scope holds nothing but the filter call, because eventsOf()
                // allocates itself. The expected list was made earlier, as the filter changes midi
                // in place.
                AllocationCounter counter;
                vorn::tarnelo::filterMidi (midi, setting.listen, setting.takePrograms);
                allocations = counter.count();
            }
            EXPECT_EQ (allocations, 0);
            EXPECT_EQ (eventsOf (midi), expected);
            EXPECT_EQ (midi.data.getRawDataPointer(), storage) << "the buffer keeps its storage";
        }
}

TEST (MidiFilter, ABlockLargerThanAnyReservationAllocatesNothing)
{
    // A 20 kB SysEx, and 3,000 controllers on two channels with program changes between them,
    // through the processor with the channel filter, the program filter and both; each the first
    // block of a fresh instance.
    NoMapFile noMap;
    juce::AudioBuffer<float> buffer (2, 512);

    auto longSysEx = [] (juce::MidiBuffer& midi)
    {
        // With listen 3 this note on channel 4 goes, which leaves a gap of a few bytes ahead of an
        // event of 20002 bytes. Closing the gap shifts that event over its own old place.
        midi.addEvent (juce::MidiMessage::noteOn (4, 60, (juce::uint8) 100), 0);
        midi.addEvent (sysEx (20000, 1), 10);
        midi.addEvent (juce::MidiMessage::noteOn (3, 62, (juce::uint8) 100), 20);
    };
    auto controllers = [] (juce::MidiBuffer& midi)
    {
        for (int i = 0; i < 3000; ++i)
        {
            // Even i gives channel 3 and odd i channel 4, so half the controllers go with listen
            // 3. The last position is 2999 / 6 = 499, inside the 512 frames. The program changes
            // come at each hundredth step, 30 in all.
            midi.addEvent (juce::MidiMessage::controllerEvent (3 + i % 2, 30 + i % 40, i % 128), i / 6);
            if (i % 100 == 0)
                midi.addEvent (juce::MidiMessage::programChange (3, i % 7), i / 6);
        }
    };

    struct Setting { int listen; bool takePrograms; };
    for (auto fill : { std::function<void (juce::MidiBuffer&)> (longSysEx), std::function<void (juce::MidiBuffer&)> (controllers) })
        for (auto setting : { Setting { 3, true }, Setting { 0, false }, Setting { 3, false } })
        {
            // Storage grown by an earlier block could hide an allocation, hence a new instance for
            // each setting. Construction and prepareToPlay() stay outside the counter.
            VornTarneloProcessor p;
            p.prepareToPlay (48000.0, 512);
            p.midiSettings.channel = setting.listen;
            p.midiSettings.programChange = setting.takePrograms;
            juce::MidiBuffer midi;
            fill (midi);
            const auto passing = expectedAfter (midi, setting.listen, setting.takePrograms);

            long allocations = 0;
            {
                AllocationCounter counter;
                p.processBlock (buffer, midi);
                allocations = counter.count();
            }
            EXPECT_EQ (allocations, 0) << "listen " << setting.listen << ", programs " << setting.takePrograms;
            EXPECT_TRUE (midi.isEmpty());

            // Only the controllers with listen 3 and programs taken let a program change through;
            // in the other five runs pendingProgram must still be negative.
            const bool programPassed = std::any_of (passing.begin(), passing.end(), [] (const Event& e) { return (e.bytes[0] & 0xF0) == 0xC0; });
            EXPECT_EQ (p.midiMap->pendingProgram.load() >= 0, programPassed);
        }
}
