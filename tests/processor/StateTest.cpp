#include "CommaLocale.h"
#include "ProcessorFixture.h"
#include "files/XmlGate.h"
#include "sound/FactoryPresets.h"
#include "sound/LegacyFill.h"
#include <gtest/gtest.h>
#include <thread>

using namespace testsupport;
using vorn::tarnelo::getFactoryPresets;
using vorn::tarnelo::getParamSpec;
namespace pid = vorn::tarnelo::pid;

namespace
{
struct StateTest : ::testing::Test
{
    NoMapFile noMap;

    /** A processor whose state differs from a fresh one everywhere the state reaches. */
    static void makeDistinct (VornTarneloProcessor& p)
    {
        p.loadFactoryPreset (17);
        p.setParameterPlain (pid::plateSize, 333.3f);
        p.setParameterPlain (pid::toneAttack, 12.34f);
        p.setParameterPlain (pid::tempo, 93.5f);
        p.padEngine->axisParams[2]->setValueNotifyingHost (0.75f);
        p.setHeld ({ "MY SOUND", 17, -1 });
        p.midiSettings.channel = 5;
        p.midiSettings.programChange = false;
        p.midiSettings.thru = true;
        p.midiSettings.outChannel = 9;
        p.midiMap->learnTarget = pid::saltAmount;
        p.midiMap->handleController (3, 40, 0);
        p.midiMap->learnTarget = 92;
        p.midiMap->handleController (1, 41, 0);
        p.midiMap->learnTarget = vorn::MidiMap::actionBase + 3;
        p.midiMap->handleController (1, 7, 0);
    }

    static std::vector<float> normalised (VornTarneloProcessor& p)
    {
        std::vector<float> v;
        for (auto* param : p.getParameters())
            v.push_back (param->getValue());
        return v;
    }

    static void expectSameHeld (const VornTarneloProcessor::Held& a, const VornTarneloProcessor::Held& b)
    {
        EXPECT_EQ (a.name, b.name);
        EXPECT_EQ (a.program, b.program);
        EXPECT_EQ (a.held, b.held);
    }

    static std::vector<std::array<int, 3>> links (VornTarneloProcessor& p)
    {
        std::vector<std::array<int, 3>> out;
        for (auto& l : p.midiMap->getLinks())
            out.push_back ({ l.channel, l.cc, l.target });
        return out;
    }

    /** Every parameter finite and inside its range. */
    static void expectSane (VornTarneloProcessor& p)
    {
        for (auto* param : p.getParameters())
        {
            const auto v = param->getValue();
            ASSERT_TRUE (std::isfinite (v));
            ASSERT_GE (v, 0.0f);
            ASSERT_LE (v, 1.0f);
        }
        for (int i = 0; i < 91; ++i)
        {
            const auto plain = p.raw[(size_t) i]->load();
            ASSERT_TRUE (std::isfinite (plain)) << getParamSpec (i).id;
            ASSERT_GE (plain, getParamSpec (i).min) << getParamSpec (i).id;
            ASSERT_LE (plain, getParamSpec (i).max) << getParamSpec (i).id;
        }
    }

    /** Restores a state given as XML text into the processor. */
    static void restoreXml (VornTarneloProcessor& p, const juce::String& text) { restoreState (p, wrapXml (text)); }
};
} // namespace

TEST_F (StateTest, SaveRestoreSaveGivesTheSameBytesAndTheSameInstance)
{
    VornTarneloProcessor a;
    makeDistinct (a);
    const auto first = saveState (a);

    VornTarneloProcessor b;
    b.loadFactoryPreset (3);
    rememberRolls (b);
    restoreState (b, first);
    EXPECT_EQ (saveState (b), first);

    EXPECT_EQ (normalised (b), normalised (a));
    expectSameHeld (b.getHeld(), a.getHeld());
    EXPECT_EQ (b.midiSettings.channel.load(), 5);
    EXPECT_FALSE (b.midiSettings.programChange.load());
    EXPECT_TRUE (b.midiSettings.thru.load());
    EXPECT_EQ (b.midiSettings.outChannel.load(), 9);
    EXPECT_EQ (links (b), links (a));
    EXPECT_FALSE (b.undoManager.canUndo()) << "a restore is a new beginning";
    EXPECT_FALSE (b.getRandomMemory().randomOriginal.has_value());
    EXPECT_FALSE (b.getRandomMemory().atRandomOriginal);
    EXPECT_EQ (b.engine.spillCount.load(), 2) << "fresh salt at the next block";

    // A roll on the message thread reads the memory, sets the sound and writes the memory back; a
    // restore on the host's thread in between keeps the memory let go.
    rememberRolls (b, false);
    auto rolling = b.getRandomMemory();
    restoreState (b, first);
    rolling.randomRolled[0] = 0.5f;
    EXPECT_FALSE (b.setRandomMemory (rolling));
    EXPECT_FALSE (b.getRandomMemory().randomOriginal.has_value()) << "no way back past a restore";
    auto afterwards = b.getRandomMemory();
    afterwards.randomOriginal = vorn::tarnelo::Values {};
    EXPECT_TRUE (b.setRandomMemory (afterwards));
    EXPECT_TRUE (b.getRandomMemory().randomOriginal.has_value());

    // The same for every factory preset, each saved from one instance and restored into another.
    for (int i = 0; i < a.getNumPrograms(); ++i)
    {
        a.loadFactoryPreset (i);
        const auto saved = saveState (a);
        restoreState (b, saved);
        ASSERT_EQ (saveState (b), saved) << getFactoryPresets()[(size_t) i].name;
        for (int k = 0; k < 91; ++k)
            ASSERT_EQ (b.raw[(size_t) k]->load(), a.raw[(size_t) k]->load()) << getFactoryPresets()[(size_t) i].name << " " << getParamSpec (k).id;
    }

    // And for sounds anywhere in the ranges, set as a host or a controller would.
    juce::Random random (77);
    for (int round = 0; round < 200; ++round)
    {
        for (auto* param : a.getParameters())
            param->setValueNotifyingHost (random.nextFloat());
        const auto saved = saveState (a);
        restoreState (b, saved);
        ASSERT_EQ (saveState (b), saved) << round;
        for (int k = 0; k < 91; ++k)
            ASSERT_EQ (b.raw[(size_t) k]->load(), a.raw[(size_t) k]->load()) << round << " " << getParamSpec (k).id;
    }
}

TEST_F (StateTest, AStateReadsTheSameWhicheverLocaleSavedOrRestoredIt)
{
    // Hosts that take the user's locale for the whole process would otherwise write 1500.5 as
    // "1.500,5", which a restore reads as 1.5.
    VornTarneloProcessor a;
    makeDistinct (a);
    const auto plain = saveState (a);
    juce::MemoryBlock comma;
    {
        CommaLocale locale;
        ASSERT_TRUE (locale.active) << CommaLocale::missing();
        comma = saveState (a);

        VornTarneloProcessor b;
        restoreState (b, plain);
        EXPECT_EQ (normalised (b), normalised (a)) << "restored in the comma locale";
    }
    EXPECT_EQ (comma, plain) << "the same bytes in both locales";

    VornTarneloProcessor c;
    restoreState (c, comma);
    EXPECT_EQ (normalised (c), normalised (a)) << "saved in the comma locale";
}

TEST_F (StateTest, ARestoredInstanceRendersTheSameAudio)
{
    VornTarneloProcessor a, b;
    makeDistinct (a);
    a.midiSettings.channel = 0;
    a.midiSettings.programChange = true;
    a.setParameterPlain (pid::toneMode, 1.0f);
    restoreState (b, saveState (a));

    for (auto* p : { &a, &b })
        p->prepareToPlay (48000.0, 256);

    const int notes[] = { 48, 55, 60, 67 };
    for (int block = 0; block < 200; ++block)
    {
        juce::MidiBuffer midiA, midiB;
        if (block % 25 == 0)
            for (auto n : notes)
                midiA.addEvent (juce::MidiMessage::noteOn (1, n + block / 25, (juce::uint8) 100), 17);
        if (block % 25 == 12)
            for (auto n : notes)
                midiA.addEvent (juce::MidiMessage::noteOff (1, n + (block - 12) / 25), 3);
        midiB = midiA;
        const auto outA = renderBlock (a, midiA, 256);
        const auto outB = renderBlock (b, midiB, 256);
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < 256; ++s)
                ASSERT_EQ (outA.getSample (c, s), outB.getSample (c, s)) << "block " << block << " sample " << s;
    }
}

TEST_F (StateTest, MakeStateTreeHoldsTheSoundAndTheIdentityButNoMidi)
{
    VornTarneloProcessor p;
    makeDistinct (p);
    p.apvts.copyState();
    p.undoManager.clearUndoHistory();

    const auto tree = p.makeStateTree();
    EXPECT_TRUE (tree.hasType ("VORN_TARNELO"));
    ASSERT_EQ (tree.getNumProperties(), 4);
    const char* keys[] = { "presetName", "factory", "held", "version" };
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (tree.getPropertyName (k).toString(), keys[k]);
    EXPECT_EQ (tree["presetName"].toString(), "MY SOUND");
    EXPECT_EQ ((int) tree["factory"], 17);
    EXPECT_EQ ((int) tree["held"], -1);
    EXPECT_EQ (tree["version"].toString(), "0.5.6");

    int params = 0;
    for (const auto& child : tree)
    {
        EXPECT_FALSE (child.hasType ("MIDI_MAP") || child.hasType ("MIDI_SETTINGS"));
        if (child.hasType ("PARAM"))
            ++params;
    }
    EXPECT_EQ (params, 95);
    EXPECT_TRUE (tree.getChildWithName ("PAD").isValid());
    EXPECT_NEAR ((float) tree.getChildWithProperty ("id", "plateSize")["value"], 333.3f, 0.01f);

    // Making it changes nothing.
    EXPECT_FALSE (p.undoManager.canUndo());
    EXPECT_FALSE (p.apvts.state.hasProperty ("presetName"));

    // The host state adds the map and the settings, last and in this order.
    auto xml = stateXml (saveState (p));
    ASSERT_NE (xml, nullptr);
    const int n = xml->getNumChildElements();
    ASSERT_GE (n, 2);
    EXPECT_EQ (xml->getChildElement (n - 2)->getTagName(), "MIDI_MAP");
    auto* settings = xml->getChildElement (n - 1);
    EXPECT_EQ (settings->getTagName(), "MIDI_SETTINGS");
    EXPECT_EQ (settings->getIntAttribute ("channel"), 5);
    EXPECT_FALSE (settings->getBoolAttribute ("programChange"));
    EXPECT_TRUE (settings->getBoolAttribute ("thru"));
    EXPECT_EQ (settings->getIntAttribute ("outChannel"), 9);
    EXPECT_EQ (xml->getChildElement (n - 2)->getNumChildElements(), 3);
}

TEST_F (StateTest, MissingAndUnusableValuesAreFilledAsForAnOlderSound)
{
    // A few present values, and some that count as missing because they are not finite or no
    // number at all (a decimal comma included: numbers are read the same in every locale).
    struct Case { const char* text; bool present; };
    const Case unusable[] = { { "nan", false }, { "inf", false }, { "-inf", false }, { "1e999", false }, { "-1e999", false },
                              { "loud", false }, { "0,5", false }, { "0.5abc", false }, { "", false } };

    for (auto& c : unusable)
    {
        VornTarneloProcessor p;
        makeDistinct (p);
        restoreXml (p, juce::String ("<VORN_TARNELO presetName=\"OLD\">"
                                     "<PARAM id=\"plateSize\" value=\"200\"/>"
                                     "<PARAM id=\"toneMode\" value=\"1\"/>"
                                     "<PARAM id=\"toneRelease\" value=\"20000\"/>"
                                     "<PARAM id=\"saltAmount\" value=\"")
                            + c.text + "\"/></VORN_TARNELO>");

        vorn::tarnelo::Values expected {};
        vorn::tarnelo::ValueMask present {};
        expected[pid::plateSize] = 200.0f;
        expected[pid::toneMode] = 1.0f;
        expected[pid::toneRelease] = 20000.0f;
        present[pid::plateSize] = present[pid::toneMode] = present[pid::toneRelease] = true;
        vorn::tarnelo::fillLegacy (expected, present);

        expectSane (p);
        for (int i = 0; i < 91; ++i)
            EXPECT_NEAR (p.params[(size_t) i]->getValue(), p.params[(size_t) i]->convertTo0to1 (expected[(size_t) i]), 1e-6f)
                << c.text << " " << getParamSpec (i).id;
        EXPECT_EQ (p.raw[pid::toneDecay]->load(), 12000.0f);
        EXPECT_EQ (p.raw[pid::toneSustain]->load(), 0.0f) << "STRIKE without a stored sustain";
        EXPECT_EQ (p.getHeld().name, "OLD");
        EXPECT_EQ (p.getHeld().held, -1);

        // The next save writes a PARAM child for every parameter, each with a number.
        auto xml = stateXml (saveState (p));
        ASSERT_NE (xml, nullptr);
        for (int i = 0; i < 91; ++i)
        {
            auto* child = xml->getChildByAttribute ("id", getParamSpec (i).id);
            ASSERT_NE (child, nullptr) << getParamSpec (i).id;
            EXPECT_TRUE (std::isfinite (child->getDoubleAttribute ("value")));
        }
    }
}

TEST_F (StateTest, HugeNumbersAreClampedAndTheFirstOfDuplicateIdsCounts)
{
    VornTarneloProcessor p;
    p.padEngine->axisParams[0]->setValueNotifyingHost (0.3f);
    p.padEngine->axisParams[2]->setValueNotifyingHost (0.6f);
    restoreXml (p, "<VORN_TARNELO>"
                   "<OTHER id=\"plateSize\" value=\"300\"/>"
                   "<PARAM id=\"plateSize\" value=\"900\"/>"
                   "<PARAM id=\"toneLevel\" value=\"1e300\"/>"
                   "<PARAM id=\"toneLevel\" value=\"0.1\"/>"
                   "<PARAM id=\"saltTilt\" value=\"-1e300\"/>"
                   "<PARAM id=\"genChord\" value=\"1e12\"/>"
                   "<PARAM id=\"padX\" value=\"nan\"/>"
                   "<PARAM id=\"padY\" value=\"0.25\"/><PARAM id=\"padY\" value=\"0.75\"/>"
                   "</VORN_TARNELO>");
    expectSane (p);
    EXPECT_NEAR (p.raw[pid::plateSize]->load(), 300.0f, 1e-3f) << "the first child naming it, whatever its type";
    EXPECT_EQ (p.raw[pid::toneLevel]->load(), getParamSpec (pid::toneLevel).max);
    EXPECT_EQ (p.raw[pid::saltTilt]->load(), getParamSpec (pid::saltTilt).min);
    EXPECT_EQ (p.raw[pid::genChord]->load(), getParamSpec (pid::genChord).max);
    EXPECT_EQ (p.padEngine->axisParams[0]->getValue(), 0.5f) << "a pad value that is no number gives the axis its default";
    EXPECT_EQ (p.padEngine->axisParams[1]->getValue(), 0.25f);
    EXPECT_EQ (p.padEngine->axisParams[2]->getValue(), 0.0f) << "as does a state without the axis";

    // One child per parameter is left, and undo follows it.
    auto xml = stateXml (saveState (p));
    int named = 0;
    for (auto* child : xml->getChildIterator())
        named += child->getStringAttribute ("id") == "plateSize" ? 1 : 0;
    EXPECT_EQ (named, 1);
    for (auto id : { "padX", "padY", "padZ", "padW" })
    {
        auto* axis = xml->getChildByAttribute ("id", id);
        ASSERT_NE (axis, nullptr);
        EXPECT_TRUE (axis->hasAttribute ("value")) << id << ": written with its value, so that it comes back";
    }
    EXPECT_EQ (xml->getChildByAttribute ("id", "padZ")->getDoubleAttribute ("value"), 0.0);

    auto values = vorn::tarnelo::Values {};
    for (int i = 0; i < 91; ++i)
        values[(size_t) i] = p.raw[(size_t) i]->load();
    values[pid::plateSize] = 500.0f;
    p.setValues (values, "EDIT");
    EXPECT_NEAR (p.raw[pid::plateSize]->load(), 500.0f, 1e-3f);
    p.undoManager.undo();
    EXPECT_NEAR (p.raw[pid::plateSize]->load(), 300.0f, 1e-3f);
}

TEST_F (StateTest, PadAxesTheStateDoesNotGiveStartFromTheirDefaults)
{
    // What a restore makes of each pad axis, from an instance whose axes were all moved away.
    struct Case { const char* what; juce::String child; float x; };
    const Case cases[] = {
        { "absent", "", 0.5f },
        { "without a value", "<PARAM id=\"padX\"/>", 0.5f },
        { "not finite", "<PARAM id=\"padX\" value=\"nan\"/>", 0.5f },
        { "infinite", "<PARAM id=\"padX\" value=\"inf\"/>", 0.5f },
        { "given", "<PARAM id=\"padX\" value=\"0.125\"/>", 0.125f },
        { "beyond the range", "<PARAM id=\"padX\" value=\"7\"/>", 1.0f },
    };
    const float defaults[] = { 0.5f, 0.5f, 0.0f, 0.0f };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        VornTarneloProcessor p;
        for (auto* axis : p.padEngine->axisParams)
            axis->setValueNotifyingHost (0.8f);
        restoreXml (p, "<VORN_TARNELO>" + c.child + "</VORN_TARNELO>");

        EXPECT_EQ (p.padEngine->axisParams[0]->getValue(), c.x);
        for (int a = 1; a < 4; ++a)
            EXPECT_EQ (p.padEngine->axisParams[(size_t) a]->getValue(), defaults[a]) << a;

        // The next save carries what the axes hold, and restoring it changes nothing.
        const auto saved = saveState (p);
        auto xml = stateXml (saved);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ ((float) xml->getChildByAttribute ("id", "padX")->getDoubleAttribute ("value", -1.0), c.x);
        restoreState (p, saved);
        EXPECT_EQ (saveState (p), saved);
        EXPECT_FALSE (p.undoManager.canUndo());
    }
}

TEST_F (StateTest, AStateWithoutPadSettingsGetsThePadsDefaults)
{
    // The pad owns "PAD": when a restored state has none, it makes one with its first template.
    VornTarneloProcessor p;
    p.padEngine->applyTemplate (p.padEngine->setup.templates.back(), false);
    restoreXml (p, "<VORN_TARNELO><PARAM id=\"plateSize\" value=\"220\"/></VORN_TARNELO>");
    p.padEngine->tick (1000.0); // the pad takes a restored state in at its next tick

    const auto pad = p.apvts.state.getChildWithName ("PAD");
    ASSERT_TRUE (pad.isValid());
    const auto& first = p.padEngine->setup.templates.front();
    EXPECT_EQ (pad.getProperty ("t0").toString(), first.axis[0]);
    EXPECT_EQ (pad.getProperty ("template").toString(), first.name);
    EXPECT_FALSE (p.undoManager.canUndo());

    // A state that has its own pad settings keeps them.
    const auto saved = saveState (p);
    VornTarneloProcessor q;
    restoreState (q, saved);
    EXPECT_EQ (saveState (q), saved);
}

TEST_F (StateTest, ARestoreKeepsOnlyWhatTheStateFormatDefines)
{
    // A state of our own, with content the format does not define put in everywhere it can go.
    VornTarneloProcessor source;
    makeDistinct (source);
    source.padEngine->set ("corners", true);
    source.padEngine->set ("d2", true);
    const auto clean = saveState (source);
    auto xml = stateXml (clean);
    ASSERT_NE (xml, nullptr);

    auto junk = [] (juce::XmlElement& e, int count)
    {
        for (int i = 0; i < count; ++i)
            e.setAttribute ("junk" + juce::String (i), i);
        e.createNewChildElement ("NESTED")->setAttribute ("deep", "1");
    };
    junk (*xml, 50);
    junk (*xml->createNewChildElement ("UNKNOWN"), vorn::files::maxXmlAttributesPerElement);
    junk (*xml->getChildByName ("PAD"), 50);
    junk (*xml->getChildByAttribute ("id", "plateSize"), 50);
    junk (*xml->getChildByAttribute ("id", "padY"), 50);
    auto* secondPad = xml->createNewChildElement ("PAD");
    secondPad->setAttribute ("hold", "1");
    xml->createNewChildElement ("PARAM")->setAttribute ("id", "noSuchParameter");
    xml->createNewChildElement ("PARAM")->setAttribute ("value", "0.5");

    VornTarneloProcessor p;
    restoreXml (p, xml->toString());

    // Only what the format defines comes back, and exactly what the clean state holds.
    EXPECT_EQ (saveState (p), clean);
    EXPECT_TRUE (p.padEngine->isCorners());
    EXPECT_TRUE (p.padEngine->cornerDown (2));
    EXPECT_FALSE (p.padEngine->isHold()) << "the first PAD child counts";

    const auto& state = p.apvts.state;
    EXPECT_EQ (state.getNumProperties(), 0);
    for (const auto& child : state)
    {
        EXPECT_EQ (child.getNumChildren(), 0) << child.getType().toString();
        if (child.hasType ("PAD"))
            continue;
        ASSERT_TRUE (child.hasType ("PARAM")) << child.getType().toString();
        ASSERT_EQ (child.getNumProperties(), 2) << child["id"].toString();
        EXPECT_EQ (child.getPropertyName (0).toString(), "id");
        EXPECT_EQ (child.getPropertyName (1).toString(), "value");
    }
    EXPECT_EQ (state.getNumChildren(), 96) << "95 parameters and the pad";
}

TEST_F (StateTest, MidiSettingsAndTheIdentityAreClamped)
{
    const auto& presets = getFactoryPresets();
    struct Case
    {
        juce::String settings; // attributes of MIDI_SETTINGS
        juce::String root;     // attributes of the root
        int channel, outChannel;
        bool programChange, thru;
        juce::String name;
        int program, held;
    };
    const Case cases[] = {
        { "channel=\"17\" outChannel=\"0\"", "", 16, 1, true, false, "INIT", 0, 0 },
        { "channel=\"-3\" outChannel=\"40\"", "factory=\"500\"", 0, 16, true, false, "INIT", 124, -1 },
        { "channel=\"99999999999999\" programChange=\"0\" thru=\"yes\"", "factory=\"-2\" presetName=\"MINE\"", 16, 1, false, true,
          "MINE", 0, -1 },
        { "channel=\"abc\" outChannel=\"nan\" programChange=\"false\" thru=\"1\"",
          "factory=\"7\" presetName=\"" + presets[7].name + "\"", 0, 1, false, true, presets[7].name, 7, 7 },
        { "channel=\"3\" outChannel=\"12\" programChange=\"true\"", "factory=\"7\" held=\"300\"", 3, 12, true, false, "INIT", 7, 300 },
        { "", "factory=\"100000\" held=\"-7\"", 0, 1, true, false, "INIT", 124, -7 },
    };
    for (auto& c : cases)
    {
        VornTarneloProcessor p;
        makeDistinct (p);
        restoreXml (p, "<VORN_TARNELO " + c.root + "><MIDI_SETTINGS " + c.settings + "/></VORN_TARNELO>");
        SCOPED_TRACE ((c.settings + " / " + c.root).toStdString());
        EXPECT_EQ (p.midiSettings.channel.load(), c.channel);
        EXPECT_EQ (p.midiSettings.outChannel.load(), c.outChannel);
        EXPECT_EQ (p.midiSettings.programChange.load(), c.programChange);
        EXPECT_EQ (p.midiSettings.thru.load(), c.thru);
        expectSameHeld (p.getHeld(), { c.name, c.program, c.held });
    }
}

TEST_F (StateTest, AUserPresetAsHostStateRestoresTheSoundAndResetsTheMidiSettings)
{
    VornTarneloProcessor a;
    makeDistinct (a);
    const auto preset = a.makeStateTree().createXml()->toString();

    VornTarneloProcessor b;
    b.midiSettings.channel = 7;
    b.midiSettings.programChange = false;
    b.midiSettings.thru = true;
    b.midiSettings.outChannel = 4;
    b.midiMap->learnTarget = 3;
    b.midiMap->handleController (2, 2, 0);
    restoreXml (b, preset);

    EXPECT_EQ (normalised (b), normalised (a));
    expectSameHeld (b.getHeld(), a.getHeld());
    EXPECT_EQ (b.midiSettings.channel.load(), 0);
    EXPECT_TRUE (b.midiSettings.programChange.load());
    EXPECT_FALSE (b.midiSettings.thru.load());
    EXPECT_EQ (b.midiSettings.outChannel.load(), 1);
    EXPECT_EQ (b.midiMap->getLinks().size(), 1u) << "a state without a map keeps the links";
    EXPECT_FALSE (midiMapFile().exists()) << "and does not write the map file";
}

TEST_F (StateTest, TheStoredMapReplacesTheLinksAndTheFile)
{
    VornTarneloProcessor p;
    p.midiMap->learnTarget = 3;
    p.midiMap->handleController (2, 2, 0);

    // An empty map forgets every link and rewrites the file without any.
    restoreXml (p, "<VORN_TARNELO><MIDI_MAP/></VORN_TARNELO>");
    EXPECT_TRUE (p.midiMap->getLinks().empty());
    ASSERT_TRUE (midiMapFile().existsAsFile());
    auto file = juce::parseXML (midiMapFile());
    ASSERT_NE (file, nullptr);
    EXPECT_EQ (file->getTagName(), "MIDI_MAP");
    EXPECT_EQ (file->getNumChildElements(), 0);

    // Two maps: the first counts, and no stale copy stays behind to win at the next restore.
    restoreXml (p, "<VORN_TARNELO><MIDI_MAP><LINK channel=\"4\" cc=\"9\" param=\"plateSize\"/></MIDI_MAP>"
                   "<MIDI_MAP><LINK channel=\"5\" cc=\"10\" action=\"1\"/></MIDI_MAP></VORN_TARNELO>");
    ASSERT_EQ (p.midiMap->getLinks().size(), 1u);
    EXPECT_EQ (p.midiMap->getLinks()[0].target, pid::plateSize);
    auto xml = stateXml (saveState (p));
    EXPECT_EQ (xml->getNumChildElements(), xml->getChildByName ("PAD") != nullptr ? 95 + 3 : 95 + 2);
    int maps = 0;
    for (auto* child : xml->getChildIterator())
        maps += child->hasTagName ("MIDI_MAP") ? 1 : 0;
    EXPECT_EQ (maps, 1);
}

TEST_F (StateTest, WhatIsNotOurStateChangesNothingAtAll)
{
    VornTarneloProcessor p;
    makeDistinct (p);
    p.loadFactoryPreset (40);
    rememberRolls (p);
    midiMapFile().deleteFile();

    const auto before = saveState (p);
    const auto held = p.getHeld();
    const auto history = p.undoManager.getUndoDescriptions();
    const int spills = p.engine.spillCount.load();

    juce::MemoryBlock junk;
    for (int i = 0; i < 300; ++i)
        junk.append ("\x07\xff\x21", 3);
    juce::MemoryBlock truncated (before.getData(), 8);
    const auto deep = "<VORN_TARNELO><MIDI_SETTINGS channel=\"2\"/>" + juce::String::repeatedString ("<a>", 100000);

    const juce::MemoryBlock blobs[] = {
        {},
        junk,
        truncated,
        juce::MemoryBlock (before.getData(), 4),
        wrapXml ("this is not XML <<<"),
        wrapXml (""),
        wrapXml ("<PRESET presetName=\"X\"><MIDI_SETTINGS channel=\"2\"/><MIDI_MAP/>"
                 "<PARAM id=\"plateSize\" value=\"10\"/></PRESET>"),
        wrapXml ("<MIDI_MAP><LINK channel=\"1\" cc=\"1\" param=\"plateSize\"/></MIDI_MAP>"),
        wrapXml (deep),
    };
    for (auto& blob : blobs)
    {
        p.setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_EQ (saveState (p), before);
        expectSameHeld (p.getHeld(), held);
        EXPECT_EQ (p.undoManager.getUndoDescriptions(), history);
        EXPECT_EQ (p.engine.spillCount.load(), spills);
        EXPECT_TRUE (p.getRandomMemory().randomOriginal.has_value());
        EXPECT_TRUE (p.getRandomMemory().atRandomOriginal);
        EXPECT_FALSE (midiMapFile().exists());
    }
    p.setStateInformation (nullptr, 100);
    EXPECT_EQ (saveState (p), before);
}

TEST_F (StateTest, TheIdentityIsTakenAsOneWhileAHostSavesOnItsOwnThread)
{
    VornTarneloProcessor p;
    const VornTarneloProcessor::Held alpha { "ALPHA", 3, 3 }, beta { "BETA", 9, -1 };
    p.setHeld (alpha);

    std::atomic<bool> done { false };
    std::vector<juce::MemoryBlock> saved;
    std::thread host ([&]
    {
        for (int i = 0; i < 300; ++i)
            saved.push_back (saveState (p));
        done = true;
    });
    for (int i = 0; ! done; ++i)
        p.setHeld (i % 2 == 0 ? beta : alpha);
    host.join();

    for (auto& blob : saved)
    {
        auto xml = stateXml (blob);
        ASSERT_NE (xml, nullptr);
        const auto name = xml->getStringAttribute ("presetName");
        const auto& expected = name == "ALPHA" ? alpha : beta;
        EXPECT_EQ (name, expected.name);
        EXPECT_EQ (xml->getIntAttribute ("factory"), expected.program);
        EXPECT_EQ (xml->getIntAttribute ("held"), expected.held);
    }
}

TEST_F (StateTest, ARestoreOnAHostThreadLetsTheRandomMemoryGoAsOne)
{
    // The editor rolls on the message thread while a host restores a project on its own: every
    // read of the memory is whole, either a roll's (original, its identity, shown) or let go.
    VornTarneloProcessor p;
    const auto state = saveState (p);

    std::atomic<bool> done { false };
    std::thread host ([&]
    {
        for (int i = 0; i < 200; ++i)
            restoreState (p, state);
        done = true;
    });
    int rolls = 0, torn = 0;
    for (; ! done || rolls < 100; ++rolls)
    {
        // As the dock does: the memory read, then written back (refused when a restore came between).
        auto memory = p.getRandomMemory();
        memory.randomOriginal.emplace();
        memory.randomOriginal->fill ((float) rolls);
        memory.randomOriginalHeld = VornTarneloProcessor::Held { "ROLL " + juce::String (rolls), rolls, -1 };
        memory.atRandomOriginal = true;
        p.setRandomMemory (memory);

        const auto seen = p.getRandomMemory();
        if (seen.randomOriginal.has_value())
        {
            const float v = seen.randomOriginal->front();
            const bool whole = std::all_of (seen.randomOriginal->begin(), seen.randomOriginal->end(), [v] (float x) { return x == v; })
                               && seen.randomOriginalHeld->name == "ROLL " + juce::String ((int) v) && seen.atRandomOriginal;
            torn += whole ? 0 : 1;
        }
        else
        {
            torn += seen.atRandomOriginal ? 1 : 0;
        }
    }
    host.join();
    EXPECT_EQ (torn, 0) << rolls << " rolls";

    // One roll once the host is done, which nothing can refuse, and a last restore.
    auto memory = p.getRandomMemory();
    memory.randomOriginal.emplace();
    memory.randomOriginalHeld = VornTarneloProcessor::Held { "LAST ROLL", 1, -1 };
    memory.atRandomOriginal = true;
    ASSERT_TRUE (p.setRandomMemory (memory));
    restoreState (p, state);
    EXPECT_FALSE (p.getRandomMemory().randomOriginal.has_value());
    EXPECT_FALSE (p.getRandomMemory().atRandomOriginal);
    EXPECT_TRUE (p.getRandomMemory().randomOriginalHeld.has_value()) << "a restore lets the original go, nothing else";
}
