#include "engine/fx/WideLanes.h"

#include <cstdlib>
#include <cstring>

namespace vorn
{
namespace
{
    bool plainPathAsked() noexcept
    {
        const char* value = std::getenv ("VORN_PLAIN_PATH");
        return value != nullptr && std::strcmp (value, "1") == 0;
    }

    bool processorHasWideLanes() noexcept
    {
        __builtin_cpu_init();
        // (Every processor with these registers also fuses multiply-adds, which the effects use.)
        return __builtin_cpu_supports ("avx2") != 0 && __builtin_cpu_supports ("fma") != 0;
    }
} // namespace

bool wideLanesAvailable() noexcept
{
    static const bool available = ! plainPathAsked() && processorHasWideLanes();
    return available;
}
} // namespace vorn
