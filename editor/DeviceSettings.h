#pragma once

#include <functional>

namespace vorn::standalone
{
/** Opens the standalone application's audio and MIDI device settings. Only the standalone's
    entry point can reach JUCE's wrapper, so it installs this; in a plug-in it stays empty. */
inline std::function<void()>& deviceSettings()
{
    static std::function<void()> open;
    return open;
}
} // namespace vorn::standalone
