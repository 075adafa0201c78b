#pragma once

#include <juce_core/juce_core.h>

namespace bench
{
/** A benchmark's command line: "--name value" pairs. */
struct Arguments
{
    Arguments (int argc, char** argv)
    {
        for (int i = 1; i < argc; ++i)
            args.add (argv[i]);
    }

    /** The value after `name`, or the fallback when the name or its value is missing. */
    juce::String get (const juce::String& name, const juce::String& fallback = {}) const
    {
        const int at = args.indexOf (name);
        return at >= 0 && at + 1 < args.size() ? args[at + 1] : fallback;
    }

    juce::StringArray args;
};
} // namespace bench
