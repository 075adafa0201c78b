// Every unit with a fast path on eight-lane registers gives the numbers of its plain path, bit
// for bit, over run lengths, rates and settings, and leaves the same state behind: one row per
// unit. (With VORN_PLAIN_PATH=1, or on a processor without those registers, there is no fast
// path to hold against the plain one.)

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <limits>
#include <random>
#include <vector>

#include "EngineRig.h"
#include "engine/ModeBank.h"
#include "engine/OutputStage.h"
#include "engine/fx/InsertFx.h"
#include "engine/fx/SpaceReverb.h"
#include "engine/fx/TapeEcho.h"
#include "engine/fx/WideLanes.h"
#include "fx/FxSignals.h"

namespace
{
using namespace enginetest;

/** Appends the bits of any plain values, so that one comparison covers signals and states. */
struct Record
{
    std::vector<unsigned char> bytes;

    template <typename T>
    void add (const T* p, size_t count)
    {
        const auto* b = reinterpret_cast<const unsigned char*> (p);
        bytes.insert (bytes.end(), b, b + count * sizeof (T));
    }
    template <typename T>
    void add (const std::vector<T>& v) { add (v.data(), v.size()); }
    template <typename T>
    void add (const T& v) { add (&v, 1); }
};

struct RunCase
{
    bool wide;
    int runLength;
    double rate;
    int variant;
};

struct Unit
{
    const char* name;
    void (*render) (const RunCase&, Record&);
    int variants;
};

// ---------------------------------------------------------------------------------------------
// The plate's resonator bank: random modes (the live ones decaying, those past the count zero),
// the drive of a few tones, moving or resting ramps, GONG on or off and kept from some modes.
void plateModes (const RunCase& c, Record& out)
{
    constexpr int maxModes = 48;
    struct alignas (32) Arrays
    {
        float v[12][maxModes] {};
    } arrays;
    auto& v = arrays.v;
    std::mt19937 random (1234u + (unsigned) c.variant);
    std::uniform_real_distribution<float> unit (-1.0f, 1.0f);
    const int live = 1 + c.variant * 11 % maxModes;
    for (int k = 0; k < live; ++k)
    {
        const double w = fxtest::twoPi * 40.0 * (1.0 + k * 0.7) / c.rate, r = 0.9999 - 0.0002 * k;
        v[0][k] = 0.1f * unit (random);            // re
        v[1][k] = 0.1f * unit (random);            // im
        v[2][k] = (float) (r * std::cos (w));      // cos
        v[3][k] = (float) (r * std::sin (w));      // sin
        v[4][k] = 0.01f * (1.0f + unit (random));  // drive
        for (int a = 5; a < 8; ++a)
            v[a][k] = unit (random);               // weights
        for (int a = 8; a < 11; ++a)
            v[a][k] = 1e-4f * unit (random);       // steps
        v[11][k] = k % 3 == 2 ? 0.0f : 1.0f;       // GONG gate
    }
    vorn::tarnelo::ModeBank bank { v[0], v[1], v[2], v[3], v[4], v[11], v[5], v[6], v[7], v[8], v[9], v[10],
                                   (live + 7) & ~7, c.variant % 2 == 0 ? 1.0f : 0.0f, 0.05f };
    const bool exciterMoves = c.variant % 3 != 0, pickupsMove = c.variant % 4 != 1;

    std::vector<float> drive ((size_t) c.runLength), left ((size_t) c.runLength), right ((size_t) c.runLength);
    for (int j = 0; j < c.runLength; ++j)
        drive[(size_t) j] = (float) (0.5 * std::sin (fxtest::twoPi * 220.0 * j / c.rate) + 0.3 * std::sin (0.01 * j * j));
    for (int pass = 0; pass < 3; ++pass)
    {
        vorn::tarnelo::runModes (bank, c.runLength, drive.data(), left.data(), right.data(), exciterMoves, pickupsMove, c.wide);
        out.add (left);
        out.add (right);
    }
    for (auto& a : v)
        out.add (a, maxModes);
    out.add (bank.exciterSum);
}

// ---------------------------------------------------------------------------------------------
// CAMBIO: every code, its knobs held for stretches and then moved every sample, the mix moved,
// a neighbouring code on the same carrier for a while, a reset and phases moved from outside.
// Variant: the code (one sample a call for the first half of the variants, runs for the rest).
constexpr int insertCodes[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 15 };
constexpr int numInsertCodes = (int) std::size (insertCodes);

void insert (const RunCase& c, Record& out)
{
    const int code = insertCodes[c.variant % numInsertCodes];
    const bool runs = c.variant >= numInsertCodes;
    if (! runs && c.runLength != 1)
        return; // one sample a call whatever the run length
    const int samples = (int) (c.rate * (c.runLength == 1 || ! runs ? 0.1 : 0.2));
    fxtest::Chord in (c.rate, samples);
    vorn::InsertFx fx;
    fx.prepare (c.rate);
    fx.wideLanes = c.wide;
    const int step = runs ? c.runLength : 1;
    for (int start = 0; start < samples; start += step)
    {
        const int stretch = start / 601;
        float a = (float) ((stretch * 37) % 101) / 100.0f;
        const float b = (float) ((stretch * 53) % 97) / 96.0f;
        if (stretch % 4 == 2)
            a = std::min (1.0f, a + (float) (start % 601) * 1.0e-3f); // a new sweep rate every call
        const float mix = stretch % 5 == 1 ? 0.25f + 0.5f * (float) (start % 7) / 6.0f : 1.0f;
        const int use = stretch % 7 == 3 ? (code == 6 ? 4 : code == 11 ? 7 : code + 1) : code;
        if (start <= samples / 2 && samples / 2 < start + step)
            fx.reset();
        if (start <= samples * 3 / 4 && samples * 3 / 4 < start + step)
            fx.lfoPhase = fx.ringPhase = fx.shiftPhase = 0.9;
        const int n = std::min (step, samples - start);
        fx.process (in.left.data() + start, in.right.data() + start, n, use, a, b, mix, c.rate * (0.25 + 0.1 * (stretch % 3)));
    }
    out.add (in.left);
    out.add (in.right);
    out.add (fx.delayL);
    out.add (fx.loopR);
    out.add (fx.matchGain);
    out.add (fx.lfoPhase);
    out.add (fx.shiftPhase);
}

// ---------------------------------------------------------------------------------------------
// ECO: every type with and without ping-pong over a loud chord with noise (enough to drive the
// clippers), silence and missing inputs, the delay held at a tempo time, a few samples long, about
// a chunk long and stepping by fractions, or jumping; wow and flutter about to wrap. Variant:
// delay kind x (type, or 4: the type changes between calls) x ping-pong.
void echo (const RunCase& c, Record& out)
{
    const int kind = c.variant / 10, type = (c.variant / 2) % 5;
    const bool pingPong = c.variant % 2 != 0;
    const int total = (int) (c.rate * (c.runLength == 1 ? 0.02 : 0.08));
    std::mt19937 random (1234u + (unsigned) c.variant);
    std::normal_distribution<float> noise (0.0f, 0.3f);
    std::uniform_real_distribution<double> uniform (0.0, 1.0);
    std::vector<float> inL ((size_t) total), inR ((size_t) total);
    for (int i = 0; i < total; ++i)
    {
        const double t = i / c.rate;
        inL[(size_t) i] = (float) (1.2 * std::sin (fxtest::twoPi * 220.0 * t)) + noise (random);
        inR[(size_t) i] = (float) (1.1 * std::sin (fxtest::twoPi * 331.0 * t + 0.5)) + noise (random);
        if ((i / 1500) % 3 == 2)
            inL[(size_t) i] = inR[(size_t) i] = 0.0f;
    }
    vorn::TapeEcho echo;
    echo.prepare (c.rate);
    echo.wideLanes = c.wide;
    echo.wowPhase = 0.9995;
    echo.flutterPhase = 0.998;
    vorn::TapeEcho::Params p;
    p.pingPong = pingPong;
    p.colourHz = 4000.0f;
    p.mix = 0.7f;
    std::vector<float> left ((size_t) total, 0.25f), right ((size_t) total, -0.25f);
    int call = 0;
    for (int start = 0; start < total; start += c.runLength, ++call)
    {
        const int n = std::min (c.runLength, total - start);
        const int stretch = start / 1000;
        p.type = type < 4 ? type : stretch % 4;
        // DIGITAL clips hard up to full feedback and softly above
        p.feedback = stretch % 3 == 0 ? 1.05f : (stretch % 3 == 1 ? 0.6f : 1.0f);
        p.wow = (float) (stretch % 3) * 0.5f;
        switch (kind)
        {
            case 0: p.delaySamples = 0.375 * c.rate; break;
            case 1: p.delaySamples = 1.0 + 0.75 * (call % 7); break;
            case 2: p.delaySamples = 30.0 + 0.25 * (call % 48); break;
            default:
                if (call % 3 == 0)
                    p.delaySamples = uniform (random) < 0.3 ? 1.0 + 8.0 * uniform (random) : 0.2 * c.rate * uniform (random);
                break;
        }
        echo.process (call % 5 == 3 ? nullptr : inL.data() + start, call % 7 == 4 ? nullptr : inR.data() + start,
                      left.data() + start, right.data() + start, n, p);
    }
    out.add (left);
    out.add (right);
    out.add (echo.bufferL.data(), (size_t) total); // all it wrote
    out.add (echo.bufferR.data(), (size_t) total);
    out.add (echo.writeIndex);
    out.add (echo.delay);
    out.add (echo.wowPhase);
    out.add (echo.flutterPhase);
    out.add (echo.reversePhase);
    for (float v : { echo.colourL, echo.colourR, echo.colour2L, echo.colour2R, echo.lowCutL, echo.lowCutR })
        out.add (v);
}

// ---------------------------------------------------------------------------------------------
// ESPACIO: one reverb in blocks whose settings change between calls (a seeded walk: size,
// predelay, decay, damping, FREEZE, missing inputs). Variant: room 0..5, or 6: the room
// changes between calls; times three: without FREEZE, FREEZE throughout, FREEZE coming and going.
void reverb (const RunCase& c, Record& out)
{
    const int room = c.variant / 3, freezeMode = c.variant % 3;
    const int samples = (int) (c.rate * (c.runLength == 1 ? 0.05 : 0.2));
    const fxtest::Chord in (c.rate, samples, 0.9f);
    vorn::SpaceReverb r;
    r.prepare (c.rate, 256);
    r.wideLanes = c.wide;
    std::vector<float> left ((size_t) samples, 0.25f), right ((size_t) samples, -0.25f);
    std::mt19937 gen (11u + (unsigned) c.variant);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    vorn::SpaceReverb::Params p;
    p.type = room < 6 ? room : 0;
    p.size = 0.6f;
    p.decay = 3.0f;
    p.damp = 0.4f;
    p.predelayMs = 12.0f;
    p.mix = 0.8f;
    p.freeze = freezeMode == 1;
    for (int start = 0; start < samples;)
    {
        const int n = std::min (c.runLength, samples - start);
        const float roll = unit (gen);
        if (roll < 0.04f)
            p.size = unit (gen) < 0.2f ? 1.2f : unit (gen);
        else if (roll < 0.08f)
            p.predelayMs = unit (gen) < 0.3f ? 0.0f : 250.0f * unit (gen);
        else if (roll < 0.10f)
            p.decay = 0.1f + 12.0f * unit (gen);
        else if (roll < 0.12f)
            p.damp = unit (gen);
        else if (roll < 0.13f && room == 6)
            p.type = (int) (unit (gen) * 6.0f) % 6;
        if (freezeMode == 2 && unit (gen) < (n < 8 ? 0.002f : 0.05f))
            p.freeze = ! p.freeze;
        const bool silent = unit (gen) < 0.02f;
        r.process (silent ? nullptr : in.left.data() + start, silent ? nullptr : in.right.data() + start,
                   left.data() + start, right.data() + start, n, p);
        start += n;
    }
    out.add (left);
    out.add (right);
    for (const auto& line : r.lines)
        out.add (line);
    out.add (r.shimmerBuffer);
    out.add (r.lineDamp, 8);
    out.add (r.springOut, 12);
    out.add (r.lfoPhase);
    out.add (r.shimmerPhase);
    out.add (r.size);
}

// ---------------------------------------------------------------------------------------------
// The output stage alone: a loud chord with the effects' return beside it, LOSS on or off, a mono
// bus or two sides, OUTPUT, WIDTH and DRIVE moved halfway (so the ramps run), and a NaN in the
// return for one sample (the run falls back and restarts its filters).
void outputStage (const RunCase& c, Record& out)
{
    const bool lossOn = (c.variant & 1) != 0, mono = (c.variant & 2) != 0, moved = (c.variant & 4) != 0;
    const bool poisoned = (c.variant & 8) != 0;
    const int samples = (int) (c.rate * 0.1), run = std::min (c.runLength, vorn::tarnelo::OutputStage::longestRun);
    fxtest::Chord dry (c.rate, samples, 2.5f), fx (c.rate * 0.7, samples, 0.6f);
    if (poisoned)
        fx.right[(size_t) samples / 3] = std::numeric_limits<float>::quiet_NaN();

    auto v = defaultValues();
    v[pid::outLoss] = lossOn ? 0.6f : 0.0f;
    v[pid::outDrive] = 0.3f;
    v[pid::outOutput] = 3.0f;
    v[pid::outWidth] = 1.5f;
    vorn::tarnelo::OutputStage stage;
    stage.reset();
    stage.settings (v, c.rate);
    juce::Random noise (77 + c.variant);
    std::vector<float> left ((size_t) samples), right ((size_t) samples), largest;
    for (int start = 0; start < samples; start += run)
    {
        if (moved && start >= samples / 2 && start - run < samples / 2)
        {
            v[pid::outOutput] = -12.0f;
            v[pid::outWidth] = 0.2f;
            v[pid::outDrive] = 0.9f;
            stage.settings (v, c.rate);
        }
        const int n = std::min (run, samples - start);
        const size_t at = (size_t) start;
        largest.push_back (stage.run (n, dry.left.data() + at, dry.right.data() + at, fx.left.data() + at,
                                      fx.right.data() + at, mono ? nullptr : left.data() + at,
                                      mono ? nullptr : right.data() + at, mono ? left.data() + at : nullptr, noise, c.wide));
    }
    out.add (left);
    out.add (right);
    out.add (largest);
    out.add (stage.heldOut, 2);
    out.add (stage.lossLow, 2);
    out.add (stage.dcIn, 2);
    out.add (stage.dcMid, 2);
    out.add (stage.dcOut, 2);
    out.add (stage.follower);
    out.add (stage.holdPhase);
    out.add (stage.outGain);
    out.add (stage.width);
    out.add (noise.getSeed());
}

// ---------------------------------------------------------------------------------------------
// The salt on every plate shape, the rim on or off: grains jumping, strikes kicking them, the
// amount falling and rising again, the clicks of the landings.
void saltField (const RunCase& c, Record& out)
{
    auto v = busyPlate (c.variant / 2, true, c.variant % 2 == 0);
    v[pid::saltAmount] = 1.0f;
    Rig rig (c.rate);
    rig.engine->wideLanes = c.wide;
    const long samples = (long) (c.rate * 0.1);
    std::vector<Event> events;
    for (int k = 0; k < 4; ++k)
    {
        events.push_back (noteOn (samples * k / 4 + 11, 50 + 7 * k, 60 + 20 * k));
        events.push_back (noteOff (samples * k / 4 + samples / 8, 50 + 7 * k));
    }
    rig.render (v, samples / 2, c.runLength, events);
    v[pid::saltAmount] = 0.3f;
    rig.render (v, samples / 4, c.runLength, events);
    v[pid::saltAmount] = 0.8f;
    v[pid::saltGrip] = 0.0f;
    rig.render (v, samples / 4, c.runLength, events);

    const Engine& e = *rig.engine;
    out.add (rig.left());
    out.add (e.salt.grainX, Engine::maxGrains);
    out.add (e.salt.grainY, Engine::maxGrains);
    out.add (e.salt.grainAlive, Engine::maxGrains);
    out.add (e.salt.liveCount);
    out.add (e.salt.landingTotal);
    out.add (e.salt.landingRate);
    out.add (e.salt.random.getSeed());
    out.add (e.clicks.pending, (size_t) e.clicks.count);
    out.add (e.clicks.random.getSeed());
}

// ---------------------------------------------------------------------------------------------
// The whole engine: eight voices on the plate with every wave, the points moving, LOSS, a mono
// bus, a bad block that restarts the output filters, and a plate busy with salt clicks.
void engine (const RunCase& c, Record& out)
{
    auto v = defaultValues();
    v[pid::genOn] = 1.0f;
    v[pid::genChord] = 1.0f;  // MIN7, and a key in BOW mode adds MIN7 on top: eight voices
    v[pid::toneMode] = 0.0f;
    v[pid::toneAttack] = 40.0f;
    v[pid::toneRelease] = 300.0f;
    v[pid::plateGong] = 1.0f;
    v[pid::moveRate] = 4.0f;
    v[pid::moveOrbit] = 1.0f;
    int channels = 2;
    bool poisoned = false;
    switch (c.variant)
    {
        case 0: break;                                                             // sine
        case 1: v[pid::toneWave] = 1.0f; v[pid::moveOn] = 1.0f; break;             // twin, points moving
        case 2: v[pid::toneWave] = 2.0f; v[pid::outLoss] = 0.6f; break;            // pulse, LOSS
        case 3: v[pid::toneWave] = 3.0f; channels = 1; break;                      // noise, mono
        case 4: v[pid::moveOn] = 1.0f; v[pid::outLoss] = 0.6f; channels = 1; break;
        case 5: poisoned = true; break;
        default:                                                                   // salt clicks alone
            v = busyPlate (0, true, false);
            v[pid::saltAmount] = 1.0f;
            v[pid::saltGrain] = 12.0f;
            v[pid::saltLevel] = 1.0f;
            v[pid::outPlate] = 0.0f;
            break;
    }
    Rig rig (c.rate, channels);
    rig.engine->wideLanes = c.wide;
    const long samples = (long) (c.rate * (c.runLength == 1 ? 0.02 : 0.15));
    const std::vector<Event> events { noteOn (30, 57), noteOff (samples / 2, 57), noteOn (samples * 2 / 3, 60, 70) };
    if (poisoned)
    {
        auto bad = v;
        bad[pid::toneLevel] = std::numeric_limits<float>::quiet_NaN();
        rig.render (v, samples / 4, c.runLength, events);
        rig.render (bad, 256, c.runLength, events);
    }
    rig.render (v, samples, c.runLength, events);
    out.add (rig.left());
    out.add (rig.right());
    const Engine& e = *rig.engine;
    out.add (e.plate.modeRe, Engine::maxModes);
    out.add (e.plate.exciterSum);
    for (const auto& t : e.tones)
    {
        out.add (t.level);
        out.add (t.phase);
    }
    out.add (e.salt.grainX, Engine::maxGrains);
    out.add (&e.salt.motionGrid[0][0], Engine::gridSize * Engine::gridSize);
}

const Unit units[] = {
    { "plate modes", plateModes, 12 },
    { "insert", insert, 2 * numInsertCodes },
    { "echo", echo, 40 },
    { "reverb", reverb, 21 },
    { "output stage", outputStage, 16 },
    { "salt field", saltField, 6 },
    { "engine", engine, 7 },
};

class FastMatchesPlain : public ::testing::TestWithParam<Unit>
{
};
} // namespace

TEST_P (FastMatchesPlain, OverRunLengthsAndRates)
{
    if (! vorn::wideLanesAvailable())
        GTEST_SKIP() << "no eight-lane registers here (or VORN_PLAIN_PATH=1)";

    const Unit& unit = GetParam();
    for (int runLength : { 1, 7, 64, 256, 1000 })
        for (double rate : { 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
            for (int variant = 0; variant < unit.variants; ++variant)
            {
                Record plain, wide;
                unit.render ({ false, runLength, rate, variant }, plain);
                unit.render ({ true, runLength, rate, variant }, wide);
                ASSERT_TRUE (plain.bytes == wide.bytes) << unit.name << ", runs of " << runLength << ", " << rate
                                                        << " Hz, variant " << variant;
            }
}

INSTANTIATE_TEST_SUITE_P (EveryUnit, FastMatchesPlain, ::testing::ValuesIn (units),
                          [] (const ::testing::TestParamInfo<Unit>& info) {
                              std::string name = info.param.name;
                              std::replace (name.begin(), name.end(), ' ', '_');
                              return name;
                          });
