// A struck voice runs its attack to the top and then releases, whatever ATTACK and the rate are:
// the level reaches 1 after about ln(21) x ATTACK / 3 (the step aims at 1.05), never much sooner
// and never not at all.

#include <gtest/gtest.h>

#include "EngineRig.h"
#include "engine/PlateModes.h"
#include "engine/ToneVoices.h"
#include "engine/TonesWithPlate.h"
#include "engine/fx/WideLanes.h"

using namespace enginetest;
using vorn::tarnelo::ToneVoices;

namespace
{
struct Ending
{
    long samples = 0;       ///< until the voice fell silent, or the limit
    double attack = 0.0;    ///< samples the attack should take
    double release = 0.0;   ///< samples the release takes from 1 to silence
    std::vector<float> levels; ///< the voice's level at the end of every block
};

/** One struck voice, released at once (a hail strike, or a key let go during the attack), run
    in blocks as the engine runs it, on the plain path or side by side in lanes. A struck voice
    starts from silence; `fromLevel` starts it higher up. */
Ending strikeAndRelease (double rate, float attackMs, bool wide, float fromLevel = 0.0f)
{
    auto v = defaultValues();
    v[pid::toneAttack] = attackMs;
    v[pid::toneRelease] = 5.0f; // the shortest: the attack is what is measured

    constexpr int block = 512;
    ToneVoices voices;
    vorn::tarnelo::PlateModes plate; // no modes: only the voices' lanes run
    voices.prepare (rate);
    voices.newBlock();
    voices.settings (v, block, 0.0, 0.0f, 0.0f, false);
    voices.startVoice (0, 57, 57, 0, 1.0f, false);
    voices.tones[0].struck = true;
    voices.tones[0].held = false;
    voices.tones[0].level = fromLevel;

    Ending e;
    e.attack = std::log ((1.05 - fromLevel) / 0.05) / -std::log1p (-(double) voices.kA);
    e.release = std::log (1e-5) / std::log ((double) voices.kR);
    const long limit = (long) (2.0 * (e.attack + e.release)) + 4 * block;

    float heard[block], drive[block], plateL[block], plateR[block];
    juce::Random noise;
    while (voices.tones[0].active && e.samples < limit)
    {
        if (wide)
            vorn::tarnelo::runTonesWithPlate (voices, plate, block, heard, drive, plateL, plateR);
        else
            voices.run (block, heard, drive, noise);
        voices.endOfBlock();
        e.levels.push_back (voices.tones[0].level);
        e.samples += block;
        voices.newBlock();
        voices.settings (v, block, 0.0, 0.0f, 0.0f, false);
    }
    return e;
}
} // namespace

TEST (ToneAttack, StruckVoiceEndsAfterItsAttackAtEveryRate)
{
    for (double rate : { 44100.0, 192000.0, 768000.0 })
        for (float attackMs : { 1.0f, 400.0f, 7000.0f, 8000.0f })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, ATTACK " << attackMs << " ms");
            // The level's steps round in single precision: near the top, where a step is a few
            // units of the last place, the attack runs some per cent off its ideal time.
            const Ending e = strikeAndRelease (rate, attackMs, false);
            EXPECT_LE ((double) e.samples, 1.1 * (e.attack + e.release) + 2 * 512) << "the voice never ends";
            EXPECT_GE ((double) e.samples, 0.9 * e.attack) << "the attack is cut short";
        }
}

TEST (ToneAttack, VoicesInLanesTopTheirAttackAsThePlainPathDoes)
{
    if (! vorn::wideLanesAvailable())
        GTEST_SKIP() << "no eight-lane registers here (or VORN_PLAIN_PATH=1)";

    // The longest attack at the highest rate, from where its steps round away to nothing.
    const Ending plain = strikeAndRelease (768000.0, 8000.0f, false, 0.98f);
    const Ending lanes = strikeAndRelease (768000.0, 8000.0f, true, 0.98f);
    EXPECT_LT ((double) plain.samples, 2.0 * (plain.attack + plain.release)) << "the voice never ends";
    EXPECT_TRUE (lanes.levels == plain.levels);
}
