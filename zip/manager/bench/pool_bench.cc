// Filing and sorting a full pool: the largest member count vxr's default
// memory gives the archive manager, in directories of 80 members.
#include <benchmark/benchmark.h>

#include "zip/manager/tests/tree_fixture.h"

using namespace vxr::zip;

static void BM_FileAndSortFullPool(benchmark::State& state) {
  std::vector<std::vector<uint8_t>> entries;
  // Names are unique and out of order, so filing has to search for each place. Sizes repeat after
  // 977 members, which gives the sort by size equal keys to deal with.
  for (int i = 0; i < 8000; ++i)
    entries.push_back(test::central_entry(
        test::Member{"d" + std::to_string(i / 80) + "/m" + std::to_string(i * 7919 % 10007) + ".dat", uint32_t(i % 977)}));
  size_t filed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    test::TreeFixture f;
    f.set_up();
    state.ResumeTiming();
    uint16_t ordinal = 0;
    // Filing stops at the first entry that is not FILED, so the count reported is what went in,
    // not the 8000 offered.
    for (auto& e : entries)
      if (file_central_entry(*f.tree, e.data(), e.size(), ordinal++) != FileEntryResult::FILED) break;
    uint16_t count = build_window_list(*f.tree, ListKind::ARCHIVE_MATCHING, 0);
    f.tree->sort.set_criterion(SORT_SIZE);
    sort_window_list(*f.tree, count);
    filed = count;
    // Reading a slot of the sorted list keeps its result in use for the optimizer.
    benchmark::DoNotOptimize(f.tree->pool.list_slot(0));
  }
  state.counters["members"] = double(filed);
}
BENCHMARK(BM_FileAndSortFullPool)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
