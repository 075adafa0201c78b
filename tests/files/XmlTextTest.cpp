// Text that enters from outside keeps what XML can hold and nothing else: whatever it keeps, a
// state written with it reads back, and what it drops, no reader would take.

#include <gtest/gtest.h>
#include <vector>
#include "files/XmlText.h"
#include "processor/VornTarneloProcessor.h"

TEST (XmlText, WhatItKeepsComesBackFromAStateAndWhatItDropsWouldNot)
{
    // Every control character, and both sides of each edge of what XML 1.0 holds.
    std::vector<juce::juce_wchar> characters;
    for (juce::juce_wchar c = 1; c <= 0x20; ++c)
        characters.push_back (c);
    for (juce::juce_wchar c : { 0x7e, 0x7f, 0x80, 0x9f, 0xa0, 0xd7ff, 0xd800, 0xdbff, 0xdc00, 0xdfff, 0xe000, 0xfffd,
                                0xfffe, 0xffff, 0x10000, 0x10ffff, 0x110000, 0x1fffff })
        characters.push_back (c);

    VornTarneloProcessor source, host;
    for (const auto c : characters)
    {
        SCOPED_TRACE (juce::String::toHexString ((int) c));
        const auto typed = "a" + juce::String::charToString (c) + "b";
        const auto kept = vorn::files::textXmlCanHold (typed);
        const bool xmlChar = c == 0x9 || c == 0xa || c == 0xd || (c >= 0x20 && c <= 0xd7ff) || (c >= 0xe000 && c <= 0xfffd)
                             || (c >= 0x10000 && c <= 0x10ffff);
        EXPECT_EQ (kept, xmlChar ? typed : juce::String ("ab"));

        // As a preset's name in the host's state: kept, it reads back; dropped, the state would not.
        for (const auto& name : kept == typed ? std::vector<juce::String> { kept } : std::vector<juce::String> { kept, typed })
        {
            source.setHeld ({ name, 0, -1 });
            juce::MemoryBlock state;
            source.getStateInformation (state);
            host.setStateInformation (state.getData(), (int) state.getSize());
            EXPECT_EQ (host.getHeld().name == name, name == kept) << (name == kept ? "kept" : "as typed");
        }
    }
}
