// The largest menu the pool holds (2830 blocks: 1415 items with a text
// block each) read from its file bytes, written back, and renumbered after
// a move; each should stay well under 10 ms.
#include <benchmark/benchmark.h>

#include "menu/tests/menu_fixture.h"

using namespace vxr::menu;

namespace {

// Builds the menu in a fixture of its own and returns only the file bytes, so each benchmark loads
// them into a separate tree.
std::vector<uint8_t> full_menu_bytes() {
  test::MenuFixture f;
  f.tree->pool_open();
  std::vector<std::pair<int, std::string>> rows;
  // The size is tested once per group, and a group adds ten rows (itself and nine programs), so
  // the loop ends after 140 groups with exactly 1400 rows.
  for (int i = 0; rows.size() < 1400; ++i) {
    rows.push_back({1, "Group " + std::to_string(i)});
    for (int j = 0; j < 9; ++j) rows.push_back({2, "Program " + std::to_string(i * 10 + j)});
  }
  f.build("Main", rows);
  return menu_file_bytes(*f.tree, make_menu_header(0, 1, 0, 0));
}

void BM_ReadFullMenu(benchmark::State& state) {
  std::vector<uint8_t> bytes = full_menu_bytes();
  test::MenuFixture f;
  size_t items = 0;
  for (auto _ : state) {
    // Closing and reopening the pool gives each round a fresh one to load into; that cost is part
    // of the measured time.
    f.tree->pool_close();
    f.tree->pool_open();
    LoadResult r = menu_file_load(*f.tree, test::bytes_source(bytes), f.tree->root(), 0, false);
    items = r.items;
  }
  state.counters["items"] = double(items);
  state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_ReadFullMenu)->Unit(benchmark::kMillisecond);

void BM_WriteFullMenu(benchmark::State& state) {
  std::vector<uint8_t> bytes = full_menu_bytes();
  test::MenuFixture f;
  f.tree->pool_open();
  menu_file_load(*f.tree, test::bytes_source(bytes), f.tree->root(), 0, false);
  for (auto _ : state) {
    std::vector<uint8_t> out = menu_file_bytes(*f.tree, make_menu_header(0, 1, menu_file_checksum(*f.tree), 0));
    // Keeps the compiler from dropping the bytes as unused.
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_WriteFullMenu)->Unit(benchmark::kMillisecond);

void BM_MoveABranchInAFullMenu(benchmark::State& state) {
  std::vector<uint8_t> bytes = full_menu_bytes();
  test::MenuFixture f;
  f.tree->pool_open();
  menu_file_load(*f.tree, test::bytes_source(bytes), f.tree->root(), 0, false);
  uint16_t group = f.tree->next(f.tree->root());
  bool down = true;
  for (auto _ : state) {
    // The direction alternates so that the first group doesn't work its way to the end of the menu
    // over many rounds.
    down ? f.tree->move_branch_down(group) : f.tree->move_branch_up(group);
    down = !down;
  }
}
BENCHMARK(BM_MoveABranchInAFullMenu)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
