/*
 * Tests the table that ties MIDI controllers to parameters and actions, from single messages up to
 * the file on disk. Learning arms a target, and the next controller message claims it; later
 * messages on that slot move the parameter or raise a pending action. The same links travel
 * through a value tree and an XML file. The later tests damage that file, or put a folder, a pipe
 * or a link in its place, to show that a map that cannot be read is left alone. The last test
 * follows the resulting messages through the whole processor.
 */
#include "processor/MidiMap.h"
#include "CommaLocale.h"
#include "ProcessorFixture.h"
#include "TestSupport.h"
#include "ui/MidiMenus.h"
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A small map over four parameters: a continuous one, a switch, a two-way choice and a
// continuous one with a skewed range; slot 4 is empty (null), so target 4 names nothing.
struct MapFixture : ::testing::Test
{
    juce::AudioParameterFloat level { juce::ParameterID { "level", 1 }, "LEVEL", juce::NormalisableRange<float> (0.0f, 10.0f), 5.0f };
    juce::AudioParameterBool onOff { juce::ParameterID { "onOff", 1 }, "ON", false };
    juce::AudioParameterChoice mode { juce::ParameterID { "mode", 1 }, "MODE", juce::StringArray { "BOW", "STRIKE" }, 0 };
    juce::AudioParameterFloat size { juce::ParameterID { "size", 1 }, "SIZE", juce::NormalisableRange<float> (8.0f, 1500.0f, 0.0f, 0.3f), 110.0f };

    // A target is an index into this list, and the 5 is the number of actions, so actions 0 to 4
    // exist. The map works on the parameters above, so they are declared before it and outlive it.
    // "MAP TEST" names its folder, which keeps these files apart from the processor's map.
    vorn::MidiMap map { { &level, &onOff, &mode, &size, nullptr }, "MAP TEST", 5 };

    // The fixture is built anew for each test, so removing the folder here stops one test's file
    // from reaching the next.
    ~MapFixture() override { map.defaultFile().getParentDirectory().deleteRecursively(); }

    void cc (int channel, int controller, int value) { map.handleController (channel, controller, value); }
    // Arms the target, then sends the message that claims it. The value matters for switches and
    // actions: it becomes the last known position of the controller, so the default of 10 leaves
    // it low and ready for a rising edge, while a high one does not.
    void learn (int target, int channel, int controller, int value = 10)
    {
        map.learnTarget = target;
        cc (channel, controller, value);
    }
    // A slot holds the target plus one, so that 0 can mean empty. Channel 2, controller 21 is slot
    // 1 * 128 + 21 = 149.
    int slotValue (int channel, int controller) { return map.map[(size_t) ((channel - 1) * 128 + controller)].load(); }

    // A void channel or controller leaves the property out of the link, which is how a missing
    // attribute is tested.
    static juce::ValueTree link (juce::var channel, juce::var controller, const char* key, juce::var value)
    {
        juce::ValueTree t ("LINK");
        if (! channel.isVoid())
            t.setProperty ("channel", channel, nullptr);
        if (! controller.isVoid())
            t.setProperty ("cc", controller, nullptr);
        if (key != nullptr)
            t.setProperty (key, value, nullptr);
        return t;
    }
};
} // namespace

TEST_F (MapFixture, LearningMovesTheTargetAndTakesTheController)
{
    learn (0, 1, 20);
    // learnedSlot is also kept one up: slot 20 reads as 21. Learning then disarms itself, hence
    // the -1.
    EXPECT_EQ (map.learnedSlot.load(), 20 + 1);
    EXPECT_EQ (map.learnTarget.load(), -1);
    learn (0, 2, 21);
    EXPECT_EQ (slotValue (1, 20), 0) << "the target keeps only its newest controller";
    EXPECT_EQ (slotValue (2, 21), 1);
    EXPECT_EQ (map.learnedSlot.load(), 128 + 21 + 1);

    // Learning another target on the same controller takes it away from target 0.
    learn (3, 2, 21);
    EXPECT_EQ (slotValue (2, 21), 4);
    for (auto& l : map.getLinks())
        EXPECT_NE (l.target, 0);
}

TEST_F (MapFixture, TheLearningMessageDoesNotMoveTheTarget)
{
    // The learning message already carries 127; had it been applied, level would be at 10. The
    // same message sent again does move it.
    learn (0, 1, 7, 127);
    EXPECT_FLOAT_EQ (level.get(), 5.0f);
    cc (1, 7, 127);
    EXPECT_FLOAT_EQ (level.get(), 10.0f);
}

TEST_F (MapFixture, ContinuousParametersFollowEveryValue)
{
    learn (3, 1, 1);
    cc (1, 1, 0);
    EXPECT_FLOAT_EQ (size.get(), 8.0f);
    cc (1, 1, 127);
    EXPECT_FLOAT_EQ (size.get(), 1500.0f);
    cc (1, 1, 64);
    // The controller sets the normalised value, 64 / 127 = 0.504, and the skew of 0.3 turns it
    // into a size of about 160, not the 760 a linear range would give.
    EXPECT_NEAR (static_cast<juce::RangedAudioParameter&> (size).getValue(), 64.0f / 127.0f, 1e-6f) << "by the parameter's own normalised scale";
}

TEST_F (MapFixture, SwitchesFlipOnRisingEdgesOnly)
{
    struct Case { int target; std::function<bool()> isOn; };
    std::vector<Case> cases { { 1, [this] { return onOff.get(); } }, { 2, [this] { return mode.getIndex() == 1; } } };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.target);
        // Learned with value 0, the controller is known to be low, so the first 127 is an edge.
        // Each target has its own controller, 41 or 42, so the two cases do not meet.
        learn (c.target, 3, 40 + c.target, 0);
        const bool start = c.isOn();
        cc (3, 40 + c.target, 127);
        EXPECT_NE (c.isOn(), start);
        cc (3, 40 + c.target, 127);
        cc (3, 40 + c.target, 100);
        EXPECT_NE (c.isOn(), start) << "held high: no further flip";
        cc (3, 40 + c.target, 0);
        EXPECT_NE (c.isOn(), start) << "going low does not flip";
        cc (3, 40 + c.target, 64);
        EXPECT_EQ (c.isOn(), start) << "the next press flips back";
    }
}

TEST_F (MapFixture, ActionsFireOnRisingEdgesAndUnknownActionsAreDropped)
{
    // Learned at 100, the controller rests high, so 110 is no edge. 40 takes it low and 80 raises
    // it again. pendingAction then holds 3, the action's number without actionBase.
    learn (vorn::MidiMap::actionBase + 3, 16, 7, 100);
    cc (16, 7, 110);
    EXPECT_EQ (map.pendingAction.load(), -1) << "resting high: no edge";
    cc (16, 7, 40);
    cc (16, 7, 80);
    EXPECT_EQ (map.pendingAction.load(), 3);

    map.pendingAction = -1;
    learn (vorn::MidiMap::actionBase + 9, 1, 9, 0);
    cc (1, 9, 127);
    EXPECT_EQ (map.pendingAction.load(), -1) << "an action that does not exist never fires";
}

TEST_F (MapFixture, SlotsNamingNoParameterAreIgnored)
{
    learn (4, 1, 5);  // a null entry
    learn (50, 1, 6); // past the list
    cc (1, 5, 127);
    cc (1, 6, 127);
    EXPECT_FLOAT_EQ (level.get(), 5.0f);
    EXPECT_EQ (map.pendingAction.load(), -1);
}

TEST_F (MapFixture, RawMessagesAreLengthCheckedAndMasked)
{
    learn (0, 1, 127);
    // A control change needs three bytes, and this one lacks its value. Controller 127 is the
    // learned one, so level could move if the message were taken.
    const std::uint8_t shortCc[] = { 0xB0, 0x7F };
    map.handleMessage (shortCc, 2);
    map.handleMessage (shortCc, 1);
    map.handleMessage (nullptr, 3);
    EXPECT_FLOAT_EQ (level.get(), 5.0f);

    // Masked to seven bits, 0xFF reads as 127, so this is controller 127 at full value and level
    // goes to 10.
    const std::uint8_t wide[] = { 0xB0, 0xFF, 0xFF }; // data bytes with the top bit set
    map.handleMessage (wide, 3);
    EXPECT_FLOAT_EQ (level.get(), 10.0f);

    // 0xC4 is a program change on channel 5, and 0x85 masked to seven bits is program 5.
    const std::uint8_t program[] = { 0xC4, 0x85 };
    map.handleMessage (program, 2);
    EXPECT_EQ (map.pendingProgram.load(), 5);
    const std::uint8_t noProgram[] = { 0xC4 };
    map.pendingProgram = -1;
    map.handleMessage (noProgram, 1);
    EXPECT_EQ (map.pendingProgram.load(), -1);

    // Out-of-range channels are no slot at all.
    map.handleController (0, 1, 127);
    // By the slot formula channel 0 would give -127 and channel 17 would give 2049, both outside
    // the 2048 slots of sixteen channels.
    map.handleController (17, 1, 127);
}

TEST_F (MapFixture, FromTreeReadsLinksClampsAndDrops)
{
    juce::ValueTree tree ("MIDI_MAP");
    tree.appendChild (link (3, 9, "param", "level"), nullptr);
    tree.appendChild (link (3, 9, "param", "size"), nullptr);      // same slot: the later wins
    tree.appendChild (link (1, 1, "param", "onOff"), nullptr);
    tree.appendChild (link (1, 2, "param", "onOff"), nullptr);     // a target may keep both
    tree.appendChild (link (0, 200, "param", "mode"), nullptr);    // channel 1, cc 127
    tree.appendChild (link (99, -5, "param", "mode"), nullptr);    // channel 16, cc 0
    tree.appendChild (link ({}, {}, "action", 2), nullptr);        // channel 1, cc 0
    tree.appendChild (link (2, 2, "param", "nothing"), nullptr);   // unknown id: dropped
    tree.appendChild (link (2, 3, nullptr, {}), nullptr);          // no target: dropped
    tree.appendChild (link (2, 4, "action", -3), nullptr);         // would wrap to a parameter
    tree.appendChild (link (2, 5, "action", 5), nullptr);          // no such action
    // Channel and controller clamp to channel 16, controller 0, the slot that the mode link above
    // already holds. That slot still reads 3 below, so the huge action number is dropped, not
    // clamped to a real action.
    tree.appendChild (link ("99999999999999999999", "-99999999999999999999", "action", "99999999999999999999"), nullptr);
    tree.appendChild (link ("99999999999999999999", "12abc", "param", "level"), nullptr);
    map.fromTree (tree, false);

    EXPECT_EQ (slotValue (3, 9), 4);
    EXPECT_EQ (slotValue (1, 1), 2);
    EXPECT_EQ (slotValue (1, 2), 2);
    EXPECT_EQ (slotValue (1, 127), 3);
    EXPECT_EQ (slotValue (16, 0), 3);
    EXPECT_EQ (slotValue (1, 0), vorn::MidiMap::actionBase + 2 + 1);
    EXPECT_EQ (slotValue (16, 12), 1) << "huge channel clamps to 16, \"12abc\" reads as 12";
    for (int c = 2; c <= 5; ++c)
        EXPECT_EQ (slotValue (2, c), 0);
    // Thirteen links went in: five were dropped and one was replaced in its slot, which leaves
    // seven.
    EXPECT_EQ (map.getLinks().size(), 7u);
    EXPECT_FALSE (map.defaultFile().exists()) << "save false writes nothing";

    // A tree of another type changes nothing; an empty map tree clears everything.
    map.fromTree (juce::ValueTree ("SOMETHING_ELSE"), true);
    map.fromTree (juce::ValueTree(), true);
    EXPECT_EQ (map.getLinks().size(), 7u);
    EXPECT_FALSE (map.defaultFile().exists());
    map.fromTree (juce::ValueTree ("MIDI_MAP"), true);
    EXPECT_TRUE (map.getLinks().empty());
    EXPECT_TRUE (map.defaultFile().existsAsFile()) << "save true writes even an empty map";
}

TEST_F (MapFixture, TreeRoundTripKeepsEveryLink)
{
    learn (0, 1, 20);
    learn (2, 16, 127);
    learn (vorn::MidiMap::actionBase + 4, 5, 0);
    map.map[300] = 51; // target 50: no parameter, written without a third property

    auto tree = map.toTree();
    // Children come in slot order: 20, then 300, then 4 * 128 = 512 for channel 5, and 15 * 128 +
    // 127 = 2047 for channel 16.
    ASSERT_EQ (tree.getNumChildren(), 4);
    EXPECT_EQ (tree.getChild (0).getProperty ("param").toString(), "level");
    EXPECT_FALSE (tree.getChild (1).hasProperty ("param"));
    EXPECT_FALSE (tree.getChild (1).hasProperty ("action"));
    EXPECT_EQ (tree.getChild (2).getProperty ("action").toString(), "4");
    EXPECT_EQ (tree.getChild (3).getProperty ("param").toString(), "mode");

    vorn::MidiMap other { map.params, "MAP TEST", 5 };
    other.fromTree (tree, false);
    auto links = other.getLinks();
    // The link without a target is dropped on the way back, so three of the four return.
    ASSERT_EQ (links.size(), 3u);
    EXPECT_EQ (links[0].channel, 1);
    EXPECT_EQ (links[0].cc, 20);
    EXPECT_EQ (links[0].target, 0);
    EXPECT_EQ (links[1].channel, 5);
    EXPECT_EQ (links[1].target, vorn::MidiMap::actionBase + 4);
    EXPECT_EQ (links[2].channel, 16);
    EXPECT_EQ (links[2].cc, 127);
}

TEST_F (MapFixture, SavedFileLoadsBackAndLeavesNoTemporaryFiles)
{
    learn (3, 2, 30);
    learn (vorn::MidiMap::actionBase + 1, 1, 64);
    map.saveDefault();
    auto file = map.defaultFile();
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.getFileName(), "MIDI Map.xml");
    EXPECT_EQ (file.getParentDirectory().getFileName(), "MAP TEST");
    EXPECT_EQ (file.getParentDirectory().getParentDirectory().getFileName(), "Kelmwright");
    auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml"));
    EXPECT_TRUE (text.contains ("\r\n"));
    // One entry means the map alone: whatever else a save writes on the way must be gone from the
    // folder.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    vorn::MidiMap other { map.params, "MAP TEST", 5 };
    EXPECT_TRUE (other.loadDefault());
    EXPECT_EQ (other.getLinks().size(), 2u);
    EXPECT_EQ (slotValue (2, 30), other.map[(size_t) (128 + 30)].load());
}

TEST_F (MapFixture, HostileFilesLoadAsEmptyOrPartialMaps)
{
    auto file = map.defaultFile();
    file.getParentDirectory().createDirectory();
    const juce::String good = "<MIDI_MAP><LINK channel=\"1\" cc=\"2\" param=\"level\"/></MIDI_MAP>";

    struct Case { const char* what; juce::String text; size_t links; };
    const Case cases[] = {
        { "garbage", "\x01\x02 not xml at all <<<", 0 },
        { "empty", "", 0 },
        { "wrong root", "<SOMETHING><LINK channel=\"1\" cc=\"2\" param=\"level\"/></SOMETHING>", 0 },
        { "truncated", good.dropLastCharacters (12), 0 },
        { "unknown ids and huge numbers",
          "<MIDI_MAP><LINK channel=\"1\" cc=\"2\" param=\"level\"/><LINK param=\"nope\"/>"
          "<LINK channel=\"1e400\" cc=\"340282366920938463463374607431768211456\" action=\"2147483648\"/>"
          "<LINK channel=\"-2147483649\" cc=\"nan\" param=\"size\"/><OTHER action=\"0\" cc=\"9\"/></MIDI_MAP>",
          3 },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        vorn::MidiMap fresh { map.params, "MAP TEST", 5 };
        ASSERT_TRUE (file.replaceWithText (c.text));
        fresh.loadDefault();
        EXPECT_EQ (fresh.getLinks().size(), c.links);
    }

    // Not a regular file, and a file above 4 MiB: refused, the map keeps what it had.
    vorn::MidiMap kept { map.params, "MAP TEST", 5 };
    // Written straight into slot 5 as a marker: target 0, stored as 1. It must survive both
    // refusals.
    kept.map[5] = 1;
    file.deleteFile();
    file.createDirectory();
    EXPECT_FALSE (kept.loadDefault());
    file.deleteRecursively();
    {
        // The file begins with a valid map and goes on with 4 MiB of spaces, so its size is the
        // one ground for refusing it. The inner block closes the stream before the file is loaded.
        juce::FileOutputStream out (file);
        out.writeText (good, false, false, nullptr);
        out.writeRepeatedByte (' ', 4 * 1024 * 1024);
    }
    EXPECT_FALSE (kept.loadDefault());
    EXPECT_EQ (kept.getLinks().size(), 1u);
    EXPECT_EQ (kept.map[5].load(), 1);
}

namespace
{
/** What a map file is on disk: kind, link text, bytes and time, to show it was left alone. */
struct OnDisk
{
    explicit OnDisk (const juce::File& f)
    {
        struct stat info {};
        // lstat() looks at a link itself, not at what it leads to, so a link replaced by a plain
        // file shows up as a change of kind. kind stays 0 when nothing is there.
        if (::lstat (f.getFullPathName().toRawUTF8(), &info) == 0)
            kind = (int) (info.st_mode & S_IFMT);
        char buffer[4096] {};
        // readlink() adds no terminator, so the length it returns sets the end of the string; for
        // anything but a link it returns -1 and the text stays empty.
        const auto n = ::readlink (f.getFullPathName().toRawUTF8(), buffer, sizeof (buffer) - 1);
        link = n < 0 ? juce::String() : juce::String (buffer, (size_t) n);
        // Contents are read for regular files alone. Opening a pipe that has no writer would block
        // the test, and a link is described by its text instead.
        if (f.existsAsFile() && S_ISREG ((mode_t) kind))
            f.loadFileAsData (bytes);
        modified = f.getLastModificationTime();
    }
    bool operator== (const OnDisk& o) const { return kind == o.kind && link == o.link && bytes == o.bytes && modified == o.modified; }

    int kind = 0;
    juce::String link;
    juce::MemoryBlock bytes;
    juce::Time modified;
};

const juce::String goodMap = "<MIDI_MAP><LINK channel=\"1\" cc=\"2\" param=\"level\"/></MIDI_MAP>";
} // namespace

TEST_F (MapFixture, AMapFileThatCannotBeReadIsNeverWrittenOverAndTheUserIsToldOnce)
{
    const auto file = map.defaultFile();
    // Kept outside the map's folder, because that folder is deleted before each case while the
    // link to a folder needs its target to remain.
    const auto elsewhere = file.getParentDirectory().getSiblingFile ("elsewhere");
    juce::String deep;
    for (int i = 0; i < 20000; ++i)
        deep << "<LINK>";
    // Dropping 11 characters removes exactly the closing root tag, which is put back after the
    // filler. The filler is 36 characters long, so 130000 of them make 4680000 bytes, above the
    // 4194304 of 4 MiB, in a map that is otherwise valid.
    juce::String big = goodMap.dropLastCharacters (11);
    big << juce::String::repeatedString ("<!-- filler filler filler filler -->", 130000) << "</MIDI_MAP>";

    struct Case
    {
        const char* what;
        std::function<void()> make;
        const char* reason;
    };
    // Returns an action that writes t when it is run. The text is captured by value, as the
    // parameter is gone by then, while file outlives the cases and can be held by reference.
    auto text = [&file] (juce::String t) { return [&file, t] { file.replaceWithText (t); }; };
    const std::vector<Case> cases {
        { "junk", text ("\x01\x02 not xml at all <<<"), "NOT A VALID FILE" },
        { "truncated", text (goodMap.dropLastCharacters (12)), "NOT A VALID FILE" },
        { "white space only", text (" \r\n "), "NOT A VALID FILE" },
        { "nested too deep", text ("<MIDI_MAP>" + deep), "NOT A VALID FILE" },
        { "another root", text ("<PADTEMPLATES><LINK channel=\"1\" cc=\"2\" param=\"level\"/></PADTEMPLATES>"), "NOT A MIDI MAP" },
        { "above 4 MiB", text (big), "FILE TOO LARGE" },
        { "a folder", [&] { file.getChildFile ("inside").create(); }, "NOT A FILE" },
        { "a pipe", [&] { ::mkfifo (file.getFullPathName().toRawUTF8(), 0600); }, "NOT A FILE" },
        { "a link that leads nowhere", [&] { ::symlink ("../elsewhere/gone.xml", file.getFullPathName().toRawUTF8()); },
          "A LINK THAT LEADS NOWHERE" },
        { "a link to a folder", [&] { ::symlink (elsewhere.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()); },
          "NOT A FILE" },
    };
    ASSERT_TRUE (elsewhere.createDirectory());
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts from an empty folder, so the single entry counted further down is the
        // one made here.
        file.getParentDirectory().deleteRecursively();
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        c.make();
        const OnDisk before (file);

        vorn::MidiMap fresh { map.params, "MAP TEST", 5 };
        EXPECT_FALSE (fresh.loadDefault());
        EXPECT_TRUE (fresh.getLinks().empty());
        EXPECT_EQ (fresh.takeUntoldProblem(), juce::String ("MIDI MAP  |  ") + c.reason + "  |  NOT LOADED, AND LEFT AS IT IS");
        EXPECT_EQ (fresh.takeUntoldProblem(), juce::String()) << "told once";

        // A learn, a forget and a host's restore that carries a map all leave the file alone and say so.
        fresh.learnTarget = 0;
        fresh.handleController (1, 20, 10);
        juce::String why;
        EXPECT_FALSE (fresh.saveDefault (&why));
        EXPECT_EQ (why, juce::String ("MIDI MAP NOT SAVED  |  ") + c.reason + "  |  THE FILE IS LEFT AS IT IS");
        fresh.fromTree (fresh.toTree(), true);
        EXPECT_TRUE (OnDisk (file) == before);
        EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1)
            << "no temporary file beside it";
        EXPECT_EQ (fresh.getLinks().size(), 1u) << "the learned link still works in memory";
    }
    // The fixture's destructor removes the map's own folder and does not reach this one.
    elsewhere.deleteRecursively();
}

TEST_F (MapFixture, AMapThatBecameUnreadableSinceItWasReadIsNotWrittenOver)
{
    const auto file = map.defaultFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText (goodMap));
    ASSERT_TRUE (map.loadDefault());
    EXPECT_EQ (map.takeUntoldProblem(), juce::String());

    // The last load succeeded, so a save that relied on its result would write over the damaged
    // file. The file on disk has to be judged again at the time of the save.
    ASSERT_TRUE (file.replaceWithText ("<MIDI_MAP><LINK"));
    juce::String why;
    EXPECT_FALSE (map.saveDefault (&why));
    EXPECT_EQ (why, "MIDI MAP NOT SAVED  |  NOT A VALID FILE  |  THE FILE IS LEFT AS IT IS");
    EXPECT_EQ (file.loadFileAsString(), "<MIDI_MAP><LINK");

    // Mended, it is written again.
    ASSERT_TRUE (file.replaceWithText (goodMap));
    EXPECT_TRUE (map.saveDefault (&why));
    EXPECT_TRUE (file.loadFileAsString().contains ("param=\"level\""));
}

TEST_F (MapFixture, EmptyFilesAndLinksToMapsAreWrittenAndLinksStayLinks)
{
    const auto file = map.defaultFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());

    // An empty file holds nothing to lose.
    ASSERT_TRUE (file.create());
    // loadDefault() returns false for an empty file as for a damaged one. The difference is that
    // no problem is noted and that the save afterwards goes ahead.
    EXPECT_FALSE (map.loadDefault());
    EXPECT_EQ (map.takeUntoldProblem(), juce::String());
    learn (3, 2, 30);
    EXPECT_TRUE (map.saveDefault());
    EXPECT_TRUE (file.loadFileAsString().contains ("param=\"size\""));

    // A link to a map kept elsewhere is read through and written through, and stays a link.
    const auto real = file.getParentDirectory().getSiblingFile ("kept").getChildFile ("My Map.xml");
    ASSERT_TRUE (real.getParentDirectory().createDirectory());
    ASSERT_TRUE (real.replaceWithText (goodMap));
    file.deleteFile();
    ASSERT_EQ (::symlink ("../kept/My Map.xml", file.getFullPathName().toRawUTF8()), 0);

    vorn::MidiMap linked { map.params, "MAP TEST", 5 };
    ASSERT_TRUE (linked.loadDefault());
    EXPECT_EQ (linked.getLinks().size(), 1u);
    linked.learnTarget = 2;
    linked.handleController (4, 40, 0);
    EXPECT_TRUE (linked.saveDefault());
    // Renaming a new file over the map's path would replace the link itself. The text has to land
    // at the link's target, where both the old link to level and the learned one to mode are
    // expected.
    EXPECT_TRUE (file.isSymbolicLink());
    const auto text = real.loadFileAsString();
    EXPECT_TRUE (text.contains ("param=\"level\"") && text.contains ("param=\"mode\"")) << text;
    EXPECT_EQ (real.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    real.getParentDirectory().deleteRecursively();
}

TEST_F (MapFixture, AValidMapWithAByteOrderMarkKeepsItsLinks)
{
    const auto file = map.defaultFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    juce::MemoryBlock bytes ("\xEF\xBB\xBF", 3);
    bytes.append (goodMap.toRawUTF8(), goodMap.getNumBytesAsUTF8());
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    // Read, or refused and left alone: either way the link is still in the file after a learn.
    vorn::MidiMap fresh { map.params, "MAP TEST", 5 };
    const bool read = fresh.loadDefault();
    EXPECT_EQ (fresh.takeUntoldProblem().isEmpty(), read);
    fresh.learnTarget = 3;
    fresh.handleController (2, 30, 0);
    // The save has to agree with the load: a map that was refused may not be written over.
    EXPECT_EQ (fresh.saveDefault(), read);
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.contains ("param=\"level\"")) << text;
}

TEST_F (MapFixture, MapsReadAndWriteTheSameInACommaDecimalLocale)
{
    // Stays in scope for the whole test, so both the writing and the reading happen with a comma
    // as the decimal sign.
    testsupport::CommaLocale comma;
    ASSERT_TRUE (comma.active) << testsupport::CommaLocale::missing();
    learn (3, 16, 127);
    learn (vorn::MidiMap::actionBase + 4, 9, 64);
    ASSERT_TRUE (map.saveDefault());
    vorn::MidiMap other { map.params, "MAP TEST", 5 };
    ASSERT_TRUE (other.loadDefault());
    const auto links = other.getLinks();
    ASSERT_EQ (links.size(), 2u);
    EXPECT_EQ (links[0].channel, 9);
    EXPECT_EQ (links[0].cc, 64);
    EXPECT_EQ (links[0].target, vorn::MidiMap::actionBase + 4);
    EXPECT_EQ (links[1].channel, 16);
    EXPECT_EQ (links[1].cc, 127);
    EXPECT_EQ (links[1].target, 3);
}

TEST (MapInTheProcessor, AnUnreadableMapIsToldOnceOnAStatusLineAndAFailedSaveIsReportedInsteadOfTheLearn)
{
    testsupport::NoMapFile noMap;
    const auto file = testsupport::midiMapFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    const juce::String text = "<MIDI_MAP><LINK channel=\"1\" cc=\"7\" param=\"plateSize\"/>"; // cut short
    ASSERT_TRUE (file.replaceWithText (text));

    VornTarneloProcessor p;
    p.prepareToPlay (48000.0, 256);
    // A problem can be taken only once, so a tick without a listener must not use it up.
    p.timerCallback(); // no status line yet: kept for the first one

    juce::StringArray said;
    p.onStatus = [&said] (const juce::String& t) { said.add (t); };
    p.timerCallback();
    p.timerCallback();
    EXPECT_EQ (said, juce::StringArray ("MIDI MAP  |  NOT A VALID FILE  |  NOT LOADED, AND LEFT AS IT IS"));

    said.clear();
    p.midiMap->learnTarget = vorn::tarnelo::pid::plateSize;
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 20, 33), 0);
    // The controller arrives in a rendered block, which makes the link; the timer tick after it
    // tries the save and reports the failure. The two calls have to come in this order.
    testsupport::renderBlock (p, midi, 256);
    p.timerCallback();
    EXPECT_EQ (said, juce::StringArray ("MIDI MAP NOT SAVED  |  NOT A VALID FILE  |  THE FILE IS LEFT AS IT IS"));

    // A forget from a control's MIDI menu says the same instead of "FORGOTTEN".
    said.clear();
    namespace mm = vorn::tarnelo::ui::midimenu;
    mm::handle (*p.midiMap, vorn::tarnelo::pid::plateSize, "SIZE", mm::forget, p.onStatus);
    EXPECT_EQ (said, juce::StringArray ("MIDI MAP NOT SAVED  |  NOT A VALID FILE  |  THE FILE IS LEFT AS IT IS"));

    // A host's restore that carries a map changes the links, not the file.
    VornTarneloProcessor other;
    other.midiMap->map[5] = vorn::tarnelo::pid::plateSize + 1;
    testsupport::restoreState (p, testsupport::saveState (other));
    // The forget left p without links, so this one comes from the restored state, where slot 5
    // stands for channel 1, controller 5.
    EXPECT_EQ (p.midiMap->getLinks().size(), 1u);
    EXPECT_EQ (file.loadFileAsString(), text);
}
