// Real-time factor of each shared effect on its own (seconds of audio per second of CPU, the
// median of several runs, and the same as milliseconds of CPU per second of audio): every CAMBIO
// type, every ECO type, every ESPACIO room, then the heaviest room and the heaviest insert
// together. Stereo held chord, 48 kHz, 256-sample blocks, flush-to-zero on as in the engine.
//
//   bench_fx [--only NAME...]        the figures (of the named types and rooms only)
//   bench_fx --hash [plain]          fingerprints of every CAMBIO type, one sample a call and in runs
//   bench_fx --reverb-hash [plain]   fingerprints of every ESPACIO room
//   bench_fx --echo-hash [plain]     fingerprints of every ECO type
// "plain" runs the plain paths instead of the eight-lane ones; both must print the same.

#include "engine/fx/InsertFx.h"
#include "engine/fx/InsertParamNames.h"
#include "engine/fx/SpaceReverb.h"
#include "engine/fx/TapeEcho.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;
constexpr double audioSeconds = 8.0;
constexpr int runs = 7;

struct Signal
{
    std::vector<float> left, right;
};

// A held chord: a few partials per side, slightly detuned between L and R.
Signal makeChord()
{
    const int n = (int) (rate * audioSeconds);
    Signal s { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
    const double freqs[] = { 130.8, 164.8, 196.0, 246.9, 523.3 };
    for (int i = 0; i < n; ++i)
    {
        double l = 0.0, r = 0.0;
        for (int k = 0; k < 5; ++k)
        {
            l += std::sin (2.0 * juce::MathConstants<double>::pi * freqs[k] * i / rate);
            r += std::sin (2.0 * juce::MathConstants<double>::pi * freqs[k] * 1.002 * i / rate + k);
        }
        s.left[(size_t) i] = (float) (0.15 * l);
        s.right[(size_t) i] = (float) (0.15 * r);
    }
    return s;
}

double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1e-9 * (double) t.tv_nsec;
}

double fastestFactor = 0.0; // of the last measure(): the run least disturbed by a busy machine

// One run processes the whole signal block by block; `block` gets (start, length) and works on
// the caller's buffers. Returns the median real-time factor.
double measure (const std::function<void()>& setUp, const std::function<void (int, int)>& block)
{
    const int total = (int) (rate * audioSeconds);
    std::vector<double> factors;
    for (int run = 0; run < runs; ++run)
    {
        setUp();
        juce::ScopedNoDenormals noDenormals;
        const double t0 = threadSeconds();
        for (int start = 0; start < total; start += blockSize)
            block (start, std::min (blockSize, total - start));
        const double spent = threadSeconds() - t0;
        factors.push_back (audioSeconds / std::max (spent, 1e-9));
    }
    std::sort (factors.begin(), factors.end());
    fastestFactor = factors.back();
    return factors[factors.size() / 2];
}

volatile float sink = 0.0f; // keeps the work from being optimised away

void hashPair (std::uint64_t& h, float l, float r)
{
    std::uint32_t bits[2];
    std::memcpy (bits, &l, 4);
    std::memcpy (bits + 1, &r, 4);
    for (std::uint32_t v : bits)
        for (int k = 0; k < 4; ++k)
            h = (h ^ ((v >> (8 * k)) & 0xffu)) * 1099511628211ull;
}

// --hash [plain]: a fingerprint of every CAMBIO type's output, bit for bit, at several rates, with
// the knobs and the mix moved between samples, a stretch of a neighbouring code, a reset and a
// moved phase on the way; first one sample per call, then runs of 1, 7, 64, 256 and 1000 samples
// that share their arguments. Code changes that must not change the sound must not change these.
int printInsertHashes (bool plain)
{
    const int codes[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 15 };
    const double rates[] = { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 };
    std::uint64_t all = 1469598103934665603ull;
    for (int code : codes)
    {
        std::uint64_t h = 1469598103934665603ull;
        for (double sr : rates)
        {
            vorn::InsertFx fx;
            fx.prepare (sr);
            fx.wideLanes = fx.wideLanes && ! plain;
            juce::ScopedNoDenormals noDenormals;
            const int n = (int) (1.5 * sr);
            for (int i = 0; i < n; ++i)
            {
                const double t = i / sr;
                float l = (float) (0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t) + 0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * 1375.0 * t));
                float r = (float) (0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 331.0 * t + 0.5) + (i % 9000 < 40 ? 0.5 : 0.0));
                const int stretch = i / 997;
                float a = (float) ((stretch * 37) % 101) / 100.0f, b = (float) ((stretch * 53) % 97) / 96.0f;
                if (stretch % 5 == 3)
                    a += (float) (i % 997) * 1.0e-4f; // moved every sample
                const float mix = stretch % 4 == 1 ? 0.5f + 0.5f * (float) (i % 13) / 12.0f : 1.0f;
                const int use = stretch % 11 == 7 ? (code == 5 ? 6 : code == 4 ? 5 : code == 11 ? 7 : code + 1) : code;
                if (i == n / 2)
                    fx.reset();
                if (i == n * 3 / 4)
                    fx.lfoPhase = fx.ringPhase = fx.shiftPhase = 0.8;
                fx.process (l, r, use, a, b, mix, 0.25 * sr * (1.0 + stretch % 3));
                hashPair (h, l, r);
            }
        }
        std::printf ("  CAMBIO %2d %016llx", code, (unsigned long long) h);
        all = (all ^ h) * 1099511628211ull;

        // Runs of samples as the engine hands them over.
        std::uint64_t hr = 1469598103934665603ull;
        const int runLengths[] = { 1, 7, 64, 256, 1000 };
        for (double sr : rates)
            for (int runLength : runLengths)
            {
                vorn::InsertFx fx;
                fx.prepare (sr);
                fx.wideLanes = fx.wideLanes && ! plain;
                juce::ScopedNoDenormals noDenormals;
                const int n = (int) (1.0 * sr);
                std::vector<float> l ((size_t) n), r ((size_t) n);
                for (int i = 0; i < n; ++i)
                {
                    const double t = i / sr;
                    l[(size_t) i] = (float) (0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t) + 0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * 1375.0 * t));
                    r[(size_t) i] = (float) (0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 331.0 * t + 0.5) + (i % 9000 < 40 ? 0.5 : 0.0));
                }
                for (int start = 0, call = 0; start < n; start += runLength, ++call)
                {
                    const int stretch = (int) ((double) start / sr * 6.0);
                    const float a = (float) ((stretch * 37) % 101) / 100.0f + (stretch % 5 == 3 ? (float) call * 1.0e-5f : 0.0f);
                    const float b = (float) ((stretch * 53) % 97) / 96.0f;
                    const float mix = stretch % 4 == 1 ? 0.5f + 0.5f * (float) (call % 13) / 12.0f : 1.0f;
                    const int use = stretch % 11 == 7 ? (code == 5 ? 6 : code == 4 ? 5 : code == 11 ? 7 : code + 1) : code;
                    if (start <= n / 2 && n / 2 < start + runLength)
                        fx.reset();
                    const int len = std::min (runLength, n - start);
                    fx.process (l.data() + start, r.data() + start, len, use, std::min (a, 1.0f), b, mix, 0.25 * sr * (1.0 + stretch % 3));
                }
                for (int i = 0; i < n; ++i)
                    hashPair (hr, l[(size_t) i], r[(size_t) i]);
            }
        std::printf ("  runs %016llx\n", (unsigned long long) hr);
        all = (all ^ hr) * 1099511628211ull;
    }
    std::printf ("  CAMBIO all %016llx%s\n", (unsigned long long) all, plain ? " (plain path)" : "");
    return 0;
}

// --echo-hash [plain]: a fingerprint of every ECO type's output with and without ping-pong, bit for
// bit, at several rates and block lengths, with the delay, feedback, colour, wow and the type
// moved between calls. "plain" runs the echo's plain path; both must print the same.
int printEchoHashes (bool plain)
{
    const double rates[] = { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 };
    const int blocks[] = { 1, 7, 64, 256, 1000 };
    std::uint64_t all = 1469598103934665603ull;
    for (int type = 0; type < 5; ++type) // 4: the type changes between calls
        for (int ping = 0; ping < 2; ++ping)
        {
            std::uint64_t h = 1469598103934665603ull;
            for (double sr : rates)
                for (int block : blocks)
                {
                    vorn::TapeEcho echo;
                    echo.prepare (sr);
                    echo.wideLanes = echo.wideLanes && ! plain;
                    juce::ScopedNoDenormals noDenormals;
                    const int n = (int) ((block == 1 ? 0.5 : 1.5) * sr);
                    std::vector<float> inL ((size_t) n), inR ((size_t) n), outL ((size_t) n, 0.0f), outR ((size_t) n, 0.0f);
                    for (int i = 0; i < n; ++i)
                    {
                        const double t = i / sr;
                        inL[(size_t) i] = (float) (0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t) + (i % 7919 == 0 ? 0.8 : 0.0));
                        inR[(size_t) i] = (float) (0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 331.0 * t + 0.5) * (i % 20000 < 12000 ? 1.0 : 0.0));
                    }
                    vorn::TapeEcho::Params p;
                    p.mix = 0.7f;
                    p.pingPong = ping != 0;
                    for (int start = 0, call = 0; start < n; start += block, ++call)
                    {
                        const int stretch = (int) ((double) start / sr * 5.0);
                        p.type = type < 4 ? type : stretch % 4;
                        p.delaySamples = (0.01 + (double) ((stretch * 37) % 101) / 60.0) * sr + (stretch % 3 == 1 ? 0.37 * call : 0.0);
                        p.feedback = stretch % 7 == 3 ? 1.05f : (float) ((stretch * 53) % 97) / 96.0f;
                        p.colourHz = 1200.0f * std::pow (7.5f, (float) ((stretch * 29) % 11) / 10.0f);
                        p.wow = (float) ((stretch * 17) % 13) / 12.0f;
                        const int len = std::min (block, n - start);
                        echo.process (inL.data() + start, call % 50 == 49 ? nullptr : inR.data() + start,
                                      outL.data() + start, outR.data() + start, len, p);
                    }
                    for (int i = 0; i < n; ++i)
                        hashPair (h, outL[(size_t) i], outR[(size_t) i]);
                }
            std::printf ("  ECO type %d%s %016llx\n", type, ping != 0 ? " PING" : "     ", (unsigned long long) h);
            all = (all ^ h) * 1099511628211ull;
        }
    std::printf ("  ECO all %016llx%s\n", (unsigned long long) all, plain ? " (plain path)" : "");
    return 0;
}

// --reverb-hash [plain]: a fingerprint of every ESPACIO room's output with and without FREEZE,
// bit for bit, at several rates and block lengths, with size, predelay, decay, damping and the
// room moved between calls. "plain" runs the reverb's plain path instead of the eight-lane one;
// both must print the same, and code changes that must not change the sound must not change it.
int printReverbHashes (bool plain)
{
    const double rates[] = { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 };
    const int blocks[] = { 1, 7, 64, 256, 1000 };
    std::uint64_t all = 1469598103934665603ull;
    for (int room = 0; room < 7; ++room) // 6: the room changes between calls
        for (int frozen = 0; frozen < 3; ++frozen) // 1: FREEZE after a quarter of the run; 2: it comes and goes
        {
            std::uint64_t h = 1469598103934665603ull;
            for (double sr : rates)
                for (int block : blocks)
                {
                    vorn::SpaceReverb reverb;
                    reverb.prepare (sr, block);
                    reverb.wideLanes = reverb.wideLanes && ! plain;
                    juce::ScopedNoDenormals noDenormals;
                    const int n = (int) ((block == 1 ? 0.25 : 1.0) * sr);
                    std::vector<float> inL ((size_t) n), inR ((size_t) n), outL ((size_t) n, 0.0f), outR ((size_t) n, 0.0f);
                    for (int i = 0; i < n; ++i)
                    {
                        const double t = i / sr;
                        inL[(size_t) i] = (float) (0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t) + (i % 7919 == 0 ? 0.8 : 0.0));
                        inR[(size_t) i] = (float) (0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 331.0 * t + 0.5) * (i % 20000 < 12000 ? 1.0 : 0.0));
                    }
                    vorn::SpaceReverb::Params p;
                    p.mix = 0.7f;
                    for (int start = 0, call = 0; start < n; start += block, ++call)
                    {
                        const int stretch = (int) ((double) start / sr * 8.0); // eight settings a second
                        p.type = room < 6 ? room : stretch % 6;
                        p.freeze = (frozen == 1 && start >= n / 4) || (frozen == 2 && stretch % 3 == 2);
                        p.size = (float) ((stretch * 37) % 101) / 100.0f;
                        p.predelayMs = stretch % 4 == 1 ? 0.0f : (float) ((stretch * 53) % 97) * 2.5f;
                        p.decay = 0.3f + (float) ((stretch * 17) % 23);
                        p.damp = (float) ((stretch * 29) % 11) / 10.0f;
                        const int len = std::min (block, n - start);
                        reverb.process (inL.data() + start, call % 50 == 49 ? nullptr : inR.data() + start,
                                        outL.data() + start, outR.data() + start, len, p);
                    }
                    for (int i = 0; i < n; ++i)
                        hashPair (h, outL[(size_t) i], outR[(size_t) i]);
                }
            std::printf ("  ESPACIO room %d%s %016llx\n", room, frozen == 1 ? " FREEZE " : frozen == 2 ? " FREEZE~" : "        ",
                         (unsigned long long) h);
            all = (all ^ h) * 1099511628211ull;
        }
    std::printf ("  ESPACIO all %016llx%s\n", (unsigned long long) all, plain ? " (plain path)" : "");
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc > 1 && std::string (argv[1]) == "--hash")
        return printInsertHashes (argc > 2 && std::string (argv[2]) == "plain");
    if (argc > 1 && std::string (argv[1]) == "--echo-hash")
        return printEchoHashes (argc > 2 && std::string (argv[2]) == "plain");
    if (argc > 1 && std::string (argv[1]) == "--reverb-hash")
        return printReverbHashes (argc > 2 && std::string (argv[2]) == "plain");

    // --only NAME [NAME...]: measure just these types and rooms (for profiling one of them).
    std::vector<std::string> only;
    if (argc > 1 && std::string (argv[1]) == "--only")
        for (int i = 2; i < argc; ++i)
            only.emplace_back (argv[i]);
    const auto wanted = [&only] (const char* name) {
        return only.empty() || std::find (only.begin(), only.end(), std::string (name)) != only.end();
    };

    const Signal chord = makeChord();
    std::vector<float> dryL (blockSize), dryR (blockSize), wetL (blockSize), wetR (blockSize);
    const double samplesPerBeat = 60.0 / 120.0 * rate;

    std::printf ("effect suite real-time factors (audio s / CPU s, median of %d runs of %.0f s, %.0f Hz, %d-sample blocks)\n",
                 runs, audioSeconds, rate, blockSize);

    // --- CAMBIO ---------------------------------------------------------------------------
    const std::pair<int, const char*> inserts[] = {
        { 1, "DRIVE" }, { 2, "FOLD" }, { 3, "LOFI" }, { 4, "CHORUS" }, { 5, "PHASER" }, { 6, "FLANGER" },
        { 7, "RING" }, { 8, "STUTTER" }, { 9, "RESONATOR" }, { 10, "TAPE STOP" }, { 11, "FREQ SHIFT" },
        { 14, "FILTER" }, { 15, "DJ FILTER" },
    };
    vorn::InsertFx insert;
    int heaviestInsert = 1;
    double heaviestInsertFactor = 1e30;
    for (const auto& [code, name] : inserts)
    {
        if (! wanted (name))
            continue;
        const double factor = measure ([&] { insert.prepare (rate); },
                                       [&] (int start, int n) {
                                           // As the engine calls it: a whole run of samples in place.
                                           std::copy_n (chord.left.data() + start, n, dryL.data());
                                           std::copy_n (chord.right.data() + start, n, dryR.data());
                                           insert.process (dryL.data(), dryR.data(), n, code, 0.35f, 0.6f, 1.0f, samplesPerBeat);
                                           sink = sink + dryL[0] + dryR[(size_t) n - 1];
                                       });
        std::printf ("  CAMBIO %-11s %9.1f x %7.2f ms/s   (fastest run %.2f ms/s)\n", name, factor, 1000.0 / factor, 1000.0 / fastestFactor);
        if (factor < heaviestInsertFactor)
        {
            heaviestInsertFactor = factor;
            heaviestInsert = code;
        }
    }

    // --- ECO -------------------------------------------------------------------------------
    const char* echoNames[] = { "TAPE", "DIGITAL", "BUCKET", "REVERSE" };
    vorn::TapeEcho echo;
    for (int type = 0; type < 4; ++type)
    {
        if (! wanted (echoNames[type]))
            continue;
        vorn::TapeEcho::Params p;
        p.delaySamples = 0.75 * samplesPerBeat;
        p.feedback = 0.6f;
        p.colourHz = 1200.0f * std::pow (7.5f, 0.5f);
        p.wow = 0.3f;
        p.pingPong = type == 1;
        p.mix = 0.3f;
        p.type = type;
        const double factor = measure ([&] { echo.prepare (rate); },
                                       [&] (int start, int n) {
                                           std::fill (wetL.begin(), wetL.end(), 0.0f);
                                           std::fill (wetR.begin(), wetR.end(), 0.0f);
                                           echo.process (chord.left.data() + start, chord.right.data() + start, wetL.data(), wetR.data(), n, p);
                                           sink = sink + wetL[0] + wetR[(size_t) n - 1];
                                       });
        std::printf ("  ECO    %-11s %9.1f x %7.2f ms/s%s\n", echoNames[type], factor, 1000.0 / factor, type == 1 ? "  (ping-pong)" : "");
    }

    // --- ESPACIO ---------------------------------------------------------------------------
    const char* roomNames[] = { "HALL", "ROOM", "PLATE", "SPRING", "SHIMMER", "CLOUD" };
    vorn::SpaceReverb reverb;
    auto roomParams = [] (int type) {
        vorn::SpaceReverb::Params p;
        p.size = 0.7f;
        p.decay = 4.0f;
        p.damp = 0.4f;
        p.predelayMs = 20.0f;
        p.mix = 0.3f;
        p.type = type;
        return p;
    };
    int heaviestRoom = 0;
    double heaviestRoomFactor = 1e30;
    for (int type = 0; type < 6; ++type)
    {
        if (! wanted (roomNames[type]))
            continue;
        const auto p = roomParams (type);
        const double factor = measure ([&] { reverb.prepare (rate, blockSize); },
                                       [&] (int start, int n) {
                                           std::fill (wetL.begin(), wetL.end(), 0.0f);
                                           std::fill (wetR.begin(), wetR.end(), 0.0f);
                                           reverb.process (chord.left.data() + start, chord.right.data() + start, wetL.data(), wetR.data(), n, p);
                                           sink = sink + wetL[0] + wetR[(size_t) n - 1];
                                       });
        std::printf ("  ESPACIO %-10s %9.1f x %7.2f ms/s   (fastest run %.2f ms/s)\n", roomNames[type], factor, 1000.0 / factor, 1000.0 / fastestFactor);
        if (factor < heaviestRoomFactor)
        {
            heaviestRoomFactor = factor;
            heaviestRoom = type;
        }
    }
    if (only.empty())
    {
        auto p = roomParams (heaviestRoom);
        p.freeze = true;
        const double factor = measure ([&] { reverb.prepare (rate, blockSize); },
                                       [&] (int start, int n) {
                                           reverb.process (chord.left.data() + start, chord.right.data() + start, wetL.data(), wetR.data(), n, p);
                                           sink = sink + wetL[0];
                                       });
        std::printf ("  ESPACIO %-10s %9.1f x %7.2f ms/s  (FREEZE)\n", roomNames[heaviestRoom], factor, 1000.0 / factor);
    }

    // --- heaviest insert into the heaviest room ----------------------------------------------
    if (only.empty())
    {
        const auto p = roomParams (heaviestRoom);
        const double factor = measure ([&] { insert.prepare (rate); reverb.prepare (rate, blockSize); },
                                       [&] (int start, int n) {
                                           std::copy_n (chord.left.data() + start, n, dryL.data());
                                           std::copy_n (chord.right.data() + start, n, dryR.data());
                                           insert.process (dryL.data(), dryR.data(), n, heaviestInsert, 0.35f, 0.6f, 1.0f, samplesPerBeat);
                                           std::fill (wetL.begin(), wetL.end(), 0.0f);
                                           std::fill (wetR.begin(), wetR.end(), 0.0f);
                                           reverb.process (dryL.data(), dryR.data(), wetL.data(), wetR.data(), n, p);
                                           sink = sink + wetL[0] + dryR[0];
                                       });
        std::string insertName;
        for (const auto& [code, name] : inserts)
            if (code == heaviestInsert)
                insertName = name;
        std::printf ("  together: CAMBIO %s + ESPACIO %s %9.1f x %7.2f ms/s   (fastest run %.2f ms/s)\n", insertName.c_str(), roomNames[heaviestRoom], factor,
                     1000.0 / factor, 1000.0 / fastestFactor);
    }
    return 0;
}
