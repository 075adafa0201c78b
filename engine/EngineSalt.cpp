#include "engine/Engine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "engine/RandomDraws.h"
#include "engine/ValueReading.h"
#include "sound/SaltDirections.h"

// The click bank steps four voices at once. GCC and Clang give us portable four-lane vectors;
// elsewhere the same lanes are written out.
#if defined(__GNUC__) || defined(__clang__)
 #define TARNELO_CLICK_LANES 1
#endif

namespace vorn::tarnelo
{
// Salt grains and their landing clicks. The frame calls these at their places in the block:
// pourSalt when a pour is due (the generators are already reseeded and the pending clicks
// cleared), clickSettings in the block's set-up, clickStep at every sample after the plate, and
// saltTick at every control tick (the frame serves the picture right after it).

namespace
{
    constexpr float ln1000 = 6.907755f;

#if TARNELO_CLICK_LANES
    typedef float Lanes __attribute__ ((vector_size (16)));
    typedef int IntLanes __attribute__ ((vector_size (16)));
    typedef float AlignedLanes __attribute__ ((vector_size (16), aligned (16), may_alias));
    typedef int AlignedIntLanes __attribute__ ((vector_size (16), aligned (16), may_alias));

    inline Lanes load (const float* p) noexcept { return *reinterpret_cast<const AlignedLanes*> (p); }
    inline void store (float* p, Lanes v) noexcept { *reinterpret_cast<AlignedLanes*> (p) = v; }
    inline IntLanes loadInts (const int* p) noexcept { return *reinterpret_cast<const AlignedIntLanes*> (p); }
    inline void storeInts (int* p, IntLanes v) noexcept { *reinterpret_cast<AlignedIntLanes*> (p) = v; }
#endif

    inline int lowestBit (std::uint32_t bits) noexcept
    {
#if defined(__GNUC__) || defined(__clang__)
        return __builtin_ctz (bits);
#else
        int i = 0;
        while ((bits & 1u) == 0)
        {
            bits >>= 1;
            ++i;
        }
        return i;
#endif
    }

    // A grain's place as a pour lays it: uniform on the unit square, inside the disc on ROUND.
    void layGrain (RandomDraws& random, bool round, float& x, float& y) noexcept
    {
        x = random.nextFloat();
        y = random.nextFloat();
        while (round && (2.0f * x - 1.0f) * (2.0f * x - 1.0f) + (2.0f * y - 1.0f) * (2.0f * y - 1.0f) > 1.0f)
        {
            x = random.nextFloat();
            y = random.nextFloat();
        }
    }

    int targetGrains (const Values& values) noexcept
    {
        if (! isOn (values, pid::saltOn))
            return 0;
        // The product in single precision, halves to even.
        const float n = std::nearbyint (values[pid::saltAmount] * (float) Engine::maxGrains);
        return n > 0.0f ? (int) std::min (n, (float) Engine::maxGrains) : 0;
    }
} // namespace

//==================================================================================================
void Engine::pourSalt (const Values& values)
{
    std::fill (std::begin (grainAlive), std::end (grainAlive), false);
    grainCount = 0;
    liveCount = 0;

    const int n = targetGrains (values);
    const bool round = shape == roundPlate;
    RandomDraws random (saltRandom);
    for (int i = 0; i < n; ++i)
    {
        layGrain (random, round, grainX[i], grainY[i]);
        grainAlive[i] = true;
    }
    random.handBack (saltRandom);
    grainCount = n;
    liveCount = n;
}

void Engine::clickSettings (const Values& values)
{
    // A click falls by 60 dB over GRAIN and is cut after 3.5 x GRAIN.
    const double grainMs = values[pid::saltGrain];
    const double length = 0.001 * grainMs * sampleRate;
    clickDecay = length > 1.0 ? (float) std::exp (-6.907755 / length) : std::exp (-ln1000);
    clickLength = std::max (8, (int) (0.0035 * grainMs * sampleRate));
}

//==================================================================================================
void Engine::clickStep (float& clickL, float& clickR) noexcept
{
    // The clicks of this tick interval start at their own samples, in order.
    while (clickCursor < clickCount && clicks[clickCursor].offset <= tickCounter)
    {
        const Click& c = clicks[clickCursor++];
        const int v = voiceCursor;
        voiceCursor = (voiceCursor + 1) % numClickVoices;

        const double w = juce::MathConstants<double>::twoPi * std::min (0.45 * sampleRate, (double) c.hz) / sampleRate;
        voices.re[v] = 0.0f;
        voices.im[v] = c.level;
        voices.rotCos[v] = (float) (clickDecay * std::cos (w));
        voices.rotSin[v] = (float) (clickDecay * std::sin (w));
        voices.gainL[v] = std::sqrt (1.0f - c.pan);
        voices.gainR[v] = std::sqrt (c.pan);
        voices.samplesLeft[v] = clickLength;

        const int g = v / 8;
        voices.groupLeft[g] = std::max (voices.groupLeft[g], clickLength);
        voices.sounding |= 1u << g;
    }

    if (voices.sounding == 0)
        return;

    // Only the groups with a sounding voice step. A voice that ran out holds zero, so its
    // lane adds nothing while its neighbours still sound.
    std::uint32_t groups = voices.sounding;
#if TARNELO_CLICK_LANES
    // Each group is two sets of four lanes with sums of their own, so the additions of one
    // set need not wait for the other's.
    Lanes accL[2] {}, accR[2] {};
    while (groups != 0)
    {
        const int g = lowestBit (groups);
        groups &= groups - 1;

        for (int half = 0; half < 2; ++half)
        {
            const int k = 8 * g + 4 * half;
            const IntLanes left = loadInts (voices.samplesLeft + k);
            const IntLanes live = left > 0; // all bits set where the voice sounds
            const Lanes re = load (voices.re + k), im = load (voices.im + k);
            const Lanes c = load (voices.rotCos + k), s = load (voices.rotSin + k);
            const Lanes nextRe = (Lanes) ((IntLanes) (re * c - im * s) & live);
            const Lanes nextIm = (Lanes) ((IntLanes) (re * s + im * c) & live);
            store (voices.re + k, nextRe);
            store (voices.im + k, nextIm);
            storeInts (voices.samplesLeft + k, left + live);
            accL[half] += nextIm * load (voices.gainL + k);
            accR[half] += nextIm * load (voices.gainR + k);
        }

        if (--voices.groupLeft[g] <= 0)
        {
            voices.groupLeft[g] = 0;
            voices.sounding &= ~(1u << g);
        }
    }
    const Lanes sumL = accL[0] + accL[1], sumR = accR[0] + accR[1];
    clickL += (sumL[0] + sumL[1]) + (sumL[2] + sumL[3]);
    clickR += (sumR[0] + sumR[1]) + (sumR[2] + sumR[3]);
#else
    float sumL = 0.0f, sumR = 0.0f;
    while (groups != 0)
    {
        const int g = lowestBit (groups);
        groups &= groups - 1;
        for (int v = 8 * g; v < 8 * g + 8; ++v)
        {
            if (voices.samplesLeft[v] <= 0)
                continue;
            const float re = voices.re[v], im = voices.im[v];
            const float c = voices.rotCos[v], s = voices.rotSin[v];
            const float nextIm = re * s + im * c;
            voices.re[v] = re * c - im * s;
            voices.im[v] = nextIm;
            --voices.samplesLeft[v];
            sumL += nextIm * voices.gainL[v];
            sumR += nextIm * voices.gainR[v];
        }
        if (--voices.groupLeft[g] <= 0)
        {
            voices.groupLeft[g] = 0;
            voices.sounding &= ~(1u << g);
        }
    }
    clickL += sumL;
    clickR += sumR;
#endif
}

//==================================================================================================
void Engine::saltTick (const Values& values)
{
    const ShapeTable& table = *shapeTables[juce::jlimit (0, 2, shape)];
    const float aspect = table.aspect;
    const bool round = shape == roundPlate;

    RandomDraws saltDraws (saltRandom);
    RandomDraws clickDraws (clickRandom);

    // 1. The grain count follows AMOUNT and SAL; new slots continue the layout's sequence.
    const int target = targetGrains (values);
    if (target != grainCount)
    {
        if (target > grainCount)
        {
            for (int i = grainCount; i < target; ++i)
            {
                layGrain (saltDraws, round, grainX[i], grainY[i]);
                grainAlive[i] = true;
            }
        }
        else
        {
            std::fill (grainAlive + target, grainAlive + grainCount, false);
        }
        grainCount = target;
        liveCount = (int) std::count (grainAlive, grainAlive + target, true);
    }

    // 2. Motion grid: per cell the root of the summed squares of the loud modes' motion.
    constexpr int cells = gridSize * gridSize;
    float* grid = &motionGrid[0][0];
    std::fill (grid, grid + cells, 0.0f);

    // 3. Click pitch candidates: the four loudest of those modes (the lower index first on a tie).
    float placeAmp[4] {}, placeHz[4] {};
    for (int k = 0; k < modeCount; ++k)
    {
        const float q = 3.0f * std::sqrt (modeRe[k] * modeRe[k] + modeIm[k] * modeIm[k]) * modeWeight[k];
        if (! (q > 0.0002f))
            continue;

        const float* view = &table.modes[(size_t) k].view[0][0];
        for (int c = 0; c < cells; ++c)
        {
            const float t = q * view[c];
            grid[c] += t * t;
        }

        for (int p = 0; p < 4; ++p)
        {
            if (q > placeAmp[p])
            {
                for (int r = 3; r > p; --r)
                {
                    placeAmp[r] = placeAmp[r - 1];
                    placeHz[r] = placeHz[r - 1];
                }
                placeAmp[p] = q;
                placeHz[p] = modeFreq[k];
                break;
            }
        }
    }

    float largest = 1e-6f;
    for (int c = 0; c < cells; ++c)
    {
        grid[c] = std::sqrt (grid[c]);
        largest = std::max (largest, grid[c]);
    }

    int places = 0;
    for (int p = 0; p < 4; ++p)
        if (placeAmp[p] > 0.0f && placeHz[p] >= 20.0f)
            places = p + 1;

    // A tuned click raises a mode by whole octaves to near PITCH, one octave either way at
    // random but never below the mode: the three pitches of each place are worked out once
    // here instead of at every landing.
    const float pitch = values[pid::saltPitch];
    const float tune = values[pid::saltTune];
    float tunedHz[4][3] {};
    for (int p = 0; p < places; ++p)
    {
        const int octaves = (int) std::round (std::log2 ((double) pitch / (double) placeHz[p]));
        for (int j = 0; j < 3; ++j)
            tunedHz[p][j] = std::ldexp (placeHz[p], std::max (octaves + j - 1, 0));
    }

    // 4. The pending clicks are the ones of the coming interval only.
    clickCount = 0;
    clickCursor = 0;
    int landings = 0, clicking = 0;
    const float jumpScale = 0.004f + 0.04f * values[pid::saltJump];
    const float clickThreshold = 0.35f * jumpScale;
    const int interval = std::max (1, tickInterval);

    // A click's draws, in order: 1 its offset, 2 its level, then with candidates 3 the TUNE
    // draw and either 4 the place and 5 the octave or 4 the free pitch; without candidates
    // 3 the free pitch. A full reservoir then draws whether to keep it and where.
    auto landing = [&] (float a, float pan, float gain)
    {
        ++landings;
        if (a < clickThreshold)
            return;
        ++clicking;

        bool tuned = false;
        int used = 3;
        if (places > 0)
        {
            tuned = tune > RandomDraws::floatOf (clickDraws.ahead (3));
            used = tuned ? 5 : 4;
        }

        // Reservoir: each of the tick's clicks has the same chance to be among the 12 kept.
        int slot, end = used;
        if (clickCount < numPendingClicks)
        {
            slot = clickCount++;
        }
        else
        {
            const auto keep = clickDraws.ahead (used + 1);
            if (RandomDraws::intOf (keep, clicking) >= numPendingClicks)
            {
                clickDraws.moveTo (keep);
                return;
            }
            slot = RandomDraws::intOf (clickDraws.ahead (used + 2), numPendingClicks);
            end = used + 2;
        }

        const int offset = RandomDraws::intOf (clickDraws.ahead (1), interval);
        const float r2 = RandomDraws::floatOf (clickDraws.ahead (2));
        const float hz = tuned ? tunedHz[RandomDraws::intOf (clickDraws.ahead (4), places)][RandomDraws::intOf (clickDraws.ahead (5), 3)]
                               : pitch * (0.6f + 0.8f * RandomDraws::floatOf (clickDraws.ahead (used)));
        clickDraws.moveTo (clickDraws.ahead (end));
        clicks[slot] = { offset, (0.5f + 0.5f * r2) * std::min (a / 0.02f, 1.0f) * gain, pan, hz };
    };

    const auto& dirs = directions();
    const bool rim = isOn (values, pid::saltRim);

    // 5. Grains jump where the plate moves more than they grip.
    if (liveCount > 0)
    {
        const float grip = values[pid::saltGrip];
        const float g0 = 0.02f + 0.5f * grip * grip;
        const float threshold = std::max (0.1f * largest, g0);
        const float ratio = threshold / g0;
        const float perRatio = 1.0f / ratio;
        const float drift = 0.6f * tilt;

        for (int i = 0; i < grainCount; ++i)
        {
            if (! grainAlive[i])
                continue;
            float x = grainX[i], y = grainY[i];

            // Bilinear read of the grid.
            const float u = std::min (std::max (32.0f * x - 0.5f, 0.0f), 30.999f);
            const float w = std::min (std::max (32.0f * y - 0.5f, 0.0f), 30.999f);
            const int col = (int) u, row = (int) w;
            const float fu = u - (float) col, fw = w - (float) row;
            const float* a = grid + row * gridSize + col;
            const float top = a[0] + (a[1] - a[0]) * fu;
            const float bottom = a[gridSize] + (a[gridSize + 1] - a[gridSize]) * fu;
            const float v = top + (bottom - top) * fw;

            const float e = v - threshold;
            if (e <= 0.0f)
                continue;
            // Draws: 1 whether it jumps, 2 how far, 3 which way.
            const float excess = e * perRatio;
            const auto chance = saltDraws.ahead (1);
            if (RandomDraws::floatOf (chance) > 6.0f * excess)
            {
                saltDraws.moveTo (chance);
                continue;
            }
            const float d = (0.4f + 0.6f * RandomDraws::floatOf (saltDraws.ahead (2))) * std::min (std::sqrt (8.0f * excess), 2.0f) * jumpScale;
            const auto dir = dirs[(size_t) RandomDraws::intOf (saltDraws.ahead (3), 64)];
            saltDraws.moveTo (saltDraws.ahead (3));
            x += dir.x * d / aspect;
            y += dir.y * d + drift * d;

            if (round)
            {
                const float r = std::sqrt ((2.0f * x - 1.0f) * (2.0f * x - 1.0f) + (2.0f * y - 1.0f) * (2.0f * y - 1.0f));
                if (r > 1.0f)
                {
                    if (! rim)
                    {
                        grainAlive[i] = false;
                        --liveCount;
                        continue;
                    }
                    // Mirrored in the rim and pulled in a little.
                    const float k = std::max (2.0f - r, 0.0f) / r * 0.999f;
                    x = 0.5f + (x - 0.5f) * k;
                    y = 0.5f + (y - 0.5f) * k;
                }
            }
            else if (! (x >= 0.0f && x <= 1.0f && y >= 0.0f && y <= 1.0f))
            {
                if (! rim)
                {
                    grainAlive[i] = false;
                    --liveCount;
                    continue;
                }
                if (x < 0.0f) x = -x;
                if (x > 1.0f) x = 2.0f - x;
                if (y < 0.0f) y = -y;
                if (y > 1.0f) y = 2.0f - y;
                x = juce::jlimit (0.0f, 1.0f, x);
                y = juce::jlimit (0.0f, 1.0f, y);
            }

            grainX[i] = x;
            grainY[i] = y;
            landing (d, x, 1.0f);
        }
    }

    // 6. KICK: a strike throws the grains round its point outwards.
    const float K = kick;
    if (liveCount > 0 && K > 0.001f)
    {
        const float radius = 0.12f + 0.3f * K;
        const float cx = lastHit.x, cy = lastHit.y;

        for (int i = 0; i < grainCount; ++i)
        {
            if (! grainAlive[i])
                continue;
            float x = grainX[i], y = grainY[i];
            const float ax = (x - cx) * aspect, ay = y - cy;
            const float dist = std::sqrt (ax * ax + ay * ay);
            if (dist > radius)
                continue;
            const auto chance = saltDraws.ahead (1);
            if (RandomDraws::floatOf (chance) > 0.6f * K)
            {
                saltDraws.moveTo (chance);
                continue;
            }
            const float m = (RandomDraws::floatOf (saltDraws.ahead (2)) + 0.5f) * (1.0f - dist / radius) * (0.01f + 0.06f * K);
            const auto dir = dirs[(size_t) RandomDraws::intOf (saltDraws.ahead (3), 64)];
            saltDraws.moveTo (saltDraws.ahead (3));
            const float inv = dist > 0.0001f ? 1.0f / dist : 0.0f;
            x = juce::jlimit (0.0f, 1.0f, x + m * (0.5f * dir.x + 0.5f * ax * inv) / aspect);
            y = juce::jlimit (0.0f, 1.0f, y + m * (0.5f * dir.y + 0.5f * ay * inv));

            if (round)
            {
                const float r = std::sqrt ((2.0f * x - 1.0f) * (2.0f * x - 1.0f) + (2.0f * y - 1.0f) * (2.0f * y - 1.0f));
                if (r > 1.0f)
                {
                    // Thrown grains stay on: put on the circle at 0.99 of the radius.
                    x = 0.5f + (2.0f * x - 1.0f) * 0.5f * 0.99f / r;
                    y = 0.5f + (2.0f * y - 1.0f) * 0.5f * 0.99f / r;
                }
            }

            grainX[i] = x;
            grainY[i] = y;
            landing (m, x, 0.5f);
        }
    }

    saltDraws.handBack (saltRandom);
    clickDraws.handBack (clickRandom);

    // 7, 8. The kick is spent; the landing rate follows this tick's landings.
    kick = 0.0f;
    landingTotal += landings;
    landingRate += 0.15f * ((float) (sampleRate * landings / interval) - landingRate);

    // 9. The click step starts entries from the front: order them by offset. Insertion sort is
    // stable, so equal offsets keep their order and the voices they take are always the same.
    for (int i = 1; i < clickCount; ++i)
    {
        const Click c = clicks[i];
        int j = i;
        while (j > 0 && clicks[j - 1].offset > c.offset)
        {
            clicks[j] = clicks[j - 1];
            --j;
        }
        clicks[j] = c;
    }
}
} // namespace vorn::tarnelo
