#pragma once

// The salt's motion grid on eight-lane registers, as plain data: the kernel (MotionGridWide.cpp)
// includes nothing else.

namespace vorn::tarnelo
{
constexpr int motionGridCells = 32 * 32;

/** The motion grid from the modes that take part: per cell the root of the sum of their squared
    motion (partView[j][cell] x partQ[j]), summed in mode order. Returns the largest cell, at
    least 1e-6. The numbers of SaltField's plain form. */
float motionGridWide (float* grid, const float* partQ, const float* const* partView, int parts) noexcept;
} // namespace vorn::tarnelo
