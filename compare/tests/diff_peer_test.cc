// The comparison against GNU diff on inputs where the two must agree: lines
// unique within each file, every edit shorter than the window less K, edits
// at least K + 1 equal lines apart and away from the end. There diff's hunks
// are the differences found, and its changed lines the flagged rows.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <regex>
#include <set>

#include "compare/comparison.h"
#include "compare/file_loader.h"
#include "compare/tests/test_files.h"

namespace vxr::compare {
namespace {

using testing::TempDir;

// Line numbers are kept from 0, as in the row tables, although diff prints them from 1.
struct DiffResult {
  int hunks = 0;
  std::set<int> changed1, changed2;   // 0-based line numbers
};

// Reads just the hunk headings of diff's normal output; text lines start with "<", ">" or "-" and
// do not match the pattern. False means that diff could not be run or reported trouble.
bool run_diff(const std::string& a, const std::string& b, DiffResult& out) {
  std::string cmd = "diff '" + a + "' '" + b + "'";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return false;
  static const std::regex HEAD(R"(^(\d+)(?:,(\d+))?([acd])(\d+)(?:,(\d+))?$)");
  char buf[4096];
  while (fgets(buf, sizeof buf, p)) {
    std::string line(buf);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    std::smatch m;
    if (!std::regex_match(line, m, HEAD)) continue;
    ++out.hunks;
    int f1 = std::stoi(m[1]), t1 = m[2].matched ? std::stoi(m[2]) : f1;
    int f2 = std::stoi(m[4]), t2 = m[5].matched ? std::stoi(m[5]) : f2;
    char op = m[3].str()[0];
    // For an addition the number on the file 1 side is the line after which text goes in, not a
    // changed line; a deletion has the same on the file 2 side. So "7,9d6" adds 6, 7 and 8 to
    // changed1 and nothing to changed2.
    if (op != 'a')
      for (int i = f1; i <= t1; ++i) out.changed1.insert(i - 1);
    if (op != 'd')
      for (int i = f2; i <= t2; ++i) out.changed2.insert(i - 1);
  }
  int status = pclose(p);
  // diff exits with 0 for equal files, 1 for differences and 2 for trouble.
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) <= 1;
}

bool have_diff() { return std::system("diff --version >/dev/null 2>&1") == 0; }

struct Pair {
  std::vector<std::string> a, b;
};

// Builds file 1 from unique lines and derives file 2 by copying it with edits in between. "at" is
// the next line of file 1 not yet dealt with; each round writes one edit, then copies the equal
// lines that follow it.
Pair make_pair(std::mt19937& rng, uint16_t k, uint16_t n) {
  uint64_t serial = 0;
  // The running number makes each line unique across both files, so an inserted line can never
  // match by chance.
  auto fresh = [&] {
    char s[48];
    std::snprintf(s, sizeof s, "%08x line %llu", unsigned(rng()), (unsigned long long)serial++);
    return std::string(s);
  };
  Pair p;
  int count = std::uniform_int_distribution<int>(60, 2500)(rng);
  for (int i = 0; i < count; ++i) p.a.push_back(fresh());
  // For N = 100 and K = 4 the longest edit is 95 lines.
  const int longest = n - k - 1;
  std::uniform_int_distribution<int> gap(k + 1, k + 60);
  std::uniform_int_distribution<int> kind(0, 2);
  int at = std::uniform_int_distribution<int>(0, 20)(rng);
  p.b.assign(p.a.begin(), p.a.begin() + at);
  while (at < count) {
    // Mostly short edits, now and then one as long as the rules allow.
    int limit = (rng() % 8 == 0) ? longest : std::min(longest, 12);
    std::uniform_int_distribution<int> len(1, limit);
    // Type 0 replaces lines, 1 only inserts and 2 only deletes.
    int type = kind(rng);
    int del = type == 1 ? 0 : len(rng);
    int ins = type == 2 ? 0 : len(rng);
    // Stops while more than K + 1 equal lines are still left behind the edit, so that the
    // comparison can find its way back before the end. It also keeps the copy below from running
    // past file 1.
    if (at + del + k + 1 >= count) break;
    for (int i = 0; i < ins; ++i) p.b.push_back(fresh());
    int next = std::min(at + del + gap(rng), count);
    p.b.insert(p.b.end(), p.a.begin() + at + del, p.a.begin() + next);
    at = next;
  }
  p.b.insert(p.b.end(), p.a.begin() + at, p.a.end());
  return p;
}

TEST(peer, CompareMatchesDiffHunks) {
  if (!have_diff()) GTEST_SKIP() << "GNU diff is not installed (Debian package diffutils)";
  // The fixed seed gives the generator the same sequence in each run.
  std::mt19937 rng(20240611);
  TempDir d;
  const uint16_t KS[] = {1, 4, 9};
  const uint16_t NS[] = {100, 500};
  int total_hunks = 0;
  for (int t = 0; t < 200; ++t) {
    CompareSettings s;
    // The two indexes step through the six pairs of K and N, then start over.
    s.matching_count = KS[t % 3];
    s.resync_window = NS[(t / 3) % 2];
    Pair p = make_pair(rng, s.matching_count, s.resync_window);
    std::string fa = d.write("a.txt", testing::lines_text(p.a));
    std::string fb = d.write("b.txt", testing::lines_text(p.b));
    DiffResult want;
    ASSERT_TRUE(run_diff(fa, fb, want));

    AzPool pool;
    CompareFile files[2];
    LineIndex index[2];
    files[0].path = fa;
    files[1].path = fb;
    for (int i = 0; i < 2; ++i) {
      ASSERT_EQ(load_file_lines(pool, files[i], s), Failure::NONE);
      index[i].build(files[i]);
    }
    auto tables = std::make_unique<DiffLineTables>();
    CompareOutcome out = compare_files(index[0], index[1], s, *tables);
    std::set<int> got1, got2;
    for (int r = 0; r <= out.last_row; ++r) {
      if (!(tables->flags[r] & ROW_DIFFERS)) continue;
      // A flagged row may hold NO_LINE or a number past the end of its file; neither is a line
      // that diff could report, so both are left out.
      if (tables->file1_line[r] < files[0].line_count) got1.insert(tables->file1_line[r]);
      if (tables->file2_line[r] < files[1].line_count) got2.insert(tables->file2_line[r]);
    }
    SCOPED_TRACE("pair " + std::to_string(t) + " K=" + std::to_string(s.matching_count) +
                 " N=" + std::to_string(s.resync_window));
    EXPECT_EQ(out.differences, want.hunks);
    EXPECT_EQ(got1, want.changed1);
    EXPECT_EQ(got2, want.changed2);
    EXPECT_FALSE(out.truncated);
    total_hunks += want.hunks;
    // One differing pair is enough to look into, and the trace names it.
    if (HasFailure()) break;
  }
  // The generator must really produce edits, long ones among them.
  EXPECT_GT(total_hunks, 2000);
  RecordProperty("hunks", total_hunks);
}

}  // namespace
}  // namespace vxr::compare
