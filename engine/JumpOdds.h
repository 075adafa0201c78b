#pragma once

// The salt's jump odds on eight-lane registers, as plain data: the kernel (JumpOddsWide.cpp)
// includes nothing else.

namespace vorn::tarnelo
{
/** Per mover: the bound on the raised salt state for the chance 6e / ratio (as
    RandomDraws::chanceBound gives it) and the length factor min (sqrt (8e / ratio), 2), e being
    its motion above the threshold; every mover up to `count` rounded up to eight (the arrays hold
    that many). Returns whether any bound is RandomDraws::oddBound. The numbers of SaltField's
    plain form. */
bool jumpOddsWide (const float* excess, int count, float ratio, unsigned long long* bounds, float* reach) noexcept;
} // namespace vorn::tarnelo
