/*
 * Holds one shared skin, silver until a caller assigns through the reference.
 */
#include "ui/Skin.h"

namespace vorn::tarnelo
{
Skin& currentSkin()
{
    static Skin skin = Skin::silver;
    return skin;
}
} // namespace vorn::tarnelo
