/*
 * Builds the colour tables of all skins on the first call and then hands out references to them,
 * which stay valid while the program runs, so paint code can ask for a palette as often as it
 * likes.
 */
#include "ui/Palette.h"

namespace vorn::tarnelo
{
namespace
{
    Palette make (std::array<juce::uint32, 12> rgb, bool light, bool bevelled)
    {
        Palette p;
        // The tables hold plain 0xrrggbb values. Setting the top byte makes them opaque; without
        // it 0x1a1917 would have alpha 0 and draw nothing.
        for (size_t i = 0; i < rgb.size(); ++i)
            p.colours[i] = juce::Colour (0xff000000u | rgb[i]);
        p.light = light;
        p.bevelled = bevelled;
        return p;
    }
} // namespace

const Palette& getPalette (Skin skin)
{
    static const Palette vornPalette = make ({ 0x1a1917, 0x1f1e1b, 0x35342f, 0x131211, 0x242320, 0x504f49,
                                               0x2e2d29, 0x77756b, 0xe4e2da, 0x9aa88c, 0xc46a45, 0xc9a35a },
                                             false, false);
    static const Palette paperPalette = make ({ 0xf1efe9, 0xf7f5f0, 0xcfcbc0, 0xfdfcf9, 0xeae7df, 0xbdb8ab,
                                                0xdedad0, 0x85827a, 0x1f2328, 0x1e5e57, 0x2b4c7e, 0xa87f2e },
                                              true, false);
    static const Palette silverPalette = make ({ 0xbdbdc0, 0xdddddf, 0x55555a, 0xf7f7f8, 0xd3d3d6, 0xffffff,
                                                 0xb3b3b8, 0x5a5a60, 0x141416, 0x2f5f58, 0x4b4b70, 0x8b6a24 },
                                               true, true);
    // Switching on the integer lets a value outside the enumeration fall to the default as well.
    switch (static_cast<int> (skin))
    {
        case 2: return silverPalette;
        case 1: return paperPalette;
        default: return vornPalette;
    }
}
} // namespace vorn::tarnelo
