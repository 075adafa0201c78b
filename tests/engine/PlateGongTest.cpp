// GONG feeds the plate's displacement at the exciter back into its modes. Whatever GONG is, a
// plate that nothing drives any more must die away at the rate its DECAY and material give.

#include <gtest/gtest.h>

#include "EngineRig.h"
#include "sound/MaterialTable.h"

using namespace enginetest;

namespace
{
bool anyToneSounds (const Engine& e)
{
    for (const auto& t : e.tones)
        if (t.active)
            return true;
    return false;
}

/** RMS of both sides over [start, start + length). */
double level (const Rig& rig, long start, long length)
{
    return std::hypot (rms (rig.left(), start, length), rms (rig.right(), start, length));
}
} // namespace

TEST (PlateGong, PlateDiesAwayOnceEveryVoiceHasEndedAtEveryBlockSize)
{
    // A PULSE chord with a slow attack on a short STEEL plate tuned by FIGURE MODE 10, GONG near
    // half. Two high notes, their pitch swept up by the wheel, ring the plate's top modes (above a
    // quarter of the rate) loud just as the voices end.
    auto v = dryValues();
    v[pid::genChord] = 4.0f;         // MIN7 OPEN
    v[pid::toneWave] = 2.0f;         // PULSE
    v[pid::toneAttack] = 4486.585f;
    v[pid::plateMaterial] = 1.0f;    // STEEL
    v[pid::plateDecay] = 0.1424f;
    v[pid::plateGong] = 0.4531f;
    v[pid::exciteY] = 0.4128f;
    v[pid::plateFigure] = 10.0f;     // MODE 10
    v[pid::moveOn] = 0.0f;
    v[pid::saltOn] = 0.0f;           // no part in it; without it the test runs faster
    const double rate = 48000.0;
    const std::vector<Event> events { noteOn (0, 113, 109), noteOn (0, 127, 110), controller (0, 1, 58),
                                      noteOff (38400, 113), noteOff (38400, 127) };

    // The slowest mode (mode 0) falls by 60 dB in DECAY x the material's ring factor.
    const double ringTime = v[pid::plateDecay] * vorn::tarnelo::getMaterial (1).ring;
    const long window = 4800;

    for (int blockSize : { 1, 17, 64, 400, 512 })
    {
        SCOPED_TRACE (blockSize);
        Rig rig (rate);
        const long chunk = (window + blockSize - 1) / blockSize * blockSize; // whole blocks only
        while (anyToneSounds (*rig.engine) || rig.rendered < 38400)
        {
            ASSERT_LT (rig.rendered, (long) (10.0 * rate)) << "the voices never end";
            rig.render (v, chunk, blockSize, events);
        }
        const long ended = rig.rendered;
        const double before = level (rig, ended - window, window);

        const long later = (long) (0.5 * rate);
        rig.render (v, later, blockSize, events);
        const double after = level (rig, ended + later - window, window);

        // Every sample of the later window comes at least 0.4 s after those of the earlier one.
        EXPECT_LE (after, before * std::pow (10.0, -3.0 * 0.4 / ringTime)) << "before " << before;
    }
}

TEST (PlateGong, LoudHighModeLeftAloneDecaysAtItsOwnRate)
{
    // A large glass plate: its top modes lie above a quarter of the rate. One of them, loud and
    // well coupled to the exciter, is left to ring under full GONG with no tone and no damper.
    auto v = dryValues();
    v[pid::plateSize] = 1500.0f;
    v[pid::plateGong] = 1.0f;
    v[pid::plateDamper] = 0.0f;
    v[pid::moveOn] = 0.0f;
    v[pid::saltOn] = 0.0f;

    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        Rig rig (rate);
        rig.render (v, 256);
        auto& plate = rig.engine->plate;

        int loud = -1;
        for (int k = 0; k < plate.modeCount; ++k)
            if (plate.modeFreq[k] > 0.25 * rate
                && (loud < 0 || std::abs (plate.exciterTarget[k]) > std::abs (plate.exciterTarget[loud])))
                loud = k;
        ASSERT_GE (loud, 0);
        ASSERT_GT (std::abs (plate.exciterTarget[loud]), 0.5f);
        plate.modeRe[loud] = 4.0f;

        const long samples = (long) (0.5 * rate);
        rig.render (v, samples, 256);
        const double r = std::hypot ((double) plate.modeCos[loud], (double) plate.modeSin[loud]);
        const double alone = 16.0 * std::pow (r, 2.0 * (double) samples); // its energy, undisturbed
        EXPECT_LE (plate.energy, 1.5 * alone) << "mode " << loud << " at " << plate.modeFreq[loud] << " Hz";
    }
}
