#include "processor/MidiFilter.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vorn::tarnelo
{
namespace
{
    bool passes (const juce::MidiMessageMetadata& event, int listen, bool takePrograms) noexcept
    {
        if (event.numBytes <= 0)
            return false;
        const auto status = event.data[0];
        if (status < 0x80 || status >= 0xF0)
            return true;
        const int channel = (status & 0x0F) + 1;
        return (listen == 0 || channel == listen) && (takePrograms || (status & 0xF0) != 0xC0);
    }

    /** Cuts the buffer to its first `keep` bytes without letting its storage shrink (which would
        reallocate it): the bytes stay where they are, and are appended back to an emptied buffer,
        which has room for them, through a small copy on the stack. */
    void cutTo (juce::MidiBuffer& midi, int keep) noexcept
    {
        const auto* bytes = midi.data.getRawDataPointer();
        midi.data.clearQuick();
        std::array<juce::uint8, 256> chunk;
        for (int at = 0; at < keep; at += (int) chunk.size())
        {
            const int n = std::min ((int) chunk.size(), keep - at);
            std::memcpy (chunk.data(), bytes + at, (size_t) n);
            midi.data.addArray (chunk.data(), n);
        }
    }
} // namespace

void filterMidi (juce::MidiBuffer& midi, int listen, bool takePrograms) noexcept
{
    // Each event is a record in the buffer's bytes that ends with the message's own bytes. The
    // records that pass move down over those that do not; the buffer is then cut to what they fill.
    auto* const base = midi.data.getRawDataPointer();
    auto* kept = base;
    const juce::uint8* record = base;
    bool dropped = false;

    for (auto it = midi.begin(); it != midi.end();)
    {
        const auto event = *it;
        const auto* recordEnd = event.data + event.numBytes;
        ++it; // reads this record's length before anything moves over it
        const auto length = (size_t) (recordEnd - record);
        if (passes (event, listen, takePrograms))
        {
            if (kept != record)
                std::memmove (kept, record, length);
            kept += length;
        }
        else
        {
            dropped = true;
        }
        record = recordEnd;
    }

    if (dropped)
        cutTo (midi, (int) (kept - base));
}
} // namespace vorn::tarnelo
