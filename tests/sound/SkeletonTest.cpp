/*
 * Ties the last parameter index to the table's row count.
 */
#include <gtest/gtest.h>
#include "sound/ParamSpec.h"

TEST (Skeleton, ParamIndicesCoverTheTable)
{
    EXPECT_EQ (vorn::tarnelo::pid::plateDamper, vorn::tarnelo::numParams - 1);
}
