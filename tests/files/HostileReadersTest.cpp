// Every reader of XML from outside, each given the table of hostile texts: the MIDI map file, the
// host state, user presets, the pad templates file, the editor settings and the standalone
// wrapper's settings file. None crashes or hangs, each tells the user where it has a status line
// of what it refuses, reads what the table says it reads, and no file's bytes change. A file with
// a byte order mark loads.

#include <gtest/gtest.h>
#include "HostileXml.h"
#include "TestSupport.h"
#include "editor/EditorProbe.h"
#include "pad/PadTemplates.h"
#include "pad/TemplatesFile.h"
#include "processor/StandaloneSettings.h"

using hostilexml::Case;
using hostilexml::hostBlob;

namespace
{
// A failed load is not reported: a file that is gone gives an empty block, which then differs from
// the bytes of a case and fails the comparison in the test.
juce::MemoryBlock bytesIn (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

// Returns void because ASSERT_TRUE can only leave a function that does. A failed write ends this
// helper alone and the test goes on to its next line.
void place (const juce::File& file, const juce::MemoryBlock& bytes)
{
    // The folder may not be there yet: HostilePreset deletes the whole preset folder before its
    // test starts.
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
}

// Gives the words expected for a refused case only; for a case that is read the result means
// nothing. The 8 MB case has 1,600,000 references of 5 bytes, 8,000,000 bytes, and is refused for
// its size, while the 4 MiB one stays just under 4,194,304 bytes and reaches the gate.
const char* reasonFor (const Case& c)
{
    return c.aboveReadLimit ? "FILE TOO LARGE" : "NOT A VALID FILE";
}

/** A name to show in a failure, however long it is. */
juce::String shortened (const juce::String& name)
{
    // A name of 50 characters shows its first 40 and then "... (50 characters)"; one of exactly 40
    // is shown whole.
    return name.length() <= 40 ? name : name.substring (0, 40) + "... (" + juce::String (name.length()) + " characters)";
}

// Copies the values out of the atomics, so two calls can be compared with one EXPECT_EQ. The 91 is
// fixed here: a value at index 91 or beyond would not be compared.
std::array<float, 91> soundOf (VornTarneloProcessor& p)
{
    std::array<float, 91> values {};
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = p.raw[i]->load();
    return values;
}

// Shared by the tests that need no editor fixture. The FIFO lives in a temporary folder of its own
// test, so the declarations in the cases name a path that exists while the readers run.
struct Hostile : ::testing::Test
{
    testsupport::TempFolder temp;
    // Has to stay below temp: members are initialised in the order they are declared, and this one
    // uses temp.folder.
    juce::File fifo = hostilexml::makeFifo (temp.folder.getChildFile ("fifo"));
    std::vector<Case> cases (const juce::String& root) const { return hostilexml::cases (root, fifo); }
};
} // namespace

TEST_F (Hostile, TheMidiMapFileLeavesTheMapEmptyAndTheFileAsItIs)
{
    const auto file = VornTarneloProcessor::getUserPresetFolder().getSiblingFile ("MIDI Map.xml");
    for (auto& c : cases ("MIDI_MAP"))
    {
        SCOPED_TRACE (c.what);
        place (file, c.bytes);
        {
            VornTarneloProcessor p; // reads the map as it is built
            // The cases that are read hold no LINK either, so the map is empty whatever the
            // outcome. Only the problem text below tells a file that was read from one that was
            // refused.
            EXPECT_TRUE (p.midiMap->getLinks().empty());
            // A map that was read may be written over; one that was not, never.
            EXPECT_EQ (p.midiMap->takeUntoldProblem().isEmpty(), ! c.refusedBy (false));
        }
        // The processor has been destroyed by now, so a write made as it goes away would show here
        // too.
        EXPECT_EQ (bytesIn (file), c.bytes);
    }

    place (file, hostilexml::withByteOrderMark ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<MIDI_MAP>\r\n"
                                                "  <LINK channel=\"3\" cc=\"9\" action=\"1\"/>\r\n</MIDI_MAP>\r\n"));
    // Built after the file is in place, because the map is read during construction.
    VornTarneloProcessor p;
    ASSERT_EQ (p.midiMap->getLinks().size(), 1u);
    EXPECT_EQ (p.midiMap->getLinks()[0].channel, 3);
    EXPECT_EQ (p.midiMap->getLinks()[0].cc, 9);
    // The path is not in the temporary folder, so a map left here would be picked up by the next
    // processor that a test builds.
    file.deleteFile();
}

// One processor, p, is given all the refused states in turn and must still match the snapshot
// taken before the first. States that can be read go to fresh processors, so that they do not
// disturb p.
TEST_F (Hostile, AHostStateChangesNothing)
{
    const auto mapFile = VornTarneloProcessor::getUserPresetFolder().getSiblingFile ("MIDI Map.xml");
    // Has to come before p is built, which reads the map, and gives the later check that no map
    // file has appeared a clean start.
    mapFile.deleteFile();
    VornTarneloProcessor p;
    p.loadFactoryPreset (40);
    // A state that names no channel sets it to 0, as the end of this test shows, so 5 makes an
    // unwanted reset visible.
    p.midiSettings.channel = 5;
    juce::MemoryBlock before;
    p.getStateInformation (before);
    const auto held = p.getHeld();
    const auto history = p.undoManager.getUndoDescriptions();
    const int spills = p.engine.spillCount.load();

    for (auto& c : cases ("VORN_TARNELO"))
    {
        SCOPED_TRACE (c.what);
        // The header counts the text and its closing zero: a text of 4 bytes gets a length of 5
        // and a blob of 4 + 4 + 4 + 1 = 13 bytes. The zero byte case keeps its full length, with
        // the zero inside the text.
        const auto blob = hostBlob (c.bytes);
        if (! c.refusedBy (false))
        {
            // Restored as the gate read it, and what is saved next reads back the same.
            VornTarneloProcessor restored;
            restored.setStateInformation (blob.getData(), (int) blob.getSize());
            // The names are compared inside EXPECT_TRUE because EXPECT_EQ would print both in full
            // on a failure, and one case has a name as long as the bound allows.
            EXPECT_TRUE (restored.getHeld().name == c.presetName) << shortened (restored.getHeld().name);
            juce::MemoryBlock saved, again;
            restored.getStateInformation (saved);
            VornTarneloProcessor next;
            next.setStateInformation (saved.getData(), (int) saved.getSize());
            EXPECT_TRUE (next.getHeld().name == c.presetName) << shortened (next.getHeld().name);
            next.getStateInformation (again);
            // Saving, restoring and saving once more must give the same bytes, so anything cut or
            // defaulted on the way in has settled by the first save.
            EXPECT_TRUE (again == saved);
            // Left there, it would be read by the next processor built and would fail the check
            // for no map file when the 8 MB case, which is refused, comes after the cases that are
            // read.
            mapFile.deleteFile(); // the saved state's map went into the file
            continue;
        }
        p.setStateInformation (blob.getData(), (int) blob.getSize());
        juce::MemoryBlock after;
        p.getStateInformation (after);
        // Compares the whole saved state, so a refused text that changed even one saved value
        // before it was given up would fail here.
        EXPECT_EQ (after, before);
        EXPECT_EQ (p.getHeld().name, held.name);
        // A refused state must not leave a step to undo, not even one that changes nothing.
        EXPECT_EQ (p.undoManager.getUndoDescriptions(), history);
        EXPECT_EQ (p.engine.spillCount.load(), spills);
        EXPECT_FALSE (mapFile.exists());
    }

    const auto marked = hostBlob (hostilexml::withByteOrderMark ("<VORN_TARNELO presetName=\"FROM A HOST\"/>"));
    p.setStateInformation (marked.getData(), (int) marked.getSize());
    // After all those refusals p must still take a good state. This one holds only a name, so the
    // channel falls from 5 back to 0.
    EXPECT_EQ (p.getHeld().name, "FROM A HOST");
    EXPECT_EQ (p.midiSettings.channel.load(), 0);
}

namespace
{
// Adds the real user preset folder to the editor fixture, which supplies the processor, editor and
// probe. That folder outlives a test, so it is emptied on both sides of it.
struct HostilePreset : editortest::EditorFixture
{
    testsupport::TempFolder temp;
    juce::File fifo = hostilexml::makeFifo (temp.folder.getChildFile ("fifo"));
    juce::File folder = VornTarneloProcessor::getUserPresetFolder();

    HostilePreset() { folder.deleteRecursively(); }
    ~HostilePreset() override { folder.deleteRecursively(); }
};
} // namespace

TEST_F (HostilePreset, AUserPresetChangesNothingAndSaysSo)
{
    processor.loadFactoryPreset (5);
    // Loading the factory preset may leave a step behind. With the history empty, canUndo()
    // further down can only be true if a refused preset added one.
    processor.undoManager.clearUndoHistory();
    const auto sound = soundOf (processor);
    const auto shown = processor.getHeld();
    const auto file = folder.getChildFile ("Hostile.tarnelo");

    for (auto& c : hostilexml::cases ("VORN_TARNELO", fifo))
    {
        SCOPED_TRACE (c.what);
        place (file, c.bytes);
        if (! c.refusedBy (false))
        {
            // A preset of no values: every value takes its default, as one step.
            EXPECT_TRUE (editor->loadUserPreset (file));
            EXPECT_EQ (probe.status(), "PRESET  |  HOSTILE");
            // The name comes from the file and not from the text: the root of the base64 cases
            // says "BASE", yet the held name is "Hostile".
            EXPECT_EQ (processor.getHeld().name, "Hostile");
            EXPECT_EQ (bytesIn (file), c.bytes);
            // One undo has to bring back both the sound and the held name. The 8 MB case, refused
            // after several that were read, is compared with the first snapshot and would show it
            // if it did not.
            processor.undoManager.undo();
            // Leaves nothing to undo or redo, as the next refused case expects.
            processor.undoManager.clearUndoHistory();
            continue;
        }
        EXPECT_FALSE (editor->loadUserPreset (file));
        // For the 10 MB of junk this reads "PRESET  |  HOSTILE  |  FILE TOO LARGE  |  NOTHING
        // CHANGED"; the file's name is shown in capitals.
        EXPECT_EQ (probe.status(), juce::String ("PRESET  |  HOSTILE  |  ") + reasonFor (c) + "  |  NOTHING CHANGED");
        EXPECT_EQ (soundOf (processor), sound);
        EXPECT_EQ (processor.getHeld().name, shown.name);
        EXPECT_FALSE (processor.undoManager.canUndo());
        EXPECT_EQ (bytesIn (file), c.bytes);
    }

    const auto marked = folder.getChildFile ("Marked.tarnelo");
    place (marked, hostilexml::withByteOrderMark ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                                  "<VORN_TARNELO>\r\n  <PARAM id=\"exciteX\" value=\"0.25\"/>\r\n</VORN_TARNELO>\r\n"));
    EXPECT_TRUE (editor->loadUserPreset (marked));
    EXPECT_EQ (probe.status(), "PRESET  |  MARKED");
    EXPECT_FLOAT_EQ (processor.raw[(size_t) vorn::tarnelo::pid::exciteX]->load(), 0.25f);
}

TEST_F (Hostile, ThePadTemplatesFileIsNeitherReadNorWrittenOver)
{
    namespace tf = vorn::pad::templatesfile;
    const auto file = temp.folder.getChildFile ("Pad Templates.xml");
    for (auto& c : cases ("PADTEMPLATES"))
    {
        SCOPED_TRACE (c.what);
        place (file, c.bytes);
        juce::String why;
        const auto list = tf::read (file, &why);
        if (! c.refusedBy (false))
        {
            EXPECT_EQ (why, juce::String());
            continue;
        }
        EXPECT_TRUE (list.empty());
        EXPECT_EQ (why, juce::String ("TEMPLATES FILE  |  ") + reasonFor (c));
        // Emptied so that the text checked next can only have come from write().
        why.clear();
        // The list to save is a good one; it is the file already there that makes the write give
        // up. Replacing it would lose whatever the user could still rescue from it by hand.
        EXPECT_FALSE (tf::write (file, vorn::pad::padTemplates(), &why));
        EXPECT_EQ (why, juce::String ("TEMPLATES FILE  |  ") + reasonFor (c) + "  |  NOTHING SAVED");
        EXPECT_EQ (bytesIn (file), c.bytes);
    }

    place (file, hostilexml::withByteOrderMark ("<PADTEMPLATES><TEMPLATE name=\"MINE\" corners=\"1\"/></PADTEMPLATES>"));
    const auto list = tf::read (file);
    ASSERT_EQ (list.size(), 1u);
    EXPECT_EQ (list[0].name, "MINE");
    EXPECT_TRUE (list[0].corners);
}

TEST_F (Hostile, TheEditorSettingsAreRefusedAndLeftAsTheyAre)
{
    using namespace vorn::tarnelo;
    editortest::SettingsFile guard;
    // currentSkin() gives access to one skin shared by all editors, so the value is copied here
    // and put back at the end for the tests that follow.
    const Skin skinBefore = currentSkin();
    const auto file = editorsettings::file();
    VornTarneloProcessor processor;

    auto all = cases ("PROPERTIES");
    // These keep the default outcome, refused: their outer text is in order, and only the value
    // inside it is hostile.
    for (auto& value : hostilexml::hostileValues())
        all.push_back (value);
    for (auto& c : all)
    {
        SCOPED_TRACE (c.what);
        place (file, c.bytes);
        // With true, the cases that only the gate can read count as refused as well. What remains
        // here is the two base64 attributes, which are plain attributes to a settings reader.
        if (! c.refusedBy (true))
        {
            VornTarneloEditor editor (processor);
            EXPECT_EQ (EditorProbe (editor).status(), juce::String());
            EXPECT_EQ (bytesIn (file), c.bytes);
            continue;
        }
        {
            // A new editor for each case, since the settings are read as it is built. Its scope
            // closes before the bytes are compared, so a save on destruction would be caught.
            VornTarneloEditor editor (processor);
            EditorProbe probe (editor);
            EXPECT_EQ (probe.status(), "SETTINGS  |  VORN TARNELO.SETTINGS CANNOT BE READ  |  SKIN AND SIZE ARE NOT KEPT");
            EXPECT_EQ (currentSkin(), Skin::silver);
            // A change is kept for the session only (JUCE would parse every value again to save them).
            ASSERT_NE (probe.settings(), nullptr);
            // Gives saveIfNeeded() a change to save; without one, the unchanged bytes below would
            // say nothing about saving.
            probe.settings()->setValue ("skin", 0);
            probe.settings()->saveIfNeeded();
        }
        EXPECT_EQ (bytesIn (file), c.bytes);
    }

    place (file, hostilexml::withByteOrderMark ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                                "<PROPERTIES>\r\n  <VALUE name=\"skin\" val=\"1\"/>\r\n</PROPERTIES>\r\n"));
    {
        VornTarneloEditor editor (processor);
        EXPECT_EQ (EditorProbe (editor).status(), juce::String());
        // The last refused case left the skin at silver, so paper can only have come from this
        // file.
        EXPECT_EQ (currentSkin(), Skin::paper);
    }
    currentSkin() = skinBefore;
}

TEST_F (Hostile, TheStandaloneWrappersSettingsAreMovedAsideWhole)
{
    const auto file = vorn::standalone::wrapperSettingsFile ("VORN TARNELO");
    // juce::File expands the tilde to the home folder, so this pins the path itself for whoever
    // runs the test.
    EXPECT_EQ (file, juce::File ("~/.config/VORN TARNELO.settings"));
    const auto aside = file.getSiblingFile ("VORN TARNELO.settings.unreadable");

    auto all = cases ("PROPERTIES");
    for (auto& value : hostilexml::hostileValues())
        all.push_back (value);
    for (auto& c : all)
    {
        SCOPED_TRACE (c.what);
        place (file, c.bytes);
        juce::String problem;
        // The editor reads the window's place from it too; none of these holds one.
        EXPECT_FALSE (vorn::standalone::keptWindowPlace (file).has_value());
        // Checked before setAsideIfUnreadable() runs, so that a change made by reading the
        // window's place is not put down to the move.
        EXPECT_EQ (bytesIn (file), c.bytes);
        if (! c.refusedBy (true))
        {
            // An empty juce::File means that nothing was moved, and the problem text then stays
            // empty.
            EXPECT_EQ (vorn::standalone::setAsideIfUnreadable (file, problem), juce::File());
            EXPECT_EQ (problem, juce::String());
            EXPECT_EQ (bytesIn (file), c.bytes);
            continue;
        }
        EXPECT_EQ (vorn::standalone::setAsideIfUnreadable (file, problem), aside);
        EXPECT_EQ (problem, reasonFor (c));
        EXPECT_FALSE (file.exists());
        EXPECT_EQ (bytesIn (aside), c.bytes);
        // The wrapper then starts with its defaults.
        juce::PropertiesFile::Options options;
        EXPECT_TRUE (juce::PropertiesFile (file, options).getAllProperties().size() == 0);
        // The name must be free again for the next case: when it is taken, the file goes to
        // another name, as the folder further down does.
        aside.deleteFile();
    }

    // Whatever is there is moved as it is, without being opened: a FIFO, a folder, a link to a
    // device. One set aside before is kept too.
    hostilexml::makeFifo (file);
    // Opening a FIFO that has no writer for reading blocks, so a mistake here shows as a test that
    // hangs and not as a failed check.
    EXPECT_FALSE (vorn::standalone::keptWindowPlace (file).has_value());
    juce::String problem;
    EXPECT_EQ (vorn::standalone::setAsideIfUnreadable (file, problem), aside);
    EXPECT_EQ (problem, "NOT A FILE");
    struct stat info {};
    // lstat looks at the entry itself without opening it or following a link, so it can be asked
    // about a FIFO.
    ASSERT_EQ (::lstat (aside.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISFIFO (info.st_mode));

    // The path is free once the FIFO has moved. The FIFO still holds the first name aside, so the
    // folder must get a different one and leave the FIFO where it is.
    file.createDirectory();
    const auto second = vorn::standalone::setAsideIfUnreadable (file, problem);
    EXPECT_TRUE (second.isDirectory());
    EXPECT_NE (second, aside);
    ASSERT_EQ (::lstat (aside.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISFIFO (info.st_mode));
    aside.deleteFile();
    second.deleteRecursively();

    // The file it is called on is the target and the argument is the link. Reading through this
    // link would never come to an end.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (file, true));
    EXPECT_EQ (vorn::standalone::setAsideIfUnreadable (file, problem), aside);
    // The link itself is moved, still pointing at the device; nothing of what it points to is
    // copied.
    EXPECT_TRUE (aside.isSymbolicLink());
    EXPECT_EQ (aside.getLinkedTarget(), juce::File ("/dev/zero"));
    aside.deleteFile();

    // What the wrapper writes itself stays where it is, and so does a file with a byte order mark.
    {
        juce::PropertiesFile::Options options;
        juce::PropertiesFile written (file, options);
        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("deviceType", "ALSA");
        // JUCE writes an XML value as a child element, the same form as the hostile values held as
        // elements, so a check that refused all such values would fail below.
        written.setValue ("audioSetup", &setup);
        written.setValue ("filterState", juce::MemoryBlock ("state", 5).toBase64Encoding());
        written.setValue ("shouldMuteInput", true);
        written.setValue ("windowX", 210);
        written.setValue ("windowY", -20);
        ASSERT_TRUE (written.save());
    }
    // The window's place it kept, read as the wrapper reads it: -100 is its mark for none.
    EXPECT_EQ (vorn::standalone::keptWindowPlace (file), std::optional (juce::Point<int> (210, -20)));
    {
        juce::PropertiesFile::Options options;
        juce::PropertiesFile written (file, options);
        // windowX is still 210 in the file, so this shows that one coordinate marked as none is
        // enough to give no place.
        written.setValue ("windowY", -100);
        ASSERT_TRUE (written.save());
        EXPECT_FALSE (vorn::standalone::keptWindowPlace (file).has_value());
        written.removeValue ("windowY");
        written.setValue ("windowX", 210);
        ASSERT_TRUE (written.save());
        EXPECT_FALSE (vorn::standalone::keptWindowPlace (file).has_value()) << "no windowY";
    }
    for (bool marked : { false, true })
    {
        // The second pass adds the mark to the file that the first one left in place, so the same
        // settings are checked without it and with it.
        if (marked)
            place (file, hostilexml::withByteOrderMark (file.loadFileAsString()));
        // Still holds the reason from the link to the device, and would fail the check for an
        // empty text.
        problem.clear();
        EXPECT_EQ (vorn::standalone::setAsideIfUnreadable (file, problem), juce::File());
        EXPECT_EQ (problem, juce::String());
        EXPECT_TRUE (file.existsAsFile());
    }
    file.deleteFile();
    problem.clear();
    // A missing file is the normal first start: it gives the same answer as a good file, with no
    // problem to tell.
    EXPECT_EQ (vorn::standalone::setAsideIfUnreadable (file, problem), juce::File()) << "nothing there";
    EXPECT_EQ (problem, juce::String());
}

TEST_F (Hostile, TheStandaloneWrappersLastStateIsAWholeBlockOrTheFileIsMovedAside)
{
    // The wrapper decodes "filterState" with MemoryBlock::fromBase64Encoding, which sizes the block
    // by the number before the dot: "-1.A" threw std::bad_alloc at every start.
    const auto file = vorn::standalone::wrapperSettingsFile ("VORN TARNELO");
    const auto aside = file.getSiblingFile ("VORN TARNELO.settings.unreadable");
    // Builds the elements directly because a properties object keeps one value for each key, while
    // some cases need "filterState" twice and in a given order.
    auto settings = [] (std::initializer_list<std::pair<const char*, juce::String>> values)
    {
        juce::XmlElement properties ("PROPERTIES");
        for (auto& [name, value] : values)
        {
            auto* element = properties.createNewChildElement ("VALUE");
            element->setAttribute ("name", name);
            element->setAttribute ("val", value);
        }
        return hostilexml::bytesOf (properties.toString());
    };
    juce::MemoryBlock state;
    // A temporary processor supplies a real state, so the kept cases include a block of the size
    // the wrapper would store.
    VornTarneloProcessor().getStateInformation (state);

    struct Block
    {
        const char* what;
        juce::MemoryBlock bytes;
        bool kept;
    };
    // A block of n bytes takes (8n + 5) / 6 characters after the dot, rounded down: 5 bytes take
    // 45 / 6 = 7, so 6 and 8 are refused. 4294967297 is 2^32 + 1, which wraps to 1 in 32 bits, and
    // 1 byte takes 13 / 6 = 2 characters: "AA" would fit if the size were cut to an int before it
    // was checked.
    const Block blocks[] = {
        { "a negative size", settings ({ { "filterState", "-1.A" } }), false },
        { "400,000,000 bytes of nothing", settings ({ { "filterState", "400000000." } }), false },
        { "a size beyond the int range", settings ({ { "filterState", "4294967297.AA" } }), false },
        { "twenty digits", settings ({ { "filterState", "99999999999999999999." } }), false },
        { "a sign", settings ({ { "filterState", "+5.AAAAAAA" } }), false },
        { "a space first", settings ({ { "filterState", " 5.AAAAAAA" } }), false },
        { "no size", settings ({ { "filterState", ".AAAA" } }), false },
        { "a character too few", settings ({ { "filterState", "5.AAAAAA" } }), false },
        { "a character too many", settings ({ { "filterState", "5.AAAAAAAA" } }), false },
        { "a character that is not base64", settings ({ { "filterState", "5.AAAAAA!" } }), false },
        { "a bad one after a good one (the last counts)",
          settings ({ { "filterState", state.toBase64Encoding() }, { "filterState", "-1.A" } }), false },
        { "held as text", hostilexml::bytesOf ("<PROPERTIES><VALUE name=\"filterState\">-1.A</VALUE></PROPERTIES>"), false },
        { "held as an element", hostilexml::bytesOf ("<PROPERTIES><VALUE name=\"filterState\"><x a=\"-1.A\"/></VALUE></PROPERTIES>"),
          false },

        { "the wrapper's own", settings ({ { "filterState", state.toBase64Encoding() } }), true },
        { "five bytes", settings ({ { "filterState", "5.AAAAAAA" } }), true },
        { "a leading zero", settings ({ { "filterState", "05.AAAAAAA" } }), true },
        { "nothing", settings ({ { "filterState", "0." } }), true },
        { "empty", settings ({ { "filterState", "" } }), true },
        { "no dot (read as nothing)", settings ({ { "filterState", "-1" } }), true },
        { "a good one after a bad one (the last counts)",
          settings ({ { "filterState", "-1.A" }, { "filterState", state.toBase64Encoding() } }), true },
        { "another key (keys are compared exactly)", settings ({ { "FilterState", "-1.A" } }), true },
    };
    for (auto& b : blocks)
    {
        SCOPED_TRACE (b.what);
        place (file, b.bytes);
        juce::String problem;
        const auto movedTo = vorn::standalone::setAsideIfUnreadable (file, problem);
        if (b.kept)
        {
            EXPECT_EQ (movedTo, juce::File());
            EXPECT_EQ (problem, juce::String());
            // A kept file must not be rewritten in a tidier form either: "05." stays "05.", and
            // both values of a repeated key remain.
            EXPECT_EQ (bytesIn (file), b.bytes);
            continue;
        }
        EXPECT_EQ (movedTo, aside);
        EXPECT_EQ (problem, "NOT A VALID FILE");
        EXPECT_FALSE (file.exists());
        // The user's last state may still be in there, so the whole file is kept and not only the
        // part that could be read.
        EXPECT_EQ (bytesIn (aside), b.bytes);
        aside.deleteFile();
    }
    // The last case is one that is kept, so its file is still in the wrapper's place.
    file.deleteFile();
}
