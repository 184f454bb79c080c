// Built with positions rebased every megabyte: the streams stay the
// reference's, token for token.
#include <gtest/gtest.h>

#include "zip/deflate/deflate_work.h"
#include "zip/deflate/tests/reference_parse.h"
#include "zip/deflate/tests/test_support.h"

namespace vxr::deflate::test {
namespace {

// The 3 MB inputs below run past this mark more than once. With a larger value they might never
// reach it and the test would prove nothing, so such a build stops here.
static_assert(REBASE_AT == 0x00100000u, "this test needs its own build of the library");

TEST(Rebase, SameStreamAsTheReference) {
  struct Case {
    const char* name;
    Bytes data;
    bool text;
  } cases[] = {
      {"mixed", mixed(3 << 20, 51), false},
      {"english", english_like(3 << 20, 52), true},
  };
  for (const auto& c : cases) {
    for (DeflateLevel level : ALL_LEVELS) {
      CollectTrace lib, ref;
      Compressed got = compress(c.data, level, c.text, &lib);
      ASSERT_EQ(got.result.status, 0);
      Bytes want = reference_deflate(c.data, level, c.text, &ref);
      // Tokens are compared apart from the bytes, so a failure tells a different match choice from
      // a different encoding.
      EXPECT_TRUE(lib.tokens == ref.tokens) << c.name << " " << level_name(level);
      EXPECT_TRUE(got.stream == want) << c.name << " " << level_name(level);
      // The reference shares the block writer, so equal streams alone can't show that the stream
      // is valid; inflating it does.
      Bytes back;
      EXPECT_TRUE(inflate_raw(got.stream, back) && back == c.data);
    }
  }
}

}  // namespace
}  // namespace vxr::deflate::test
