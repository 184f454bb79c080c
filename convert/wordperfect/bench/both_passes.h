// Both passes of the formatted view on a large document from a test kit,
// run as the viewer runs them (a converter, then vxr_v_to), and wpd2text
// (libwpd-tools) on the same file. Each iteration times all three; the
// counters give our seconds, the peer's, the ratio peer / ours (above 1: we
// are faster) and the largest resident size of our passes.
#pragma once
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vxr::wp::bench {

// The document in a folder of its own, gone with the record.
struct BenchDocument {
  std::filesystem::path dir;
  std::string path;
  BenchDocument(const char* name, const std::vector<uint8_t>& bytes) {
    char pattern[] = "/tmp/vxr-wp-bench-XXXXXX";
    dir = mkdtemp(pattern);
    path = (dir / name).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
  }
  ~BenchDocument() { std::filesystem::remove_all(dir); }
  BenchDocument(const BenchDocument&) = delete;
  BenchDocument& operator=(const BenchDocument&) = delete;
};

// Seconds the program took, or -1 when it failed; its resident size joins
// *maxResidentKb when one is given.
inline double timed(const std::vector<std::string>& args, const std::string& output, long* maxResidentKb) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // fork, not posix_spawn: a child that shares our memory until it execs
  // is charged our peak resident size, and the document we built counts.
  const auto start = std::chrono::steady_clock::now();
  int status = -1;
  rusage usage{};
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || dup2(fd, 1) < 0) _exit(127);
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (pid > 0) wait4(pid, &status, 0, &usage);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (maxResidentKb != nullptr) *maxResidentKb = std::max(*maxResidentKb, usage.ru_maxrss);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

// converter: the program in the program directory; variant: its /V option;
// peer: the program timed on the same file (empty: none), from the Debian
// package named.
inline void benchBothPasses(benchmark::State& state, const BenchDocument& doc, const std::string& converter,
                            const std::string& variant, const std::string& peer = "/usr/bin/wpd2text",
                            const std::string& package = "libwpd-tools") {
  const std::string bin = VXR_BIN_DIR;
  const std::string tmp = (doc.dir / "x.tmp").string(), asc = (doc.dir / "out.asc").string();
  const std::string quiet = (doc.dir / "console.txt").string(), peerOut = (doc.dir / "peer.txt").string();
  const bool havePeer = !peer.empty() && access(peer.c_str(), X_OK) == 0;
  // The children are charged what we hold when they fork: the heap the
  // document was built in goes back first.
  malloc_trim(0);
  double ours = 0, peerSeconds = 0;
  long resident = 0;
  for (auto _ : state) {
    const double one = timed({bin + "/" + converter, doc.path, "/B", variant, "/N", "/T=" + tmp}, quiet, &resident);
    const double two = timed({bin + "/vxr_v_to.vxp", asc, "/B", "/V1", "/N", "/T=" + tmp}, quiet, &resident);
    if (one < 0 || two < 0) {
      state.SkipWithError("a pass failed");
      return;
    }
    ours += one + two;
    state.SetIterationTime(one + two);
    if (havePeer) peerSeconds += timed({peer, doc.path}, peerOut, nullptr);
  }
  state.counters["document_bytes"] = static_cast<double>(std::filesystem::file_size(doc.path));
  state.counters["max_resident_kb"] = static_cast<double>(resident);
  state.counters["ours_s"] = ours / static_cast<double>(state.iterations());
  if (havePeer) {
    state.counters["peer_s"] = peerSeconds / static_cast<double>(state.iterations());
    state.counters["ratio_peer_over_ours"] = peerSeconds / ours;
  } else if (!peer.empty()) {
    state.SetLabel(peer + " not installed (Debian package " + package + ")");
  }
}

}  // namespace vxr::wp::bench
