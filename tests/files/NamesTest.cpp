// Every name the instrument keeps is cut where it enters, so that every state and file it writes
// reads back: at each place a name enters, a name far beyond its bound (the sizes a paste or a
// hostile file brings); and the largest content there is, with every name beyond its bound in
// the characters that JUCE writes longest.

#include <gtest/gtest.h>
#include "HostileXml.h"
#include "Snapshots.h"
#include "TestSupport.h"
#include "editor/SidePanelFixture.h"
#include "files/Names.h"
#include "files/PropertiesGate.h"
#include "files/UserFiles.h"
#include "pad/TemplatesFile.h"

using vorn::files::maxIdLength;
using vorn::files::maxNameLength;

namespace
{
const juce::String cyrillicLetter (juce::CharPointer_UTF8 ("\xd0\x96")); // two bytes in UTF-8, "&#1046;" in JUCE's XML

/** A text to show in a failure, however long it is. */
juce::String described (const juce::String& text)
{
    return text.length() <= 20 ? text : text.substring (0, 20) + "... (" + juce::String (text.length()) + " characters)";
}

void restore (VornTarneloProcessor& p, const juce::String& stateText)
{
    const auto blob = hostilexml::hostBlob (hostilexml::bytesOf (stateText));
    p.setStateInformation (blob.getData(), (int) blob.getSize());
    p.padEngine->tick (1000.0); // the pad takes a restored state in at its next tick
}

struct NamesWhereTheyEnter : editortest::SidePanelFixture
{
    vorn::pad::Engine& pad = *processor.padEngine;
    juce::File presets = VornTarneloProcessor::getUserPresetFolder();

    NamesWhereTheyEnter()
    {
        clear();
        editor->togglePad();
    }
    ~NamesWhereTheyEnter() override { clear(); }

    void clear()
    {
        presets.getParentDirectory().deleteRecursively(); // the presets, the map and the templates
    }

    void templatesFileHolds (const juce::String& text)
    {
        pad.setup.templatesFile.getParentDirectory().createDirectory();
        ASSERT_TRUE (pad.setup.templatesFile.replaceWithText (text));
    }

    /** SAVE THE PAD's dialog with `pasted` pasted over its name, answered SAVE. */
    void pasteIntoTheDialog (const juce::String& pasted)
    {
        testsupport::tolerateXErrors();
        probe.padPanel()->askTemplateName();
        auto* dialog = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        ASSERT_NE (dialog, nullptr);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30); // shown, its field filled, before the paste
        auto* field = dialog->getTextEditor ("name");
        field->selectAll();
        field->insertTextAtCaret (pasted);

        const auto before = pad.templateName();
        dialog->exitModalState (1);
        ASSERT_TRUE (runUntil ([&] { return pad.templateName() != before; }));
    }
};

TEST_F (NamesWhereTheyEnter, AreCutToTheirBoundAndWhatHoldsThemReadsBack)
{
    // The sizes of the faults seen: 1.5 M Cyrillic letters in a host's state or a file (3 MB, read
    // back by the instrument and written again as 10.5 MB), a paste of 4 MiB.
    const auto asInAState = juce::String::repeatedString (cyrillicLetter, 1500000);
    const auto pasted = juce::String::repeatedString (cyrillicLetter, 2 * 1024 * 1024);
    const auto pastedLetters = juce::String::repeatedString ("a", 4 * 1024 * 1024); // a file name must fit its folder

    struct Entry
    {
        const char* what;
        juce::String name;
        int bound;
        std::function<juce::String (const juce::String&)> enter; ///< returns what the instrument keeps
    };
    const std::vector<Entry> entries {
        { "a preset name restored from a host's state", asInAState, maxNameLength,
          [&] (const juce::String& name) {
              restore (processor, "<VORN_TARNELO presetName='" + name + "'/>");
              return processor.getHeld().name;
          } },
        { "the pad's template restored from a host's state", asInAState, maxNameLength,
          [&] (const juce::String& name) {
              restore (processor, "<VORN_TARNELO><PAD t0='exciteX' template='" + name + "'/></VORN_TARNELO>");
              return pad.templateName();
          } },
        { "a pad target restored from a host's state", asInAState, maxIdLength,
          [&] (const juce::String& name) {
              restore (processor, "<VORN_TARNELO><PAD corners='1' c0='exciteX' c2='" + name + "'/></VORN_TARNELO>");
              return pad.setting ("c2", {}).toString();
          } },
        { "a template name in the templates file", asInAState, maxNameLength,
          [&] (const juce::String& name) {
              templatesFileHolds ("<PADTEMPLATES><TEMPLATE name='" + name + "'/></PADTEMPLATES>");
              return pad.userTemplates().at (0).name;
          } },
        { "a target in the templates file", asInAState, maxIdLength,
          [&] (const juce::String& name) {
              templatesFileHolds ("<PADTEMPLATES><TEMPLATE name='MINE' t1='" + name + "'/></PADTEMPLATES>");
              const auto mine = pad.userTemplates().at (0);
              pad.applyTemplate (mine, false); // the pad's own setup, and so the state, takes it too
              return mine.axis[1];
          } },
        { "a name pasted into SAVE THE PAD", pasted, maxNameLength,
          [&] (const juce::String& name) {
              pasteIntoTheDialog (name);
              return pad.templateName();
          } },
        { "a name that SAVE THE PAD hands over", pasted, maxNameLength,
          [&] (const juce::String& name) {
              probe.padPanel()->templateNamed (1, name);
              return pad.templateName();
          } },
        { "a name typed in the SAVE dialog", pastedLetters, maxNameLength,
          [&] (const juce::String& name) {
              editor->saveChosen (presets.getChildFile (name));
              return processor.getHeld().name;
          } },
        { "a preset file's name", juce::String::repeatedString ("a", 200), maxNameLength,
          [&] (const juce::String& name) {
              const auto file = presets.getChildFile (name + ".tarnelo");
              file.getParentDirectory().createDirectory();
              file.replaceWithText ("<VORN_TARNELO/>");
              EXPECT_TRUE (editor->loadUserPreset (file));
              return processor.getHeld().name;
          } },
    };

    for (const auto& entry : entries)
    {
        SCOPED_TRACE (entry.what);
        const auto kept = entry.enter (entry.name);
        EXPECT_TRUE (kept == entry.name.substring (0, entry.bound)) << described (kept);

        // The host's next save reads back in a fresh instance, whole.
        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        VornTarneloProcessor host;
        host.setStateInformation (saved.getData(), (int) saved.getSize());
        host.padEngine->tick (1000.0);
        EXPECT_TRUE (host.getHeld().name == processor.getHeld().name) << described (host.getHeld().name);
        EXPECT_TRUE (host.padEngine->templateName() == pad.templateName()) << described (host.padEngine->templateName());
        EXPECT_TRUE (host.padEngine->setting ("c2", {}) == pad.setting ("c2", {}));

        // So does the templates file, once the pad has been saved into it too.
        probe.padPanel()->templateNamed (1, "ONE MORE");
        EXPECT_EQ (probe.status(), "PAD  |  SAVED AS ONE MORE");
        juce::String whyNot;
        const auto yours = pad.userTemplates (&whyNot);
        EXPECT_EQ (whyNot, juce::String());
        EXPECT_TRUE (! yours.empty() && yours.back().name == "ONE MORE"
                     && yours.back().corner[2] == pad.setting ("c2", {}).toString())
            << yours.size() << " templates read back";

        clear();
        restore (processor, "<VORN_TARNELO/>");
    }
}
} // namespace

// The largest content each holds: a host state with every MIDI link, its preset name and the pad's
// template and targets; the standalone's settings with that state; 999 templates with their names
// and all eight targets. Made elsewhere with every name twice its bound in each of the characters
// JUCE writes longest (a quote mark as "&quot;", a Cyrillic letter as "&#1046;", U+10FFFF as
// "&#1114111;"), read, written again by the instrument, and read back.
TEST (NamesBeyondTheirBound, TheLargestStateAndTemplatesFileReadBackWithEveryNameAtItsBound)
{
    namespace tf = vorn::pad::templatesfile;
    testsupport::TempFolder temp;
    const auto mapFile = VornTarneloProcessor::getUserPresetFolder().getSiblingFile ("MIDI Map.xml");

    for (const juce::String c : { juce::String ("\""), cyrillicLetter, juce::String (juce::CharPointer_UTF8 ("\xf4\x8f\xbf\xbf")) })
    {
        SCOPED_TRACE (juce::String::toHexString ((int) c[0]));
        const auto name = juce::String::repeatedString (c, 2 * maxNameLength);
        const auto id = juce::String::repeatedString (c, 2 * maxIdLength);
        const auto keptName = name.substring (0, maxNameLength), keptId = id.substring (0, maxIdLength);

        juce::String targets;
        for (int i = 0; i < 4; ++i)
            targets << " t" << i << "='" << id << "' c" << i << "='" << id << "' d" << i << "='1'";

        juce::String state ("<VORN_TARNELO presetName='" + name + "'><PAD template='" + name + "'" + targets + "/><MIDI_MAP>");
        for (int slot = 0; slot < vorn::MidiMap::numSlots; ++slot)
            state << "<LINK channel='" << slot / 128 + 1 << "' cc='" << slot % 128 << "' param='toneSweepRate'/>";
        state << "</MIDI_MAP></VORN_TARNELO>";
        VornTarneloProcessor source;
        restore (source, state);
        juce::MemoryBlock saved;
        source.getStateInformation (saved);
        EXPECT_LE ((juce::int64) saved.getSize(), vorn::files::maxReadBytes);

        VornTarneloProcessor host;
        host.setStateInformation (saved.getData(), (int) saved.getSize());
        host.padEngine->tick (1000.0);
        EXPECT_TRUE (host.getHeld().name == keptName) << described (host.getHeld().name);
        EXPECT_TRUE (host.padEngine->templateName() == keptName) << described (host.padEngine->templateName());
        for (const char* target : { "t0", "c3" })
            EXPECT_TRUE (host.padEngine->setting (target, {}).toString() == keptId) << target;
        EXPECT_EQ (host.midiMap->getLinks().size(), (size_t) vorn::MidiMap::numSlots);
        juce::MemoryBlock again;
        host.getStateInformation (again);
        EXPECT_TRUE (again == saved);
        mapFile.deleteFile();

        // The standalone keeps that state in its own settings, in base64.
        const auto settings = temp.folder.getChildFile ("standalone.settings");
        {
            juce::PropertiesFile written (settings, juce::PropertiesFile::Options());
            written.setValue ("filterState", saved.toBase64Encoding());
            ASSERT_TRUE (written.save());
        }
        juce::String whyNot;
        EXPECT_TRUE (vorn::files::isReadablePropertiesFile (settings, &whyNot, { "filterState" })) << whyNot;

        juce::String file ("<PADTEMPLATES>");
        file.preallocateBytes ((size_t) tf::maxTemplates * (size_t) (name.getNumBytesAsUTF8() + targets.getNumBytesAsUTF8() + 64));
        for (int i = 0; i < tf::maxTemplates; ++i)
            file << "<TEMPLATE name='" << name << "' corners='1'" << targets << "/>";
        file << "</PADTEMPLATES>";
        const auto templates = temp.folder.getChildFile ("Pad Templates.xml");
        ASSERT_TRUE (templates.replaceWithText (file));
        const auto read = tf::read (templates, &whyNot);
        ASSERT_EQ (read.size(), (size_t) tf::maxTemplates) << whyNot;
        ASSERT_TRUE (tf::write (templates, read, &whyNot)) << whyNot;
        EXPECT_LE (templates.getSize(), vorn::files::maxReadBytes);
        const auto back = tf::read (templates, &whyNot);
        EXPECT_EQ (whyNot, juce::String());
        ASSERT_EQ (back.size(), (size_t) tf::maxTemplates);
        for (const auto& t : { back.front(), back.back() })
        {
            EXPECT_TRUE (t.name == keptName) << described (t.name);
            EXPECT_TRUE (t.axis[0] == keptId && t.corner[3] == keptId);
        }
    }
}

// JUCE reads a name that starts with '~' as a home folder ("~root" as /root): a file name is taken
// as it is, inside its folder; anything that is no plain file name makes no file.
TEST (ChildFile, IsTheFolderAndTheNameAsItIs)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Presets");
    for (const char* name : { "~draft", "~", "~root", "~~", "~.tarnelo", "a~b", "Warm.tarnelo", "..." })
        EXPECT_EQ (vorn::files::childFile (folder, name).getFullPathName(), folder.getFullPathName() + "/" + name);
    for (const char* name : { "", ".", "..", "~/x", "a/b", "/etc/passwd" })
        EXPECT_EQ (vorn::files::childFile (folder, name).getFullPathName(), juce::String()) << name;
    EXPECT_EQ (vorn::files::childFile (juce::File(), "Warm").getFullPathName(), juce::String());
}
