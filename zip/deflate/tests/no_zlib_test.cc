/*
 * Reports a single skipped test that names the package the stream checks need.
 */
#include <gtest/gtest.h>

TEST(Deflate, NeedsZlib) { GTEST_SKIP() << "zlib is the stream checker (Debian package zlib1g-dev)"; }
