#include "sound/ShapeTable.h"

#include <vector>
#include <juce_core/juce_core.h>

namespace vorn::tarnelo
{
void buildShapeTable (ShapeTable& table, int shape)
{
    table = {};
    juce::ignoreUnused (shape);
}

const ShapeTable& getShapeTable (int shape)
{
    static const std::vector<ShapeTable> tables = []
    {
        std::vector<ShapeTable> t (3);
        for (int s = 0; s < 3; ++s)
            buildShapeTable (t[(size_t) s], s);
        return t;
    }();
    return tables[(size_t) juce::jlimit (0, 2, shape)];
}
} // namespace vorn::tarnelo
