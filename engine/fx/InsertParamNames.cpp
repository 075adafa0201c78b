/*
 * Looks up the caption of one of an insert's two knobs in a constant table, the row picked by code
 * and the column by knob.
 */
#include "engine/fx/InsertParamNames.h"

namespace vorn
{
const char* getInsertParamName (int code, int knob) noexcept
{
    // A row's place is its code, so rows can't be reordered, and the 25 here must match the bound
    // checked below.
    static const char* const names[25][2] = {
        { "A", "B" },
        { "DRIVE", "TONE" },
        { "FOLD", "BIAS" },
        { "BITS", "RATE" },
        { "SPEED", "DEPTH" },
        { "SPEED", "FEEDBK" },
        { "SPEED", "FEEDBK" },
        { "FREQ", "SHAPE" },
        { "LENGTH", "REPEAT" },
        { "PITCH", "DECAY" },
        { "TIME", "STOP" },
        { "SHIFT", "FEEDBK" },
        { "TIME", "FEEDBK" },
        { "SIZE", "DECAY" },
        { "CUTOFF", "RESO" },
        { "LP <> HP", "RESO" },
        { "TIME", "FEEDBK" },
        { "TIME", "FEEDBK" },
        { "TIME", "FEEDBK" },
        { "TIME", "FEEDBK" },
        { "SIZE", "DECAY" },
        { "SIZE", "DECAY" },
        { "SIZE", "DECAY" },
        { "SIZE", "DECAY" },
        { "SIZE", "DECAY" },
    };

    // Tested before indexing: code 25 or knob 2 gives an empty string, not null.
    if (code < 0 || code >= 25 || knob < 0 || knob > 1)
        return "";
    return names[code][knob];
}
} // namespace vorn
