// Times the building of the three plate shape tables.
// The first ROUND build also fills the Bessel table, which later builds reuse, so the cold
// pass (what the engine's constructor pays once) is printed apart from the repeated builds.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>
#include "sound/ShapeTable.h"

using namespace vorn::tarnelo;

namespace
{
double buildMs (int shape)
{
    auto table = std::make_unique<ShapeTable>();
    const auto start = std::chrono::steady_clock::now();
    buildShapeTable (*table, shape);
    const auto end = std::chrono::steady_clock::now();
    // Read something back so the build cannot be optimised away.
    if (table->modes[ShapeTable::numModes - 1].freq <= 0.0f)
        std::printf ("unexpected table\n");
    return std::chrono::duration<double, std::milli> (end - start).count();
}

double median (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    const size_t h = v.size() / 2;
    return v.size() % 2 != 0 ? v[h] : 0.5 * (v[h - 1] + v[h]);
}
} // namespace

int main()
{
    const char* names[] = { "SQUARE", "ROUND", "LONG" };
    constexpr int runs = 15;

    std::printf ("cold pass, in the order the engine builds them:\n");
    double cold = 0.0;
    for (int s = 0; s < 3; ++s)
    {
        const double ms = buildMs (s);
        cold += ms;
        std::printf ("  %-6s %8.3f ms%s\n", names[s], ms, s == roundPlate ? "  (includes the Bessel table)" : "");
    }
    std::printf ("  all three %8.3f ms\n", cold);

    std::printf ("median of %d builds into a fresh table:\n", runs);
    double total = 0.0;
    for (int s = 0; s < 3; ++s)
    {
        std::vector<double> times;
        for (int r = 0; r < runs; ++r)
            times.push_back (buildMs (s));
        const double m = median (times);
        total += m;
        std::printf ("  %-6s %8.3f ms per table\n", names[s], m);
    }
    std::printf ("  mean   %8.3f ms per table\n", total / 3.0);
    return 0;
}
