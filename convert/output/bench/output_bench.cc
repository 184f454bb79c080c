// The output pass over a generated 20 MB intermediate document: paragraphs
// of wrapped lines, tab stops with left, right and decimal tabs, centred
// lines, footnotes, a header and a footer with page numbers and the page
// codes a reader writes. The program runs as it does under the viewer (a
// child process); its time and peak resident memory are reported. A second
// document has no page codes at all, so that every page is laid out at the
// end. Two more of 10 MB are text columns: one balanced section of two
// columns, and a table of many rows.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "convert/engine/idf_write.h"

using namespace vxr::conv;

namespace {

constexpr size_t DOCUMENT_SIZE = 20u << 20;

// Written straight to the file: the benchmark's own memory stays small, and
// with it the peak that the child inherits until its exec.
struct Out {
  std::ofstream file;
  size_t size = 0;
  void putByte(uint8_t b) {
    file.put(static_cast<char>(b));
    ++size;
  }
  void text(const std::string& s) {
    file << s;
    size += s.size();
  }
};

void generate(const std::string& path, bool pageCodes) {
  Out o{std::ofstream(path, std::ios::binary)};
  beginCode(o, Code::DOCUMENT_HEADER);
  writeDecimalParam(o, 7);
  endCode(o);
  beginCode(o, Code::TAB_STOPS);
  const uint8_t bitmap[32] = {0, 0, 0x08, 0, 0, 0x80, 0, 0, 0x20};  // 20, 40, 66
  for (uint8_t b : bitmap) writeHexByteParam(o, b);
  const uint8_t kinds[20] = {0x02, 0x30};  // left, right, decimal
  for (uint8_t b : kinds) writeHexByteParam(o, b);
  endCode(o);
  beginCode(o, Code::HEADER);
  for (int v : {0, 1, 0, 75, 1, 2}) writeDecimalParam(o, static_cast<uint16_t>(v));
  endCode(o);
  o.text("Generated document, page ");
  writeCode(o, Code::PAGE_NUMBER);
  writeCode(o, Code::HNL);
  beginCode(o, Code::END_OF_HEADER_FOOTER);
  writeHexByteParam(o, 1);
  writeHexByteParam(o, 0);
  endCode(o);
  beginCode(o, Code::FOOTER);
  for (int v : {0, 1, 0, 75, 1, 64}) writeDecimalParam(o, static_cast<uint16_t>(v));
  endCode(o);
  o.text("- ");
  writeCode(o, Code::PAGE_NUMBER);
  o.text(" -");
  beginCode(o, Code::END_OF_HEADER_FOOTER);
  writeHexByteParam(o, 1);
  writeHexByteParam(o, 1);
  endCode(o);

  static const char* WORDS[] = {"alpha", "beta", "gamma", "delta", "layout", "margin", "paragraph", "tab",
                                "column", "note", "page", "header", "footer", "text", "line", "output"};
  unsigned seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  int lines = 0;
  for (int paragraph = 0; o.size < DOCUMENT_SIZE; ++paragraph) {
    if (paragraph % 7 == 0) {
      beginCode(o, Code::CENTER);
      for (int v : {0, 37, 0}) writeDecimalParam(o, static_cast<uint16_t>(v));
      endCode(o);
      o.text("Section " + std::to_string(paragraph / 7));
      writeCode(o, Code::END_CENTER);
      writeCode(o, Code::HNL);
      ++lines;
    }
    if (paragraph % 5 == 0) {
      o.text("Item");
      writeCode(o, Code::TAB);
      o.text("name " + std::to_string(paragraph));
      writeCode(o, Code::TAB);
      o.text(std::to_string(next() % 1000));
      writeCode(o, Code::TAB);
      o.text(std::to_string(next() % 100000) + "." + std::to_string(next() % 100));
      writeCode(o, Code::HNL);
      ++lines;
    }
    const int paragraphLines = 3 + static_cast<int>(next() % 6);
    for (int l = 0; l < paragraphLines; ++l) {
      std::string line;
      while (line.size() < 60) line += std::string(WORDS[next() % 16]) + " ";
      o.text(line);
      if (l == 1 && paragraph % 11 == 0) {
        writeCode(o, Code::FOOTNOTE);
        o.text("A footnote of paragraph " + std::to_string(paragraph) + ".");
        writeCode(o, Code::END_OF_NOTE);
      }
      if (l == 2) {
        writeCode(o, Code::BOLD_ON);
        o.text("bold");
        writeCode(o, Code::BOLD_OFF);
      }
      writeCode(o, l + 1 < paragraphLines ? Code::SNL : Code::HNL);
      if (pageCodes && ++lines % 50 == 0) writeCode(o, Code::SOFT_NEW_PAGE);
    }
  }
}

// Text columns, 10 MB: one balanced section of two columns, its first half
// in the first column (the shape a reader that balances its columns writes,
// one section for the whole document), or a table of rows whose cells take
// one to four lines.
enum class ColumnShape { ONE_SECTION, TABLE_ROWS };
constexpr size_t COLUMNS_SIZE = 10u << 20;

void generateColumns(const std::string& path, ColumnShape shape) {
  Out o{std::ofstream(path, std::ios::binary)};
  beginCode(o, Code::DOCUMENT_HEADER);
  writeDecimalParam(o, 7);
  endCode(o);
  beginCode(o, Code::COLUMN_DEFINITION);
  writeHexByteParam(o, 1);
  for (int v : {2, 10, 40, 0, 45, 75, 0}) writeDecimalParam(o, static_cast<uint16_t>(v));
  endCode(o);
  writeCode(o, Code::COLUMNS_ON);
  static const char* WORDS[] = {"alpha", "beta", "gamma", "delta", "column", "row", "cell", "text"};
  unsigned seed = 54321;
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  auto line = [&] {
    std::string l;
    while (l.size() < 24) l += std::string(WORDS[next() % 8]) + " ";
    o.text(l);
  };
  bool broken = false;
  while (o.size < COLUMNS_SIZE) {
    if (shape == ColumnShape::TABLE_ROWS) {
      writeCode(o, Code::TABLE_ROW);
      for (int cell = 0; cell < 2; ++cell) {
        const int lines = 1 + static_cast<int>(next() % 4);
        for (int l = 0; l < lines; ++l) {
          line();
          writeCode(o, l + 1 < lines ? Code::HNL : Code::LINE_BREAK);
        }
        writeCode(o, Code::HCB);
      }
      continue;
    }
    if (!broken && o.size >= COLUMNS_SIZE / 2) {
      writeCode(o, Code::HCB);
      broken = true;
    }
    const int lines = 3 + static_cast<int>(next() % 6);
    for (int l = 0; l < lines; ++l) {
      line();
      if (l == 1) {
        writeCode(o, Code::ITALIC_ON);
        o.text("italic");
        writeCode(o, Code::ITALIC_OFF);
      }
      writeCode(o, l + 1 < lines ? Code::SNL : Code::HNL);
    }
  }
  writeCode(o, Code::COLUMNS_OFF);
  o.text("After the columns.");
  writeCode(o, Code::HNL);
}

struct Document {
  std::filesystem::path dir;
  std::string source;
  template <class Generate>
  explicit Document(Generate generate) {
    char pattern[] = "/tmp/vxr-output-bench-XXXXXX";
    dir = mkdtemp(pattern);
    source = (dir / "source.tmp").string();
    generate(source);
  }
  explicit Document(bool pageCodes) : Document([&](const std::string& path) { generate(path, pageCodes); }) {}
  ~Document() { std::filesystem::remove_all(dir); }
};

// The kind by /V: 1 smart ASCII, 0 HP PCL, 2 PostScript.
void runProgram(benchmark::State& state, const Document& doc, int kind) {
  const std::string program = std::string(VXR_BIN_DIR) + "/vxr_v_to.vxp";
  const std::string in = (doc.dir / "in.tmp").string();
  const std::string out = (doc.dir / "out.asc").string();
  const std::string target = "/T=" + in;
  const std::string variant = "/V" + std::to_string(kind);
  long peakKb = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(in);
    std::filesystem::create_hard_link(doc.source, in);  // the pass deletes its input
    state.ResumeTiming();
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>(out.c_str()),
                               const_cast<char*>("/B"), const_cast<char*>(variant.c_str()),
                               const_cast<char*>(target.c_str()), nullptr};
    pid_t pid;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("cannot start vxr_v_to.vxp");
      return;
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("vxr_v_to.vxp failed");
      return;
    }
    peakKb = std::max(peakKb, usage.ru_maxrss);
  }
  const auto size = std::filesystem::file_size(doc.source);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
  state.counters["input_MB"] = static_cast<double>(size) / (1 << 20);
  state.counters["output_MB"] = static_cast<double>(std::filesystem::file_size(out)) / (1 << 20);
  state.counters["peak_RSS_MB"] = static_cast<double>(peakKb) / 1024;
}

void BM_OutputPass20MB(benchmark::State& state) {
  static const Document doc(true);
  runProgram(state, doc, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_OutputPass20MB)->ArgName("V")->Arg(1)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_OutputPass20MBWithoutPageCodes(benchmark::State& state) {
  static const Document doc(false);
  runProgram(state, doc, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_OutputPass20MBWithoutPageCodes)
    ->ArgName("V")->Arg(1)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_OutputPassOneColumnSection10MB(benchmark::State& state) {
  static const Document doc([](const std::string& path) { generateColumns(path, ColumnShape::ONE_SECTION); });
  runProgram(state, doc, 1);
}
BENCHMARK(BM_OutputPassOneColumnSection10MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_OutputPassTableRows10MB(benchmark::State& state) {
  static const Document doc([](const std::string& path) { generateColumns(path, ColumnShape::TABLE_ROWS); });
  runProgram(state, doc, 1);
}
BENCHMARK(BM_OutputPassTableRows10MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
