// Both passes of the formatted view on a generated 20 MB RTF document
// (paragraphs with tabs, bold and accented words, styles, table rows, notes,
// hex pictures and a starred destination), each run as the viewer runs it (a child
// process), with its time and peak resident memory; and unrtf --text on
// the same document when it is installed, the peer to beat.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr size_t DOCUMENT_SIZE = 20u << 20;

struct Document {
  std::filesystem::path dir;
  std::string rtf;
  Document() {
    char pattern[] = "/tmp/vxr-rtf-bench-XXXXXX";
    dir = mkdtemp(pattern);
    rtf = (dir / "big.rtf").string();
    std::ofstream out(rtf, std::ios::binary);
    out << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss Arial;}}{\\*\\generator gen;}\n"
           "{\\stylesheet{\\fs24 Normal;}{\\s1\\qc\\b\\f1\\fs28\\sbasedon0 Heading;}}\n";
    static const char* WORDS[] = {"alpha", "beta", "gamma", "delta", "layout", "margin", "paragraph", "tab",
                                  "column", "note", "page", "header", "footer", "text", "line", "output"};
    unsigned seed = 3;
    size_t size = 0;
    for (int p = 0; size < DOCUMENT_SIZE; ++p) {
      std::string s = p % 40 == 0 ? "\\pard\\s1\\qc Heading " + std::to_string(p) + "\\par" : "";
      s += "\\pard\\tx720\\tqr\\tx5000 ";
      for (int k = 0; k < 6; ++k) {
        for (int w = 0; w < 10; ++w) s += std::string(WORDS[(seed = seed * 1103515245u + 12345u) >> 28]) + " ";
        if (k == 2) s += "{\\b bold} {\\i it\\'e9} ";
      }
      s += "\\tab " + std::to_string(p) + "\\par\n";
      if (p % 50 == 0) {
        s += "{\\pict\\wmetafile8\\picw100\\pich100 ";
        for (int i = 0; i < 200; ++i) s += "0a1b2c3d";
        s += "}\n";
      }
      if (p % 37 == 0) s += "{\\footnote\\chftn note " + std::to_string(p) + "}";
      if (p % 20 == 0)
        s += "\\trowd\\trgaph108\\cellx2000\\cellx4000\\cellx6000\\pard\\intbl one\\cell two\\cell three\\cell\\row\\pard\n";
      out << s;
      size += s.size();
    }
    out << "}";
  }
  ~Document() { std::filesystem::remove_all(dir); }
};

const Document& document() {
  static const Document doc;
  return doc;
}

// Runs a program to its end in the document's folder (unrtf writes the
// pictures it finds beside itself): false when it could not run or failed.
bool run(const std::vector<std::string>& args, const std::string& output, long& peakKb) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!output.empty()) posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addchdir_np(&actions, document().dir.c_str());
  pid_t pid;
  const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return false;
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  peakKb = std::max(peakKb, usage.ru_maxrss);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_RtfBothPasses20MB(benchmark::State& state) {
  const Document& doc = document();
  const std::string bin = VXR_BIN_DIR;
  const std::string tmp = (doc.dir / "x.tmp").string(), asc = (doc.dir / "x.asc").string();
  long reader = 0, pass = 0;
  for (auto _ : state) {
    if (!run({bin + "/vxr_vmsr.vxp", doc.rtf, "/B", "/V0", "/T=" + tmp}, "", reader) ||
        !run({bin + "/vxr_v_to.vxp", asc, "/B", "/V1", "/T=" + tmp}, "", pass)) {
      state.SkipWithError("a pass failed");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * std::filesystem::file_size(doc.rtf)));
  state.counters["reader_peak_RSS_MB"] = static_cast<double>(reader) / 1024;
  state.counters["pass_peak_RSS_MB"] = static_cast<double>(pass) / 1024;
}
BENCHMARK(BM_RtfBothPasses20MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_UnrtfText20MB(benchmark::State& state) {
  if (access("/usr/bin/unrtf", X_OK) != 0) {
    state.SkipWithError("unrtf not installed (Debian package unrtf)");
    return;
  }
  const Document& doc = document();
  long peak = 0;
  for (auto _ : state)
    if (!run({"/usr/bin/unrtf", "--text", doc.rtf}, (doc.dir / "unrtf.txt").string(), peak)) {
      state.SkipWithError("unrtf failed");
      return;
    }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * std::filesystem::file_size(doc.rtf)));
  state.counters["peak_RSS_MB"] = static_cast<double>(peak) / 1024;
}
BENCHMARK(BM_UnrtfText20MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
