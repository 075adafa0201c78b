/*
 * Works out the vibration modes of three plate shapes and samples each one on a grid.
 * getShapeTable builds all three tables on its first call; for each, buildShapeTable takes a list
 * sorted by frequency from candidates, keeps the first 48 and has fillShape sample, normalise and
 * shrink them. The round plate also needs Bessel functions: their zeros set its frequencies, and
 * sample reads them again for the radial profile, both from one shared table that is built on
 * first use and not changed afterwards.
 */
#include "sound/ShapeTable.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include <juce_core/juce_core.h>

namespace vorn::tarnelo
{
namespace
{
    constexpr double pi = juce::MathConstants<double>::pi;

    /** One mode before sorting. */
    struct Candidate
    {
        double freq;
        std::int32_t m;
        std::int32_t n;
        std::int32_t kind;
    };

    //==============================================================================================
    // Bessel functions J_0..J_8 sampled on 0..40, enough for the sixth zero of J_8 (near 29.5).
    constexpr int besselOrders = 9;
    constexpr int besselSamples = 4096;
    constexpr double besselRange = 40.0;

    using BesselTable = std::vector<std::array<float, besselSamples>>;

    const BesselTable& besselTable()
    {
        static const BesselTable table = []
        {
            // Bessel's integral J_n(x) = 1/pi * integral over 0..pi of cos(n t - x sin t) dt,
            // by Simpson's rule on 160 intervals.
            constexpr int intervals = 160;
            constexpr double step = pi / intervals;

            std::array<double, intervals + 1> t {}, sinT {}, weight {};
            for (int e = 0; e <= intervals; ++e)
            {
                t[(size_t) e] = e * step;
                sinT[(size_t) e] = std::sin (t[(size_t) e]);
                // Simpson's weights run 1, 4, 2, 4, ..., 2, 4, 1, a pattern that needs an even
                // number of intervals.
                weight[(size_t) e] = (e == 0 || e == intervals) ? 1.0 : ((e & 1) != 0 ? 4.0 : 2.0);
            }

            BesselTable tbl ((size_t) besselOrders);
            for (int order = 0; order < besselOrders; ++order)
                for (int i = 0; i < besselSamples; ++i)
                {
                    const double x = besselRange * i / (besselSamples - 1);
                    double sum = 0.0;
                    for (int e = 0; e <= intervals; ++e)
                        sum += weight[(size_t) e] * std::cos (order * t[(size_t) e] - x * sinT[(size_t) e]);
                    tbl[(size_t) order][(size_t) i] = (float) (sum * step / 3.0 / pi);
                }
            return tbl;
        }();
        return table;
    }

    /** J_order(x), linear between the table's samples. */
    double bessel (const BesselTable& table, int order, double x)
    {
        const auto& row = table[(size_t) order];
        // The upper limit keeps i + 1 inside the row: x = 40 gives 4095, is cut to 4094.999 and
        // reads samples 4094 and 4095. An x of 20 gives 2047.5, halfway between samples 2047 and
        // 2048.
        const double h = juce::jlimit (0.0, 4094.999, x / besselRange * (besselSamples - 1));
        const int i = (int) h;
        const float diff = row[(size_t) i + 1] - row[(size_t) i];
        return (double) row[(size_t) i] + (double) diff * (h - i);
    }

    /** The k-th positive zero (k from 1) of J_order: scan the samples for sign changes,
        then bisect the sample interval that holds the k-th one. */
    double besselZero (const BesselTable& table, int order, int k)
    {
        constexpr double dx = besselRange / (besselSamples - 1);

        double previous = bessel (table, order, 0.001);
        int found = 0;
        for (int l = 1; l < besselSamples; ++l)
        {
            const double x = besselRange * l / (besselSamples - 1);
            const double v = bessel (table, order, x);
            // Sign flickers of J_m near its zero at the origin are not zeros.
            if ((v < 0.0) != (previous < 0.0) && x > 0.5 && ++found == k)
            {
                // Forty halvings shrink the interval of about 0.0098 far below the table's own
                // error, so the accuracy rests on the sampling. The end a keeps the sign from
                // before the zero throughout.
                double a = x - dx, b = x;
                for (int step = 0; step < 40; ++step)
                {
                    const double mid = 0.5 * (a + b);
                    if ((bessel (table, order, mid) < 0.0) == (bessel (table, order, a) < 0.0))
                        a = mid;
                    else
                        b = mid;
                }
                return 0.5 * (a + b);
            }
            previous = v;
        }
        jassertfalse; // every zero we look for lies inside the table
        return besselRange;
    }

    //==============================================================================================
    std::vector<Candidate> candidates (int shape)
    {
        std::vector<Candidate> list;

        if (shape == squarePlate)
        {
            // The square's (m, n) and (n, m) share a frequency; their sum and difference are
            // the two members of a pair.
            for (int m = 0; m <= 10; ++m)
                for (int n = m; n <= 10; ++n)
                {
                    if (m + n < 2)
                        continue;
                    const double f = (double) (m * m + n * n);
                    if (m == n)
                        list.push_back ({ f, m, n, 0 });
                    else
                    {
                        list.push_back ({ f, m, n, 1 });
                        list.push_back ({ f, m, n, -1 });
                    }
                }
        }
        else if (shape == roundPlate)
        {
            const auto& table = besselTable();
            for (int m = 0; m <= 8; ++m)
                for (int n = 1; n <= 6; ++n)
                {
                    // The radial part has to be zero at the rim, so the wavenumber is a zero of
                    // J_m: the first one of J_0, near 2.405, gives f near 5.78.
                    const double z = besselZero (table, m, n);
                    const double f = z * z;
                    if (m == 0)
                        list.push_back ({ f, m, n, 0 });
                    else
                    {
                        list.push_back ({ f, m, n, 1 });  // cosine of the angle
                        list.push_back ({ f, m, n, -1 }); // sine of the angle
                    }
                }
        }
        else
        {
            for (int m = 0; m <= 14; ++m)
                for (int n = 0; n <= 9; ++n)
                {
                    if (m + n < 2)
                        continue;
                    // Half waves spread over a side 1.6 long have a lower wavenumber: m = 8 across
                    // equals n = 5 down, both with frequency 25. The 1.6 must match the aspect set
                    // in buildShapeTable.
                    const double across = m / 1.6;
                    list.push_back ({ across * across + (double) (n * n), m, n, 0 });
                }
        }

        // Rising frequency; equal frequencies put +1 before 0 before -1, and the stable sort
        // keeps the generated order among equal kinds.
        std::stable_sort (list.begin(), list.end(), [] (const Candidate& a, const Candidate& b)
        {
            // The tolerance lets values that differ only by rounding count as equal, so that kind
            // decides. On the square, (0, 5) and (3, 4) both have 25 and come out as (0, 5) +1,
            // (3, 4) +1, (0, 5) -1, (3, 4) -1, so the members of a pair need not be neighbours.
            if (std::abs (a.freq - b.freq) > 1e-9)
                return a.freq < b.freq;
            return a.kind > b.kind;
        });
        return list;
    }

    double sample (int shape, const ShapeTable::Mode& mode, double x, double y)
    {
        const double m = mode.m, n = mode.n;

        if (shape == roundPlate)
        {
            const double px = 2.0 * x - 1.0, py = 2.0 * y - 1.0;
            const double r = std::sqrt (px * px + py * py);
            if (r > 1.0)
                return 0.0;
            const double theta = std::atan2 (py, px);
            const double angular = mode.kind == -1 ? std::sin (m * theta) : std::cos (m * theta);
            // The root of freq is the Bessel zero again, so at r = 1 the value falls to about 0
            // and meets the 0 outside the disc.
            return bessel (besselTable(), mode.m, r * std::sqrt ((double) mode.freq)) * angular;
        }

        const double a = std::cos (m * pi * x) * std::cos (n * pi * y);
        if (shape == longPlate || mode.kind == 0)
            return a;
        // Swapping m and n mirrors the pattern in the diagonal x = y. With m == n the difference
        // would vanish everywhere, which is why candidates gives such modes kind 0.
        const double b = std::cos (n * pi * x) * std::cos (m * pi * y);
        return mode.kind > 0 ? a + b : a - b;
    }

    void fillShape (int shape, ShapeTable::Mode& mode)
    {
        constexpr int g = ShapeTable::gridSize;
        float largest = 0.0f;
        for (int k = 0; k < g; ++k)
            for (int l = 0; l < g; ++l)
            {
                const auto v = (float) sample (shape, mode, (l + 0.5) / g, (k + 0.5) / g);
                mode.shape[(size_t) k][(size_t) l] = v;
                largest = std::max (largest, std::abs (v));
            }

        // Scaling comes before the view is made, so the view shares the grid's scale; its own peak
        // may be below 1. The test avoids dividing by zero.
        if (largest > 0.0f)
            for (auto& row : mode.shape)
                for (auto& v : row)
                    v /= largest;

        // Each view cell samples shape bilinearly at the centre of its 2 x 2 block.
        for (size_t k = 0; k < (size_t) ShapeTable::viewSize; ++k)
            for (size_t l = 0; l < (size_t) ShapeTable::viewSize; ++l)
            {
                const auto& r0 = mode.shape[2 * k];
                const auto& r1 = mode.shape[2 * k + 1];
                const float top = r0[2 * l] + (r0[2 * l + 1] - r0[2 * l]) * 0.5f;
                const float bottom = r1[2 * l] + (r1[2 * l + 1] - r1[2 * l]) * 0.5f;
                mode.view[k][l] = top + (bottom - top) * 0.5f;
            }
    }
} // namespace

void buildShapeTable (ShapeTable& table, int shape)
{
    shape = juce::jlimit (0, 2, shape);
    table.aspect = shape == longPlate ? 1.6f : 1.0f;

    const auto list = candidates (shape);
    // The lists hold 118, 102 and 147 candidates for square, round and long, so the first 48
    // exist. The cut can part a pair: on the square the last mode kept is (2, 7) with kind +1, and
    // its -1 partner is left out.
    jassert (list.size() > (size_t) ShapeTable::numModes);

    for (size_t i = 0; i < (size_t) ShapeTable::numModes; ++i)
    {
        auto& mode = table.modes[i];
        const auto& c = list[i];
        mode.freq = (float) c.freq;
        mode.kind = c.kind;
        mode.m = c.m;
        mode.n = c.n;
        // Reads kind, m, n and, for the round plate, freq from the mode, so it runs after they are
        // set.
        fillShape (shape, mode);
    }
}

const ShapeTable& getShapeTable (int shape)
{
    static const std::vector<ShapeTable> tables = []
    {
        // Each table takes nearly 1 MB, so they live on the heap and are filled in place.
        std::vector<ShapeTable> t (3);
        for (int s = 0; s < 3; ++s)
            buildShapeTable (t[(size_t) s], s);
        return t;
    }();
    return tables[(size_t) juce::jlimit (0, 2, shape)];
}
} // namespace vorn::tarnelo
