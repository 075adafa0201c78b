#pragma once

#include "pad/Template.h"
#include <juce_core/juce_core.h>
#include <vector>

namespace vorn::pad
{
/** The user's pad templates file ("PADTEMPLATES" with one "TEMPLATE" per template). */
namespace templatesfile
{
    /** At most this many user templates are read or written: the templates menu numbers them
        in blocks of a thousand. */
    constexpr int maxTemplates = 999;

    /** The templates in file order, at most maxTemplates. Every child element of the root is one
        template whatever the tags; absent attributes read as empty or false; names and ids are
        cut as every name the instrument keeps (files/Names.h). A missing file gives
        an empty list; a file that cannot be read (not a regular file, above 4 MiB, not parseable)
        gives an empty list and, when whyNot is given, a status text such as
        "TEMPLATES FILE  |  NOT A VALID FILE". */
    std::vector<Template> read (const juce::File& file, juce::String* whyNot = nullptr);

    /** The document for `list`: JUCE's default text format (XML declaration, lines wrapped at 60,
        CR LF). */
    juce::String toText (const std::vector<Template>& list);

    /** Writes the list over the file through a temporary file and a rename, creating the folder.
        Refuses a list longer than maxTemplates and an existing file whose templates could not
        all be read (unreadable, unparseable or holding more than maxTemplates), so that a save
        never destroys what the user has; an empty file holds nothing and is written over. On
        false, whyNot (when given) gets a status text such as
        "TEMPLATES FILE  |  NOT A VALID FILE  |  NOTHING SAVED". */
    bool write (const juce::File& file, const std::vector<Template>& list, juce::String* whyNot = nullptr);
} // namespace templatesfile
} // namespace vorn::pad
