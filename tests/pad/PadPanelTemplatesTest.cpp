// The TEMPLATES key's menu for no, some and 999 user templates, applying and deleting, and saving
// the pad under a name (the dialog's answer given directly).

#include "CharactersXmlCannotHold.h"
#include "PanelFixture.h"
#include "pad/TemplatesFile.h"

#include <set>

using padtest::linesOf;
using padtest::PanelFixture;
using vorn::pad::Panel;
using vorn::pad::Template;

namespace
{
// Takes the panel's templates menu through its whole course: the menu is flattened into lines, an
// id from it goes to templateChosen, and a typed name goes to templateNamed. The outcome is read
// from the messages in `said`, from the pad's settings and from the list that pad.userTemplates()
// gives back. An id is a base plus an index into the list the menu was built from, so
// templateChosen must be handed that same list. The fixture deletes the templates file before and
// after each test, so a test starts with no user templates.
struct PadPanelTemplates : PanelFixture
{
    // Differing values of `x`, the first axis target, let a test tell which template was applied;
    // the last two axes have no target.
    static Template named (const juce::String& name, const char* x = "saltGrip")
    {
        Template t;
        t.name = name;
        t.axis = { x, "saltJump", "", "" };
        return t;
    }

    // A failed ASSERT_TRUE leaves this helper but not the test that called it, so the test's later
    // checks still run.
    void writeYours (const std::vector<Template>& list) { ASSERT_TRUE (pad.writeUserTemplates (list)); }

    // Asks the pad anew at each call and keeps its order and duplicates, so tests can check where
    // an entry ended up.
    juce::StringArray yourNames()
    {
        juce::StringArray names;
        for (auto& t : pad.userTemplates())
            names.add (t.name);
        return names;
    }
};

TEST_F (PadPanelTemplates, TheMenuWithoutTemplatesOfYourOwn)
{
    const auto lines = linesOf (panel->templatesMenu (pad.userTemplates()));
    // The header, 12 factory templates, a separator and the save item make 15 lines, at indices 0
    // to 14.
    ASSERT_EQ (lines.size(), 1 + 12 + 1 + 1u);
    EXPECT_TRUE (lines[0].header);
    EXPECT_EQ (lines[0].text, "PAD TEMPLATES");
    for (int i = 0; i < 12; ++i)
    {
        const auto& t = pad.setup.templates[(size_t) i];
        const auto& line = lines[(size_t) i + 1];
        // Factory ids run from 1 to 12. Id 0 stays free for lines that cannot be chosen and for a
        // dismissed menu.
        EXPECT_EQ (line.id, i + 1);
        EXPECT_EQ (line.text, t.corners ? t.name + "   (CORNERS)" : t.name);
        EXPECT_EQ (line.ticked, i == 0) << "a fresh pad is THE EXCITER";
    }
    EXPECT_EQ (lines[9].text, "STORM ON THE PLATE   (CORNERS)");
    EXPECT_TRUE (lines[13].separator);
    EXPECT_EQ (lines[14].id, Panel::saveItem);
    EXPECT_EQ (lines[14].text, "SAVE THIS PAD AS A TEMPLATE...");
}

TEST_F (PadPanelTemplates, TheMenuWithSomeOfYourOwn)
{
    // A user template may bear a factory name: both carry the tick.
    writeYours ({ named ("MINE"), named ("THE SALT"), named ("OTHER") });
    pad.applyTemplate (pad.setup.templates[2], false);
    const auto yours = pad.userTemplates();
    const auto lines = linesOf (panel->templatesMenu (yours));

    std::vector<padtest::MenuLine> ticked;
    for (auto& line : lines)
        if (line.ticked)
            ticked.push_back (line);
    ASSERT_EQ (ticked.size(), 2u);
    // The factory template at index 2 has id 2 + 1 = 3, and its namesake at index 1 of the user's
    // list has yoursBase + 1. The tick therefore goes by name, not by id.
    EXPECT_EQ (ticked[0].id, 3);
    EXPECT_EQ (ticked[1].id, Panel::yoursBase + 1);

    EXPECT_TRUE (lines[13].header);
    EXPECT_EQ (lines[13].text, "YOURS");
    EXPECT_EQ (lines[14].text, "MINE");
    EXPECT_EQ (lines[14].id, 1000);
    EXPECT_EQ (lines[16].id, 1002);
    EXPECT_EQ (lines[17].text, "DELETE ONE OF YOURS");
    ASSERT_EQ (lines[17].sub.size(), 3u);
    // A delete id is 2000 plus the index in the user's list, so OTHER at index 2 gets 2002.
    EXPECT_EQ (lines[17].sub[2].id, 2002);
    EXPECT_EQ (lines[17].sub[2].text, "OTHER");
    // Even THE SALT, the pad's current name, carries no tick here, since these items delete rather
    // than select.
    for (auto& line : lines[17].sub)
        EXPECT_FALSE (line.ticked);
}

TEST_F (PadPanelTemplates, NineHundredAndNinetyNineOfYourOwnNeverCollide)
{
    std::vector<Template> many;
    // Uncapped, index 1000 would get the id 1000 + 1000 = 2000, which already means deleting the
    // first entry.
    for (int i = 0; i < 1005; ++i)
        many.push_back (named ("T" + juce::String (i)));
    // The file is written by hand: the program itself never writes more than 999.
    pad.setup.templatesFile.getParentDirectory().createDirectory();
    ASSERT_TRUE (pad.setup.templatesFile.replaceWithText (vorn::pad::templatesfile::toText (many)));

    const auto yours = pad.userTemplates();
    // Reading stops at 999 entries, which keeps the highest user id at 1998.
    ASSERT_EQ (yours.size(), 999u);
    std::set<int> ids;
    int count = 0;
    for (auto& line : linesOf (panel->templatesMenu (yours)))
    {
        if (line.id != 0)
        {
            ++count;
            ids.insert (line.id);
        }
        for (auto& sub : line.sub)
        {
            ++count;
            ids.insert (sub.id);
            EXPECT_GE (sub.id, Panel::deleteBase);
            EXPECT_LT (sub.id, Panel::saveItem);
        }
    }
    // The set drops repeated ids while the counter does not, so the two agree only if no id occurs
    // twice.
    EXPECT_EQ (count, (int) ids.size()) << "every id once";
    // The last entry, index 998, gives 1998 to apply and 2998 to delete, both below the save
    // item's 3000.
    EXPECT_TRUE (ids.count (1998) && ids.count (2998) && ids.count (3000));

    // Such a file is never written over: saving and deleting refuse and say so.
    said.clear();
    panel->templateNamed (1, "ONE MORE");
    // Id 2000 asks for the first entry to be deleted, so each of the two calls must leave one
    // message.
    panel->templateChosen (2000, yours);
    ASSERT_EQ (said.size(), 2);
    for (auto& message : said)
        EXPECT_TRUE (message.contains ("NOTHING SAVED")) << message;
    EXPECT_EQ (vorn::pad::templatesfile::read (pad.setup.templatesFile).size(), 999u);
    EXPECT_EQ (pad.templateName(), "THE EXCITER");
}

TEST_F (PadPanelTemplates, AtMost999AreSaved)
{
    std::vector<Template> full;
    for (int i = 0; i < 999; ++i)
        full.push_back (named ("T" + juce::String (i)));
    writeYours (full);
    panel->templateNamed (1, "T5"); // replaces one: still 999
    // Saving over a name removes the old entry and appends the new one, so T5 moves from index 5
    // to the last index, 998.
    EXPECT_EQ (yourNames()[998], "T5");
    said.clear();
    panel->templateNamed (1, "ONE TOO MANY");
    EXPECT_EQ (said, juce::StringArray ("999 TEMPLATES AT MOST  |  NOTHING SAVED"));
    // The refused save leaves the pad with the name of the last save that succeeded.
    EXPECT_EQ (pad.templateName(), "T5");
}

TEST_F (PadPanelTemplates, ApplyingAndDeleting)
{
    writeYours ({ named ("A"), named ("B", "pickRY"), named ("A") });
    const auto yours = pad.userTemplates();

    processor.undoManager.beginNewTransaction();
    panel->templateChosen (9, yours);
    EXPECT_TRUE (pad.isCorners());
    EXPECT_EQ (said.joinIntoString ("\n"), "PAD  |  STORM ON THE PLATE");
    EXPECT_EQ (panel->modeKey.getButtonText(), "CORNERS");

    // A transaction of its own for each choice lets the single undo below take back B and stop at
    // STORM ON THE PLATE.
    processor.undoManager.beginNewTransaction();
    panel->templateChosen (Panel::yoursBase + 1, yours);
    EXPECT_FALSE (pad.isCorners());
    EXPECT_EQ (pad.setting ("t0", {}).toString(), "pickRY");
    EXPECT_EQ (said[1], "PAD  |  B");
    processor.undoManager.undo();
    EXPECT_EQ (pad.templateName(), "STORM ON THE PLATE");

    // Deleting removes every entry of that name and leaves the pad as it is.
    const auto padBefore = processor.apvts.state.getChildWithName ("PAD").createCopy();
    // Index 2 is the second A, yet the first A goes as well, because deletion matches the name.
    panel->templateChosen (Panel::deleteBase + 2, yours);
    EXPECT_EQ (yourNames(), juce::StringArray ("B"));
    EXPECT_EQ (said[2], "PAD  |  TEMPLATE DELETED");
    EXPECT_TRUE (processor.apvts.state.getChildWithName ("PAD").isEquivalentTo (padBefore));

    // Ids that name nothing, or a dismissed menu, do nothing.
    for (int id : { 0, -1, 13, 999, Panel::yoursBase + 3, Panel::deleteBase + 7 })
        panel->templateChosen (id, yours);
    EXPECT_EQ (said.size(), 3);
    EXPECT_EQ (yourNames(), juce::StringArray ("B"));
}

TEST_F (PadPanelTemplates, SavingUnderAName)
{
    pad.applyTemplate (linearTemplate (true, { false, true, false, true }), false);

    // Blank, cancelled: nothing at all.
    for (auto [result, typed] : { std::pair { 1, "" }, std::pair { 1, "   " }, std::pair { 0, "FINE NAME" } })
        panel->templateNamed (result, typed);
    EXPECT_FALSE (pad.setup.templatesFile.exists());
    EXPECT_TRUE (said.isEmpty());
    EXPECT_EQ (pad.templateName(), "LINEAR CORNERS");

    // Trimmed and in capitals; the pad's setup as it stands; "template" set, undoably.
    processor.undoManager.beginNewTransaction();
    panel->templateNamed (1, "  my pad  ");
    EXPECT_EQ (said, juce::StringArray ("PAD  |  SAVED AS MY PAD"));
    EXPECT_EQ (pad.templateName(), "MY PAD");
    const auto yours = pad.userTemplates();
    ASSERT_EQ (yours.size(), 1u);
    EXPECT_EQ (yours[0].name, "MY PAD");
    EXPECT_TRUE (yours[0].corners);
    EXPECT_EQ (yours[0].corner[2], "pickLX");
    // In corners mode the targets are in `corner`, so the axis targets are saved empty.
    EXPECT_EQ (yours[0].axis[0], "");
    EXPECT_EQ (yours[0].down, (std::array<bool, 4> { false, true, false, true }));
    processor.undoManager.undo();
    EXPECT_EQ (pad.templateName(), "LINEAR CORNERS");
}

// A pasted name holds only what XML can: the templates file and the host's state carry it.
TEST_F (PadPanelTemplates, ANameTakesNoCharacterThatXmlCannotHold)
{
    // Each round must end in the same name, so it replaces the previous round's entry and the list
    // stays at one.
    for (const auto& odd : testsupport::charactersXmlCannotHold())
    {
        SCOPED_TRACE (odd.name);
        said.clear();
        panel->templateNamed (1, odd.between ("my ", "pad"));
        EXPECT_EQ (said, juce::StringArray ("PAD  |  SAVED AS MY PAD"));

        juce::String whyNot;
        const auto yours = pad.userTemplates (&whyNot);
        EXPECT_EQ (whyNot, juce::String());
        ASSERT_EQ (yours.size(), 1u);
        EXPECT_EQ (yours[0].name, "MY PAD");

        juce::MemoryBlock state;
        processor.getStateInformation (state);
        // A second processor sees nothing but the state block, so the name must survive the trip
        // through it.
        VornTarneloProcessor host;
        host.setStateInformation (state.getData(), (int) state.getSize());
        host.padEngine->tick (1000.0); // the pad takes a restored state in at its next tick
        EXPECT_EQ (host.padEngine->templateName(), "MY PAD");
    }
}

TEST_F (PadPanelTemplates, SavingOverADuplicateLeavesOneAtTheEnd)
{
    writeYours ({ named ("DUP"), named ("KEEP"), named ("DUP"), named ("dup") });
    panel->templateNamed (1, "dup");
    // The typed "dup" becomes DUP and replaces both entries of that name. The lower-case dup
    // stays, as names are compared with case.
    EXPECT_EQ (yourNames(), juce::StringArray ("KEEP", "dup", "DUP"));
    // The target is the pad's own exciteX, not the saltGrip that named() gives, which proves the
    // entry is the newly saved one.
    EXPECT_EQ (pad.userTemplates().back().axis[0], "exciteX");
}

TEST_F (PadPanelTemplates, AFailedWriteSaysSoAndNamesNothing)
{
    // A file that is not a template file is never written over.
    pad.setup.templatesFile.getParentDirectory().createDirectory();
    ASSERT_TRUE (pad.setup.templatesFile.replaceWithText ("<not xml"));
    panel->templateNamed (1, "MINE");
    ASSERT_EQ (said.size(), 1);
    EXPECT_TRUE (said[0].contains ("NOTHING SAVED")) << said[0];
    EXPECT_EQ (pad.templateName(), "THE EXCITER");
    // The file's text must be exactly what it was, so whatever a user has there can still be
    // rescued by hand.
    EXPECT_EQ (pad.setup.templatesFile.loadFileAsString(), "<not xml");

    // A folder where the file should be: the write fails.
    pad.setup.templatesFile.deleteFile();
    ASSERT_TRUE (pad.setup.templatesFile.createDirectory());
    said.clear();
    panel->templateNamed (1, "MINE");
    ASSERT_EQ (said.size(), 1);
    // Only the success message is ruled out, so the wording of the failure is left open.
    EXPECT_NE (said[0], "PAD  |  SAVED AS MINE");
    EXPECT_EQ (pad.templateName(), "THE EXCITER");
    pad.setup.templatesFile.deleteRecursively();
}
} // namespace
