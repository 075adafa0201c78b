// RESONATOR (code 9; A pitch, B decay): a short line tuned to a pitch, damped and fed back.

#include "engine/fx/InsertLanes.h"

namespace vorn
{
using namespace insertlanes;

// At a = 0.625 the note is 69, so 440 Hz, a period of about 109.1 samples at 48 kHz. The limit
// keeps the read position within one wrap of the line.
void InsertFx::resonatorSettings (float a, float b) noexcept
{
    const double sr = sampleRate;
    const float note = 24.0f + 72.0f * a;
    const float limit = (float) delayL.size() - 4.0f;
    auto period = [&] (float cents) {
        const float f = 440.0f * std::exp2 ((note + cents - 69.0f) / 12.0f);
        const float p = (float) sr / f;
        return p < 2.0f ? 2.0f : std::min (p, limit);
    };
    set.periodL = period (0.0f);
    // The offset is added to the note in semitones, so the right channel sits 0.12 semitone
    // higher.
    set.periodR = period (0.12f);
    set.resonance = 0.5f + 0.49f * b;
}

void InsertFx::resonatorStep (const float* x, float* y) noexcept
{
    const float period[2] = { set.periodL, set.periodR };
    float* line[2] = { delayL.data(), delayR.data() };
    for (int c = 0; c < 2; ++c)
    {
        // Read before the write below, at least two samples back.
        const float tap = readShort (c == 0 ? delayL : delayR, (float) writeIndex - period[c]);
        resonatorState[c] += 0.55f * (tap - resonatorState[c]);
        const float v = resonatorState[c] * set.resonance + x[c];
        // The clipper bounds what re-enters the loop, while the output takes v unclipped.
        // writeIndex is not advanced in this step.
        line[c][writeIndex] = saturate (v);
        y[c] = 0.6f * v;
    }
}
} // namespace vorn
