// FLANGER (code 6; A speed, B feedback): a swept short delay fed back into itself.

#include "engine/fx/InsertLanes.h"

namespace vorn
{
using namespace insertlanes;

// The sweep runs from 0.02 Hz at a = 0 to 1 Hz at a = 1, held as cycles per sample. Feedback stops
// at 0.88, below unity.
void InsertFx::flangerSettings (float a, float b) noexcept
{
    const double sr = sampleRate;
    set.feedback = 0.88f * b;
    set.lfoInc = 0.02 * std::pow (50.0, (double) a) / sr;
}

template <bool filled>
void InsertFx::flangerSample (float& l, float& r, float mix) noexcept
{
    // The filled instance skips this test, so a refill leads to one further call and no more.
    if (! filled && ! ready (sweepAhead, lfoPhase)) [[unlikely]]
        return refilled<&InsertFx::flangerSample<true>> ((int) InsertCode::flanger, l, r, mix);
    const float* delay = take (sweepAhead, lfoPhase);
    const float x[2] = { l, r };
    const int n = (int) delayL.size(), w = writeIndex;
    float* const line[2] = { delayL.data(), delayR.data() };
    float y[2];
    for (int c = 0; c < 2; ++c)
    {
        // What goes in carries the tap of the sample before; the new tap replaces it on the next
        // line.
        line[c][w] = x[c] + flangeFeedback[c] * set.feedback;
        flangeFeedback[c] = readLine (line[c], n, (float) w - delay[c]);
        y[c] = 0.7f * (flangeFeedback[c] + x[c]);
    }
    writeIndex = w + 1 >= n ? 0 : w + 1;
    finish (l, r, x, y, mix, true);
}

// The body lives in this source file, so callers elsewhere need this instance to link.
template void InsertFx::flangerSample<false> (float&, float&, float) noexcept;
} // namespace vorn
