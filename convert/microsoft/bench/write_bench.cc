// Throughput of the Write converter on a large built document: 4 MB of text
// in paragraphs of a few lines, a character run every 40 bytes, a
// paragraph run per paragraph, so the property pages are read throughout.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "convert/engine/engine.h"
#include "convert/microsoft/tests/write_builder.h"
#include "convert/microsoft/write_reader.h"

extern char** environ;

namespace {

using namespace vxr::conv::ms::test;
namespace fs = std::filesystem;

// The document, written once into a directory of its own.
struct BenchDocument {
  fs::path dir;
  std::string in, out;
  size_t bytes = 0;
};

std::string largeDocument(size_t textBytes) {
  WriteFixture f;
  const std::string sentence = "The quick brown fox jumps over the lazy dog. ";
  size_t inParagraph = 0;
  while (f.text.size() < textBytes) {
    f.text += sentence;
    if (f.text.size() / 40 > f.characters.size())
      f.characters.push_back({static_cast<uint32_t>(f.text.size()), chp({.bold = f.characters.size() % 2 == 1})});
    if (++inParagraph == 8) {
      f.text += "\r\n";
      f.paragraphs.push_back({static_cast<uint32_t>(f.text.size()), pap({.justification = 0})});
      inParagraph = 0;
    }
  }
  f.text += "\r\n";
  f.characters.push_back({static_cast<uint32_t>(f.text.size()), chp({})});
  f.paragraphs.push_back({static_cast<uint32_t>(f.text.size()), pap({})});
  return buildWrite(f);
}

const BenchDocument& benchDocument() {
  static const BenchDocument d = [] {
    BenchDocument b;
    std::string pattern = (fs::temp_directory_path() / "vxr_write_bench_XXXXXX").string();
    b.dir = mkdtemp(pattern.data());
    b.in = (b.dir / "big.wri").string();
    b.out = (b.dir / "big.int").string();
    const std::string document = largeDocument(size_t{4} << 20);
    b.bytes = document.size();
    std::ofstream(b.in, std::ios::binary) << document;
    std::atexit([] { fs::remove_all(benchDocument().dir); });
    return b;
  }();
  return d;
}

// A whole program, its standard output thrown away; its exit status.
int runProgram(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int status = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// In process: the reader and the engine alone.
void BM_ConvertWrite(benchmark::State& state) {
  const BenchDocument& d = benchDocument();
  const std::string& in = d.in;
  const std::string& out = d.out;
  for (auto _ : state) {
    std::string args[] = {"vxr_vwwr", in, "/B", "/V0", "/T=" + out};
    char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), args[4].data(), nullptr};
    vxr::conv::StringConsole console;
    if (vxr::conv::runConverter(5, argv, vxr::conv::profile::CC59, &vxr::conv::ms::convertWindowsWrite,
                                vxr::conv::RunEnvironment{.console = &console}) != 0)
      state.SkipWithError("conversion failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(d.bytes));
}
BENCHMARK(BM_ConvertWrite)->Unit(benchmark::kMillisecond);

// Whole programs on the same file, one after the other: vxr_vwwr.vxp and
// the peer wps2text (libwps-tools), which also reads the whole document.
void BM_VwwrProgram(benchmark::State& state) {
  const BenchDocument& d = benchDocument();
  for (auto _ : state)
    if (runProgram({std::string(VXR_BIN_DIR) + "/vxr_vwwr.vxp", d.in, "/B", "/V0", "/T=" + d.out}) != 0)
      state.SkipWithError("vxr_vwwr failed");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(d.bytes));
}
BENCHMARK(BM_VwwrProgram)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Wps2textProgram(benchmark::State& state) {
  const BenchDocument& d = benchDocument();
  if (!fs::exists("/usr/bin/wps2text")) {
    state.SkipWithError("wps2text not installed (Debian package libwps-tools)");
    return;
  }
  for (auto _ : state)
    if (runProgram({"/usr/bin/wps2text", d.in}) != 0) state.SkipWithError("wps2text failed");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(d.bytes));
}
BENCHMARK(BM_Wps2textProgram)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
