#pragma once

// The salt grains' jumps, as plain data: the kernel (GrainJumpsWide.cpp) includes nothing else.

namespace vorn::tarnelo
{
/** What every jump of a tick shares. */
struct JumpSettings
{
    float jumpScale, aspect, drift, clickThreshold;
    bool unitAspect; // x / 1 is x
    bool round, rim;
    const float* dirs; // x, y of each of the 64 directions
};

/** The arrays the jumpers read and write (the salt field's own). */
struct JumpArrays
{
    float* grainX;
    float* grainY;
    bool* grainAlive;
    const int* movers;                      // slots
    const float* jumpReach;                 // per mover
    const int* jumperMover;                 // places in the mover list
    const unsigned long long* jumperState;  // the raised salt state after a jumper's draws
    float* clickerA;
    float* clickerPan;
    float* clickerGain;
};

struct JumpTally
{
    int landings = 0, fallen = 0, clickers = 0;
};

/** The salt generator's raised state one draw back is (r - behindOffset) x behindMultiplier
    (mod 2^64): RandomDraws::behindRaised as numbers. */
constexpr unsigned long long behindMultiplier = 0x7b13dfe05bcb1365ULL;
constexpr unsigned long long behindOffset = 11ULL << 16;

/** Moves jumpers [from, to) (their draws: 2 how far, 3 which way, after the chance draw) and
    lands them, or lets them fall; the landings that click are listed after the tally's. A grain
    that falls keeps its last place. */
void grainJumpsPlain (const JumpArrays& e, int from, int to, const JumpSettings& s, JumpTally& t) noexcept;

/** The same for jumpers [0, jumpers), eight at a time, with the same numbers. */
void grainJumpsWide (const JumpArrays& e, int jumpers, const JumpSettings& s, JumpTally& t) noexcept;
} // namespace vorn::tarnelo
