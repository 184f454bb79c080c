// The zipdeflate tool's command line: its usage, and the refusals that keep
// the input whole.
#include <gtest/gtest.h>

#include <unistd.h>

#include "tests/support/spawn.h"
#include "tests/support/temp_dir.h"

using namespace vxr::test_support;

namespace {

SpawnRun zipdeflate(std::vector<std::string> args) {
  Spawn s;
  s.argv = {ZIPDEFLATE_PATH};
  s.argv.insert(s.argv.end(), args.begin(), args.end());
  s.err = Stream::CAPTURE;
  s.time_limit_s = 30;
  return spawn_program(s);
}

}  // namespace

TEST(Zipdeflate, HelpAndUsage) {
  SpawnRun help = zipdeflate({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: zipdeflate"), std::string::npos);
  for (auto args : {std::vector<std::string>{}, {"one"}, {"-x", "a", "b"}, {"-l", "slow", "a", "b"}}) {
    SpawnRun r = zipdeflate(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("usage: zipdeflate"), std::string::npos);
  }
}

// The same file as input and output, by its name or by another link, is
// refused before anything is cut.
TEST(Zipdeflate, SameFileInAndOutIsRefused) {
  TempDir dir;
  const std::string content(100000, 'a');
  const std::string in = dir.write("in.txt", content);
  ASSERT_EQ(::link(in.c_str(), dir.file("other.txt").c_str()), 0);
  for (const std::string& out : {in, dir.file("other.txt"), dir.path() + "/./in.txt"}) {
    SpawnRun r = zipdeflate({in, out});
    EXPECT_EQ(r.status, 1) << out;
    EXPECT_NE(r.err.find("are the same file"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(in), content) << out;
  }
  SpawnRun ok = zipdeflate({in, dir.file("out.raw")});
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_FALSE(read_file(dir.file("out.raw")).empty());
}
