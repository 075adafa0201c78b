/*
 * Builds each typeface from binary data linked into the program on first request and hands out the
 * same shared pointer afterwards.
 */
#include "ui/EmbeddedTypefaces.h"

#include "BinaryData.h"

namespace vorn::tarnelo
{
JUCE_IMPLEMENT_SINGLETON (EmbeddedTypefaces)

EmbeddedTypefaces::~EmbeddedTypefaces()
{
    // Resets the singleton's static pointer, which would otherwise still point at this object
    // after JUCE deletes it at shutdown.
    clearSingletonInstance();
}

juce::Typeface::Ptr EmbeddedTypefaces::saira()
{
    if (sairaFace == nullptr)
        sairaFace = juce::Typeface::createSystemTypefaceFor (BinaryData::SairaCondensedSemiBold_ttf,
                                                             (size_t) BinaryData::SairaCondensedSemiBold_ttfSize);
    return sairaFace;
}

juce::Typeface::Ptr EmbeddedTypefaces::syncopate()
{
    if (syncopateFace == nullptr)
        syncopateFace = juce::Typeface::createSystemTypefaceFor (BinaryData::SyncopateBold_ttf,
                                                                 (size_t) BinaryData::SyncopateBold_ttfSize);
    return syncopateFace;
}
} // namespace vorn::tarnelo
