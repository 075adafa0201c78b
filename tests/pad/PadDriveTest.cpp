// The drive: free-running on the tempo, locked to a playing host's song position, its time step,
// switching it, and DRIFT.

#include "PadFixture.h"

using padtest::PadFixture;

namespace
{
struct PadDriveTest : PadFixture
{
    juce::Point<double> dot() { return { axis (0).getValue(), axis (1).getValue() }; }

    /** The circle's phase (cycles, 0..1) at the dot, round home (0.5, 0.5). */
    double circlePhase()
    {
        const auto d = dot();
        const double turns = std::atan2 (d.y - 0.5, d.x - 0.5) / juce::MathConstants<double>::twoPi;
        return turns < 0.0 ? turns + 1.0 : turns;
    }
};

TEST_F (PadDriveTest, FreeRunningFollowsTheTempoWithinTwoTicks)
{
    // Rate 1 BAR at 120 bpm: one cycle in 2 s. The timer does not keep exact time: ticks come
    // 10 to 30 ms apart.
    juce::Random jitter (7);
    for (int i = 0; i < 5; ++i)
        tick (10.0 + 20.0 * jitter.nextDouble());
    pad.setDrive (true);
    EXPECT_EQ (pad.home, juce::Point<float> (0.5f, 0.5f));
    const double start = now;

    double previousX = -1.0;
    while (now - start < 2100.0)
    {
        tick (10.0 + 20.0 * jitter.nextDouble());
        const double expected = std::fmod ((now - start) / 2000.0, 1.0);
        double error = std::abs (circlePhase() - expected);
        error = std::min (error, 1.0 - error);
        EXPECT_LE (error, 2.0 * 16.0 / 2000.0) << "at " << now - start << " ms";
        EXPECT_NEAR (dot().getDistanceFrom ({ 0.5, 0.5 }), 0.35, 1e-6);
        if (previousX >= 0.0)
            EXPECT_FLOAT_EQ (param ("exciteX").getValue(), (float) previousX) << "the target follows one tick later";
        previousX = axis (0).getValue();
    }
}

TEST_F (PadDriveTest, TheFigureStartsAtItsStartPointAndPassesTheTopAQuarterLater)
{
    pad.setDrive (true);
    tick(); // the first tick ever has no time step
    EXPECT_NEAR (dot().x, 0.85, 1e-6);
    EXPECT_NEAR (dot().y, 0.5, 1e-6);
    for (int i = 0; i < 25; ++i)
        tick (20.0); // 0.5 s: a quarter of 1 BAR at 120 bpm
    EXPECT_NEAR (dot().x, 0.5, 1e-6);
    EXPECT_NEAR (dot().y, 0.85, 1e-6);
}

TEST_F (PadDriveTest, APlayingHostLocksTheFigureToItsSongPosition)
{
    pad.set ("rate", 1); // 2 beats a cycle
    pad.setDrive (true);
    tick();
    tick();
    const double freePhase = pad.drivePhase;

    pad.playing = true;
    for (double tempo : { 50.0, 120.0, 211.0 })
    {
        pad.bpm = tempo;
        pad.ppq = 6.0; // phase 3: the figure's start point whatever the tempo
        tick();
        EXPECT_EQ (dot(), juce::Point<double> (0.85f, 0.5f)) << tempo;
        pad.ppq = 6.5;
        tick (1000.0);
        EXPECT_NEAR (dot().x, 0.5, 1e-6);
        EXPECT_NEAR (dot().y, 0.85, 1e-6);
    }
    EXPECT_EQ (pad.drivePhase, freePhase) << "the free phase waits while the host plays";

    // No song position from the host: the dot holds still at phase 0.
    pad.ppq = 0.0;
    tick();
    tick (300.0);
    EXPECT_EQ (dot(), juce::Point<double> (0.85f, 0.5f));

    // The host stops: the free phase carries on from where it was.
    pad.playing = false;
    pad.bpm = 120.0;
    tick (20.0);
    EXPECT_NEAR (pad.drivePhase, freePhase + 0.02 * 2.0 / 2.0, 1e-12);
}

TEST_F (PadDriveTest, TheTimeStepIsClamped)
{
    pad.set ("rate", 0); // one beat a cycle; at 60 bpm the phase counts seconds
    pad.bpm = 60.0;
    pad.setDrive (true);
    tick();
    EXPECT_EQ (pad.drivePhase, 0.0) << "the first tick has no time step";

    struct Case
    {
        double stepMs, phaseStep;
    };
    for (const auto& c : { Case { 16.0, 0.016 }, Case { 250.0, 0.25 }, Case { 1000.0, 0.25 }, Case { 60000.0, 0.25 },
                           Case { -40.0, 0.0 }, Case { 0.0, 0.0 } })
    {
        const double before = pad.drivePhase;
        tick (c.stepMs);
        EXPECT_NEAR (pad.drivePhase - before, c.phaseStep, 1e-9) << c.stepMs << " ms";
    }

    // A tempo the host gives as nonsense runs at 120.
    for (double tempo : { 0.0, -5.0, std::numeric_limits<double>::quiet_NaN() })
    {
        pad.bpm = tempo;
        const double before = pad.drivePhase;
        tick (100.0);
        EXPECT_NEAR (pad.drivePhase - before, 0.2, 1e-9) << tempo;
    }
}

TEST_F (PadDriveTest, SwitchingTheDrive)
{
    pad.applyTemplate (linearTemplate (false), false);
    setTargets ({ 0.1f, 0.2f, 0.3f, 0.4f });
    moveAxis (0, 0.3f);
    moveAxis (1, 0.6f);
    tick();
    pad.endTouch();
    setTargets ({ 0.1f, 0.2f, 0.3f, 0.4f });

    pad.setDrive (true);
    EXPECT_TRUE (processor.undoManager.canUndo()) << "DRIVE is a pad setting";
    EXPECT_EQ (pad.home, juce::Point<float> (0.3f, 0.6f));
    EXPECT_EQ (targets(), (std::array<float, 4> { 0.1f, 0.2f, 0.3f, 0.4f })) << "switching on moves no target";
    for (int i = 0; i < 40; ++i)
        tick();
    EXPECT_TRUE (pad.touching);
    tick (1000.0);
    EXPECT_TRUE (pad.touching) << "no idle end while the drive runs";

    const auto driven = targets();
    pad.setDrive (false);
    EXPECT_FALSE (pad.touching) << "switching off closes the touch at once";
    EXPECT_EQ (targets(), driven);
    const auto stopped = dot();
    tick();
    tick (500.0);
    EXPECT_EQ (dot(), stopped) << "the dot stays where the drive left it";

    // Off: the phase stands still, and no jump follows a long pause.
    pad.setDrive (true);
    setPad ("on", false);
    tick (5000.0);
    EXPECT_EQ (pad.drivePhase, 0.0);
    setPad ("on", true);
    tick (16.0);
    EXPECT_NEAR (pad.drivePhase, 0.016 * 2.0 / 4.0, 1e-12);
}

TEST_F (PadDriveTest, AHandStopsTheDriveAndItCarriesOnFromWhereTheDotIsLetGo)
{
    pad.setDrive (true);
    for (int i = 0; i < 10; ++i)
        tick();
    pad.grab();
    moveAxis (0, 0.2f);
    moveAxis (1, 0.3f);
    tick();
    tick();
    EXPECT_EQ (dot(), juce::Point<double> (0.2f, 0.3f)) << "the drive stands still while the dot is held";

    pad.release();
    EXPECT_EQ (pad.home, juce::Point<float> (0.2f, 0.3f));
    EXPECT_EQ (pad.drivePhase, 0.0);
    EXPECT_EQ (pad.driftQuarter, -1);
    EXPECT_FALSE (pad.touching);
    tick();
    const auto expected = vorn::pad::drivePoint (0, pad.drivePhase, 0.7, 0.2f, 0.3f);
    EXPECT_NEAR (dot().x, expected.x, 1e-6);
    EXPECT_NEAR (dot().y, expected.y, 1e-6);
}

TEST_F (PadDriveTest, ASizeThatIsNoNumberDrawsTheDefaultSize)
{
    setPad ("size", std::numeric_limits<double>::quiet_NaN());
    pad.setDrive (true);
    tick();
    EXPECT_NEAR (dot().x, 0.85, 1e-6);
}

TEST_F (PadDriveTest, DriftGlidesFromHomeToANewPointEveryQuarter)
{
    pad.random.setSeed (42);
    pad.set ("shape", 5);
    pad.set ("size", 0.4);
    moveAxis (0, 0.6f);
    moveAxis (1, 0.4f);
    tick();
    pad.setDrive (true);
    tick();
    EXPECT_EQ (pad.driftFrom, pad.home) << "the first glide starts at home";
    EXPECT_EQ (pad.driftQuarter, 0);

    int draws = 0;
    auto lastTo = pad.driftTo;
    for (int i = 0; i < 250; ++i) // 4 s: two cycles of 1 BAR at 120 bpm
    {
        tick();
        if (pad.driftTo != lastTo)
        {
            ++draws;
            EXPECT_EQ (pad.driftFrom, lastTo) << "each glide starts where the last one ended";
            lastTo = pad.driftTo;
        }
        EXPECT_LE (std::abs (dot().x - 0.6), 0.2 + 1e-6);
        EXPECT_LE (std::abs (dot().y - 0.4), 0.2 + 1e-6);
    }
    EXPECT_EQ (draws, 8);

    // Choosing DRIFT again starts afresh from home.
    pad.driftQuarter = -1;
    tick();
    EXPECT_EQ (pad.driftFrom, pad.home);
}

TEST_F (PadDriveTest, DriftBeforeTheSongsStartStaysNearHome)
{
    // A host in its pre-roll gives a song position below 0: the first quarter before 0 is a
    // quarter like any other, not "no quarter yet".
    pad.set ("shape", 5);
    pad.set ("rate", 0);
    pad.setDrive (true);
    pad.playing = true;
    for (double position : { -0.1, -0.05, -0.6, 3.0, -1.0e12 })
    {
        pad.ppq = position;
        tick();
        EXPECT_LE (std::abs (dot().x - 0.5), 0.35 + 1e-6) << position;
        EXPECT_LE (std::abs (dot().y - 0.5), 0.35 + 1e-6) << position;
    }
}
} // namespace
