#include "engine/fx/WideLanes.h"

namespace vorn
{
bool wideLanesAvailable() noexcept
{
#if VORN_WIDE_LANES
    __builtin_cpu_init();
    // (Every processor with these registers also fuses multiply-adds, which the effects use.)
    return __builtin_cpu_supports ("avx2") != 0 && __builtin_cpu_supports ("fma") != 0;
#else
    return false;
#endif
}
} // namespace vorn
