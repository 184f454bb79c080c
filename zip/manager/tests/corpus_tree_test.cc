// Trees built from the member names of the sample archives hold the paths
// zipinfo lists, each part in its 8.3 form.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "host/host_strings.h"
#include "platform/dos/names.h"
#include "tests/support/spawn.h"
#include "zip/engine/tests/test_support.h"
#include "zip/manager/tests/tree_fixture.h"

using namespace vxr;
using namespace vxr::zip;

namespace {

// "docs/read.me.txt" as the tree files it: "A:\DOCS\READ.ME".
std::string mapped(const std::string& name) {
  // Converts part by part, because the 8.3 limit applies to each directory name as well as to the
  // file name.
  std::string out = "A:\\";
  std::stringstream parts(name);
  std::string part;
  bool first = true;
  while (std::getline(parts, part, '/')) {
    // A doubled or leading slash yields an empty part, which must not become a directory.
    if (part.empty()) continue;
    for (char& c : part) c = char(host::ascii_upper(uint8_t(c)));
    std::array<char, 11> f = host::name_to_fixed(part);
    // The drive prefix already ends in a backslash, so the first part gets none.
    if (!first) out += '\\';
    out += host::fixed_to_name(std::span<const char, 11>(f));
    first = false;
  }
  return out;
}

}  // namespace

TEST(CorpusTrees, MemberPathsAreZipinfosInTheirShortForm) {
  if (!std::filesystem::exists("/usr/bin/zipinfo")) GTEST_SKIP() << "zipinfo missing (Debian package unzip)";
  std::string corpus = VXR_CORPUS_DIR;
  if (!std::filesystem::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  int archives = 0;
  for (const char* folder : {"zip", "zip-encrypted", "zip-spanned"}) {
    // A folder that is not there is passed over, so part of the corpus is enough to run.
    if (!std::filesystem::is_directory(corpus + "/" + folder)) continue;
    for (auto& e : std::filesystem::directory_iterator(corpus + "/" + folder)) {
      if (e.path().extension() != ".zip") continue;
      SCOPED_TRACE(e.path().string());
      test_support::SpawnRun z = test_support::spawn_program([&] {
        test_support::Spawn s;
        s.argv = {"/usr/bin/zipinfo", "-1", e.path().string()};
        return s;
      }());
      ASSERT_EQ(z.status, 0);
      // Names ending in a slash are left out, since directory entries file nothing in the tree.
      std::string expected;
      std::stringstream lines(z.out);
      for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line.back() != '/') expected += mapped(line) + "\n";
      zip::test::EngineRun run;
      ASSERT_EQ(run.open(e.path().string()), 0);
      std::vector<zip::test::Bytes> entries;
      ASSERT_EQ(run.walk(&entries), 0);
      zip::test::TreeFixture f;
      ASSERT_TRUE(f.set_up());
      // The ordinal counts every entry, including those that file nothing. Only running out of
      // memory stops the test here; a refused name would show up as a missing path in the
      // comparison below.
      uint16_t ordinal = 0;
      for (auto& entry : entries)
        ASSERT_NE(file_central_entry(*f.tree, entry.data(), entry.size(), ordinal++),
                  FileEntryResult::OUT_OF_MEMORY);
      // Both sides in UTF-8: zipinfo shows code page 437 names so.
      EXPECT_EQ(dos::dos_name_to_linux(f.dump_member_paths()), expected);
      EXPECT_EQ(check_node_pool(*f.tree), "");
      ++archives;
    }
  }
  // Without this, a corpus with no archives would pass although nothing had been compared.
  if (!archives) GTEST_SKIP() << "no sample archives";
}
