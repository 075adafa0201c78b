// The standalone application's entry point: JUCE's own, after one step that JUCE's wrapper leaves
// no room for. The wrapper reads its settings file with JUCE's XML reader as it starts, before any
// of our code runs; a hostile file there would stop the application from ever starting, so the
// file goes through the XML gate first.

#include "processor/StandaloneSettings.h"

#include <iostream>
#include <juce_events/juce_events.h>

juce::JUCEApplicationBase* juce_CreateApplication();

extern "C" int main (int argc, char* argv[])
{
    const auto settings = vorn::standalone::wrapperSettingsFile (juce::CharPointer_UTF8 (JucePlugin_Name));
    juce::String problem;
    const auto aside = vorn::standalone::setAsideIfUnreadable (settings, problem);
    if (problem.isNotEmpty())
    {
        const auto line = "SETTINGS  |  " + settings.getFullPathName() + "  |  " + problem + "  |  "
                          + (aside != juce::File() ? "KEPT AS " + aside.getFullPathName() + "  |  STARTING WITH DEFAULTS"
                                                   : juce::String ("MOVE IT AWAY AND START AGAIN"));
        std::cerr << line.toRawUTF8() << std::endl;
        if (aside == juce::File())
            return 1;
    }

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
