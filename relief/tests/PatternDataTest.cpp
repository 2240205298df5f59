/*
 * Checks that a new 2 x 2 pattern has depth 1.
 */
#include "relief/Pattern.h"

#include <gtest/gtest.h>

TEST(PatternData, Placeholder)
{
    Pattern p(QStringLiteral("a"), 2, 2, nullptr);
    EXPECT_EQ(p.data->depth, 1);
}
