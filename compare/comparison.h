// Comparison and resynchronisation: both files walked line by line into rows
// of a common display. At a pair of unequal lines a window of N lines of each
// file is searched for the first place where K lines agree again, once from
// each file's side; a fixed rule (reversed by the polarity switch) picks one.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "compare/line_store.h"
#include "compare/settings.h"

namespace vxr::compare {

inline constexpr uint8_t ROW_DIFFERS = 2;

struct DiffLineTables {
  uint8_t flags[TABLE_ENTRIES];
  uint16_t file1_line[TABLE_ENTRIES];
  uint16_t file2_line[TABLE_ENTRIES];
};

// A file's lines as the comparison reads them: every line of the store, and
// empty lines past the end. The hashes only speed up unequal lines.
class LineIndex {
 public:
  void build(const CompareFile& file);
  uint16_t count() const { return count_; }
  std::string_view line(uint32_t n) const { return n < count_ ? lines_[n] : std::string_view(); }
  bool equal(uint32_t a, const LineIndex& other, uint32_t b) const;

 private:
  std::vector<std::string_view> lines_;
  std::vector<uint32_t> hashes_;
  uint16_t count_ = 0;
};

// 0 when the two lines are equal byte for byte.
int compare_lines(std::string_view a, std::string_view b);

struct ResyncResult {
  uint32_t line_a;
  uint32_t line_b;
  bool found;
};
ResyncResult find_resync(uint32_t start_a, uint32_t start_b, const LineIndex& a, const LineIndex& b,
                         uint16_t window, uint16_t matching);

struct CompareOutcome {
  int last_row = -1;         // row count - 1
  uint16_t differences = 0;
  bool truncated = false;    // the row limit cut the comparison short
};

// Fills the tables. progress, when given, is called once per difference
// (where the program writes its dot).
CompareOutcome compare_files(const LineIndex& f1, const LineIndex& f2, const CompareSettings& s,
                             DiffLineTables& t, void (*progress)(void*) = nullptr, void* context = nullptr);

}  // namespace vxr::compare
