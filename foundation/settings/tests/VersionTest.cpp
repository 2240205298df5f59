/*
 * Pins the full version string's exact text and its prefix.
 */
#include "foundation/settings/Version.h"
#include <gtest/gtest.h>
#include <cstring>

TEST(Version, FullVersionJoinsVersionAndBuild)
{
    EXPECT_STREQ(Version::s_fullVersion, "3.102.12440");
    // Bounding by s_version's length ignores the build suffix.
    EXPECT_EQ(std::strncmp(Version::s_fullVersion, Version::s_version, std::strlen(Version::s_version)), 0);
}
