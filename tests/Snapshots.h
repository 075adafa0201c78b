#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <dlfcn.h>

namespace testsupport
{
/** With VORN_UI_SNAPSHOTS naming a folder, writes the picture there as name.png for a person to
    look at; otherwise does nothing. Nothing compares these pictures. */
inline void saveSnapshot (const juce::Image& image, const juce::String& name)
{
    const auto path = juce::SystemStats::getEnvironmentVariable ("VORN_UI_SNAPSHOTS", {});
    if (path.isEmpty())
        return;
    const juce::File folder (path);
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    juce::PNGImageFormat().writeImageToStream (image, out);
}

/** Windows under Xvfb may draw X errors that JUCE only tolerates inside a full application: make
    them harmless (libX11 is loaded by JUCE once a display is in use). */
inline void tolerateXErrors()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);
    if (auto* lib = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD))
        if (auto set = (SetHandler) dlsym (lib, "XSetErrorHandler"))
            set ([] (void*, void*) { return 0; });
}
} // namespace testsupport
