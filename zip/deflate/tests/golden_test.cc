// Streams pinned after a review of their tokens and blocks: a change here is
// a change of behaviour and must be deliberate. Each tests/golden/NAME.in is
// compressed at every level and compared with NAME.LEVEL.raw; names starting
// "text-" are handed in as text. Regenerate one with
//   build/tools/zipdeflate -l LEVEL --text|--binary NAME.in NAME.LEVEL.raw
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>

#include "zip/deflate/tests/test_support.h"

namespace vxr::deflate::test {
namespace {

TEST(Golden, StreamsAreUnchanged) {
  std::string dir = std::string(VXR_SOURCE_DIR) + "/zip/deflate/tests/golden";
  DIR* d = opendir(dir.c_str());
  ASSERT_NE(d, nullptr) << dir;
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n.size() > 3 && n.substr(n.size() - 3) == ".in") names.push_back(n.substr(0, n.size() - 3));
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  ASSERT_GE(names.size(), 5u);
  for (const auto& name : names) {
    // read_file gives nothing for an empty file, which is what it holds.
    Bytes in = read_file(dir + "/" + name + ".in");
    bool text = name.rfind("text-", 0) == 0;
    for (DeflateLevel level : ALL_LEVELS) {
      std::string raw = dir + "/" + name + "." + level_name(level) + ".raw";
      Bytes want = read_file(raw);
      ASSERT_FALSE(want.empty()) << "missing " << raw;
      Compressed c = compress(in, level, text);
      EXPECT_EQ(c.stream, want) << name << " " << level_name(level);
      Bytes back;
      EXPECT_TRUE(inflate_raw(want, back) && back == in) << raw;
    }
  }
}

}  // namespace
}  // namespace vxr::deflate::test
