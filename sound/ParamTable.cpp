#include "sound/ParamSpec.h"

namespace vorn::tarnelo
{
const ParamSpec& getParamSpec (int index)
{
    static const std::vector<ParamSpec> table (numParams);
    return table[(size_t) juce::jlimit (0, numParams - 1, index)];
}
} // namespace vorn::tarnelo
