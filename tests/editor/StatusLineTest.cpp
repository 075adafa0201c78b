// The status line: a message lives five seconds (longer while a MIDI learn is armed), and the
// standing hint the timer chooses when nothing is said.

#include "EditorProbe.h"

using namespace vorn::tarnelo;
using StatusLine = editortest::EditorFixture;

TEST_F (StatusLine, AMessageGoesAfterFiveSecondsUnlessALearnIsArmed)
{
    // The fake clock is switched on and set before say, so that the age of the message is counted
    // from a known start.
    probe.useFakeClock();
    EditorProbe::now = 50000;
    editor->say ("PRESET  |  ONE");
    EXPECT_EQ (probe.status(), "PRESET  |  ONE");

    // The limit itself still belongs to the message: at 55000 it is exactly 5000 ms old and stays,
    // at 55001 the next tick clears it. Moving the clock clears nothing; a tick has to follow.
    EditorProbe::now += 5000;
    probe.tick();
    EXPECT_EQ (probe.status(), "PRESET  |  ONE");
    EditorProbe::now += 1;
    probe.tick();
    EXPECT_EQ (probe.status(), juce::String());

    // A new message restarts the five seconds.
    editor->say ("A");
    // At the tick A would be 8000 ms old but B is only 4000, so B is still there only if the
    // second say took a new start time.
    EditorProbe::now += 4000;
    editor->say ("B");
    EditorProbe::now += 4000;
    probe.tick();
    EXPECT_EQ (probe.status(), "B");

    // While a learn is armed the message stays, however old; it goes at the first tick after.
    processor.midiMap->learnTarget = 14;
    // B is now 64000 ms old, far past the limit, so only the armed target 14 can be holding it.
    EditorProbe::now += 60000;
    probe.tick();
    EXPECT_EQ (probe.status(), "B");
    // -1 means that no learn is armed. The clock stands still here: the message is already too
    // old, and the next tick is enough to clear it.
    processor.midiMap->learnTarget = -1;
    probe.tick();
    EXPECT_EQ (probe.status(), juce::String());
}

TEST_F (StatusLine, TheClockMayWrapAround)
{
    probe.useFakeClock();
    // The message starts 1001 ms before the 32-bit counter returns to 0. Its age must therefore
    // come from an unsigned difference: 1001 + 3000 = 4001 ms at the first tick.
    EditorProbe::now = 0xffffffffu - 1000;
    editor->say ("X");
    EditorProbe::now = 3000; // 4001 ms later
    probe.tick();
    EXPECT_EQ (probe.status(), "X");
    // 1001 + 4001 = 5002 ms, just past the limit although the clock reads less than at the start.
    EditorProbe::now = 4001;
    probe.tick();
    EXPECT_EQ (probe.status(), juce::String());
}

namespace
{
const char* const manoHint = "MANO IS ON THE PLATE: LIFT IT (DOUBLE-CLICK THE PLATE, OR THE MANO KEY) TO PLAY";
const char* const waitsHint = "THE GENERATOR WAITS FOR PLAY (WITH PLAY)  |  PLAY A NOTE, OR CLICK THE PLATE";
const char* const offHint = "GENERADOR OFF: PLAY A NOTE, OR CLICK THE PLATE";
const char* const noSaltHint = "NO SALT ON THE PLATE (SAL)";
const char* const fallenHint = "THE SALT HAS FALLEN OFF: SPILL POURS MORE";
const char* const outputHint = "OUTPUT ALL THE WAY DOWN (SALIDA)";

// The defaults describe a plate with nothing to report, so a case changes just the values that
// call for its hint. The floats go to parameters, the other fields and topLevel to the engine's
// picture.
struct Situation
{
    float mano = 0, genOn = 1, withPlay = 0, saltOn = 1, amount = 0.5f, output = 0;
    bool running = true;
    int tones = 0;
    float topLevel = 0;
    int grains = 100;
};

// Writes every field, changed or not, because the cases share one editor and a value left from the
// case before could choose the wrong hint.
void apply (editortest::EditorFixture& f, const Situation& s)
{
    f.setPlain (pid::plateHand, s.mano);
    f.setPlain (pid::genOn, s.genOn);
    f.setPlain (pid::genWithPlay, s.withPlay);
    f.setPlain (pid::saltOn, s.saltOn);
    f.setPlain (pid::saltAmount, s.amount);
    f.setPlain (pid::outOutput, s.output);
    f.writePicture ([&] (PlatePicture& p) {
        p.running = s.running;
        p.toneCount = s.tones;
        p.topLevel = s.topLevel;
        p.grainCount = s.grains;
    });
}
} // namespace

TEST_F (StatusLine, TheFirstHintThatAppliesWins)
{
    struct Case
    {
        const char* what;
        Situation s;
        const char* hint;
    };
    auto with = [] (auto change) { Situation s; change (s); return s; };
    // Cases often break several conditions at once to fix the order: the hand first, then the
    // silent generator, missing salt, fallen salt and the output. In "waiting, but a note sounds",
    // two tones rule out the waiting hint, so the salt switched off decides.
    const Case cases[] = {
        { "everything at once", with ([] (Situation& s) { s.mano = 1; s.withPlay = 1; s.running = false; s.saltOn = 0; s.grains = 0; s.output = -24; }), manoHint },
        { "waiting for play", with ([] (Situation& s) { s.withPlay = 1; s.running = false; s.saltOn = 0; }), waitsHint },
        { "waiting, but a note sounds", with ([] (Situation& s) { s.withPlay = 1; s.running = false; s.tones = 2; s.saltOn = 0; }), noSaltHint },
        { "with play while the song plays", with ([] (Situation& s) { s.withPlay = 1; s.grains = 0; }), fallenHint },
        { "generator off and nothing rings", with ([] (Situation& s) { s.genOn = 0; s.saltOn = 0; }), offHint },
        { "generator off but the plate rings", with ([] (Situation& s) { s.genOn = 0; s.topLevel = 0.5f; s.amount = 0.004f; }), noSaltHint },
        { "generator off, a MIDI note sounds", with ([] (Situation& s) { s.genOn = 0; s.tones = 1; s.output = -24; }), outputHint },
        { "salt off", with ([] (Situation& s) { s.saltOn = 0; s.grains = 0; }), noSaltHint },
        { "just below the smallest amount", with ([] (Situation& s) { s.amount = 0.0049f; }), noSaltHint },
        { "the salt fell off", with ([] (Situation& s) { s.grains = 0; s.output = -24; }), fallenHint },
        { "output down", with ([] (Situation& s) { s.output = -23.5f; }), outputHint },
        { "output nearly down", with ([] (Situation& s) { s.output = -22.9f; }), "" },
        { "all is well", Situation(), "" },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        apply (*this, c.s);
        probe.tick();
        EXPECT_EQ (probe.hint(), juce::String (c.hint));
    }
}

TEST (StatusLineStandalone, NeverWaitsForPlay)
{
    editortest::SettingsFile settings;
    // The AudioProcessor constructor reads this type, so it must be set before the processor is
    // built, and put back straight after so that later processors are not standalone too.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    VornTarneloProcessor processor;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    VornTarneloEditor editor (processor);
    EditorProbe probe (editor);

    processor.setParameterPlain (pid::plateHand, 0);
    processor.setParameterPlain (pid::genOn, 1);
    processor.setParameterPlain (pid::genWithPlay, 1);
    processor.setParameterPlain (pid::saltOn, 1);
    processor.setParameterPlain (pid::saltAmount, 0.5f);
    processor.setParameterPlain (pid::outOutput, 0);
    {
        // The inner scope gives the lock back before the tick. A SpinLock is not re-entrant, so
        // taking it again on this thread while it is held would hang.
        const juce::SpinLock::ScopedLockType lock (processor.engine.pictureLock);
        processor.engine.picture.grainCount = 10;
    }
    probe.tick();
    EXPECT_EQ (probe.hint(), juce::String());
    EXPECT_NE (probe.readouts().generator2.text, "WAITS: PRESS PLAY (WITH PLAY)");
}
