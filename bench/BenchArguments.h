#pragma once

#include <juce_core/juce_core.h>
#include "files/Numbers.h"
#include <cmath>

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

    /** The number after `name`, read as the instrument reads numbers (a dot in every locale), or
        the fallback when the name is missing or its value is no finite number. */
    double number (const juce::String& name, double fallback) const { return numberIn (get (name), fallback); }

    /** `text` as a finite number, or the fallback. */
    static double numberIn (const juce::String& text, double fallback)
    {
        const auto read = vorn::files::readNumber (text);
        return read.has_value() && std::isfinite (*read) ? *read : fallback;
    }

    juce::StringArray args;
};
} // namespace bench
