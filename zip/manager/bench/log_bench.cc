// Logging an archive that fills the pool: its central directory read
// through the engine on the DOS layer and filed into the tree, compaction
// and the shrink included.
#include <benchmark/benchmark.h>

#include "tests/support/temp_dir.h"
#include "zip/engine/tests/test_support.h"
#include "zip/engine/zip_io_dos.h"
#include "zip/manager/archive_log.h"

using namespace vxr;
using namespace vxr::zip;

static void BM_LogAFullPool(benchmark::State& state) {
  test_support::TempDir dir;
  test::FixtureArchive a;
  // 7600 members at 80 to a directory give d0 to d94. As 10007 is prime, i * 7919 % 10007 does not
  // repeat in this range, and the names come unsorted: m0, m7919, m5831.
  for (int i = 0; i < 7600; ++i)
    a.members.push_back(test::stored("d" + std::to_string(i / 80) + "/m" + std::to_string(i * 7919 % 10007) + ".dat", {}));
  test::Bytes b = a.build();
  dir.write("FULL.ZIP", std::string(b.begin(), b.end()));
  size_t logged = 0;
  for (auto _ : state) {
    state.PauseTiming();
    mem::Arena arena;
    arena.create(mem::ArenaMode::HEADLESS);
    dos::DosConfig cfg;
    cfg.drives = "C=" + dir.path();
    cfg.linux_cwd = dir.path();
    dos::Dos d(arena, cfg);
    // Shrinks the program's own block to 0x400 paragraphs (16 KiB). This has to come before
    // set_up_archive_tree, which needs the freed memory for the pool.
    d.resize_block(d.psp(), 0x400);
    ArchiveTree tree(d);
    DosZipIo io(d, nullptr);
    ZipEngine engine(io);
    lib::TrapFrames frames;
    ArchiveLogger logger(tree, engine, io, d, frames);
    set_up_archive_tree(tree);
    logger.state.archive_path = "C:\\FULL.ZIP";
    state.ResumeTiming();
    // Only this call and reading the count are timed; the machine, the tree and the closing fall
    // in the paused stretches.
    logger.log_archive();
    logged = logger.state.logged_count;
    state.PauseTiming();
    logger.close_archive();
    state.ResumeTiming();
  }
  state.counters["members"] = double(logged);
}
BENCHMARK(BM_LogAFullPool)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
