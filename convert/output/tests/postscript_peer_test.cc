// Real documents through a reader and the printer kinds of the output pass:
// the PostScript program runs in Ghostscript without an error, and the text
// it prints is the smart ASCII text, character for character in order; every
// escape of the PCL parses, and without its escapes the PCL is that text.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "convert/microsoft/write_reader.h"
#include "convert/output/tests/ghostscript.h"
#include "convert/output/tests/pass_support.h"
#include "convert/output/tests/pcl_scan.h"
#include "convert/wordperfect/tests/wp5_fixtures.h"
#include "convert/wordperfect/wp5_reader.h"
#include "tests/support/peer_compare.h"

namespace vxr::conv::test {
namespace {

struct Reader {
  const char* program;
  EngineProfile profile;
  ConverterEntry entry;
};
const Reader WP5 = {"vxr_vwp5.vxp", withConverterVersion(profile::CC57, "12"), &wp::convertWordPerfect5};
const Reader WRITE = {"vxr_vwwr.vxp", withConverterVersion(profile::CC59, "16"), &ms::convertWindowsWrite};

// Pass one on a document: the intermediate bytes, empty when it failed.
std::string intermediateOf(const Reader& reader, const std::string& document) {
  TempDir dir;
  const std::string doc = dir.file("doc"), target = dir.file("x.tmp");
  writeAll(doc, document);
  std::vector<std::string> args = {reader.program, doc, "/B", "/V1", "/T=" + target};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  StringConsole console;
  const int code = runConverter(static_cast<int>(args.size()), argv.data(), reader.profile, reader.entry,
                                RunEnvironment{.console = &console});
  const bool done = code == 0 || code == 5 || code == 12;
  return done && std::filesystem::exists(target) ? readAll(target) : std::string();
}

void expectPrintsItsText(const std::string& intermediate, const std::string& what) {
  SCOPED_TRACE(what);
  ASSERT_FALSE(intermediate.empty());
  TempDir dir;
  const PassRun ps = runPassBytes(dir, intermediate, {"/B", "/V2"});
  const PassRun ascii = runPassBytes(dir, intermediate, {"/B", "/V1"});
  ASSERT_EQ(ps.code, ascii.code);
  // Made a PDF file, the program has run to its end without an error.
  const GsRun text = printedText(dir, ps.out);
  ASSERT_EQ(text.status, 0) << text.out << text.err;
  const test_support::InOrder order = test_support::compare_in_order(withoutBoxDrawing(ascii.out), text.out);
  EXPECT_EQ(order.first_difference, "");
  EXPECT_EQ(order.matched, order.peer_chars);
}

// Blank runs and line ends as one blank, on both sides alike.
std::string words(const std::string& s) {
  std::string r;
  for (const char c : s) {
    const bool blank = c == ' ' || c == '\r' || c == '\n' || c == '\f';
    if (blank && (r.empty() || r.back() == ' ')) continue;
    r += blank ? ' ' : c;
  }
  return r;
}

void expectPclParses(const std::string& intermediate, const std::string& what) {
  SCOPED_TRACE(what);
  ASSERT_FALSE(intermediate.empty());
  TempDir dir;
  const PassRun pcl = runPassBytes(dir, intermediate, {"/B", "/V0"});
  const PassRun ascii = runPassBytes(dir, intermediate, {"/B", "/V1"});
  ASSERT_EQ(pcl.code, ascii.code);
  const PclScan scan = scanPcl(pcl.out);
  EXPECT_EQ(scan.stray, -1) << pcl.out.substr(static_cast<size_t>(std::max(0L, scan.stray)), 20);
  // The start column is an escape in PCL and blanks in smart ASCII.
  EXPECT_EQ(words(scan.text), words(ascii.out));
}

TEST(PclKind, RealDocumentsParseAsPcl) {
  for (const wp::test::Wp5Fixture& f : wp::test::wp5Fixtures()) {
    const wp::test::Bytes bytes = f.make();
    expectPclParses(intermediateOf(WP5, std::string(bytes.begin(), bytes.end())), f.name);
  }
  for (const char* folder : {"wp5", "write"}) {
    const std::filesystem::path corpus = std::filesystem::path(VXR_CORPUS_DIR) / folder;
    if (!std::filesystem::exists(corpus)) continue;
    for (const auto& e : std::filesystem::directory_iterator(corpus))
      expectPclParses(intermediateOf(std::string(folder) == "wp5" ? WP5 : WRITE, readAll(e.path().string())),
                      e.path().string());
  }
}

TEST(peer, PostScriptOfWordPerfect5DocumentsPrintsTheirText) {
  if (!haveGhostscript()) GTEST_SKIP() << "gs not installed (Debian package ghostscript)";
  if (!havePdfToText()) GTEST_SKIP() << "pdftotext not installed (Debian package poppler-utils)";
  for (const wp::test::Wp5Fixture& f : wp::test::wp5Fixtures()) {
    const wp::test::Bytes bytes = f.make();
    expectPrintsItsText(intermediateOf(WP5, std::string(bytes.begin(), bytes.end())), f.name);
  }
  const std::filesystem::path corpus = std::filesystem::path(VXR_CORPUS_DIR) / "wp5";
  if (!std::filesystem::exists(corpus)) GTEST_SKIP() << "no sample documents in " << corpus;
  for (const auto& e : std::filesystem::directory_iterator(corpus))
    expectPrintsItsText(intermediateOf(WP5, readAll(e.path().string())), e.path().string());
}

TEST(peer, PostScriptOfWriteDocumentsPrintsTheirText) {
  if (!haveGhostscript()) GTEST_SKIP() << "gs not installed (Debian package ghostscript)";
  if (!havePdfToText()) GTEST_SKIP() << "pdftotext not installed (Debian package poppler-utils)";
  const std::filesystem::path corpus = std::filesystem::path(VXR_CORPUS_DIR) / "write";
  if (!std::filesystem::exists(corpus)) GTEST_SKIP() << "no sample documents in " << corpus;
  for (const auto& e : std::filesystem::directory_iterator(corpus))
    expectPrintsItsText(intermediateOf(WRITE, readAll(e.path().string())), e.path().string());
}

}  // namespace
}  // namespace vxr::conv::test
