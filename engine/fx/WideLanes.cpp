#include "engine/fx/WideLanes.h"

namespace vorn
{
bool wideLanesAvailable() noexcept
{
#if VORN_WIDE_LANES
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
#else
    return false;
#endif
}
} // namespace vorn
