// Sorting the archive manager's lists: the five member comparators with
// their tie-breaks, ascending and descending, path order, the two
// archive-order comparators, and the quicksort with its depth budget.
#pragma once
#include <cstdint>
#include <functional>

#include "platform/memory/arena.h"

namespace vxr::zip {

inline constexpr uint8_t SORT_NAME = 0x80, SORT_EXTENSION = 0x40, SORT_DATE = 0x20, SORT_SIZE = 0x10;
inline constexpr uint8_t SORT_CRITERIA = 0xF0;
inline constexpr uint8_t SORT_PATH_ORDER = 0x02, SORT_ASCENDING = 0x04;
inline constexpr uint16_t SORT_DEPTH_BUDGET = 100;

// What a comparison looks at. The member keys take file records; the
// archive-order keys take member records.
enum class SortKey : uint8_t { NAME, EXTENSION, DATE, SIZE, PATH, NAME_ONLY, ORDINAL, POSITION };

struct SortSettings {
  uint8_t bits = SORT_NAME | SORT_ASCENDING;
  uint16_t depth_budget = 0;
  // Set when the last sort ran out of its budget (and was finished another way).
  bool budget_ran_out = false;

  SortKey criterion_key() const;
  bool ascending() const { return bits & SORT_ASCENDING; }
  bool path_order() const { return bits & SORT_PATH_ORDER; }
  void set_criterion(uint8_t criterion) { bits = uint8_t((bits & ~SORT_CRITERIA) | (criterion & SORT_CRITERIA)); }
  void toggle_order() { bits ^= SORT_ASCENDING; }
  void set_path_order(bool on) { bits = uint8_t(on ? bits | SORT_PATH_ORDER : bits & ~SORT_PATH_ORDER); }
};

// A record against another: negative when a comes first, 0 equal, positive
// after. PATH compares the directories' tree positions, then the
// criterion's key. Descending reverses every step of the member keys.
int compare_records(const mem::Arena& arena, uint16_t a, uint16_t b, SortKey key, const SortSettings& s);

// A list as the sort sees it: entries by index, a comparison and an exchange.
struct SortableList {
  uint16_t count = 0;
  std::function<int(uint16_t i, uint16_t j)> compare;
  std::function<void(uint16_t i, uint16_t j)> exchange;
};

// The quicksort with the bounded recursion. Past the budget the list is
// still sorted whole (a heap sort over the same exchanges), never left half
// done; s.budget_ran_out tells that it happened.
void quicksort_list(const SortableList& list, SortSettings& s, uint16_t budget = SORT_DEPTH_BUDGET);

}  // namespace vxr::zip
