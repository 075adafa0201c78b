#include "ProcessorFixture.h"
#include "sound/FactoryPresets.h"
#include <gtest/gtest.h>

using namespace testsupport;
using vorn::tarnelo::getFactoryPresets;
using vorn::tarnelo::getParamSpec;
using vorn::tarnelo::UndoStepNames;
namespace pid = vorn::tarnelo::pid;

namespace
{
struct ProgramsTest : ::testing::Test
{
    NoMapFile noMap;
    VornTarneloProcessor p;

    std::array<float, 95> normalised()
    {
        std::array<float, 95> v {};
        for (int i = 0; i < 95; ++i)
            v[(size_t) i] = p.getParameters()[i]->getValue();
        return v;
    }

    /** What the engine reads: the plain values as the parameter tree holds them. */
    std::array<float, 91> rawValues()
    {
        std::array<float, 91> v {};
        for (int i = 0; i < 91; ++i)
            v[(size_t) i] = p.raw[(size_t) i]->load();
        return v;
    }

    vorn::tarnelo::Values plainValues()
    {
        vorn::tarnelo::Values v {};
        for (int i = 0; i < 91; ++i)
            v[(size_t) i] = plainOf (*p.params[(size_t) i]);
        return v;
    }

    void expectHeld (const VornTarneloProcessor::Held& expected)
    {
        const auto h = p.getHeld();
        EXPECT_EQ (h.name, expected.name);
        EXPECT_EQ (h.program, expected.program);
        EXPECT_EQ (h.held, expected.held);
    }

    static void expectNear (const std::array<float, 95>& a, const std::array<float, 95>& b)
    {
        for (size_t i = 0; i < a.size(); ++i)
            EXPECT_NEAR (a[i], b[i], 1e-6f) << i;
    }

    int spills() const { return p.engine.spillCount.load(); }
};

/** Counts the change gestures and value changes that reach the host. */
struct HostEar : juce::AudioProcessorParameter::Listener
{
    explicit HostEar (VornTarneloProcessor& proc) : p (proc)
    {
        for (auto* param : p.params)
            param->addListener (this);
    }
    ~HostEar() override
    {
        for (auto* param : p.params)
            param->removeListener (this);
    }
    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool starting) override { gestures += starting ? 1 : 0; }

    VornTarneloProcessor& p;
    int changes = 0, gestures = 0;
};
} // namespace

TEST_F (ProgramsTest, TheHostSeesTheFactoryPresetsAsPrograms)
{
    const auto& presets = getFactoryPresets();
    EXPECT_EQ (p.getNumPrograms(), 125);
    EXPECT_EQ (p.getProgramName (0), presets.front().name);
    EXPECT_EQ (p.getProgramName (124), presets.back().name);
    EXPECT_EQ (p.getProgramName (-1), "");
    EXPECT_EQ (p.getProgramName (125), "");
    p.changeProgramName (3, "RENAMED");
    EXPECT_EQ (p.getProgramName (3), presets[3].name);
    EXPECT_EQ (p.getCurrentProgram(), 0);
}

TEST_F (ProgramsTest, SetCurrentProgramLoadsOnceAndNeverReplacesTheCurrentSound)
{
    // The host re-sending the current program right after construction changes nothing.
    p.setCurrentProgram (0);
    EXPECT_FALSE (p.undoManager.canUndo());
    EXPECT_EQ (spills(), 0);
    expectHeld ({ "INIT", 0, -1 });

    const auto& seven = getFactoryPresets()[7];
    p.setCurrentProgram (7);
    expectHeld ({ seven.name, 7, 7 });
    EXPECT_EQ (p.getCurrentProgram(), 7);
    EXPECT_EQ (undoLabels (p), juce::StringArray ("PRESET  " + seven.name));
    EXPECT_EQ (spills(), 1);

    // The step's name is its label, the character 31 and the time in milliseconds.
    const auto name = p.undoManager.getUndoDescription();
    const int at = name.indexOfChar (31);
    ASSERT_GT (at, 0);
    EXPECT_EQ (name.substring (at + 1).length(), 13);
    EXPECT_TRUE (name.substring (at + 1).containsOnly ("0123456789"));

    // Again, and again after the user has edited the sound: nothing.
    p.setCurrentProgram (7);
    p.setParameterPlain (pid::plateSize, 640.0f);
    p.apvts.copyState();
    const auto edited = normalised();
    const int steps = p.undoManager.getUndoDescriptions().size();
    p.setCurrentProgram (7);
    EXPECT_EQ (normalised(), edited);
    EXPECT_EQ (p.undoManager.getUndoDescriptions().size(), steps);
    EXPECT_EQ (spills(), 1);

    // A user preset leaves program 0 current and holds no factory preset: the host sending
    // program 0 again must not replace it either.
    p.setHeld ({ "MINE", 0, -1 });
    p.setCurrentProgram (0);
    EXPECT_EQ (normalised(), edited);
    expectHeld ({ "MINE", 0, -1 });

    // Out of range: passed on and ignored.
    p.setCurrentProgram (200);
    p.setCurrentProgram (-1);
    EXPECT_EQ (normalised(), edited);
    EXPECT_EQ (spills(), 1);
}

TEST_F (ProgramsTest, LoadingFromTheEditorTwiceMakesTwoStepsAndPoursTwice)
{
    p.loadFactoryPreset (7);
    const auto loaded = normalised();
    p.loadFactoryPreset (7);
    EXPECT_EQ (p.undoManager.getUndoDescriptions().size(), 2);
    EXPECT_EQ (spills(), 2);

    // The second step holds only the identity: undoing it changes no value.
    p.undoManager.undo();
    EXPECT_EQ (normalised(), loaded);
    expectHeld ({ getFactoryPresets()[7].name, 7, 7 });
}

TEST_F (ProgramsTest, EveryPresetLoadsItsValuesAndKeepsTheTempo)
{
    p.setParameterPlain (pid::tempo, 97.0f);
    const float tempo = p.raw[pid::tempo]->load();
    const auto& presets = getFactoryPresets();
    for (int i = 0; i < (int) presets.size(); ++i)
    {
        p.loadFactoryPreset (i);
        EXPECT_EQ (p.raw[pid::tempo]->load(), tempo) << presets[(size_t) i].name;
        for (int j = 0; j < 91; ++j)
            if (j != pid::tempo)
                EXPECT_NEAR (p.params[(size_t) j]->getValue(), p.params[(size_t) j]->convertTo0to1 (presets[(size_t) i].values[(size_t) j]), 1e-6f)
                    << presets[(size_t) i].name << " " << getParamSpec (j).id;
        expectHeld ({ presets[(size_t) i].name, i, i });
    }

    // Out of range: nothing at all.
    const auto before = normalised();
    const int steps = p.undoManager.getUndoDescriptions().size();
    const int poured = spills();
    p.loadFactoryPreset (200);
    p.loadFactoryPreset (125);
    p.loadFactoryPreset (-1);
    EXPECT_EQ (normalised(), before);
    EXPECT_EQ (p.undoManager.getUndoDescriptions().size(), steps);
    EXPECT_EQ (spills(), poured);
}

TEST_F (ProgramsTest, UndoBringsBackTheSoundWithItsNameAndRedoThePreset)
{
    EXPECT_FALSE (p.undoManager.canUndo()) << "a fresh instance has no undo step";

    p.setParameterPlain (pid::plateSize, 321.0f);
    p.setHeld ({ "MINE", 0, -1 });
    p.apvts.copyState();
    p.undoManager.clearUndoHistory();
    const auto mine = normalised();

    p.loadFactoryPreset (33);
    const auto preset = normalised();
    rememberRolls (p, false);

    ASSERT_TRUE (p.undoManager.undo());
    expectNear (normalised(), mine);
    expectHeld ({ "MINE", 0, -1 });
    EXPECT_FALSE (p.undoManager.canUndo()) << "one step only";

    // Bringing the tree up to date after an undo records nothing, so redo stays possible.
    p.apvts.copyState();
    ASSERT_TRUE (p.undoManager.canRedo());
    ASSERT_TRUE (p.undoManager.redo());
    expectNear (normalised(), preset);
    expectHeld ({ getFactoryPresets()[33].name, 33, 33 });

    // The same for every preset, each loaded over the one before: undo and redo give back
    // exactly the values the engine had.
    for (int i = 0; i < p.getNumPrograms(); ++i)
    {
        const auto was = rawValues();
        p.loadFactoryPreset (i);
        const auto now = rawValues();
        ASSERT_TRUE (p.undoManager.undo());
        ASSERT_EQ (rawValues(), was) << i;
        p.apvts.copyState();
        ASSERT_TRUE (p.undoManager.canRedo()) << i;
        ASSERT_TRUE (p.undoManager.redo());
        ASSERT_EQ (rawValues(), now) << i;
        expectHeld ({ getFactoryPresets()[(size_t) i].name, i, i });
    }
}

TEST_F (ProgramsTest, AWholeSoundEditIsOneNamedStepAndTheWayBackCarriesItsName)
{
    const auto original = plainValues();
    const auto originalHeld = p.getHeld();

    // A roll: new values for most parameters, one named step.
    juce::Random random (1234);
    auto rolled = original;
    for (int i = 0; i < 91; ++i)
    {
        const auto& row = getParamSpec (i);
        if (i != pid::tempo)
            rolled[(size_t) i] = row.min + random.nextFloat() * (row.max - row.min);
    }
    p.setValues (rolled, UndoStepNames::name ("RANDOM"));
    EXPECT_EQ (undoLabels (p), juce::StringArray ("RANDOM"));
    const auto afterRoll = normalised();
    const auto rolledHeld = p.getHeld();

    // The way back: the original values and identity, one step named "ORIGINAL".
    const auto before = p.getHeld();
    p.setValues (original, UndoStepNames::name ("ORIGINAL"));
    p.setHeld (originalHeld);
    p.addHeldStep (before);
    EXPECT_EQ (undoLabels (p), juce::StringArray ({ "ORIGINAL", "RANDOM" }));

    p.undoManager.undo();
    expectNear (normalised(), afterRoll);
    expectHeld (rolledHeld);
    p.undoManager.undo();
    for (int i = 0; i < 91; ++i)
        EXPECT_NEAR (p.params[(size_t) i]->getValue(), p.params[(size_t) i]->convertTo0to1 (original[(size_t) i]), 1e-6f)
            << getParamSpec (i).id;
}

TEST_F (ProgramsTest, SetValuesTouchesOnlyWhatReallyChanges)
{
    HostEar ear (p);

    // The same settings, read back through the plain values with some rounding noise: 160.00002 Hz
    // is the same normalised position as 160 Hz, and 8.3 steps snaps to the 8 that is there.
    auto same = plainValues();
    same[pid::plateSize] = std::nextafter (same[pid::plateSize], 2000.0f);
    same[pid::granLength] = same[pid::granLength] + 0.3f;
    p.setValues (same, UndoStepNames::name ("SAME"));
    EXPECT_EQ (ear.gestures, 0);
    EXPECT_EQ (ear.changes, 0);
    EXPECT_FALSE (p.undoManager.canUndo());

    // Non-finite entries leave their parameters alone.
    auto odd = plainValues();
    odd[pid::plateSize] = std::numeric_limits<float>::quiet_NaN();
    odd[pid::toneLevel] = std::numeric_limits<float>::infinity();
    p.setValues (odd, UndoStepNames::name ("ODD"));
    EXPECT_EQ (ear.changes, 0);
    EXPECT_TRUE (std::isfinite (p.raw[pid::plateSize]->load()));

    // One real change: one gesture, one step; values beyond the range are clamped.
    auto one = plainValues();
    one[pid::plateSize] = 5000.0f;
    p.setValues (one, UndoStepNames::name ("ONE"));
    EXPECT_EQ (ear.gestures, 1);
    EXPECT_EQ (p.raw[pid::plateSize]->load(), getParamSpec (pid::plateSize).max);
    EXPECT_EQ (undoLabels (p), juce::StringArray ("ONE"));
}

TEST_F (ProgramsTest, AnIdentityStepWithoutValueChangesIsStillANamedStep)
{
    const auto before = p.getHeld();
    p.setValues (plainValues(), UndoStepNames::name ("PRESET  SAME"));
    p.setHeld ({ "SAME", 0, -1 });
    p.addHeldStep (before);
    EXPECT_EQ (undoLabels (p), juce::StringArray ("PRESET  SAME"));
    p.undoManager.undo();
    expectHeld ({ "INIT", 0, -1 });
    p.undoManager.redo();
    expectHeld ({ "SAME", 0, -1 });
}
