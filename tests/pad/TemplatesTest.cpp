// Factory templates, applying them, and the user templates file.

#include "CommaLocale.h"
#include "PadFixture.h"
#include "TestSupport.h"
#include "pad/PadTemplates.h"
#include "pad/TemplatesFile.h"
#include <sys/stat.h>

using padtest::PadFixture;
using vorn::pad::Template;
namespace tf = vorn::pad::templatesfile;

namespace
{
// Compares the name, the kind and all three four-slot arrays whichever set the template uses, so
// an id left in the unused set has to survive a round trip too.
bool sameTemplate (const Template& a, const Template& b)
{
    return a.name == b.name && a.corners == b.corners && a.axis == b.axis && a.corner == b.corner && a.down == b.down;
}

struct TemplatesTest : PadFixture
{
};

TEST_F (TemplatesTest, FactoryTemplatesNameRealTargets)
{
    const auto& list = pad.setup.templates;
    // ASSERT stops the test here, which keeps the fixed indexes below inside the list.
    ASSERT_EQ (list.size(), 12u);
    const char* names[] = { "THE EXCITER", "THE PLATE",  "THE SALT",           "LISTENING", "THE TONE",      "ECHO THROW",
                            "THE ROOM",    "ADRIFT",     "STORM ON THE PLATE", "FAR SHORE", "CRACKED GLASS", "SINKING" };
    for (size_t i = 0; i < 12; ++i)
    {
        const auto& t = list[i];
        EXPECT_EQ (t.name, names[i]);
        // The order is part of the contract: indexes 0 to 7 are AXES templates and 8 to 11 CORNERS
        // templates, and other tests here pick templates by these indexes.
        EXPECT_EQ (t.corners, i >= 8);
        for (size_t k = 0; k < 4; ++k)
        {
            // The set that the template's kind uses must name four targets the pad can resolve,
            // where a negative index means unknown; the other set must be empty.
            const auto& id = t.corners ? t.corner[k] : t.axis[k];
            EXPECT_GE (pad.targetIndexOf (id), 0) << t.name << " " << id;
            EXPECT_TRUE ((t.corners ? t.axis[k] : t.corner[k]).isEmpty());
        }
    }
    EXPECT_EQ (list[8].down, (std::array<bool, 4> { false, false, false, true }));
    EXPECT_EQ (list[11].down, (std::array<bool, 4> { true, true, false, false }));
    EXPECT_EQ (list[4].axis, (std::array<juce::String, 4> { "toneSweep", "toneBeat", "toneDirect", "toneGlide" }));
    EXPECT_EQ (list[9].corner, (std::array<juce::String, 4> { "spaceMix", "ecoMix", "plateDecay", "outPlate" }));
}

TEST_F (TemplatesTest, ApplyingChangesTheSettingsOnlyAndUndoesInOneStep)
{
    // Index 8 is STORM ON THE PLATE, a CORNERS template with only its last corner down, so kind,
    // targets and polarity all differ from the pad's starting state.
    const auto& storm = pad.setup.templates[8];
    // Hold and rate are no part of a template; they are set here so that the checks after applying
    // can show they were left alone.
    pad.set ("hold", true);
    pad.set ("rate", 4);
    // JUCE's copyState flushes pending parameter values into the state tree. Doing it before the
    // history is cleared keeps that flush from showing up later as part of an undo step.
    processor.apvts.copyState();
    processor.undoManager.clearUndoHistory();

    std::vector<float> before;
    for (auto* p : processor.getParameters())
        before.push_back (p->getValue());

    // What follows, the template and its name, is gathered into this one transaction until another
    // begins, so a single undo must take back both.
    processor.undoManager.beginNewTransaction ("TEMPLATE");
    pad.applyTemplate (storm, true);
    pad.set ("template", storm.name); // whatever else the step holds undoes with it
    std::vector<float> after;
    for (auto* p : processor.getParameters())
        after.push_back (p->getValue());
    EXPECT_EQ (after, before) << "a template moves no parameter";
    EXPECT_TRUE (pad.isCorners());
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (pad.axisTarget (i), -1) << "a CORNERS template empties t" << i;
        EXPECT_EQ (pad.cornerTarget (i), pad.targetIndexOf (storm.corner[(size_t) i]));
    }
    EXPECT_TRUE (pad.cornerDown (3));
    EXPECT_TRUE (pad.isHold());
    EXPECT_EQ (pad.driveRate(), 4);

    // The next pad move drives the new targets.
    auto& jump = param ("saltJump");
    // The value before the move is kept because a jump already at 1 would pass the first check
    // without the pad having driven anything.
    const float jumpBefore = jump.getValue();
    moveAxis (0, 0.0f);
    moveAxis (1, 1.0f);
    tick();
    EXPECT_EQ (jump.getValue(), 1.0f);
    EXPECT_NE (jumpBefore, 1.0f);
    pad.endTouch();

    // The pad move above must not have opened an undo step of its own, or the single undo that
    // follows would take back the move and leave the template applied.
    ASSERT_EQ (processor.undoManager.getUndoDescriptions().size(), 1);
    processor.undoManager.undo();
    EXPECT_FALSE (pad.isCorners());
    EXPECT_EQ (pad.templateName(), "THE EXCITER");
    EXPECT_EQ (pad.axisTarget (0), pad.targetIndexOf ("exciteX"));
    EXPECT_EQ (pad.cornerTarget (0), -1);
    EXPECT_FALSE (pad.cornerDown (3));

    // An AXES template empties the corners and lifts every polarity.
    pad.applyTemplate (storm, false);
    // STORM ON THE PLATE goes on first so that there are corner targets and a lowered corner to
    // clear; after the undo both were already empty.
    pad.applyTemplate (pad.setup.templates[1], false);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (pad.cornerTarget (i), -1);
        EXPECT_FALSE (pad.cornerDown (i));
    }
    EXPECT_EQ (pad.templateName(), "THE PLATE");
}

TEST (TemplatesFileTest, TheFileHoldsTheTemplatesInTheirOwnFormat)
{
    testsupport::TempFolder temp;
    // The folder "sub" does not exist yet, so the write has to create it.
    const auto file = temp.folder.getChildFile ("sub/Pad Templates.xml");
    ASSERT_TRUE (tf::write (file, { vorn::pad::padTemplates().front() }));

    // The match is exact: CRLF line ends, the wrapping of long tags, and attributes in slot order
    // t, c, d with empty ones written out. A change to the writer's layout fails here even if the
    // file still reads back.
    const char* expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                           "\r\n"
                           "<PADTEMPLATES>\r\n"
                           "  <TEMPLATE name=\"THE EXCITER\" corners=\"0\" t0=\"exciteX\" c0=\"\" d0=\"0\" t1=\"exciteY\"\r\n"
                           "            c1=\"\" d1=\"0\" t2=\"toneLevel\" c2=\"\" d2=\"0\" t3=\"toneBeat\" c3=\"\"\r\n"
                           "            d3=\"0\"/>\r\n"
                           "</PADTEMPLATES>\r\n";
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(), juce::String (expected));
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1)
        << "no temporary file is left beside it";
}

TEST (TemplatesFileTest, TemplatesComeBackAsTheyWereWritten)
{
    testsupport::TempFolder temp;
    const auto file = temp.folder.getChildFile ("Pad Templates.xml");
    auto list = vorn::pad::padTemplates();
    Template odd;
    // Outer spaces, quotes, markup characters, a tab and non-ASCII letters must all survive as an
    // attribute value. The literal is split before AND because the A would otherwise be read as
    // another hex digit of \x91.
    odd.name = juce::CharPointer_UTF8 ("  \"QUOTED\" <&> \xc3\x91" "AND\xc3\x9a\ttab ");
    odd.corners = true;
    // The file layer keeps ids as plain text: an unknown id, an empty slot and an axis id left in
    // a CORNERS template all come back unchanged rather than being checked or dropped.
    odd.corner = { "plateSize", "", "noSuchId", "exciteX" };
    odd.axis = { "leftOver", "", "", "" };
    odd.down = { true, false, true, false };
    list.push_back (odd);
    // A template with nothing set must still take up its own entry, or every later one would shift
    // by an index.
    list.push_back (Template {});
    list.push_back (list.front()); // repeated names are kept

    ASSERT_TRUE (tf::write (file, list));
    const auto back = tf::read (file);
    ASSERT_EQ (back.size(), list.size());
    for (size_t i = 0; i < list.size(); ++i)
        EXPECT_TRUE (sameTemplate (back[i], list[i])) << i << " " << back[i].name;

    // Through the engine, on its own file.
    VornTarneloProcessor processor;
    auto& pad = *processor.padEngine;
    // The engine reads a file of its own rather than the one in the temporary folder, and this
    // expects that file to hold nothing at the start.
    EXPECT_TRUE (pad.userTemplates().empty());
    ASSERT_TRUE (pad.writeUserTemplates ({ odd }));
    ASSERT_EQ (pad.userTemplates().size(), 1u);
    EXPECT_TRUE (sameTemplate (pad.userTemplates()[0], odd));
    // Removed so that the next run again finds an empty list.
    pad.setup.templatesFile.deleteFile();
}

TEST (TemplatesFileTest, TemplatesComeBackTheSameInACommaDecimalLocale)
{
    testsupport::TempFolder temp;
    const auto file = temp.folder.getChildFile ("Pad Templates.xml");
    // Stays in force to the end of the test, so both the write and the read run under the comma
    // locale.
    testsupport::CommaLocale comma;
    // Without this the test would pass on a machine that lacks such a locale while proving
    // nothing.
    ASSERT_TRUE (comma.active) << testsupport::CommaLocale::missing();
    const auto list = vorn::pad::padTemplates();
    ASSERT_TRUE (tf::write (file, list));
    const auto back = tf::read (file);
    ASSERT_EQ (back.size(), list.size());
    for (size_t i = 0; i < list.size(); ++i)
        EXPECT_TRUE (sameTemplate (back[i], list[i])) << list[i].name;
}

TEST (TemplatesFileTest, ALinkedFileIsWrittenWhereItLeadsAndStaysALink)
{
    testsupport::TempFolder temp;
    const auto real = temp.folder.getChildFile ("kept/Mine.xml");
    const auto file = temp.folder.getChildFile ("VORN TARNELO/Pad Templates.xml");
    ASSERT_TRUE (real.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (tf::write (real, { vorn::pad::padTemplates()[2] }));
    // A relative link is resolved from the folder that holds it, so from "VORN TARNELO" the path
    // goes up one level and into "kept".
    ASSERT_EQ (::symlink ("../kept/Mine.xml", file.getFullPathName().toRawUTF8()), 0);

    ASSERT_EQ (tf::read (file).size(), 1u);
    ASSERT_TRUE (tf::write (file, { vorn::pad::padTemplates()[2], vorn::pad::padTemplates()[5] }));
    // Replacing the link itself with a new file would also read back correctly, so the link and
    // the file it leads to are checked separately.
    EXPECT_TRUE (file.isSymbolicLink());
    EXPECT_EQ (tf::read (real).size(), 2u);
    // One entry in each folder shows that no temporary file stays behind, neither beside the real
    // file nor beside the link.
    EXPECT_EQ (real.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    // A link that leads nowhere is not made into a file.
    real.deleteFile();
    juce::String why;
    EXPECT_FALSE (tf::write (file, { Template {} }, &why));
    EXPECT_EQ (why, "TEMPLATES NOT SAVED  |  CANNOT WRITE FILE");
    EXPECT_FALSE (real.exists());
    EXPECT_TRUE (file.isSymbolicLink());
}

TEST (TemplatesFileTest, OtherTagsAndLooseAttributesAreReadAsTheyCome)
{
    testsupport::TempFolder temp;
    const auto file = temp.folder.getChildFile ("Pad Templates.xml");
    // Each child element of the root counts as a template whatever its tag, while the text between
    // them does not, which gives three entries. Flags are read loosely: "yes" and "  True" are
    // true, "banana" is false.
    file.replaceWithText ("<FOO>text is no template<BAR name=\"x\" corners=\"yes\" t0=\"exciteX\" d2=\"  True\" d3=\"0\"/>"
                          "<BAZ/><TEMPLATE corners=\"banana\" d0=\"1\"/></FOO>");
    const auto list = tf::read (file);
    ASSERT_EQ (list.size(), 3u);
    EXPECT_EQ (list[0].name, "x");
    EXPECT_TRUE (list[0].corners);
    EXPECT_EQ (list[0].axis[0], "exciteX");
    EXPECT_EQ (list[0].down, (std::array<bool, 4> { false, false, true, false }));
    // BAZ has no attributes, so every field falls back to that of a default template.
    EXPECT_TRUE (sameTemplate (list[1], Template {}));
    EXPECT_FALSE (list[2].corners);
    EXPECT_TRUE (list[2].down[0]);

    // Readable, so a save may write over it.
    EXPECT_TRUE (tf::write (file, list));
    EXPECT_EQ (tf::read (file).size(), 3u);
}

TEST (TemplatesFileTest, AFileThatCannotBeReadIsNeverWrittenOver)
{
    testsupport::TempFolder temp;
    // Each case makes one unreadable thing at the given path and names the reason that both read
    // and write must report.
    struct Case
    {
        const char* what;
        std::function<void (const juce::File&)> make;
        const char* reason;
    };
    // A parser that recursed once per tag would need 20000 levels for this text, so it must be
    // turned down before the stack runs out.
    juce::String deep;
    for (int i = 0; i < 20000; ++i)
        deep << "<T>";
    // The cases fall into broken XML, size and file type. Creating "inside" turns the path itself
    // into a folder. The pipe has no writer, and an ordinary blocking open for reading would wait
    // on it, so the type has to be known before the file is opened.
    const std::vector<Case> cases {
        { "garbage", [] (const juce::File& f) { f.replaceWithText ("\x01\x02 <<< not xml >>>"); }, "NOT A VALID FILE" },
        { "a declaration alone", [] (const juce::File& f) { f.replaceWithText ("<?xml version=\"1.0\"?>\n"); }, "NOT A VALID FILE" },
        { "cut short", [] (const juce::File& f) { f.replaceWithText ("<PADTEMPLATES><TEMPLATE name=\"MINE\" t0=\"exc"); }, "NOT A VALID FILE" },
        { "nested too deep", [&] (const juce::File& f) { f.replaceWithText (deep); }, "NOT A VALID FILE" },
        { "above 4 MiB",
          [] (const juce::File& f)
          {
              // The padding alone is 4194304 bytes, exactly 4 MiB, and the tags push the file just
              // over. It is otherwise valid XML with one template, so size is the only ground for
              // refusal.
              juce::String big ("<PADTEMPLATES><TEMPLATE name=\"MINE\"/><!--");
              big << juce::String::repeatedString ("x", 4 * 1024 * 1024) << "--></PADTEMPLATES>";
              f.replaceWithText (big);
          },
          "FILE TOO LARGE" },
        { "a folder", [] (const juce::File& f) { f.getChildFile ("inside").create(); }, "NOT A FILE" },
        { "a pipe", [] (const juce::File& f) { ::mkfifo (f.getFullPathName().toRawUTF8(), 0600); }, "NOT A FILE" },
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A numbered folder per case keeps the later count of entries to what this case left
        // there.
        const auto file = temp.folder.getChildFile (juce::String (n++)).getChildFile ("Pad Templates.xml");
        file.getParentDirectory().createDirectory();
        c.make (file);
        // Type, size and time are noted before the first read, so a change made by either the read
        // or the refused write would show.
        const bool wasFolder = file.isDirectory();
        const auto size = file.getSize();
        const auto modified = file.getLastModificationTime();

        juce::String why;
        EXPECT_TRUE (tf::read (file, &why).empty());
        EXPECT_EQ (why, juce::String ("TEMPLATES FILE  |  ") + c.reason);

        why.clear();
        EXPECT_FALSE (tf::write (file, vorn::pad::padTemplates(), &why));
        // The write reports the same reason as the read and adds that nothing was saved.
        EXPECT_EQ (why, juce::String ("TEMPLATES FILE  |  ") + c.reason + "  |  NOTHING SAVED");
        EXPECT_EQ (file.isDirectory(), wasFolder);
        EXPECT_EQ (file.getSize(), size);
        EXPECT_EQ (file.getLastModificationTime(), modified);
        EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    }

    // A file with nothing in it holds nothing to lose.
    const auto empty = temp.folder.getChildFile ("empty.xml");
    // Zero bytes count as an empty list, unlike the file with only a declaration above, which is
    // refused as not valid.
    empty.create();
    EXPECT_TRUE (tf::read (empty).empty());
    EXPECT_TRUE (tf::write (empty, { Template {} }));
    EXPECT_EQ (tf::read (empty).size(), 1u);
}

TEST (TemplatesFileTest, AtMost999UserTemplates)
{
    testsupport::TempFolder temp;
    const auto file = temp.folder.getChildFile ("Pad Templates.xml");
    // Exactly 999 must pass; the one added further down makes 1000 and must leave the stored 999
    // as they were.
    std::vector<Template> list (999);
    for (size_t i = 0; i < list.size(); ++i)
        list[i].name = "T" + juce::String ((int) i);
    ASSERT_TRUE (tf::write (file, list));
    EXPECT_EQ (tf::read (file).size(), 999u);

    juce::String why;
    list.push_back (Template {});
    EXPECT_FALSE (tf::write (file, list, &why));
    EXPECT_EQ (why, "999 TEMPLATES AT MOST  |  NOTHING SAVED");
    EXPECT_EQ (tf::read (file).size(), 999u);

    // A file made elsewhere with more: the first 999 are shown, and a save that would drop
    // the rest is refused.
    juce::String text ("<PADTEMPLATES>");
    for (int i = 0; i < 1200; ++i)
        text << "<TEMPLATE name=\"U" << i << "\"/>";
    text << "</PADTEMPLATES>";
    file.replaceWithText (text);
    const auto shown = tf::read (file);
    ASSERT_EQ (shown.size(), 999u);
    // Names start at U0, so the 999th entry is U998.
    EXPECT_EQ (shown.back().name, "U998");
    // The list handed over is within the limit; what counts here is the file, which holds 1200
    // entries, 201 of which the save would lose.
    EXPECT_FALSE (tf::write (file, shown, &why));
    EXPECT_EQ (why, "TEMPLATES FILE  |  MORE THAN 999 TEMPLATES  |  NOTHING SAVED");
    EXPECT_TRUE (file.loadFileAsString() == text);
}

TEST (TemplatesFileTest, AWriteThatFailsSaysSo)
{
    testsupport::TempFolder temp;
    // An ordinary file stands where the parent folder should be, so the folder cannot be created
    // and the write must fail without touching that file.
    const auto blocker = temp.folder.getChildFile ("not a folder");
    blocker.replaceWithText ("x");
    juce::String why;
    EXPECT_FALSE (tf::write (blocker.getChildFile ("Pad Templates.xml"), { Template {} }, &why));
    EXPECT_EQ (why, "TEMPLATES NOT SAVED  |  CANNOT WRITE FILE");
    EXPECT_EQ (blocker.loadFileAsString(), "x");
}
} // namespace
