// The user's preset files: the folder's ".tarnelo" files as the preset menu lists them, loading
// one as an undo step, and saving the sound through the SAVE dialog.
//
// A preset file is the processor's state tree as text XML (without the MIDI map and MIDI
// settings, which belong to the host's project). Files the user owns are read with the limits
// of files/UserFiles.h and written atomically; a file that cannot be used changes nothing and
// says why on the status line, and an existing file is replaced only once the user confirms it.

#include "editor/VornTarneloEditor.h"

#include <cmath>
#include <cstring>
#include "editor/FileDialogFocus.h"
#include "files/Names.h"
#include "files/Numbers.h"
#include "files/UserFiles.h"
#include "sound/LegacyFill.h"

using namespace vorn::tarnelo;

namespace
{
const char* const extension = ".tarnelo";

/** A stored "value" that is a finite number, also as a float; anything else counts as missing.
    Read the same in every locale. */
std::optional<float> finiteFloat (const juce::var& stored)
{
    const auto d = vorn::files::finiteNumber (stored);
    if (! d.has_value() || ! std::isfinite ((float) *d))
        return std::nullopt;
    return (float) *d;
}

juce::String upper (const juce::File& f)
{
    return f.getFileNameWithoutExtension().toUpperCase();
}
} // namespace

juce::Array<juce::File> VornTarneloEditor::listUserPresets()
{
    return VornTarneloProcessor::getUserPresetFolder().findChildFiles (juce::File::findFiles, false,
                                                                      juce::String ("*") + extension);
}

bool VornTarneloEditor::loadUserPreset (const juce::File& file)
{
    // The name goes into every later state and preset: only what XML can hold of it, cut as every
    // name is.
    const auto name = vorn::files::keptName (file.getFileNameWithoutExtension());
    juce::String whyNot;
    const auto xml = vorn::files::readXml (file, &whyNot);
    if (xml == nullptr)
    {
        say ("PRESET  |  " + upper (file) + "  |  " + whyNot + "  |  NOTHING CHANGED");
        return false;
    }
    const auto tree = vorn::files::valueTreeOf (*xml);
    if (! tree.hasType (processor.apvts.state.getType()))
    {
        say ("PRESET  |  " + upper (file) + "  |  NOT A PRESET OF THIS INSTRUMENT  |  NOTHING CHANGED");
        return false;
    }

    Values v {};
    ValueMask present {}, stored {};
    for (const auto& child : tree)
    {
        if (! child.hasProperty ("id") || ! child.hasProperty ("value"))
            continue;
        const auto id = child["id"].toString();
        for (int row = 0; row < numParams; ++row)
            if (getParamSpec (row).id == id)
            {
                // A later entry of the same id wins, also when it cannot be read.
                const auto value = finiteFloat (child["value"]);
                v[(size_t) row] = value.value_or (0.0f);
                present[(size_t) row] = value.has_value();
                stored[(size_t) row] = true;
            }
    }
    // Values, not entries: one the file holds twice counts once, by the entry that won.
    int unreadable = 0;
    for (int row = 0; row < numParams; ++row)
        unreadable += stored[(size_t) row] && ! present[(size_t) row] ? 1 : 0;
    fillLegacy (v, present);
    const VornTarneloProcessor::Step step (processor); // what a host's calls left comes first
    v[pid::tempo] = plain (pid::tempo);                 // a preset never moves the tempo

    processor.setValues (v, ui::HistoryPanel::name ("PRESET  " + name));
    processor.setHeld ({ name, 0, -1 });
    processor.addHeldStep (step.before);
    processor.letRandomOriginalGo();
    processor.engine.spillCount.fetch_add (1);

    say ("PRESET  |  " + name.toUpperCase()
         + (unreadable > 0 ? "  |  " + juce::String (unreadable) + " UNREADABLE VALUES TOOK THEIR DEFAULTS" : juce::String()));
    return true;
}

void VornTarneloEditor::savePreset()
{
    const auto folder = VornTarneloProcessor::getUserPresetFolder();
    folder.createDirectory(); // the dialog opens whatever this gives

    auto name = vorn::files::safeFileName (processor.getHeld().name);
    chooser = std::make_unique<juce::FileChooser> ("Save these settings",
                                                   vorn::files::childFile (folder, (name.isEmpty() ? "PRESET" : name) + extension),
                                                   juce::String ("*") + extension, true);
    juce::Component::SafePointer<VornTarneloEditor> self (this);
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                          [self] (const juce::FileChooser& c) {
                              if (self == nullptr)
                                  return;
                              self->takeKeyboardBack();
                              self->saveChosen (c.getResult());
                          });
    focusFileNameField();
}

void VornTarneloEditor::saveChosen (const juce::File& chosen)
{
    if (chosen == juce::File())
        return; // cancelled

    // Every preset goes into MY PRESETS, the one folder the menu lists and loads from. The dialog
    // makes a path of whatever its name field holds ("../../x", "a/b", "~/x"), and its result
    // cannot tell a path typed there from a folder walked to: only the last part names the file.
    // "." and ".." name no file, only MY PRESETS or a folder above it.
    const auto folder = VornTarneloProcessor::getUserPresetFolder();
    if (chosen == folder || folder.isAChildOf (chosen))
    {
        say ("SAVE FAILED  |  NOT A NAME A FILE CAN HAVE");
        return;
    }

    // "pad.txt" is saved as "pad.txt.tarnelo": the extension is added, never put in place of
    // a dotted part of the name.
    auto fileName = chosen.getFileName();
    if (fileName.endsWithIgnoreCase (extension))
        fileName = fileName.dropLastCharacters ((int) std::strlen (extension));
    const auto name = vorn::files::safeFileName (fileName);
    if (name.isEmpty())
    {
        say ("SAVE FAILED  |  NOT A NAME A FILE CAN HAVE");
        return;
    }
    // The file's name is cut to what the file system takes; the preset keeps its name whole. A
    // name that starts with '~' is a name too, not a home folder.
    const auto file = vorn::files::childFile (folder, vorn::files::fileNameOf (name, extension));

    if (file.isDirectory())
    {
        say ("SAVE FAILED  |  " + upper (file) + "  |  A FOLDER HAS THAT NAME");
        return;
    }
    if (! file.exists())
    {
        writeUserPreset (file, name);
        return;
    }

    juce::Component::SafePointer<VornTarneloEditor> self (this);
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, "Replace " + file.getFileName() + "?",
                                        "A preset of that name is already in MY PRESETS. Replace it with these settings?",
                                        "REPLACE", "CANCEL", nullptr,
                                        juce::ModalCallbackFunction::create ([self, file, name] (int result) {
                                            if (self == nullptr)
                                                return;
                                            self->takeKeyboardBack();
                                            if (result != 0)
                                                self->writeUserPreset (file, name);
                                        }));
}

bool VornTarneloEditor::writeUserPreset (const juce::File& file, const juce::String& name)
{
    // The file keeps the preset's name inside it, also where its own name had to be cut.
    const auto before = processor.getHeld();
    processor.setHeld ({ vorn::files::keptName (name.isEmpty() ? file.getFileNameWithoutExtension() : name), before.program,
                         before.held });

    // Numbers as text of our own: JUCE would write them through the process's locale.
    const auto tree = vorn::files::withNumbersAsText (processor.makeStateTree());
    const auto xml = tree.isValid() ? tree.createXml() : nullptr;
    if (xml == nullptr || ! vorn::files::writeTextAtomically (file, xml->toString()))
    {
        processor.setHeld (before);
        say ("SAVE FAILED  |  " + upper (file) + "  |  THE FILE COULD NOT BE WRITTEN");
        return false;
    }
    say ("SAVED  |  " + upper (file) + "  |  MY PRESETS");
    return true;
}
