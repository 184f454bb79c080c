// A dBase table of 1,000,000 records in a file: open it and show its last
// record, as the table viewer does for End. The reader's memory is its
// window of 98304 bytes, whatever the file's size.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "dataview/dbase/dbf_table.h"
#include "dataview/dbase/tests/dbf_builder.h"

namespace {

using namespace vxr::dataview;

// The file through stdio, as the host's file services read it.
class DiskFile : public SheetFile {
 public:
  explicit DiskFile(const std::string& path) : f_(std::fopen(path.c_str(), "rb")) {}
  ~DiskFile() override {
    if (f_) std::fclose(f_);
  }
  uint32_t size() override {
    std::fseek(f_, 0, SEEK_END);
    return uint32_t(std::ftell(f_));
  }
  bool seek(uint32_t at) override { return std::fseek(f_, long(at), SEEK_SET) == 0; }
  long read(uint8_t* b, uint32_t n) override { return long(std::fread(b, 1, n, f_)); }

 private:
  std::FILE* f_;
};

const std::string& table_file() {
  static std::string path;
  if (!path.empty()) return path;
  path = (std::filesystem::temp_directory_path() / ("table_bench_" + std::to_string(getpid()) + ".dbf")).string();
  test::DbfBuilder b;
  b.field("NAME", 'C', 12).field("AMOUNT", 'N', 10, 2).field("OK", 'L', 1);
  std::vector<uint8_t> head = b.bytes();
  head.pop_back();  // the end-of-file byte comes after the records
  const uint32_t count = 1000000;
  for (int i = 0; i < 4; ++i) head[4 + size_t(i)] = uint8_t(count >> (8 * i));
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(head.data(), 1, head.size(), f);
  char rec[64];
  for (uint32_t k = 0; k < count; ++k) {
    std::snprintf(rec, sizeof rec, " %-12s%10.2fT", ("rec" + std::to_string(k)).c_str(), k * 0.5);
    std::fwrite(rec, 1, 24, f);
  }
  std::fputc(0x1A, f);
  std::fclose(f);
  return path;
}

void OpenAndShowTheLastRecord(benchmark::State& state) {
  const std::string& path = table_file();
  for (auto _ : state) {
    DiskFile file(path);
    DbfModel m;
    if (m.open(file) != TableOpen::OK || !m.read(m.record_count() - 1)) state.SkipWithError("table did not open");
    std::string text = m.display(0);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(OpenAndShowTheLastRecord)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::filesystem::remove(table_file());
  return 0;
}
