#pragma once

#include <memory>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>
#include "ui/Skin.h"

/** The editor's settings file, shared by every editor of every instance: "VORN TARNELO.settings"
    in the folder Kelmwright of the user's application-data folder, JUCE's XML properties form,
    keys "skin", "scale", "random", "reset", "frameLeft" and "frameTop". */
namespace vorn::tarnelo::editorsettings
{
juce::PropertiesFile::Options options();

/** Where the file lives. */
juce::File file();

/** Opens the settings; a symbolic link is read and saved through to its target. A file that is
    larger than 4 MiB, not a regular file, or not a properties file whose text passes the XML gate
    (files/PropertiesGate.h) is refused before JUCE reads it: the settings then live in memory only
    (the file is left as it is) and `problem` holds the status line's message; otherwise `problem`
    is left empty. */
std::unique_ptr<juce::PropertiesFile> open (juce::String& problem);

/** "skin": 0 VORN, 1 PAPER, anything else SILVER (missing: SILVER; text that is no number reads
    as 0). Without settings: SILVER. */
Skin skin (const juce::PropertySet* settings);

/** "scale": the window size as a factor of 1180 x 760, 1.0 when missing, no number or not finite,
    clamped to 0.5 ... 1.75. Read the same in every locale. */
float scale (const juce::PropertySet* settings);

/** Stores "scale" as text that reads back as exactly `scale` in every locale (a double
    property would be written through the process's locale). Without settings: nothing. */
void storeScale (juce::PropertySet* settings, float scale);

/** "frameLeft" and "frameTop": how far the window manager's frame put the standalone window in
    from the frame's top-left when the window last closed, each clamped to 0 ... 256 (missing or
    no number: 0). The wrapper's own settings keep the window's place; the manager puts its frame
    there. Without settings: (0, 0). */
juce::Point<int> frameOffset (const juce::PropertySet* settings);

/** Stores "frameLeft" and "frameTop". Without settings: nothing. */
void storeFrameOffset (juce::PropertySet* settings, juce::Point<int> offset);
} // namespace vorn::tarnelo::editorsettings
