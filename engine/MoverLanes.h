#pragma once

#include <cstdint>

// Plain data for the kernels that list some lanes of eight in order (GrainMotionWide.cpp,
// KickReachWide.cpp, GrainJumpsWide.cpp).

namespace vorn::tarnelo
{
/** For each pattern of eight lanes (bit j: lane j is listed): those lanes in order, one byte
    each, and how many. */
struct MoverLanes
{
    std::uint64_t packed[256] {};
    int count[256] {};

    constexpr MoverLanes()
    {
        for (unsigned bits = 0; bits < 256; ++bits)
        {
            int listed = 0;
            for (unsigned lane = 0; lane < 8; ++lane)
                if ((bits >> lane) & 1u)
                    packed[bits] |= (std::uint64_t) lane << (8 * listed++);
            count[bits] = listed;
        }
    }
};

inline constexpr MoverLanes moverLanes;
} // namespace vorn::tarnelo
