#pragma once

#include <juce_core/juce_core.h>

/** Names the instrument keeps: a preset's, a pad template's, the parameter ids a pad template or
    the pad's settings name. Each is cut where it enters (typed, pasted, taken from a file or a
    file's name, restored from a host's state), so that every state and file the instrument writes
    stays within what its own readers take (files/UserFiles.h: 4 MiB), whatever came in. */
namespace vorn::files
{
/** The most characters of a name that the instrument keeps; no real name reaches it. JUCE writes
    a character into its XML in at most 10 bytes (U+10FFFF as "&#1114111;"), so a name costs at
    most 1,280 bytes in any file or state. */
constexpr int maxNameLength = 128;

/** The most characters of a parameter id that comes from outside. Every id of this instrument is
    far shorter, so an id cut here names nothing, as it did before; 999 pad templates with their
    name and all eight ids at their bounds, in the characters JUCE writes longest, stay within a
    file that can be read back. */
constexpr int maxIdLength = 24;

/** A name as the instrument keeps it: what XML can hold of it (files/XmlText.h), cut after
    maxNameLength characters. */
juce::String keptName (const juce::String& name);

/** An id as the instrument keeps it: what XML can hold of it, cut after maxIdLength characters. */
juce::String keptId (const juce::String& id);

/** A name as a file name: the kept name (keptName) without control characters, "..", path
    separators and the characters that file systems forbid. Empty when nothing usable is left
    (a name of dots alone names a folder, or hides the file). */
juce::String safeFileName (const juce::String& name);

/** The most bytes of a file name, extension included: Linux's NAME_MAX. A kept name may take up
    to 512 bytes of UTF-8 (128 characters of four bytes). */
constexpr int maxFileNameBytes = 255;

/** A safe name (safeFileName) with the extension appended, the name cut after its last whole
    character that lets the whole fit maxFileNameBytes bytes of UTF-8. */
juce::String fileNameOf (const juce::String& safeName, const juce::String& extension);

/** The file of that name in the folder, the name taken as it is: JUCE's getChildFile and File
    constructor read a name that starts with '~' as a home folder ("~draft" as user draft's) and
    one that starts with '/' as a path from the root. juce::File() for what is no plain file name
    (empty, ".", "..", or holding a path separator; safeFileName gives none of these) and for a
    folder that is no absolute path. */
juce::File childFile (const juce::File& folder, const juce::String& fileName);
} // namespace vorn::files
