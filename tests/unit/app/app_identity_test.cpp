/*
 * Checks parse_semver: it accepts a major.minor.patch core with an optional pre-release after "-"
 * and build after "+", and it refuses missing or extra parts, leading zeros, non-digits, empty
 * parts and empty suffixes.
 */
#include <gtest/gtest.h>

#include "app/app_identity.hpp"

using quorva::app::parse_semver;

TEST(SemVer, ParsesCoreWithOptionalPreReleaseAndBuild) {
  auto v = parse_semver("1.0.0");
  ASSERT_TRUE(v);
  EXPECT_EQ(v.value().major, 1u);
  EXPECT_EQ(v.value().minor, 0u);
  EXPECT_EQ(v.value().patch, 0u);
  EXPECT_TRUE(v.value().pre.empty());
  EXPECT_TRUE(v.value().build.empty());

  auto full = parse_semver("12.3.45-rc.1+build.7");
  ASSERT_TRUE(full);
  EXPECT_EQ(full.value().patch, 45u);
  EXPECT_EQ(full.value().pre, "rc.1");
  EXPECT_EQ(full.value().build, "build.7");
}

TEST(SemVer, RefusesMalformedVersions) {
  for (const char* bad : {"", "1", "1.0", "1.0.0.0", "01.0.0", "1.0.x", "1..0", "1.0.0-", "1.0.0+", "-1.0.0"})
    EXPECT_FALSE(parse_semver(bad)) << '"' << bad << '"';
}
