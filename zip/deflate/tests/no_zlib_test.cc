#include <gtest/gtest.h>

TEST(Deflate, NeedsZlib) { GTEST_SKIP() << "zlib is the stream checker: install zlib1g-dev"; }
