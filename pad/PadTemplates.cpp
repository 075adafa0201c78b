/*
 * Builds the fixed list of factory templates, turning row numbers of the parameter table into the
 * ids a template stores. One helper fills the axis targets, the other the corner targets and their
 * directions, and each leaves the other set empty. The rows are plain positions, so reordering the
 * table would point these templates at other parameters.
 */
#include "pad/PadTemplates.h"
#include "sound/ParamSpec.h"

namespace vorn::pad
{
namespace
{
    juce::String idOf (int row) { return vorn::tarnelo::getParamSpec (row).id; }

    Template axes (const char* name, int x, int y, int z, int w)
    {
        Template t;
        t.name = name;
        t.axis = { idOf (x), idOf (y), idOf (z), idOf (w) };
        return t;
    }

    Template corners (const char* name, std::array<int, 4> rows, std::array<bool, 4> down)
    {
        Template t;
        t.name = name;
        t.corners = true;
        for (size_t i = 0; i < 4; ++i)
            t.corner[i] = idOf (rows[i]);
        // In SINKING, corners 0 and 1 pull rows 14 and 17 down to 0, while corners 2 and 3 pull
        // rows 68 and 38 up to 1.
        t.down = down;
        return t;
    }
} // namespace

std::vector<Template> padTemplates()
{
    return {
        axes ("THE EXCITER", 19, 20, 5, 6),
        axes ("THE PLATE", 14, 17, 16, 18),
        axes ("THE SALT", 28, 27, 29, 32),
        axes ("LISTENING", 21, 22, 23, 24),
        axes ("THE TONE", 9, 6, 11, 47),
        axes ("ECHO THROW", 36, 37, 39, 38),
        axes ("THE ROOM", 67, 68, 69, 72),
        axes ("ADRIFT", 54, 55, 56, 57),
        corners ("STORM ON THE PLATE", { 28, 5, 36, 17 }, { false, false, false, true }),
        corners ("FAR SHORE", { 72, 39, 16, 40 }, { false, false, false, true }),
        corners ("CRACKED GLASS", { 41, 42, 18, 32 }, { false, false, false, true }),
        corners ("SINKING", { 14, 17, 68, 38 }, { true, true, false, false }),
    };
}
} // namespace vorn::pad
