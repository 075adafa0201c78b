// The preset bar: stepping, the grouped menu, and user preset files saved, loaded back and
// refused.

#include <cmath>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include "CharactersXmlCannotHold.h"
#include "CommaLocale.h"
#include "HandFixture.h"
#include "Snapshots.h"
#include "files/UserFiles.h"
#include "sound/FactoryPresets.h"

using namespace vorn::tarnelo;
using editortest::linesOf;

namespace
{
struct PresetBar : editortest::HandFixture
{
    PresetBar() { clearFolder(); }
    ~PresetBar() override { clearFolder(); }

    static juce::File folder() { return VornTarneloProcessor::getUserPresetFolder(); }
    static void clearFolder() { folder().deleteRecursively(); }

    juce::File write (const juce::String& name, const juce::String& text)
    {
        folder().createDirectory();
        auto f = folder().getChildFile (name);
        f.replaceWithText (text);
        return f;
    }

    int program() { return processor.getCurrentProgram(); }
};
} // namespace

TEST_F (PresetBar, StepsWrapBothWaysAlsoAfterAUserPreset)
{
    const int last = (int) getFactoryPresets().size() - 1;
    ASSERT_EQ (last, 124);

    editor->stepPreset (-1);
    EXPECT_EQ (program(), last);
    EXPECT_EQ (probe.status(), "PRESET  |  " + getFactoryPresets()[124].name.toUpperCase() + "  |  UNDO BRINGS BACK WHAT YOU HAD");
    editor->stepPreset (1);
    EXPECT_EQ (program(), 0);
    editor->stepPreset (1);
    EXPECT_EQ (program(), 1);

    // After a user preset the program is 0 again.
    const auto file = write ("Warm.tarnelo", "<VORN_TARNELO/>");
    ASSERT_TRUE (editor->loadUserPreset (file));
    editor->stepPreset (1);
    EXPECT_EQ (program(), 1);
    ASSERT_TRUE (editor->loadUserPreset (file));
    editor->stepPreset (-1);
    EXPECT_EQ (program(), last);
}

TEST_F (PresetBar, TheMenuGroupsTheFactoryPresetsAndTicksOnlyOneInPlace)
{
    auto ticked = [this] {
        juce::StringArray t;
        for (auto& l : linesOf (editor->presetMenu ({})))
            if (l.ticked)
                t.add (l.text);
        return t;
    };

    auto lines = linesOf (editor->presetMenu ({}));
    juce::StringArray headers;
    for (auto& l : lines)
        if (l.header)
            headers.add (l.text);
    EXPECT_EQ (headers, juce::StringArray ({ "THE BENCH AS IT COMES", "FIGURES", "DUB", "DATA", "TONES", "WORN", "GRANIZO" }));
    EXPECT_EQ (lines.size(), 125u + 7u); // no MY PRESETS without files

    // At start program 0 is current, but no load put it in place.
    EXPECT_TRUE (ticked().isEmpty());
    editor->presetMenuChosen (4, {});
    EXPECT_EQ (program(), 3);
    EXPECT_EQ (ticked(), juce::StringArray (getFactoryPresets()[3].name));
    EXPECT_EQ (probe.status(), "PRESET  |  " + getFactoryPresets()[3].name.toUpperCase() + "  |  UNDO BRINGS BACK WHAT YOU HAD");

    // A save under another name, or a user preset, shows no factory preset as in place.
    ASSERT_TRUE (editor->writeUserPreset (folder().getChildFile ("Mine.tarnelo")));
    EXPECT_TRUE (ticked().isEmpty());
    editor->presetMenuChosen (1, {});
    EXPECT_EQ (ticked(), juce::StringArray (getFactoryPresets()[0].name));
    const auto files = VornTarneloEditor::listUserPresets();
    ASSERT_EQ (files.size(), 1);
    lines = linesOf (editor->presetMenu (files), true);
    EXPECT_TRUE (lines[lines.size() - 2].submenu);
    EXPECT_EQ (lines[lines.size() - 2].text, "MY PRESETS");
    EXPECT_EQ (lines.back().text, "Mine");
    EXPECT_EQ (lines.back().id, 1000);
    editor->presetMenuChosen (1000, files);
    EXPECT_EQ (processor.getHeld().name, "Mine");
    EXPECT_TRUE (ticked().isEmpty());

    // Dismissed, or an entry beyond the list: nothing.
    const int steps = undoSteps();
    for (int id : { 0, -3, 126, 999, 1001 })
        editor->presetMenuChosen (id, files);
    EXPECT_EQ (undoSteps(), steps);
}

TEST_F (PresetBar, AUserPresetRoundTripRestoresEverythingButTheTempo)
{
    // Every value somewhere in its range, away from the defaults.
    Values saved {};
    juce::Random random (17);
    for (int i = 0; i < numParams; ++i)
    {
        const auto& row = getParamSpec (i);
        float v = row.min + random.nextFloat() * (row.max - row.min);
        if (row.kind != ParamKind::real)
            v = std::round (v);
        saved[(size_t) i] = v;
    }
    processor.setValues (saved, "SET");
    saved = values(); // as the parameters hold them
    const auto file = folder().getChildFile ("Round Trip.tarnelo");
    ASSERT_TRUE (editor->writeUserPreset (file));
    EXPECT_EQ (probe.status(), "SAVED  |  ROUND TRIP  |  MY PRESETS");
    EXPECT_TRUE (file.loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    processor.loadFactoryPreset (9);
    setPlain (pid::tempo, 97.0f);
    processor.undoManager.clearUndoHistory();
    const auto shown = processor.getHeld();

    ASSERT_TRUE (editor->loadUserPreset (file));
    EXPECT_EQ (probe.status(), "PRESET  |  ROUND TRIP");
    for (int i = 0; i < numParams; ++i)
        if (i == pid::tempo)
            EXPECT_EQ (value (i), 97.0f);
        else
            EXPECT_NEAR (value (i), saved[(size_t) i], 1.0e-4f * std::max (1.0f, std::abs (saved[(size_t) i]))) << getParamSpec (i).id;
    EXPECT_EQ (processor.getHeld().name, "Round Trip");
    EXPECT_EQ (program(), 0);
    EXPECT_EQ (processor.getHeld().held, -1);

    // One step brings back the sound and the name shown before.
    EXPECT_EQ (undoSteps(), 1);
    EXPECT_EQ (undoLabel(), "PRESET  Round Trip");
    processor.undoManager.undo();
    EXPECT_EQ (processor.getHeld().name, shown.name);
    EXPECT_EQ (program(), 9);
}

TEST_F (PresetBar, HostileFilesChangeNothingAndSaySo)
{
    processor.loadFactoryPreset (5);
    processor.undoManager.clearUndoHistory();
    const auto before = values();
    const auto shown = processor.getHeld();

    std::vector<std::pair<juce::File, const char*>> cases;
    cases.push_back ({ write ("text.tarnelo", "this is not XML <"), "NOT A VALID FILE" });
    cases.push_back ({ write ("foreign.tarnelo", "<MIDI_MAP><PARAM id=\"plateSize\" value=\"9\"/></MIDI_MAP>"),
                       "NOT A PRESET OF THIS INSTRUMENT" });
    {
        juce::String big ("<VORN_TARNELO>");
        big << juce::String::repeatedString ("<!-- padding padding padding padding padding -->\n", 5 * 1024 * 1024 / 49);
        big << "</VORN_TARNELO>";
        cases.push_back ({ write ("big.tarnelo", big), "FILE TOO LARGE" });
    }
    auto folderNamed = folder().getChildFile ("folder.tarnelo");
    folderNamed.createDirectory();
    cases.push_back ({ folderNamed, "NOT A FILE" });
    auto pipe = folder().getChildFile ("pipe.tarnelo");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    cases.push_back ({ pipe, "NOT A FILE" });

    for (auto& [file, why] : cases)
    {
        SCOPED_TRACE (file.getFileName());
        EXPECT_FALSE (editor->loadUserPreset (file));
        EXPECT_EQ (probe.status(), "PRESET  |  " + file.getFileNameWithoutExtension().toUpperCase() + "  |  " + why
                                       + "  |  NOTHING CHANGED");
        EXPECT_EQ (values(), before);
        EXPECT_EQ (processor.getHeld().name, shown.name);
        EXPECT_EQ (undoSteps(), 0);
    }
    EXPECT_EQ (VornTarneloEditor::listUserPresets().size(), 4); // the folder is no file; the pipe is listed
}

TEST_F (PresetBar, ValuesThatAreNoFiniteNumbersCountAsMissing)
{
    setPlain (pid::plateSize, 700.0f);
    setPlain (pid::toneLevel, 0.9f);
    const auto file = write ("Odd.tarnelo", "<VORN_TARNELO>"
                                            "<PARAM id=\"plateSize\" value=\"nan\"/>"
                                            "<PARAM id=\"toneLevel\" value=\"inf\"/>"
                                            "<PARAM id=\"exciteX\" value=\"0.25\"/>"
                                            "<PARAM id=\"exciteY\" value=\"0.5abc\"/>"
                                            "<PARAM id=\"exciteY\" value=\"0.75\"/>" // the later one wins
                                            "<PARAM id=\"pickLX\" value=\"0.1\"/>"
                                            "<PARAM id=\"pickLX\" value=\"1e999\"/>"
                                            "<PARAM id=\"padX\" value=\"0.9\"/>"
                                            "</VORN_TARNELO>");
    ASSERT_TRUE (editor->loadUserPreset (file));
    // Values, not entries: exciteY's unreadable entry lost to a later one, pickLX's won.
    EXPECT_EQ (probe.status(), "PRESET  |  ODD  |  3 UNREADABLE VALUES TOOK THEIR DEFAULTS");
    EXPECT_EQ (value (pid::plateSize), getParamSpec (pid::plateSize).defaultValue);
    EXPECT_EQ (value (pid::toneLevel), getParamSpec (pid::toneLevel).defaultValue);
    EXPECT_FLOAT_EQ (value (pid::exciteX), 0.25f);
    EXPECT_FLOAT_EQ (value (pid::exciteY), 0.75f);
    EXPECT_FLOAT_EQ (value (pid::pickLX), getParamSpec (pid::pickLX).defaultValue);
    for (int i = 0; i < numParams; ++i)
        EXPECT_TRUE (std::isfinite (value (i)));
}

TEST_F (PresetBar, SavingNamesTheFileSafelyAndAppendsTheExtension)
{
    folder().createDirectory();
    struct Case
    {
        const char* chosen;
        const char* file; // "" : nothing written
        const char* name;
        const char* status;
    };
    const Case cases[] = {
        { "pad.txt", "pad.txt.tarnelo", "pad.txt", "SAVED  |  PAD.TXT  |  MY PRESETS" },
        { "Warm.tarnelo", "Warm.tarnelo", "Warm", "SAVED  |  WARM  |  MY PRESETS" },
        { "a\x01" "b..c?", "abc.tarnelo", "abc", "SAVED  |  ABC  |  MY PRESETS" },
        { "....", "", "abc", "SAVE FAILED  |  NOT A NAME A FILE CAN HAVE" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.chosen);
        editor->saveChosen (folder().getChildFile (c.chosen));
        EXPECT_EQ (probe.status(), c.status);
        EXPECT_EQ (processor.getHeld().name, c.name);
        if (*c.file != 0)
            EXPECT_TRUE (folder().getChildFile (c.file).existsAsFile());
    }
    EXPECT_EQ (VornTarneloEditor::listUserPresets().size(), 3);

    // A folder of that name is never written over.
    folder().getChildFile ("Dir.tarnelo").createDirectory();
    editor->saveChosen (folder().getChildFile ("Dir"));
    EXPECT_EQ (probe.status(), "SAVE FAILED  |  DIR  |  A FOLDER HAS THAT NAME");
    EXPECT_TRUE (folder().getChildFile ("Dir.tarnelo").isDirectory());

    // A cancelled dialog does nothing.
    editor->say ({});
    editor->saveChosen ({});
    EXPECT_EQ (probe.status(), juce::String());
}

// A name holds only what XML can: the preset and every later state carry it, and must read back.
TEST_F (PresetBar, ANameTakesNoCharacterThatXmlCannotHold)
{
    const auto preset = [] (float size)
    { return "<VORN_TARNELO><PARAM id=\"plateSize\" value=\"" + juce::String (size) + "\"/></VORN_TARNELO>"; };
    for (const auto& odd : testsupport::charactersXmlCannotHold())
    {
        SCOPED_TRACE (odd.name);
        clearFolder();

        // Loaded from a file whose name holds it: the host's state restores.
        ASSERT_TRUE (editor->loadUserPreset (write (odd.between ("Warm", "th") + ".tarnelo", preset (220.0f))));
        EXPECT_EQ (processor.getHeld().name, "Warmth");
        {
            juce::MemoryBlock state;
            processor.getStateInformation (state);
            VornTarneloProcessor host;
            host.setStateInformation (state.getData(), (int) state.getSize());
            EXPECT_EQ (host.getHeld().name, "Warmth");
            EXPECT_NEAR (host.raw[pid::plateSize]->load(), 220.0f, 0.01f);
        }

        // Saved under a name that holds it: the file loads.
        editor->saveChosen (folder().getChildFile (odd.between ("Cold", "er")));
        EXPECT_EQ (probe.status(), "SAVED  |  COLDER  |  MY PRESETS");
        processor.loadFactoryPreset (3);
        ASSERT_TRUE (editor->loadUserPreset (folder().getChildFile ("Colder.tarnelo"))) << probe.status();
        EXPECT_EQ (processor.getHeld().name, "Colder");
        EXPECT_NEAR (value (pid::plateSize), 220.0f, 0.01f);
    }
}

// 120 Cyrillic letters are 240 bytes: with the extension a name the file system takes.
TEST_F (PresetBar, ALongNameSaves)
{
    const auto name = juce::String::repeatedString (juce::String::fromUTF8 ("\xd0\x96"), 120);
    folder().createDirectory();
    editor->saveChosen (folder().getChildFile (name));
    EXPECT_EQ (probe.status(), "SAVED  |  " + name.toUpperCase() + "  |  MY PRESETS");
    ASSERT_TRUE (folder().getChildFile (name + ".tarnelo").existsAsFile());
    processor.loadFactoryPreset (3);
    EXPECT_TRUE (editor->loadUserPreset (folder().getChildFile (name + ".tarnelo")));
    EXPECT_EQ (processor.getHeld().name, name);
}

// What the SAVE dialog gives is a path made of the typed text: whatever it holds, the preset lands
// in MY PRESETS, as the status says, under a file name the file system takes (255 bytes with the
// extension, cut after a whole character); inside the file the preset keeps its name whole.
TEST_F (PresetBar, ATypedNameSavesInMyPresetsUnderAFileNameThatFits)
{
    const auto times = [] (const char* utf8, int n) { return juce::String::repeatedString (juce::String::fromUTF8 (utf8), n); };
    const char* const zhe = "\xd0\x96";         // two bytes
    const char* const cjk = "\xe9\x9b\xb9";     // three
    const char* const emoji = "\xf0\x9f\x8e\xb9"; // four
    const auto fits = times (zhe, 123);          // 246 bytes: one more letter would pass 247
    struct Case
    {
        const char* what;
        juce::String typed;
        juce::String file; ///< without the extension; "" when nothing may be written
        juce::String name; ///< the preset's name, in the file and shown
    };
    const std::vector<Case> cases {
        { "127 Cyrillic letters", times (zhe, 127), fits, times (zhe, 127) },
        { "100 emoji", times (emoji, 100), times (emoji, 61), times (emoji, 100) },
        { "128 CJK characters", times (cjk, 128), times (cjk, 82), times (cjk, 128) },
        { "255 bytes with the extension", fits + "a", fits + "a", fits + "a" },
        { "256 bytes with the extension", fits + "ab", fits + "a", fits + "ab" },
        { "a path out of the folder", "../../escaped", "escaped", "escaped" },
        { "a path into a folder below", "a/b", "b", "b" },
        { "a backslash", "a\\b", "ab", "ab" },
        { "a path from home, as a folder walked to in the dialog", "~/Walked To", "Walked To", "Walked To" },
        { "the folder above", "..", "", "" },
        { "the folder itself", ".", "", "" },
        { "dots alone", "...", "", "" },
    };

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto everyPreset = [&] {
        juce::StringArray paths;
        for (const auto& f : home.findChildFiles (juce::File::findFiles, true, "*.tarnelo"))
            paths.add (f.getFullPathName());
        return paths;
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        processor.loadFactoryPreset (2);
        const auto shown = processor.getHeld().name;
        folder().createDirectory();

        editor->saveChosen (folder().getChildFile (c.typed));
        const auto written = everyPreset();
        if (c.file.isEmpty())
        {
            EXPECT_EQ (probe.status(), "SAVE FAILED  |  NOT A NAME A FILE CAN HAVE");
            EXPECT_EQ (processor.getHeld().name, shown);
            EXPECT_EQ (written.joinIntoString ("\n"), juce::String());
        }
        else
        {
            const auto file = folder().getChildFile (c.file + ".tarnelo");
            EXPECT_EQ (probe.status(), "SAVED  |  " + c.file.toUpperCase() + "  |  MY PRESETS");
            EXPECT_EQ (processor.getHeld().name, c.name);
            EXPECT_EQ (written.joinIntoString ("\n"), file.getFullPathName());
            const auto xml = vorn::files::readXml (file);
            EXPECT_TRUE (xml != nullptr && xml->getStringAttribute ("presetName") == c.name);
        }

        for (const auto& path : written)
            juce::File (path).deleteFile();
        clearFolder();
    }
}

// JUCE reads a path that starts with '~' as the home folder ("~draft" as user draft's): a name
// that starts so is still a name like any other. Typed as the dialog reads its field, each lands in
// MY PRESETS, lists, loads, and is replaced there only once confirmed.
TEST_F (PresetBar, ANameStartingWithATildeSavesLoadsAndReplacesInMyPresets)
{
    testsupport::tolerateXErrors();
    struct Case
    {
        const char* typed;
        const char* file; ///< without the extension; "" when nothing may be written
    };
    const Case cases[] = {
        { "~draft", "~draft" },
        { "~draft.tarnelo", "~draft" },
        { "~.tarnelo", "~" }, // the name "~" as SAVE offers it
        { "~~", "~~" },
        { "a~b", "a~b" },
        { "~/x", "x" }, // a path from home: its last part names the file
        { "~", "" },    // the home folder itself, a folder above MY PRESETS
    };

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto everyPreset = [&] {
        juce::StringArray paths;
        for (const auto& f : home.findChildFiles (juce::File::findFiles, true, "*.tarnelo"))
            paths.add (f.getFullPathName());
        return paths.joinIntoString ("\n");
    };
    const auto saveLoadAndReplace = [&] (const Case& c) {
        const juce::String name (c.file);
        const auto file = juce::File (folder().getFullPathName() + "/" + name + ".tarnelo");
        processor.loadFactoryPreset (2);
        folder().createDirectory();

        editor->saveChosen (folder().getChildFile (c.typed));
        if (name.isEmpty())
        {
            EXPECT_EQ (probe.status(), "SAVE FAILED  |  NOT A NAME A FILE CAN HAVE");
            EXPECT_EQ (everyPreset(), juce::String());
            return;
        }
        EXPECT_EQ (probe.status(), "SAVED  |  " + name.toUpperCase() + "  |  MY PRESETS");
        EXPECT_EQ (everyPreset(), file.getFullPathName());
        const auto listed = VornTarneloEditor::listUserPresets();
        ASSERT_EQ (listed.size(), 1);
        EXPECT_EQ (listed[0], file);

        processor.loadFactoryPreset (3);
        ASSERT_TRUE (editor->loadUserPreset (listed[0])) << probe.status();
        EXPECT_EQ (processor.getHeld().name, name);
        EXPECT_EQ (probe.status(), "PRESET  |  " + name.toUpperCase());

        // Saved again under that name: it asks first, then replaces that file.
        ASSERT_TRUE (file.replaceWithText ("older"));
        editor->saveChosen (folder().getChildFile (c.typed));
        auto* box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        ASSERT_NE (box, nullptr) << probe.status();
        EXPECT_EQ (file.loadFileAsString(), "older");
        box->exitModalState (1); // REPLACE
        for (int i = 0; i < 200 && file.loadFileAsString() == "older"; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        EXPECT_EQ (probe.status(), "SAVED  |  " + name.toUpperCase() + "  |  MY PRESETS");
        EXPECT_TRUE (file.loadFileAsString().contains ("<VORN_TARNELO"));
        EXPECT_EQ (everyPreset(), file.getFullPathName());
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        saveLoadAndReplace (c);
        clearFolder();
    }
}

// Two long names alike up to the cut share one file: the second replaces it only once confirmed,
// and the file then holds the second name whole.
TEST_F (PresetBar, ALongNameCutToAFileThatExistsReplacesItOnlyOnceConfirmed)
{
    testsupport::tolerateXErrors();
    const auto stem = juce::String::repeatedString (juce::String::fromUTF8 ("\xd0\x96"), 123) + "a"; // 247 bytes
    const auto file = folder().getChildFile (stem + ".tarnelo");
    folder().createDirectory();
    editor->saveChosen (folder().getChildFile (stem + "b"));
    ASSERT_TRUE (file.existsAsFile()) << probe.status();

    editor->saveChosen (folder().getChildFile (stem + "c"));
    auto* box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (processor.getHeld().name, stem + "b"); // nothing replaced while it asks
    box->exitModalState (1);                          // REPLACE
    for (int i = 0; i < 200 && processor.getHeld().name != stem + "c"; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    EXPECT_EQ (processor.getHeld().name, stem + "c");
    const auto xml = vorn::files::readXml (file);
    EXPECT_TRUE (xml != nullptr && xml->getStringAttribute ("presetName") == stem + "c");
    EXPECT_EQ (VornTarneloEditor::listUserPresets().size(), 1);
}

TEST_F (PresetBar, AFailedWriteKeepsTheNameAndSaysSo)
{
    processor.loadFactoryPreset (2);
    const auto shown = processor.getHeld();
    // A regular file where the folder should be: nothing can be written under it.
    const auto blocker = write ("blocker", "x");
    EXPECT_FALSE (editor->writeUserPreset (blocker.getChildFile ("Lost.tarnelo")));
    EXPECT_EQ (probe.status(), "SAVE FAILED  |  LOST  |  THE FILE COULD NOT BE WRITTEN");
    EXPECT_EQ (processor.getHeld().name, shown.name);
    EXPECT_EQ (program(), 2);
}

namespace
{
/** Every sound value away from its default, reals between steps so that they need decimals. */
Values offTheDefaults()
{
    Values v {};
    for (int i = 0; i < numParams; ++i)
    {
        const auto& row = getParamSpec (i);
        float x = row.min + 0.37f * (row.max - row.min);
        if (row.kind != ParamKind::real)
            x = std::round (x);
        if (x == row.defaultValue)
            x = row.defaultValue == row.max ? row.min : row.max;
        v[(size_t) i] = x;
    }
    return v;
}
} // namespace

TEST_F (PresetBar, AUserPresetComesBackWholeWhateverLocaleSavedOrLoadsIt)
{
    // Saved as usual and loaded in a host that set a comma-decimal locale, and the other way.
    for (const bool commaWhileSaving : { false, true })
    {
        SCOPED_TRACE (commaWhileSaving ? "saved in the comma locale" : "loaded in the comma locale");
        processor.setValues (offTheDefaults(), "SET");
        const auto saved = values();
        for (int i = 0; i < numParams; ++i)
            if (i != pid::tempo)
                ASSERT_NE (saved[(size_t) i], getParamSpec (i).defaultValue) << getParamSpec (i).id;
        const auto file = folder().getChildFile ("Komma.tarnelo");
        {
            std::optional<testsupport::CommaLocale> comma;
            if (commaWhileSaving)
            {
                comma.emplace();
                ASSERT_TRUE (comma->active) << testsupport::CommaLocale::missing();
            }
            ASSERT_TRUE (editor->writeUserPreset (file));
        }
        EXPECT_FALSE (file.loadFileAsString().contains (",")) << "numbers are written with a dot";

        processor.loadFactoryPreset (0);
        std::optional<testsupport::CommaLocale> comma;
        if (! commaWhileSaving)
        {
            comma.emplace();
            ASSERT_TRUE (comma->active) << testsupport::CommaLocale::missing();
        }
        ASSERT_TRUE (editor->loadUserPreset (file));
        EXPECT_EQ (probe.status(), "PRESET  |  KOMMA");
        for (int i = 0; i < numParams; ++i)
            if (i != pid::tempo)
                EXPECT_EQ (value (i), saved[(size_t) i]) << getParamSpec (i).id;
    }
}

TEST_F (PresetBar, SavingOverALinkedPresetWritesWhereTheLinkLeads)
{
    const auto elsewhere = folder().getSiblingFile ("Shared");
    const auto real = elsewhere.getChildFile ("Warm.tarnelo");
    ASSERT_TRUE (elsewhere.createDirectory());
    ASSERT_TRUE (real.replaceWithText ("<VORN_TARNELO/>"));
    ASSERT_TRUE (folder().createDirectory());
    const auto link = folder().getChildFile ("Warm.tarnelo");
    ASSERT_EQ (::symlink ("../Shared/Warm.tarnelo", link.getFullPathName().toRawUTF8()), 0);

    setPlain (pid::plateSize, 700.0f);
    ASSERT_TRUE (editor->writeUserPreset (link));
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_TRUE (real.loadFileAsString().contains ("presetName=\"Warm\""));
    EXPECT_EQ (VornTarneloEditor::listUserPresets().size(), 1);
    EXPECT_EQ (elsewhere.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    setPlain (pid::plateSize, 100.0f);
    ASSERT_TRUE (editor->loadUserPreset (link));
    EXPECT_FLOAT_EQ (value (pid::plateSize), 700.0f);
    elsewhere.deleteRecursively();
}

TEST_F (PresetBar, ASaveKilledMidWriteAddsNothingToMyPresets)
{
    const auto file = write ("Warm.tarnelo", "<VORN_TARNELO/>");

    // A process that dies in the middle of writing the preset (here: over its file size limit).
    const pid_t child = ::fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        const rlimit small { 512, 512 };
        ::setrlimit (RLIMIT_FSIZE, &small);
        vorn::files::writeTextAtomically (file, juce::String::repeatedString ("<PARAM id=\"x\" value=\"0.5\"/>", 1000));
        ::_exit (0);
    }
    int status = 0;
    ASSERT_EQ (::waitpid (child, &status, 0), child);
    ASSERT_TRUE (WIFSIGNALED (status)) << "the child was to die mid-write";

    EXPECT_EQ (folder().getNumberOfChildFiles (juce::File::findFiles), 2) << "the preset and what the save left";
    EXPECT_EQ (VornTarneloEditor::listUserPresets(), juce::Array<juce::File> ({ file }));
    EXPECT_EQ (file.loadFileAsString(), "<VORN_TARNELO/>");
    const auto lines = linesOf (editor->presetMenu (VornTarneloEditor::listUserPresets()), true);
    EXPECT_EQ (lines.back().text, "Warm");
    EXPECT_EQ (lines[lines.size() - 2].text, "MY PRESETS");
}
