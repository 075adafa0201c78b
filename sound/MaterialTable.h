#pragma once

namespace vorn::tarnelo
{
/** The four numbers of one plate material. */
struct Material
{
    float dispersion; ///< a mode's ratio to mode 0 is (freq_k / freq_0)^(dispersion / 2)
    float pairSplit;  ///< a pair member's frequency is multiplied by 1 + kind * pairSplit
    float ring;       ///< multiplies the DECAY time into the base ring time
    float topDamping; ///< high modes ring shorter by the exponent (1.25 - topDamping) * (1 - BRIGHT)
};

/** The material of a `plateMaterial` choice (GLASS, STEEL, BRASS, PORCELAIN, TIN);
    the index is clamped into the table. Constant data. */
const Material& getMaterial (int index);
} // namespace vorn::tarnelo
