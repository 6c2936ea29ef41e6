// labels: unit
#include "core/types/UTL_string.h"

#include <gtest/gtest.h>

TEST(StlPrintf, FormatsShortAndLongTexts)
{
    EXPECT_EQ(stl_printf("%d:%02d", 1, 2), "1:02");
    EXPECT_EQ(stl_printf("%s", ""), "");
    // A 10000-character argument checks that a long result comes back whole rather than cut short.
    const std::string big(10000, 'x');
    EXPECT_EQ(stl_printf("<%s>", big.c_str()), "<" + big + ">");
}
