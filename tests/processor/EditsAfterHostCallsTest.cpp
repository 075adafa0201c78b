// A host's call on its own thread (a program change) sets the values at once; the message thread
// takes the call in at a later turn. What was written after the call meanwhile (a user's edit, a
// VST3 host's own set of a parameter for its next block) stays, and the take-in moves no value
// the call set.

#include "CrossingCall.h"
#include "HostThreadFixture.h"
#include "sound/FactoryPresets.h"

using namespace testsupport;
namespace pid = vorn::tarnelo::pid;

namespace editsafter
{
/** Every parameter's value (normalised, by the processor's index). */
std::vector<float> soundOf (VornTarneloProcessor& p)
{
    std::vector<float> sound;
    for (auto* param : p.getParameters())
        sound.push_back (param->getValue());
    return sound;
}

/** Whether the processor holds `sound` (a value may read back a hair off the one it was set to). */
bool holds (VornTarneloProcessor& p, const std::vector<float>& sound)
{
    const auto now = soundOf (p);
    for (size_t i = 0; i < now.size(); ++i)
        if (std::abs (now[i] - sound[i]) > 1.0e-6f)
            return false;
    return true;
}

/** Whether one of the two newest steps of the history is the load of preset `program`. */
bool programStepIn (VornTarneloProcessor& p, int program)
{
    const auto labels = undoLabels (p);
    const auto label = "PRESET  " + presetAt (program).name;
    return (labels.size() > 0 && labels[0] == label) || (labels.size() > 1 && labels[1] == label);
}

/** A parameter's range holds a plain value only as closely as a float's normalised position allows:
    what a parameter holds once set to `plain` (as a load from the preset bar leaves it). `scratch`
    is a parameter of the same row on an instance of its own. */
float heldOnceSet (juce::RangedAudioParameter& scratch, float plain)
{
    scratch.setValue (scratch.convertTo0to1 (plain));
    return plainOf (scratch);
}

/** Whether a parameter holding `plain` as a load leaves it moves when set to the normalised value
    it reports: a value whose plain -> normalised -> plain round trip is not where it started. */
bool movedBySettingItsOwnValue (juce::RangedAudioParameter& scratch, float plain)
{
    const float held = heldOnceSet (scratch, plain);
    scratch.setValue (scratch.getValue());
    return plainOf (scratch) != held;
}

/** The parameters (rows, tempo excepted) that do not hold preset `program`'s value: exactly, or,
    where the range cannot hold it exactly, as a load leaves it. */
juce::String offThePreset (VornTarneloProcessor& p, VornTarneloProcessor& scratch, int program)
{
    juce::String off;
    for (int i = 0; i < vorn::tarnelo::numParams; ++i)
    {
        if (i == pid::tempo) // a preset never moves the tempo
            continue;
        const float wanted = presetAt (program).values[(size_t) i];
        const float held = plainOf (*p.params[(size_t) i]);
        if (held != wanted && held != heldOnceSet (*scratch.params[(size_t) i], wanted))
            off << p.params[(size_t) i]->getName (30) << " holds " << juce::String (held, 6) << " for "
                << juce::String (wanted, 6) << "; ";
    }
    return off;
}
} // namespace editsafter

TEST (EditsAfterHostCalls, AUsersEditRightAfterAHostsProgramChangeStaysWhileTheHostSaves)
{
    // The host saves on its thread all along, so the message thread often meets a save under way
    // when it would take the program change in before the edit: the change then goes in at a
    // later turn, after the edit, and must neither set the edit back nor tell the host its own
    // value over it. Undo takes the edit back first, then the program change.
    NoMapFile noMap;
    VornTarneloProcessor p;
    p.loadFactoryPreset (5);
    turnTheMessageLoop (30);
    HostEars ears (p);

    constexpr int rounds = 300;
    const int editedRows[] = { pid::plateSize, pid::toneLevel, pid::exciteX, pid::saltAmount, pid::toneDecay, pid::spaceMix };
    juce::Random random (0x5eed);
    int round = 0, lost = 0, hostHeardOther = 0, notTakenIn = 0, undoneWrong = 0, redoneWrong = 0;
    int lastPrograms[2] = { 5, 5 };
    std::atomic<bool> roundsDone { false };
    std::atomic<int> saves { 0 };
    juce::String firstLoss;

    whileTheHostRuns ([&]
    {
        while (! roundsDone.load())
        {
            saveState (p);
            saves.fetch_add (1);
        }
    },
    [&]
    {
        if (round == rounds)
        {
            roundsDone = true;
            turnTheMessageLoop (0);
            return;
        }

        // Never the program shown, nor one whose step could be taken for the last round's.
        int program = 0;
        do
            program = random.nextInt (p.getNumPrograms());
        while (program == p.getCurrentProgram() || presetAt (program).name == presetAt (lastPrograms[0]).name
               || presetAt (program).name == presetAt (lastPrograms[1]).name);
        lastPrograms[1] = lastPrograms[0];
        lastPrograms[0] = program;

        const auto before = editsafter::soundOf (p);
        std::thread ([&] { p.setCurrentProgram (program); }).join();
        const auto programmed = editsafter::soundOf (p);

        const int row = editedRows[round % (int) std::size (editedRows)];
        auto& param = *p.params[(size_t) row];
        float to = 0.0f;
        do
            to = random.nextFloat();
        while (std::abs (to - param.getValue()) < 0.05f);
        p.undoManager.beginNewTransaction();
        p.setParameterPlain (row, param.convertFrom0to1 (to));
        const float edit = param.getValue();

        for (int turns = 0; turns < 500 && ! editsafter::programStepIn (p, program); ++turns)
            turnTheMessageLoop (1);
        turnTheMessageLoop (1);
        ++round;
        if (! editsafter::programStepIn (p, program))
        {
            notTakenIn = round; // the rounds after it would measure nothing
            round = rounds;
            return;
        }

        if (param.getValue() != edit)
        {
            if (lost++ == 0)
                firstLoss << "round " << round << ": " << param.getName (30) << " edited to "
                          << juce::String (param.convertFrom0to1 (edit), 6) << " after PRESET  "
                          << presetAt (program).name << " holds " << juce::String (plainOf (param), 6);
        }
        if (std::abs (ears.lastHeard[(size_t) param.getParameterIndex()].load() - edit) > 1.0e-6f)
            ++hostHeardOther;

        const auto edited = editsafter::soundOf (p);
        p.undoManager.undo();
        bool undoneRight = editsafter::holds (p, programmed) && p.getCurrentProgram() == program;
        p.undoManager.undo();
        undoneRight = undoneRight && editsafter::holds (p, before);
        undoneWrong += undoneRight ? 0 : 1;
        p.undoManager.redo();
        p.undoManager.redo();
        if (! editsafter::holds (p, edited))
        {
            ++redoneWrong;
            // The next round starts from the edited sound whatever the history did.
            for (size_t i = 0; i < edited.size(); ++i)
                p.getParameters()[(int) i]->setValueNotifyingHost (edited[i]);
            p.apvts.flush();
        }
    });

    EXPECT_EQ (lost, 0) << "edits lost of " << rounds << " (first: " << firstLoss << ")";
    EXPECT_EQ (hostHeardOther, 0) << "rounds whose edit the host did not hear last";
    EXPECT_EQ (undoneWrong, 0) << "rounds whose two undos were not the edit, then the program change";
    EXPECT_EQ (redoneWrong, 0) << "rounds whose two redos did not bring the edit back";
    EXPECT_EQ (notTakenIn, 0) << "the round whose program change never reached the history";
    EXPECT_GT (saves.load(), 0);
}

TEST (EditsAfterHostCalls, AProgramChangeOnAHostThreadLeavesEveryValueAsThePresetSetsIt)
{
    // Once the message thread has taken the change in, every value is the preset's, as exactly as
    // the parameter can hold it: the take-in moves none, not even one whose notice of a write of
    // the message thread's the call crossed. A value that moves when its parameter is set to the
    // normalised value it reports (TONE DECAY's 900 ms, in seven presets) is crossed wherever a
    // preset holds one; TONE DECAY is crossed in every preset.
    NoMapFile noMap;
    VornTarneloProcessor scratch;
    const int count = scratch.getNumPrograms();

    enum class Crossed
    {
        nothing,
        byThePresetsOwnValue, // the parameter already holds what the call asks for
        byAnotherValue,
    };
    struct Case
    {
        const char* what;
        Crossed crossed;
    };
    const Case cases[] = {
        { "a program change on a host thread", Crossed::nothing },
        { "crossing a write of the preset's own value", Crossed::byThePresetsOwnValue },
        { "crossing a write of another value", Crossed::byAnotherValue },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        VornTarneloProcessor p;
        p.loadFactoryPreset (count - 1);
        p.apvts.flush();
        for (int program = 0; program < count; ++program)
        {
            const auto& preset = presetAt (program);
            std::vector<int> crossedRows { pid::toneDecay };
            for (int i = 0; i < vorn::tarnelo::numParams; ++i)
                if (i != pid::tempo && i != pid::toneDecay
                    && editsafter::movedBySettingItsOwnValue (*scratch.params[(size_t) i], preset.values[(size_t) i]))
                    crossedRows.push_back (i);
            if (c.crossed == Crossed::nothing)
                crossedRows = { -1 };

            for (const int row : crossedRows)
            {
                SCOPED_TRACE ((preset.name + (row < 0 ? juce::String() : ", crossing " + p.params[(size_t) row]->getName (30))).toStdString());
                if (p.getCurrentProgram() == program) // the call would have nothing to do
                    p.loadFactoryPreset ((program + 1) % count);
                if (row < 0)
                {
                    std::thread ([&] { p.setCurrentProgram (program); }).join();
                }
                else
                {
                    auto& param = *p.params[(size_t) row];
                    auto elsewhere = [&param] (float plain) { return param.convertFrom0to1 (param.convertTo0to1 (plain) < 0.5f ? 0.8f : 0.2f); };
                    float write = preset.values[(size_t) row];
                    if (c.crossed == Crossed::byAnotherValue)
                        write = elsewhere (write);
                    else if (param.getValue() == param.convertTo0to1 (write))
                        p.setParameterPlain (row, elsewhere (write)); // so that the write changes it
                    CrossingCall crossing (p);
                    crossing.arm (param.getParameterIndex(), [&] { p.setCurrentProgram (program); });
                    p.setParameterPlain (row, write);
                    ASSERT_EQ (crossing.crossed.load(), 1);
                }
                ASSERT_EQ (p.getCurrentProgram(), program);
                p.apvts.flush(); // the take-in, as the tree's timer makes it
                turnTheMessageLoop (0);
                EXPECT_EQ (editsafter::offThePreset (p, scratch, program), "");
            }
        }
    }
}

TEST (EditsAfterHostCalls, AVst3HostsOwnSetRightAfterItsProgramChangeStays)
{
    // JUCE's VST3 wrapper applies a host's input parameter changes on the audio thread just
    // before processBlock, with setValueNotifyingHost, and keeps the host from hearing them back.
    // The host changes the program on its thread and at once sets ATTACK for its next block: the
    // take-in must leave ATTACK where the host set it, tell it nothing else of ATTACK, and a save
    // must keep it. Blocks go on while the message thread turns, as a host renders them (what a
    // VST3 host is told of a program change may reach it with a block). The blocks run on an
    // audio thread, or on the test thread standing in for it: the host's set then comes on the
    // message thread, before the turn that takes the program change in.
    NoMapFile noMap;
    constexpr int program = 80;
    const float presetAttack = presetAt (program).values[pid::toneAttack];

    for (const bool onAnAudioThread : { true, false })
    {
        SCOPED_TRACE (onAnAudioThread ? "blocks on an audio thread" : "blocks on the message thread");
        auto p = processorBuiltBy (juce::AudioProcessor::wrapperType_VST3);
        ASSERT_EQ (p->wrapperType, juce::AudioProcessor::wrapperType_VST3);
        p->prepareToPlay (48000.0, 512);
        p->loadFactoryPreset (5);
        turnTheMessageLoop (30);
        HostEars ears (*p);
        ears.readEveryValue();

        auto& attack = *p->params[pid::toneAttack];
        const auto index = (size_t) attack.getParameterIndex();
        const float hostsValue = attack.convertTo0to1 (presetAttack) < 0.5f ? 0.85f : 0.15f;
        auto block = [&p, &attack, hostsValue] (bool withTheHostsChange)
        {
            juce::MidiBuffer midi;
            if (withTheHostsChange && attack.getValue() != hostsValue)
                attack.setValueNotifyingHost (hostsValue);
            renderBlock (*p, midi);
        };

        std::thread ([&] { p->setCurrentProgram (program); }).join();
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (300);
        if (onAnAudioThread)
        {
            std::atomic<bool> setByTheHost { false }, stop { false };
            std::thread audio ([&]
            {
                block (true);
                setByTheHost = true;
                while (! stop.load())
                {
                    block (false);
                    std::this_thread::sleep_for (std::chrono::milliseconds (2));
                }
            });
            while (! setByTheHost.load()) // the message thread has not turned since the call
                std::this_thread::yield();
            while (std::chrono::steady_clock::now() < until)
                turnTheMessageLoop (2);
            stop = true;
            audio.join();
        }
        else
        {
            block (true);
            while (std::chrono::steady_clock::now() < until)
            {
                turnTheMessageLoop (1);
                block (false);
            }
        }
        p->apvts.flush();

        EXPECT_EQ (p->getCurrentProgram(), program);
        EXPECT_NEAR (attack.getValue(), hostsValue, 1.0e-6f)
            << "ATTACK holds " << plainOf (attack) << " for the host's " << attack.convertFrom0to1 (hostsValue)
            << " (the preset's " << presetAttack << ")";
        EXPECT_NEAR (ears.lastHeard[index].load(), hostsValue, 1.0e-6f) << "the host heard last of ATTACK";
        EXPECT_EQ (ears.parametersTheHostSeesWrong(), 0);

        // The host's project keeps ATTACK as the host set it.
        const auto saved = saveState (*p);
        auto reopened = processorBuiltBy (juce::AudioProcessor::wrapperType_VST3);
        restoreState (*reopened, saved);
        turnTheMessageLoop (10);
        EXPECT_NEAR (reopened->params[pid::toneAttack]->getValue(), hostsValue, 1.0e-6f);
        EXPECT_TRUE (editsafter::holds (*reopened, editsafter::soundOf (*p)));
    }
}

TEST (EditsAfterHostCalls, AWriteThatLandsWhileAHostsProgramChangeRunsStaysOutOfTheProgramsStep)
{
    // Automation moves PLATE SIZE without a pause on a thread of its own while the host changes
    // programs on its thread. Each write lands before or after the call's whole change, as itself:
    // the program's step leads to the preset, so undoing it and redoing it gives the preset back
    // whole, whatever the automation did meanwhile.
    NoMapFile noMap;
    VornTarneloProcessor p, scratch;
    const int count = p.getNumPrograms();
    auto& size = *p.params[pid::plateSize];
    constexpr int rounds = 20;
    int rightAfterTheRedo = 0;
    juce::String firstOff;
    juce::Random random (0x51e);
    for (int round = 0; round < rounds; ++round)
    {
        int program = 0;
        do
            program = random.nextInt (count);
        while (program == p.getCurrentProgram() || program == p.getHeld().held);
        const float presetSize = presetAt (program).values[pid::plateSize];
        const float away = size.convertTo0to1 (presetSize) < 0.5f ? 0.9f : 0.1f;

        std::atomic<bool> stop { false }, running { false };
        std::thread automation ([&]
        {
            for (int n = 0; ! stop.load(); ++n)
            {
                size.setValueNotifyingHost (away + (float) (n % 16) * 0.001f);
                running = true;
            }
        });
        while (! running.load())
            std::this_thread::yield();
        std::thread ([&] { p.setCurrentProgram (program); }).join();
        stop = true;
        automation.join();
        p.apvts.flush(); // the take-in

        SCOPED_TRACE (presetAt (program).name.toStdString());
        ASSERT_TRUE (editsafter::programStepIn (p, program));
        while (! undoLabels (p).isEmpty() && undoLabels (p)[0] != "PRESET  " + presetAt (program).name)
            p.undoManager.undo();
        p.undoManager.undo();
        p.undoManager.redo();
        if (const auto off = editsafter::offThePreset (p, scratch, program); off.isEmpty())
            ++rightAfterTheRedo;
        else if (firstOff.isEmpty())
            firstOff = off;
    }
    EXPECT_EQ (rightAfterTheRedo, rounds) << "first: " << firstOff;
}
