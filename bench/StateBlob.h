#pragma once

#include <juce_core/juce_core.h>

namespace bench
{
/** XML text as a host hands a state back: wrapped as JUCE wraps XML state (what
    juce::AudioProcessor::getXmlFromBinary reads), the text as given, byte for byte. */
inline juce::MemoryBlock stateBlob (const char* text, size_t size)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356); // JUCE's XML state wrapper
    out.writeInt ((int) size + 1);
    out.write (text, size);
    out.writeByte (0);
    return block;
}
} // namespace bench
