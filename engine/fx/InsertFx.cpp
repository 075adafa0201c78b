// CAMBIO: the arguments taken and held, the settings worked out when they change, and the
// dispatch to the insert types, each in its own file under inserts/ (its settings, its
// one-sample step, its run). What they share lives in InsertLanes.h and InsertSweeps.cpp.

#include "engine/fx/InsertLanes.h"

namespace vorn
{
using namespace insertlanes;

// Sends each stereo sample, or run of samples, to the insert type its code picks. process()
// compares the call's arguments with those held in `last`: on a match run() goes ahead with the
// clamped copies kept there, otherwise processChanged() has takeArguments() hold the new ones, and
// update() works `set` out again if the clamped values, the code or the rate differ. A block sends
// its first sample down that path and hands the rest to runBlock(). prepare() has to come first,
// because with empty delay lines the samples are left alone.
InsertFx::InsertFx() = default;
InsertFx::~InsertFx() = default;

void InsertFx::prepare (double newRate)
{
    // A rate that is not positive would size the buffers from nonsense; take the suite's default.
    sampleRate = newRate > 0.0 ? newRate : 44100.0;
    // One-pole coefficient with a time constant of 0.3 s for the loudness match in finish(); at
    // 44100 Hz it is 1 - exp (-1 / 13230), about 0.0000756 per sample.
    matchCoeff = (float) (1.0 - std::exp (-1.0 / (0.3 * sampleRate)));
    // Factor per sample for a fall to 1/e in 0.1 s; at 44100 Hz exp (-1 / 4410), about 0.99977.
    envelopeDecay = (float) std::exp (-1.0 / (0.1 * sampleRate));
    // 50 ms rounded up plus 8 spare samples: 2205 + 8 = 2213 at 44100 Hz.
    const auto shortLength = (size_t) std::ceil (0.05 * sampleRate) + 8;
    const auto longLength = (size_t) std::ceil (0.75 * sampleRate) + 8;
    delayL.assign (shortLength, 0.0f);
    delayR.assign (shortLength, 0.0f);
    loopL.assign (longLength, 0.0f);
    loopR.assign (longLength, 0.0f);
    // Code -1 and rate 0 in the fresh settings match no valid call, so the next one that is not a
    // pass-through runs update() with the new rate.
    set = Settings {};
    last = Arguments {};
    // Needs the new sampleRate, as the polynomial is fitted for one rate.
    fitPhaser();
    reset();
}

// `set` and `last` stay, so a call with the same arguments after a reset goes straight to its code
// without working the settings out again.
void InsertFx::reset()
{
    dryPower = wetPower = 0.0f;
    matchGain = 1.0f;
    lfoPhase = 0.0;
    ringPhase = 0.0;
    std::fill (std::begin (toneState), std::end (toneState), 0.0f);
    std::fill (std::begin (foldIn), std::end (foldIn), 0.0f);
    std::fill (std::begin (foldOut), std::end (foldOut), 0.0f);
    std::fill (std::begin (heldSample), std::end (heldSample), 0.0f);
    std::fill (std::begin (envelope), std::end (envelope), 0.0f);
    holdLeft = 0;
    std::fill (delayL.begin(), delayL.end(), 0.0f);
    std::fill (delayR.begin(), delayR.end(), 0.0f);
    writeIndex = 0;
    std::fill (std::begin (flangeFeedback), std::end (flangeFeedback), 0.0f);
    std::fill (std::begin (phaserState), std::end (phaserState), 0.0f);
    std::fill (std::begin (phaserFeedback), std::end (phaserFeedback), 0.0f);
    std::fill (loopL.begin(), loopL.end(), 0.0f);
    std::fill (loopR.begin(), loopR.end(), 0.0f);
    stutterPos = stutterLength = stutterTotal = 0;
    stopWrite = 0;
    stopRead = 0.0;
    stopSpeed = 1.0;
    std::fill (std::begin (svfState), std::end (svfState), 0.0f);
    logCutoff = -1.0f;
    svfForLog = 0.0f;
    std::fill (std::begin (resonatorState), std::end (resonatorState), 0.0f);
    // Clears the four-dimensional array as one flat run of 4 * 2 * 2 * 4 = 64 floats.
    std::fill (&hilbertState[0][0][0][0], &hilbertState[0][0][0][0] + 4 * 2 * 2 * 4, 0.0f);
    hilbertSlot = 0;
    std::fill (std::begin (inPhasePrev), std::end (inPhasePrev), 0.0f);
    std::fill (std::begin (shiftOut), std::end (shiftOut), 0.0f);
    shiftPhase = 0.0;
    // A fresh Carrier has phase -1, which differs from the phases zeroed above, so follow() sets
    // the phasor anew from the exact phase.
    lfoCarrier = ringCarrier = shiftCarrier = Carrier {};
    // With next equal to count, ready() is false, and no value worked out before the reset can be
    // taken.
    sweepAhead.count = sweepAhead.next = 0;
    shiftAhead.count = shiftAhead.next = 0;
}

// Expects arguments already clamped by takeArguments(); they are stored as given, since the next
// comparison there is against these fields.
void InsertFx::update (int code, float a, float b, double samplesPerBeat)
{
    set.code = code;
    set.a = a;
    set.b = b;
    set.samplesPerBeat = samplesPerBeat;
    set.rate = sampleRate;

    switch ((InsertCode) code)
    {
        case InsertCode::drive: driveSettings (a, b); break;
        case InsertCode::fold: foldSettings (a, b); break;
        case InsertCode::lofi: lofiSettings (a, b); break;
        case InsertCode::chorus: chorusSettings (a, b); break;
        case InsertCode::phaser: phaserSettings (a, b); break;
        case InsertCode::flanger: flangerSettings (a, b); break;
        case InsertCode::ring: ringSettings (a, b); break;
        case InsertCode::resonator: resonatorSettings (a, b); break;
        case InsertCode::tapeStop: tapeStopSettings (a, b); break;
        case InsertCode::freqShift: freqShiftSettings (a, b); break;
        case InsertCode::filter: filterSettings (a, b, false); break;
        case InsertCode::djFilter: filterSettings (a, b, true); break;
        // STUTTER has no settings of its own and lands here; its step gets A, B and samplesPerBeat
        // directly.
        default: break;
    }

    // A sweep worked out for other settings is of no use any more.
    const double sr = sampleRate;
    // Compares only code, increment and rate, so a change of any other setting keeps the values
    // already worked out. settle() brings the carrier, which still stands at the first of them,
    // past the ones taken.
    if (sweepAhead.count > 0 && (code != sweepAhead.code || set.lfoInc != sweepAhead.increment || sr != sweepAhead.rate))
        settle (sweepAhead, lfoCarrier);
    if (shiftAhead.count > 0 && (code != shiftAhead.code || set.shiftInc != shiftAhead.increment || sr != shiftAhead.rate))
        settle (shiftAhead, shiftCarrier);
}

void InsertFx::process (float& l, float& r, int code, float a, float b, float mix, double samplesPerBeat)
{
    // Comparing bits rather than values lets a repeated NaN count as unchanged. The rate is
    // checked as well because sampleRate is a public field and may change without prepare().
    if (code != last.code || std::bit_cast<std::uint32_t> (a) != last.a || std::bit_cast<std::uint32_t> (b) != last.b
        || std::bit_cast<std::uint32_t> (mix) != last.mix || std::bit_cast<std::uint64_t> (samplesPerBeat) != last.samplesPerBeat
        || sampleRate != set.rate) [[unlikely]]
    {
        processChanged (l, r, code, a, b, mix, samplesPerBeat);
        return;
    }
    run (l, r, code);
}

void InsertFx::process (float* l, float* r, int n, int code, float a, float b, float mix, double samplesPerBeat)
{
    // Must come before l[0] and r[0] are touched, as an empty run may have no samples behind its
    // pointers.
    if (n <= 0)
        return;
    // The first sample takes the arguments as a single call would; the others then find them
    // unchanged and go straight to the code, as single calls would.
    process (l[0], r[0], code, a, b, mix, samplesPerBeat);
    // last.code differs from code when the first sample's arguments were refused, for instance
    // before prepare(). The second test is needed for code 12, which equals the mark that a
    // refusal leaves in `last`.
    if (n > 1 && last.code == code && ! passesThrough (code))
        runBlock (l + 1, r + 1, n - 1, code);
}

void InsertFx::runBlock (float* l, float* r, int n, int code) noexcept
{
    // Read once per run; switching wideLanes off sends the codes that have a wide kernel through
    // their one-sample steps.
    const bool wide = wideLanes;
    switch ((InsertCode) code)
    {
        case InsertCode::drive: wide ? driveWideRun (l, r, n) : oneByOne (l, r, n, code); return;
        case InsertCode::fold: wide ? foldWideRun (l, r, n) : oneByOne (l, r, n, code); return;
        case InsertCode::chorus: wide ? chorusWideRun (l, r, n) : oneByOne (l, r, n, code); return;
        case InsertCode::phaser: wide ? phaserWideRun (l, r, n) : oneByOne (l, r, n, code); return;
        case InsertCode::flanger: wide ? flangerWideRun (l, r, n) : oneByOne (l, r, n, code); return;
        case InsertCode::resonator: wide ? resonatorWideRun (l, r, n) : oneByOne (l, r, n, code); return;
        case InsertCode::tapeStop: wide ? tapeStopWideRun (l, r, n) : oneByOne (l, r, n, code); return;
        case InsertCode::freqShift: wide ? freqShiftWideRun (l, r, n) : oneByOne (l, r, n, code); return;
        case InsertCode::filter:
        case InsertCode::djFilter: wide ? filterWideRun (l, r, n) : oneByOne (l, r, n, code); return;
        // LOFI, RING and STUTTER have a single run each, used whatever wideLanes says.
        case InsertCode::lofi: lofiRun (l, r, n); return;
        case InsertCode::ring: ringRun (l, r, n); return;
        case InsertCode::stutter: stutterRun (l, r, n); return;
        default: oneByOne (l, r, n, code); return;
    }
}

// Relies on `last` holding this code's arguments, because run() reads the mix and the other values
// from there.
void InsertFx::oneByOne (float* l, float* r, int n, int code) noexcept
{
    for (int i = 0; i < n; ++i)
        run (l[i], r[i], code);
}

// Kept out of line so that the usual call with unchanged arguments stays small. When nothing is
// taken, l and r are not written.
[[gnu::noinline]] void InsertFx::processChanged (float& l, float& r, int code, float a, float b, float mix, double samplesPerBeat) noexcept
{
    if (takeArguments (code, a, b, mix, samplesPerBeat))
        run (l, r, code);
}

inline void InsertFx::run (float& l, float& r, int code) noexcept
{
    // Each code in a function of its own, so that the way in stays short.
    switch ((InsertCode) code)
    {
        // The four codes named here bypass otherSample(), and with it the writeIndex step and
        // finish() call made there.
        case InsertCode::chorus:
            chorusSample<false> (l, r, last.takenMix);
            return;
        case InsertCode::phaser:
            phaserSample<false> (l, r, last.takenMix);
            return;
        case InsertCode::flanger:
            flangerSample<false> (l, r, last.takenMix);
            return;
        case InsertCode::freqShift:
            freqShiftSample<false> (l, r, last.takenMix);
            return;
        default:
            otherSample (l, r, code, last.takenA, last.takenB, last.takenMix, last.takenSamplesPerBeat);
            return;
    }
}

bool InsertFx::takeArguments (int code, float a, float b, float mix, double samplesPerBeat) noexcept
{
    // Cleared before the checks, so that a refused call leaves the pass-through mark instead of
    // the previous code's arguments.
    last = Arguments {};
    if (delayL.empty() || passesThrough (code))
        return false;

    const float takenA = std::clamp (a, 0.0f, 1.0f);
    const float takenB = std::clamp (b, 0.0f, 1.0f);
    // A beat of zero or negative length becomes one sample.
    const double takenSamplesPerBeat = std::max (samplesPerBeat, 1.0);
    // Compares clamped values: moving A from 1.2 to 1.5 gives 1 both times and costs no update.
    // The mix is left out because no setting depends on it.
    if (code != set.code || takenA != set.a || takenB != set.b || takenSamplesPerBeat != set.samplesPerBeat || sampleRate != set.rate)
        update (code, takenA, takenB, takenSamplesPerBeat);

    last.code = code;
    // The raw bits are kept for the comparison in process(), the clamped values below for the
    // sound. Storing clamped bits instead would make an out-of-range argument look changed on
    // every call.
    last.a = std::bit_cast<std::uint32_t> (a);
    last.b = std::bit_cast<std::uint32_t> (b);
    last.mix = std::bit_cast<std::uint32_t> (mix);
    last.samplesPerBeat = std::bit_cast<std::uint64_t> (samplesPerBeat);
    last.takenA = takenA;
    last.takenB = takenB;
    last.takenMix = std::clamp (mix, 0.0f, 1.0f);
    last.takenSamplesPerBeat = takenSamplesPerBeat;
    return true;
}

[[gnu::noinline]] void InsertFx::otherSample (float& l, float& r, int code, float a, float b, float mix, double samplesPerBeat) noexcept
{
    // Reached when a code 12 call has all other arguments at zero bits: it equals the cleared
    // `last`, so process() takes it for unchanged and runs it.
    if (passesThrough (code)) // the mark of no arguments taken yet
        return;
    const float x[2] = { l, r };
    // The wet signal starts as a copy of the input, so a code without a step, or a filter that is
    // not running, comes out dry at any mix.
    float y[2] = { l, r };

    switch ((InsertCode) code)
    {
        case InsertCode::drive: driveStep (x, y, b); break;
        case InsertCode::fold: foldStep (x, y); break;
        case InsertCode::lofi: lofiStep (x, y); break;
        case InsertCode::ring: ringStep (x, y, b); break;
        case InsertCode::stutter: stutterStep (x, y, samplesPerBeat, a, b); break;
        case InsertCode::resonator: resonatorStep (x, y); break;
        case InsertCode::tapeStop: tapeStopStep (x, y); break;
        case InsertCode::filter:
        case InsertCode::djFilter:
            // While the filter is not running its state stands still. FILTER passes true for
            // saturating, DJ FILTER false.
            if (set.filterRuns)
                filterStep (x, y, (InsertCode) code == InsertCode::filter);
            break;
        default: break;
    }

    // Moves on for every code that gets this far, whether or not it uses the delay lines, and
    // wraps at the short length: after 2212 comes 0 at 44100 Hz.
    if (++writeIndex >= (int) delayL.size())
        writeIndex = 0;

    // For a code without the match, finish() sets matchGain back to 1, so a matched code chosen
    // afterwards starts from unity gain.
    finish (l, r, x, y, mix, loudnessMatched (code));
}

} // namespace vorn
