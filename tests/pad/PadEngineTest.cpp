// The pad engine's settings, its moves in AXES and CORNERS mode, touches, HOLD and the idle end.

#include "CommaLocale.h"
#include "PadFixture.h"

using padtest::GestureCount;
using padtest::PadFixture;

namespace
{
// Drives a real processor's pad by hand: tests set pad settings and axis parameters, run ticks on
// the fixture's clock, then read back the target parameters. An axis change stays pending until a
// tick turns it into target values, either one target per axis or a blend of four corners. The
// first move or a grab opens a touch, which remembers where the targets started. A release, an
// idle spell, a restored state or the engine's end closes that touch. Gesture counters on the
// parameters check that what a touch begins it also ends.
struct PadEngineTest : PadFixture
{
};

// No tick has run when the tree is read, so construction alone must have filled it in. Settings t0
// to t3 hold the axis targets as parameter IDs, c0 to c3 the corner targets and d0 to d3 the
// corner directions.
TEST_F (PadEngineTest, AFreshPadGetsTheExciterWithoutAnUndoStep)
{
    const auto padTree = processor.apvts.state.getChildWithName ("PAD");
    ASSERT_TRUE (padTree.isValid());
    EXPECT_FALSE (padTree.getProperty ("corners"));
    const char* axes[] = { "exciteX", "exciteY", "toneLevel", "toneBeat" };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (padTree.getProperty ("t" + juce::String (i)).toString(), axes[i]);
        EXPECT_EQ (padTree.getProperty ("c" + juce::String (i)).toString(), "");
        EXPECT_FALSE (padTree.getProperty ("d" + juce::String (i)));
        // The tree stores IDs while the engine answers with indices into its parameter list, -1
        // standing for no target.
        EXPECT_EQ (pad.axisTarget (i), pad.targetIndexOf (axes[i]));
        EXPECT_EQ (pad.cornerTarget (i), -1);
    }
    EXPECT_EQ (pad.templateName(), "THE EXCITER");
    EXPECT_FALSE (processor.undoManager.canUndo());

    tick();
    // copyState first flushes parameter values into the tree, so a parameter changed by the tick
    // would show up here as an undo step.
    processor.apvts.copyState();
    EXPECT_FALSE (processor.undoManager.canUndo()) << "the first ticks leave no step either";

    // The settings' defaults.
    EXPECT_TRUE (pad.isOn());
    EXPECT_FALSE (pad.isDriveOn());
    EXPECT_FALSE (pad.isHold());
    EXPECT_FALSE (pad.isCorners());
    EXPECT_EQ (pad.driveRate(), 2);
    EXPECT_EQ (pad.driveShape(), 0);
    EXPECT_FLOAT_EQ (pad.driveSize(), 0.7f);
}

// The cases run in order on one pad and leave their values behind, so at the end "on" is stored as
// "0" and "hold" as "1".
TEST_F (PadEngineTest, SettingsReadFromStrangeValues)
{
    struct Case
    {
        const char* key;
        juce::var stored;
        // A function rather than a value, because the setting has to be read after the case has
        // stored its input, not while the table is built.
        std::function<juce::var()> read;
        juce::var expected;
    };
    // Size falls back to 0.7 when the number is not finite or too large for a float, but text
    // without a number parses to 0 and stays 0. Rate and shape stop at the largest int and are
    // otherwise passed on unlimited, so -7 comes back as -7. A target ID that the pad does not
    // accept reads as -1, even where it names something else, as "padX" does.
    const std::vector<Case> cases {
        { "size", std::numeric_limits<double>::quiet_NaN(), [&] { return pad.driveSize(); }, 0.7f },
        { "size", std::numeric_limits<double>::infinity(), [&] { return pad.driveSize(); }, 0.7f },
        { "size", 1.0e300, [&] { return pad.driveSize(); }, 0.7f },
        { "size", "nonsense", [&] { return pad.driveSize(); }, 0.0f },
        { "size", 0.25, [&] { return pad.driveSize(); }, 0.25f },
        { "rate", 1.0e300, [&] { return pad.driveRate(); }, std::numeric_limits<int>::max() },
        { "rate", "-7", [&] { return pad.driveRate(); }, -7 },
        { "shape", "99999999999999", [&] { return pad.driveShape(); }, std::numeric_limits<int>::max() },
        { "on", "0", [&] { return pad.isOn(); }, false },
        { "hold", "1", [&] { return pad.isHold(); }, true },
        { "t0", "tempo", [&] { return pad.axisTarget (0); }, -1 },
        { "t0", "genRoot", [&] { return pad.axisTarget (0); }, -1 },
        { "t0", "", [&] { return pad.axisTarget (0); }, -1 },
        { "t0", "padX", [&] { return pad.axisTarget (0); }, -1 },
        { "t0", "plateSize", [&] { return pad.axisTarget (0); }, pad.targetIndexOf ("plateSize") },
    };
    for (const auto& c : cases)
    {
        setPad (c.key, c.stored);
        EXPECT_EQ (c.read(), c.expected) << c.key << " = " << c.stored.toString();
    }
    // Axis and corner numbers run from 0 to 3; one outside that range gets the "nothing" answer
    // instead of an out-of-bounds read.
    EXPECT_EQ (pad.axisTarget (-1), -1);
    EXPECT_EQ (pad.cornerTarget (4), -1);
    EXPECT_FALSE (pad.cornerDown (7));

    // The size as text, as a restored state holds it, reads the same in a comma-decimal locale.
    {
        testsupport::CommaLocale comma;
        ASSERT_TRUE (comma.active) << testsupport::CommaLocale::missing();
        // A parse that followed the locale would stop at the point and give 0.
        setPad ("size", "0.45");
        EXPECT_EQ (pad.driveSize(), 0.45f);
    }

    // A pad child that went missing is made again, outside the history.
    processor.apvts.state.removeChild (processor.apvts.state.getChildWithName ("PAD"), nullptr);
    // The last stored value of "on" was "0", so true here shows that the new child starts from the
    // defaults rather than from the lost settings.
    EXPECT_TRUE (pad.isOn());
    EXPECT_TRUE (processor.apvts.state.getChildWithName ("PAD").isValid());
    tick();
    EXPECT_EQ (pad.templateName(), "THE EXCITER");
    EXPECT_FALSE (processor.undoManager.canUndo());
}

TEST_F (PadEngineTest, AxesMoveTheirTargetsToTheAxisValue)
{
    pad.applyTemplate (linearTemplate (false), false);
    setTargets ({ 0.1f, 0.2f, 0.3f, 0.4f });
    tick();

    // A change of 1e-6 or less is no move.
    const float x = axis (0).getValue();
    // Floats near 0.5 lie about 6e-8 apart, so a step of 5e-7 survives the addition and really
    // reaches the threshold test.
    moveAxis (0, x + 0.5e-6f);
    tick();
    EXPECT_EQ (targets()[0], 0.1f);
    EXPECT_FALSE (pad.touching);

    const int countBefore = pad.changeCount.load();
    moveAxis (0, 0.83f);
    moveAxis (2, 0.61f);
    EXPECT_EQ (targets()[0], 0.1f) << "targets move at the tick, not at the change";
    tick();
    // Only the moved axes write: targets 1 and 3 keep 0.2 and 0.4, although their axes stand at
    // other values.
    EXPECT_EQ (targets(), (std::array<float, 4> { 0.83f, 0.2f, 0.61f, 0.4f }));
    EXPECT_GT (pad.changeCount.load(), countBefore);
    EXPECT_TRUE (pad.touching);

    // Nothing more moves until an axis does.
    setTargets ({ 0.5f, 0.5f, 0.5f, 0.5f });
    // The axes still stand at 0.83 and 0.61. A tick that wrote axis positions instead of axis
    // changes would overwrite the values just set from outside.
    tick();
    EXPECT_EQ (targets(), (std::array<float, 4> { 0.5f, 0.5f, 0.5f, 0.5f }));

    // A target with no parameter behind it moves nothing.
    pad.set ("t1", "noSuchParameter");
    moveAxis (1, 0.9f);
    tick();
    EXPECT_EQ (targets()[1], 0.5f);
}

TEST_F (PadEngineTest, WithThePadOffMovesReachNoTarget)
{
    pad.applyTemplate (linearTemplate (false), false);
    setTargets ({ 0.1f, 0.2f, 0.3f, 0.4f });
    setPad ("on", false);
    const int before = pad.changeCount.load();
    moveAxis (0, 0.9f);
    // This tick must take in the new axis position even though it writes no target. Otherwise the
    // 0.9 would still count as a change once the pad is on again.
    tick();
    EXPECT_EQ (targets()[0], 0.1f);
    EXPECT_GT (pad.changeCount.load(), before) << "the panel still follows the dot";
    EXPECT_FALSE (pad.touching);

    setPad ("on", true);
    tick();
    EXPECT_EQ (targets()[0], 0.1f) << "a move the pad ignored is not replayed";
}

// Each corner's weight is the product of the dot's nearness in x and in y, and a target goes that
// share of the way from its start value to 1, or to 0 where the corner pulls down. At (0.25, 1)
// the weights are 0.75, 0.25, 0 and 0, so target 0 becomes 0.2 + 0.8 * 0.75 = 0.8 and target 1
// becomes 0.4 + 0.6 * 0.25 = 0.55.
TEST_F (PadEngineTest, CornersBlendFromTheTouchsStartValues)
{
    struct Case
    {
        float x, y;
        std::array<float, 4> expected;
    };
    // Start values 0.2, 0.4, 0.6, 0.8; corner 3 pulls down.
    const std::vector<Case> cases {
        { 0.0f, 1.0f, { 1.0f, 0.4f, 0.6f, 0.8f } },                                 // on corner 0 (W)
        { 1.0f, 1.0f, { 0.2f, 1.0f, 0.6f, 0.8f } },                                 // corner 1 (X)
        { 0.0f, 0.0f, { 0.2f, 0.4f, 1.0f, 0.8f } },                                 // corner 2 (Y)
        { 1.0f, 0.0f, { 0.2f, 0.4f, 0.6f, 0.0f } },                                 // corner 3 (Z), down
        { 0.5f, 0.5f, { 0.2f + 0.8f / 4, 0.4f + 0.6f / 4, 0.6f + 0.4f / 4, 0.8f - 0.8f / 4 } }, // a quarter of the way
        { 0.25f, 1.0f, { 0.2f + 0.8f * 0.75f, 0.4f + 0.6f * 0.25f, 0.6f, 0.8f } },
    };
    for (const auto& c : cases)
    {
        pad.applyTemplate (linearTemplate (true, { false, false, false, true }), false);
        setTargets ({ 0.2f, 0.4f, 0.6f, 0.8f });
        moveAxis (0, c.x == 0.5f ? 0.49f : 0.5f); // a move first opens the touch at these start values
        moveAxis (1, 0.3f);
        // This tick already shifts the targets towards the intermediate dot. The next one must
        // still blend from the values the touch began with; blending from the shifted ones would
        // add the two moves up.
        tick();
        moveAxis (0, c.x);
        moveAxis (1, c.y);
        tick();
        const auto got = targets();
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR (got[i], c.expected[i], 1e-6f) << "dot " << c.x << ", " << c.y << " target " << i;
        // Closing the touch lets the next case start from its own freshly set values instead of
        // these.
        pad.endTouch();
    }

    // Z and W mean nothing in CORNERS mode.
    pad.endTouch();
    setTargets ({ 0.2f, 0.4f, 0.6f, 0.8f });
    moveAxis (2, 0.77f);
    moveAxis (3, 0.66f);
    tick();
    EXPECT_EQ (targets(), (std::array<float, 4> { 0.2f, 0.4f, 0.6f, 0.8f }));
}

TEST_F (PadEngineTest, ATargetNamedAtSeveralCornersGetsAllTheirPulls)
{
    auto t = linearTemplate (true);
    // exciteX sits at corners 0, 1 and 3, and corner 3 pulls it down; exciteY has corner 2 to
    // itself. In targets() they are entries 0 and 1.
    t.corner = { "exciteX", "exciteX", "exciteY", "exciteX" };
    t.down = { false, false, false, true };
    pad.applyTemplate (t, false);
    setTargets ({ 0.5f, 0.5f, 0.5f, 0.5f });

    // Top edge: corners 0 and 1 each pull half way up: together all the way.
    moveAxis (0, 0.5f + 1e-3f);
    moveAxis (1, 1.0f);
    tick();
    moveAxis (0, 0.5f);
    tick();
    // Both top corners weigh 0.5 here, so the sum is 0.5 + 0.5 * 0.5 + 0.5 * 0.5 = 1.
    EXPECT_NEAR (targets()[0], 1.0f, 1e-6f);
    EXPECT_LE (targets()[0], 1.0f);

    // Centre: three corners of exciteX pull up, up and down by a quarter each.
    moveAxis (1, 0.5f);
    tick();
    EXPECT_NEAR (targets()[0], 0.5f + 0.5f * 0.25f + 0.5f * 0.25f - 0.5f * 0.25f, 1e-6f);
    EXPECT_NEAR (targets()[1], 0.5f + 0.5f * 0.25f, 1e-6f);

    // Every corner on one target, all pulling up: the sum of the weights is 1, clamped.
    t.corner = { "pickLX", "pickLX", "pickLX", "pickLX" };
    t.down = {};
    pad.applyTemplate (t, false);
    // At x = 0.1, y = 0.9 the weights are 0.81, 0.09, 0.09 and 0.01. Rounding can push such a sum
    // just past 1, which is why the upper limit is checked exactly and the value itself with a
    // tolerance.
    for (float x : { 0.1f, 0.37f, 0.93f })
    {
        moveAxis (0, x);
        moveAxis (1, 1.0f - x);
        tick();
        EXPECT_NEAR (targets()[2], 1.0f, 1e-6f) << x;
        EXPECT_LE (targets()[2], 1.0f) << x;
    }
}

TEST_F (PadEngineTest, ReleaseWithHoldOffSpringsBackAndWithHoldOnKeeps)
{
    pad.applyTemplate (linearTemplate (false), false);
    std::vector<juce::AudioProcessorParameter*> watched { &param ("exciteX"), &param ("exciteY"), &param ("pickLX"),
                                                          &param ("pickLY") };
    for (auto* a : pad.axisParams)
        watched.push_back (a);

    for (bool hold : { false, true })
    {
        SCOPED_TRACE (hold ? "HOLD on" : "HOLD off");
        // Made anew in each round, so the totals of 8 below count one grab and one release.
        GestureCount gestures (watched);
        pad.set ("hold", hold);
        moveAxis (0, 0.5f);
        moveAxis (1, 0.5f);
        moveAxis (2, 0.3f);
        tick();
        // Ends the touch that placing the axes opened. The grab below then begins its own, with
        // the dot at (0.5, 0.5) and the target values set next as what a release goes back to.
        pad.endTouch();
        setTargets ({ 0.1f, 0.2f, 0.3f, 0.4f });

        pad.grab();
        EXPECT_TRUE (pad.touching);
        EXPECT_EQ (gestures.total (gestures.begins), 8) << "four targets and four pad parameters";
        moveAxis (0, 0.9f);
        moveAxis (1, 0.05f);
        moveAxis (2, 0.7f);
        tick();
        // Longer than the 400 ms after which a touch without a hand would end.
        tick (500.0);
        EXPECT_TRUE (pad.touching) << "no idle end under a hand";
        EXPECT_EQ (targets(), (std::array<float, 4> { 0.9f, 0.05f, 0.7f, 0.4f }));

        pad.release();
        EXPECT_FALSE (pad.touching);
        EXPECT_TRUE (pad.touched.empty());
        EXPECT_TRUE (gestures.balanced());
        EXPECT_EQ (gestures.total (gestures.ends), 8);
        if (hold)
        {
            EXPECT_EQ (targets(), (std::array<float, 4> { 0.9f, 0.05f, 0.7f, 0.4f }));
            EXPECT_EQ (axis (0).getValue(), 0.9f);
        }
        else
        {
            EXPECT_EQ (targets(), (std::array<float, 4> { 0.1f, 0.2f, 0.3f, 0.4f }));
            EXPECT_EQ (axis (0).getValue(), 0.5f);
            EXPECT_EQ (axis (1).getValue(), 0.5f);
            // Its target does return, to 0.3, so axis and target now disagree. The tick below must
            // not read that as a move and push the target back to 0.7.
            EXPECT_EQ (axis (2).getValue(), 0.7f) << "Z stays where it is";
        }
        tick();
        EXPECT_FALSE (pad.touching) << "the write-back is no new move";
        if (! hold)
            EXPECT_EQ (targets(), (std::array<float, 4> { 0.1f, 0.2f, 0.3f, 0.4f }));
        pad.release();
        EXPECT_TRUE (gestures.balanced()) << "a second release does nothing";
    }
}

TEST_F (PadEngineTest, AnIdleTouchEndsAfter400MsAndOpensNoGestures)
{
    pad.applyTemplate (linearTemplate (false), false);
    std::vector<juce::AudioProcessorParameter*> watched { &param ("exciteX"), &param ("exciteY"), &param ("pickLX"),
                                                          &param ("pickLY") };
    GestureCount gestures (watched);

    moveAxis (0, 0.8f); // as host automation does: no gesture
    tick();
    EXPECT_TRUE (pad.touching);
    const double moved = now;
    // The clock is set directly from here on, so each tick falls at an exact distance from the
    // last move.
    now = moved + 399.0;
    pad.tick (now);
    now = moved + 400.0;
    pad.tick (now);
    EXPECT_TRUE (pad.touching) << "400 ms is not more than 400 ms";
    now = moved + 401.0;
    pad.tick (now);
    EXPECT_FALSE (pad.touching);
    // An idle end differs from a release with HOLD off: it closes the touch without writing the
    // start values back.
    EXPECT_EQ (targets()[0], 0.8f) << "the targets keep their values";
    EXPECT_EQ (gestures.total (gestures.begins), 0) << "automation opens no gesture on the targets";
    EXPECT_TRUE (gestures.balanced());

    // A hand takes over a touch that automation opened: its gestures open then, and close at the release.
    moveAxis (0, 0.6f);
    tick();
    // The touch is already open, so the grab cannot rely on opening one to begin the gestures; it
    // has to begin them for the four targets itself.
    pad.grab();
    EXPECT_EQ (gestures.total (gestures.begins), 4);
    pad.grab();
    EXPECT_EQ (gestures.total (gestures.begins), 4) << "a second grab opens nothing";
    moveAxis (0, 0.7f);
    tick();
    pad.set ("hold", true);
    pad.release();
    EXPECT_EQ (gestures.total (gestures.ends), 4);
    EXPECT_TRUE (gestures.balanced());
}

TEST_F (PadEngineTest, TheEngineEndsOpenGesturesWhenItGoes)
{
    auto& p = param ("exciteX");
    GestureCount gestures ({ &p, &axis (0) });
    {
        // A copy, since the constructor takes the setup over and the fixture's own engine still
        // needs its own.
        auto setup = pad.setup;
        vorn::pad::Engine second (processor.apvts, std::move (setup));
        second.grab();
        // One for the axis and one for its target, exciteX being what a fresh pad puts on axis 0.
        EXPECT_EQ (gestures.total (gestures.begins), 2);
    }
    // The second engine was destroyed at the closing brace without a release, while the counter,
    // declared outside, was still listening.
    EXPECT_TRUE (gestures.balanced());
}

TEST_F (PadEngineTest, ARestoredStateIsTakenInWithoutMovingATarget)
{
    // A state whose pad blends corners, with the dot elsewhere.
    juce::MemoryBlock saved;
    {
        // The inner block destroys this processor before the restore; only the saved bytes live
        // on.
        VornTarneloProcessor other;
        other.padEngine->applyTemplate (linearTemplate (true), false);
        other.padEngine->axisParams[0]->setValueNotifyingHost (0.9f);
        other.padEngine->axisParams[1]->setValueNotifyingHost (0.7f);
        other.getStateInformation (saved);
    }

    // Here the hand holds the dot, in AXES mode.
    std::vector<juce::AudioProcessorParameter*> watched { &param ("exciteX"), &param ("exciteY"), &param ("toneLevel"),
                                                          &param ("toneBeat") };
    GestureCount gestures (watched);
    pad.grab();
    moveAxis (0, 0.2f);
    tick();

    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    // Read after the restore but before the tick, so that a difference can come only from the pad
    // acting on the restored dot.
    const auto restored = targets();
    tick();
    EXPECT_EQ (targets(), restored) << "the restored pad values move nothing";
    EXPECT_TRUE (pad.isCorners());
    EXPECT_EQ (pad.home, juce::Point<float> (0.9f, 0.7f));
    // No release has been called yet, so it is the tick after the restore that closed the touch.
    EXPECT_EQ (gestures.total (gestures.ends), gestures.total (gestures.begins)) << "the touch's gestures ended";
    EXPECT_FALSE (processor.undoManager.canUndo());

    // The next move blends the restored corners.
    pad.release();
    moveAxis (0, 0.0f);
    moveAxis (1, 1.0f);
    tick();
    // At (0, 1) corner 0 has the full weight and the others none, so exciteX goes all the way up
    // while exciteY keeps its restored value.
    EXPECT_EQ (targets()[0], 1.0f);
    EXPECT_EQ (targets()[1], restored[1]);
}

TEST_F (PadEngineTest, EverySettingOfThePadComesBackFromAState)
{
    // The pad's twenty settings, each off its default, written as the panel and the menus write them.
    const std::pair<const char*, juce::var> settings[] = {
        { "on", false },          { "corners", true },        { "hold", true },          { "drive", true },
        { "rate", 3 },            { "shape", 2 },             { "size", 0.25 },          { "template", "MINE" },
        { "t0", "plateSize" },    { "t1", "plateBright" },    { "t2", "plateDecay" },    { "t3", "plateGong" },
        { "c0", "spaceMix" },     { "c1", "ecoMix" },         { "c2", "outPlate" },      { "c3", "saltJump" },
        { "d0", true },           { "d1", true },             { "d2", true },            { "d3", true },
    };
    for (const auto& [key, value] : settings)
        pad.set (key, value);
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    VornTarneloProcessor other;
    other.setStateInformation (saved.getData(), (int) saved.getSize());
    other.padEngine->tick (now); // the pad takes a restored state in at its next tick
    const auto restored = other.apvts.state.getChildWithName ("PAD");
    for (const auto& [key, value] : settings)
        EXPECT_EQ (restored[key].toString(), value.toString()) << key;
    // Catches a setting that the table above does not cover: a new property needs a row there as
    // well as a new count here.
    EXPECT_EQ (restored.getNumProperties(), 20);
}

TEST_F (PadEngineTest, ValueTextOfATarget)
{
    const int n = (int) pad.setup.params.size();
    EXPECT_EQ (pad.valueText (-1, 0.5f), "");
    // n is one past the last index, the first that must be refused at the upper end.
    EXPECT_EQ (pad.valueText (n, 0.5f), "");

    const int size = pad.targetIndexOf ("plateSize");
    auto& p = *pad.setup.params[(size_t) size];
    // The parameter works on 0..1, so 440 is converted first and the text must lead back to it.
    const auto text = pad.valueText (size, p.convertTo0to1 (440.0f));
    EXPECT_TRUE (text.endsWith ("Hz")) << text;
    // Fails if the unit is added to a text that already carries it.
    EXPECT_FALSE (text.endsWith ("Hz Hz")) << text;
    EXPECT_TRUE (text.startsWith ("440")) << text;

    const int level = pad.targetIndexOf ("toneLevel");
    EXPECT_EQ (pad.valueText (level, 0.5f), pad.setup.params[(size_t) level]->getText (0.5f, 12).trim());
}
} // namespace
