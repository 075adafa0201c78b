#pragma once

#include <array>
#include <cstdint>

namespace vorn::tarnelo
{
/** The 48 lowest modes of one plate shape with their sampled mode shapes.
    Grid convention: shape[k][l] holds the value at x = (l + 0.5) / 64 (ACROSS),
    y = (k + 0.5) / 64 (DOWN); view[k][l] is the mean of shape's 2 x 2 block at
    rows 2k, 2k + 1 and columns 2l, 2l + 1. For ROUND the grid bounds the disc and
    cells outside it are 0; for LONG the unit square stands for the 1.6 x 1 plate. */
struct ShapeTable
{
    static constexpr int numModes = 48;
    static constexpr int gridSize = 64;
    static constexpr int viewSize = 32;

    struct Mode
    {
        float freq = 1.0f;    ///< squared wavenumber; only ratios between modes matter
        std::int32_t kind = 0; ///< 0 single; +1 / -1 the two members of a pair sharing freq
        std::int32_t m = 0;    ///< half waves across (SQUARE, LONG) or Bessel order (ROUND)
        std::int32_t n = 0;    ///< half waves down (SQUARE, LONG) or zero number (ROUND)
        std::array<std::array<float, gridSize>, gridSize> shape {}; ///< largest |value| is 1
        std::array<std::array<float, viewSize>, viewSize> view {};
    };

    std::array<Mode, numModes> modes {};
    float aspect = 1.0f; ///< width : height: SQUARE 1, ROUND 1, LONG 1.6
};

/** Plate shapes, the `plateShape` choices. */
enum PlateShape : int
{
    squarePlate = 0,
    roundPlate = 1,
    longPlate = 2
};

/** The table of shape clamp(shape, 0, 2). The first call builds all three (heavy, about
    3 MB); the engine's constructor makes that call so audio never does. References stay
    valid until the program exits. */
const ShapeTable& getShapeTable (int shape);

/** Fills `table` from scratch for shape clamp(shape, 0, 2). getShapeTable uses it once per
    shape; it is public so a benchmark can time a build into a fresh object. */
void buildShapeTable (ShapeTable& table, int shape);
} // namespace vorn::tarnelo
