#pragma once

namespace vorn
{
/** One ESPACIO room: how its size factor follows SIZE (base + scale x size, at most
    `reverbLargestSizeFactor`), its diffusion gain, the depth of its line modulation in samples,
    how strongly DAMP acts in it and its longest decay in seconds. */
struct ReverbRoom
{
    double sizeBase, sizeScale;
    float diffusion, modulation, dampScale, longestDecay;
};

/** The six rooms, one row per SPACE TYPE. */
inline constexpr ReverbRoom reverbRooms[6] = {
    //  size base  scale  diffusion  modulation  damp scale  longest decay
    { 0.4,  1.8,  0.65f, 6.0f,  1.0f,  30.0f }, // HALL
    { 0.22, 0.55, 0.6f,  2.0f,  1.15f, 2.5f },  // ROOM
    { 0.35, 0.75, 0.78f, 3.0f,  0.35f, 30.0f }, // PLATE
    { 0.18, 0.3,  0.55f, 1.0f,  0.6f,  6.0f },  // SPRING
    { 0.6,  1.55, 0.7f,  8.0f,  0.7f,  30.0f }, // SHIMMER
    { 0.8,  1.4,  0.8f,  28.0f, 0.9f,  30.0f }, // CLOUD
};

/** Lengths of the network's eight lines at size factor 1, in ms. */
inline constexpr double reverbLineMs[8] = { 29.7, 37.1, 41.1, 43.7, 53.3, 59.1, 67.9, 73.1 };

/** Lengths of the four input allpasses, in the order the signal meets them, in ms. */
inline constexpr double reverbDiffuserMs[4] = { 4.77, 3.59, 12.73, 9.31 };

/** The largest size factor any room reaches; the lines are sized for it. */
inline constexpr double reverbLargestSizeFactor = 2.2;
} // namespace vorn
