#include "processor/MidiMap.h"
#include "TestSupport.h"
#include <gtest/gtest.h>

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

    vorn::MidiMap map { { &level, &onOff, &mode, &size, nullptr }, "MAP TEST", 5 };

    ~MapFixture() override { map.defaultFile().getParentDirectory().deleteRecursively(); }

    void cc (int channel, int controller, int value) { map.handleController (channel, controller, value); }
    void learn (int target, int channel, int controller, int value = 10)
    {
        map.learnTarget = target;
        cc (channel, controller, value);
    }
    int slotValue (int channel, int controller) { return map.map[(size_t) ((channel - 1) * 128 + controller)].load(); }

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
    EXPECT_NEAR (static_cast<juce::RangedAudioParameter&> (size).getValue(), 64.0f / 127.0f, 1e-6f) << "by the parameter's own normalised scale";
}

TEST_F (MapFixture, SwitchesFlipOnRisingEdgesOnly)
{
    struct Case { int target; std::function<bool()> isOn; };
    std::vector<Case> cases { { 1, [this] { return onOff.get(); } }, { 2, [this] { return mode.getIndex() == 1; } } };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.target);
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
    const std::uint8_t shortCc[] = { 0xB0, 0x7F };
    map.handleMessage (shortCc, 2);
    map.handleMessage (shortCc, 1);
    map.handleMessage (nullptr, 3);
    EXPECT_FLOAT_EQ (level.get(), 5.0f);

    const std::uint8_t wide[] = { 0xB0, 0xFF, 0xFF }; // data bytes with the top bit set
    map.handleMessage (wide, 3);
    EXPECT_FLOAT_EQ (level.get(), 10.0f);

    const std::uint8_t program[] = { 0xC4, 0x85 };
    map.handleMessage (program, 2);
    EXPECT_EQ (map.pendingProgram.load(), 5);
    const std::uint8_t noProgram[] = { 0xC4 };
    map.pendingProgram = -1;
    map.handleMessage (noProgram, 1);
    EXPECT_EQ (map.pendingProgram.load(), -1);

    // Out-of-range channels are no slot at all.
    map.handleController (0, 1, 127);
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
    ASSERT_EQ (tree.getNumChildren(), 4);
    EXPECT_EQ (tree.getChild (0).getProperty ("param").toString(), "level");
    EXPECT_FALSE (tree.getChild (1).hasProperty ("param"));
    EXPECT_FALSE (tree.getChild (1).hasProperty ("action"));
    EXPECT_EQ (tree.getChild (2).getProperty ("action").toString(), "4");
    EXPECT_EQ (tree.getChild (3).getProperty ("param").toString(), "mode");

    vorn::MidiMap other { map.params, "MAP TEST", 5 };
    other.fromTree (tree, false);
    auto links = other.getLinks();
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
    kept.map[5] = 1;
    file.deleteFile();
    file.createDirectory();
    EXPECT_FALSE (kept.loadDefault());
    file.deleteRecursively();
    {
        juce::FileOutputStream out (file);
        out.writeText (good, false, false, nullptr);
        out.writeRepeatedByte (' ', 4 * 1024 * 1024);
    }
    EXPECT_FALSE (kept.loadDefault());
    EXPECT_EQ (kept.getLinks().size(), 1u);
    EXPECT_EQ (kept.map[5].load(), 1);
}
