#include "sound/ParamParts.h"

namespace vorn::tarnelo
{
juce::String partOf (int i)
{
    auto in = [i] (int lo, int hi) { return i >= lo && i <= hi; };

    // The parts do not follow the id prefixes: the output's DRIVE and LOSS sit with ECO,
    // the later TONE/SALT/MOVE additions with their sections, FIGURE and DAMPER with PLATE.
    if (in (0, 11) || in (45, 48) || i == 74 || i == 75 || i == 88 || i == 89) return "TONE";
    if (in (12, 18) || i == 49 || i == 90)                                   return "PLATE";
    if (in (19, 24))                                                          return "POINTS";
    if (in (25, 33) || i == 51 || i == 76 || i == 77)                        return "SALT";
    if (in (34, 39) || i == 41 || i == 42 || i == 63 || i == 64)             return "ECO";
    if (in (52, 57) || i == 78)                                               return "MOVE";
    if (in (58, 62))                                                          return "FX";
    if (in (65, 72))                                                          return "SPACE";
    if (in (79, 87))                                                          return "HAIL";
    return {};
}
} // namespace vorn::tarnelo
