#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vorn::tarnelo
{
/** The two typefaces carried inside the program, made from their data once and kept until JUCE
    shuts down (a singleton deleted at shutdown rather than function statics, so nothing outlives
    JUCE's own typeface machinery and debug builds report no leaks). */
class EmbeddedTypefaces : private juce::DeletedAtShutdown
{
public:
    EmbeddedTypefaces() = default;
    ~EmbeddedTypefaces() override;

    /** Saira Condensed SemiBold: the interface's sans-serif face. */
    juce::Typeface::Ptr saira();

    /** Syncopate Bold: PAPER's headings. */
    juce::Typeface::Ptr syncopate();

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (EmbeddedTypefaces)

private:
    juce::Typeface::Ptr sairaFace, syncopateFace;

    JUCE_DECLARE_NON_COPYABLE (EmbeddedTypefaces)
};
} // namespace vorn::tarnelo
