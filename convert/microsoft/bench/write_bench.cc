// Throughput of the Write converter on a large built document: 4 MB of text
// in paragraphs of a few lines, a character run every 40 bytes, a
// paragraph run per paragraph, so the property pages are read throughout;
// and both passes of the formatted view against wps2text.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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

// The document, written once into a folder of its own; the folder goes with
// it when the benchmark ends.
struct BenchDocument {
  fs::path dir;
  std::string in, out, asc;
  size_t bytes = 0;
  BenchDocument() {
    std::string pattern = (fs::temp_directory_path() / "vxr_write_bench_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    dir = pattern;
    in = (dir / "big.wri").string();
    out = (dir / "big.int").string();
    asc = (dir / "big.asc").string();
    const std::string document = largeDocument(size_t{4} << 20);
    bytes = document.size();
    std::ofstream(in, std::ios::binary) << document;
  }
  ~BenchDocument() { fs::remove_all(dir); }
};

const BenchDocument& benchDocument() {
  static const BenchDocument d;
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

// Seconds a whole program took, or -1 when it failed.
double timed(std::vector<std::string> args) {
  const auto start = std::chrono::steady_clock::now();
  const int status = runProgram(std::move(args));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return status == 0 ? seconds : -1;
}

// Both passes of the formatted view as whole programs, vxr_vwwr.vxp and
// vxr_v_to.vxp, against the peer wps2text (libwps-tools) on the same file.
// The counters give our seconds, the peer's and the ratio peer / ours
// (above 1: we are faster).
void BM_BothPassesAgainstWps2text(benchmark::State& state) {
  const BenchDocument& d = benchDocument();
  const std::string bin = VXR_BIN_DIR;
  const bool havePeer = access("/usr/bin/wps2text", X_OK) == 0;
  double ours = 0, peer = 0;
  for (auto _ : state) {
    const double one = timed({bin + "/vxr_vwwr.vxp", d.in, "/B", "/V0", "/N", "/T=" + d.out});
    const double two = timed({bin + "/vxr_v_to.vxp", d.asc, "/B", "/V1", "/N", "/T=" + d.out});
    if (one < 0 || two < 0) {
      state.SkipWithError("a pass failed");
      return;
    }
    ours += one + two;
    state.SetIterationTime(one + two);
    if (havePeer) peer += timed({"/usr/bin/wps2text", d.in});
  }
  state.counters["document_bytes"] = static_cast<double>(d.bytes);
  state.counters["ours_s"] = ours / static_cast<double>(state.iterations());
  if (havePeer) {
    state.counters["wps2text_s"] = peer / static_cast<double>(state.iterations());
    state.counters["ratio_peer_over_ours"] = peer / ours;
  } else {
    state.SetLabel("wps2text not installed (Debian package libwps-tools)");
  }
}
BENCHMARK(BM_BothPassesAgainstWps2text)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
