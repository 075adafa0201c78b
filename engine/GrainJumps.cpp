// The plain form of the grains' jumps: the production path where the processor lacks eight-lane
// registers, and the reference of the kernel (GrainJumpsWide.cpp).

#include "engine/GrainJumps.h"

#include <algorithm>
#include <cmath>

#include "engine/RandomDraws.h"

namespace vorn::tarnelo
{
static_assert (behindMultiplier == RandomDraws::inverseMultiplier);
static_assert (behindOffset == RandomDraws::leaps[1].c << 16);

void grainJumpsPlain (const JumpArrays& e, int from, int to, const JumpSettings& s, JumpTally& t) noexcept
{
    for (int n = from; n < to; ++n)
    {
        const int m = e.jumperMover[n], i = e.movers[m];
        const juce::uint64 after = e.jumperState[n];
        float x = e.grainX[i], y = e.grainY[i];
        const float d = (0.4f + 0.6f * RandomDraws::floatOf (RandomDraws::lower (RandomDraws::behindRaised (after))))
                        * e.jumpReach[m] * s.jumpScale;
        const float* dir = s.dirs + 2 * RandomDraws::intOf (RandomDraws::lower (after), 64);
        x += s.unitAspect ? dir[0] * d : dir[0] * d / s.aspect;
        y += dir[1] * d + s.drift * d;

        // Where the grain leaves the plate is found without a branch on it: the rim's mirror is
        // no change for a grain that stays on.
        bool stays = true;
        if (s.round)
        {
            const float r = std::sqrt ((2.0f * x - 1.0f) * (2.0f * x - 1.0f) + (2.0f * y - 1.0f) * (2.0f * y - 1.0f));
            const bool outside = r > 1.0f;
            if (s.rim)
            {
                // Mirrored in the rim and pulled in a little.
                const float mx = 0.5f + (x - 0.5f) * std::max (2.0f - r, 0.0f) / r * 0.999f;
                const float my = 0.5f + (y - 0.5f) * std::max (2.0f - r, 0.0f) / r * 0.999f;
                x = outside ? mx : x;
                y = outside ? my : y;
            }
            else
            {
                stays = ! outside;
            }
        }
        else if (s.rim)
        {
            x = x < 0.0f ? -x : x;
            x = x > 1.0f ? 2.0f - x : x;
            y = y < 0.0f ? -y : y;
            y = y > 1.0f ? 2.0f - y : y;
            x = juce::jlimit (0.0f, 1.0f, x);
            y = juce::jlimit (0.0f, 1.0f, y);
        }
        else
        {
            stays = x >= 0.0f && x <= 1.0f && y >= 0.0f && y <= 1.0f;
        }

        e.grainX[i] = stays ? x : e.grainX[i];
        e.grainY[i] = stays ? y : e.grainY[i];
        e.grainAlive[i] = stays;
        t.fallen += stays ? 0 : 1;
        t.landings += stays ? 1 : 0;
        e.clickerA[t.clickers] = d;
        e.clickerPan[t.clickers] = x;
        e.clickerGain[t.clickers] = 1.0f;
        t.clickers += (stays && ! (d < s.clickThreshold)) ? 1 : 0;
    }
}
} // namespace vorn::tarnelo
