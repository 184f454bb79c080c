// A 5 MB WordPerfect 6 document from the test kit (paragraphs with bold
// words, accented letters, soft and hard returns) through both passes of the
// formatted view, vxr_vwp6 and vxr_v_to, run as the viewer runs them; and
// wpd2text (libwpd-tools) on the same file. Each iteration times all three;
// the counters give our seconds, the peer's, the ratio peer / ours (above 1:
// we are faster) and the largest resident size of our passes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "convert/wordperfect/tests/wp6_builder.h"

namespace {

constexpr size_t DOCUMENT_SIZE = 5u << 20;

struct Document {
  std::filesystem::path dir;
  std::string path;
  Document() {
    char pattern[] = "/tmp/vxr-wp6-bench-XXXXXX";
    dir = mkdtemp(pattern);
    path = (dir / "big.wpd").string();
    const vxr::wp::test::Bytes bytes = vxr::wp::test::largeWp6Document(DOCUMENT_SIZE);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
  }
  ~Document() { std::filesystem::remove_all(dir); }
};

long maxResidentKb = 0;

// Seconds the program took, or -1 when it failed.
double timed(const std::vector<std::string>& args, const std::string& output, bool measured = true) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid;
  int status = -1;
  rusage usage{};
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) wait4(pid, &status, 0, &usage);
  if (measured) maxResidentKb = std::max(maxResidentKb, usage.ru_maxrss);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

void BM_BothPassesAgainstWpd2text(benchmark::State& state) {
  const Document doc;
  const std::string bin = VXR_BIN_DIR;
  const std::string tmp = (doc.dir / "x.tmp").string(), asc = (doc.dir / "out.asc").string();
  const std::string quiet = (doc.dir / "console.txt").string(), peerOut = (doc.dir / "peer.txt").string();
  const bool havePeer = access("/usr/bin/wpd2text", X_OK) == 0;
  double ours = 0, peer = 0;
  for (auto _ : state) {
    const double one = timed({bin + "/vxr_vwp6.vxp", doc.path, "/B", "/V0", "/N", "/T=" + tmp}, quiet);
    const double two = timed({bin + "/vxr_v_to.vxp", asc, "/B", "/V1", "/N", "/T=" + tmp}, quiet);
    if (one < 0 || two < 0) {
      state.SkipWithError("a pass failed");
      return;
    }
    ours += one + two;
    state.SetIterationTime(one + two);
    if (havePeer) peer += timed({"/usr/bin/wpd2text", doc.path}, peerOut, false);
  }
  state.counters["document_bytes"] = static_cast<double>(std::filesystem::file_size(doc.path));
  state.counters["max_resident_kb"] = static_cast<double>(maxResidentKb);
  state.counters["ours_s"] = ours / static_cast<double>(state.iterations());
  if (havePeer) {
    state.counters["wpd2text_s"] = peer / static_cast<double>(state.iterations());
    state.counters["ratio_peer_over_ours"] = peer / ours;
  } else {
    state.SetLabel("wpd2text not installed (Debian package libwpd-tools)");
  }
}
BENCHMARK(BM_BothPassesAgainstWpd2text)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
