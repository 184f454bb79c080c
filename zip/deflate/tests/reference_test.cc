// The library against the plain reference compressor: the same bytes at every
// level, whatever the input and however the input hands its bytes out.
#include <gtest/gtest.h>

#include <dirent.h>

#include "zip/deflate/tests/reference_parse.h"
#include "zip/deflate/tests/test_support.h"

namespace vxr::deflate::test {
namespace {

struct Input {
  std::string name;
  Bytes data;
  bool text;
};

std::vector<Input> inputs() {
  std::vector<Input> v = {
      {"empty", {}, true},
      {"three", {'a', 'b', 'c'}, true},
      {"run", repeated(200000, 'x'), true},
      {"english", english_like(400000, 1), true},
      {"english-as-binary", english_like(120000, 2), false},
      {"binary", binary_like(400000, 3), false},
      {"random", random_bytes(90000, 4), false},
      {"mixed", mixed(700000, 5), false},
      {"mixed-text", mixed(300000, 6), true},
  };
  // Periodic data defeats the quick checks and walks whole chains.
  Bytes periodic;
  // The 12-byte pattern shifts its letters by 0, 1 or 2, changing every 5000 bytes: byte 5000
  // falls on index 8, 'c', and becomes 'd'.
  for (int i = 0; i < 120000; ++i) periodic.push_back(uint8_t("abcabdabcabe"[i % 12] + (i / 5000) % 3));
  v.push_back({"periodic", periodic, false});
  Bytes sh = read_file("/bin/sh", 300000);
  // Without any bytes from this file the sample is left out, and the other inputs still run.
  if (!sh.empty()) v.push_back({"/bin/sh", sh, false});
  return v;
}

TEST(Reference, SameStreamAtEveryLevel) {
  for (const auto& in : inputs()) {
    for (DeflateLevel level : ALL_LEVELS) {
      SCOPED_TRACE(in.name + " " + level_name(level));
      CollectTrace lib_trace, ref_trace;
      Compressed c = compress(in.data, level, in.text, &lib_trace);
      ASSERT_EQ(c.result.status, 0);
      Bytes ref = reference_deflate(in.data, level, in.text, &ref_trace);
      // Equal counts must be certain before the loop, which indexes both traces with the same i.
      ASSERT_EQ(lib_trace.tokens.size(), ref_trace.tokens.size());
      for (size_t i = 0; i < lib_trace.tokens.size(); ++i)
        ASSERT_EQ(lib_trace.tokens[i], ref_trace.tokens[i]) << "token " << i;
      // Equal tokens can still be split into blocks or coded differently, so the bytes are
      // compared as well.
      EXPECT_EQ(c.stream, ref);
    }
  }
}

TEST(Reference, RealSampleFiles) {
  std::string dir = VXR_CORPUS_DIR;
  DIR* top = opendir(dir.c_str());
  if (!top) GTEST_SKIP() << "no sample corpus at " << dir;
  size_t files = 0;
  while (dirent* e = readdir(top)) {
    if (e->d_name[0] == '.') continue;
    std::string sub = dir + "/" + e->d_name;
    DIR* d = opendir(sub.c_str());
    // Plain files beside the format directories can't be opened as directories and are passed
    // over.
    if (!d) continue;
    // Two files a format keep the run short.
    int taken = 0;
    while (dirent* f = readdir(d)) {
      // Once two files are taken, the loop still reads to the directory's end but compresses
      // nothing more. Which two it takes depends on the order readdir returns.
      if (f->d_name[0] == '.' || taken == 2) continue;
      Bytes data = read_file(sub + "/" + f->d_name, 200000);
      // An empty result doesn't use up one of the two places, nor does it count as a file found.
      if (data.empty()) continue;
      ++taken;
      ++files;
      for (DeflateLevel level : ALL_LEVELS) {
        SCOPED_TRACE(sub + "/" + f->d_name + " " + level_name(level));
        Compressed c = compress(data, level, false);
        EXPECT_EQ(c.stream, reference_deflate(data, level, false));
      }
    }
    closedir(d);
  }
  closedir(top);
  // The skip returns from the test, so it comes after closedir. It keeps a corpus without usable
  // files from looking like a pass.
  if (files == 0) GTEST_SKIP() << "sample corpus is empty";
}

}  // namespace
}  // namespace vxr::deflate::test
