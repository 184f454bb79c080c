// What the viewer shows of Word for DOS and Works documents (these
// converters, then the output pass) against the text of wps2text
// (libwps-tools), in order.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "convert/engine/tests/test_support.h"
#include "convert/microsoft/tests/worddos_fixtures.h"
#include "convert/microsoft/worddos_reader.h"
#include "convert/microsoft/works_reader.h"
#include "tests/support/peer_compare.h"

namespace vxr::conv::ms::test {
namespace {

constexpr const char* WPS2TEXT = "/usr/bin/wps2text";

const test_support::ConverterUnderTest WORDDOS = {"vxr_v_mw.vxp", profile::CC42, &convertMsWordDos, {"/B", "/V0"}};
const test_support::ConverterUnderTest WORKS = {"vxr_vwor.vxp", profile::CC42, &convertWorks, {"/B", "/V0"}};

// A text to leave out of the comparison for one document. Side "ours" takes it from the viewer's
// text, "peer" from that of wps2text, and any other word from both.
struct Exception {
  std::string document, side, text;
};

// The reviewed list beside this file.
std::vector<Exception> exceptions() {
  std::vector<Exception> all;
  // A file that cannot be opened gives an empty list, not an error, so the caller checks for that.
  std::ifstream in(std::string(VXR_SOURCE_DIR) + "/convert/microsoft/tests/worddos_peer_exceptions.txt");
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    // "x.doc", "peer" and "Page 1" between tabs give a = 5 and b = 10. The text runs to the end of
    // the line and may hold further tabs. With no tab at all, a + 1 wraps to 0 and b is not found
    // either, so the line is skipped below.
    const size_t a = line.find('\t'), b = line.find('\t', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    all.push_back({line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1)});
  }
  return all;
}

// Searches from the start after each removal, so a match formed by the joined ends goes too:
// "aabb" without "ab" ends empty. An empty text is found everywhere and would loop for ever, hence
// the first condition.
void removeAll(std::string& from, const std::string& text) {
  for (size_t at; !text.empty() && (at = from.find(text)) != std::string::npos;) from.erase(at, text.size());
}

// Every fixture of a kit, written into one folder (a document finds its
// style sheet beside it), against wps2text.
void expectKitMatches(const test_support::ConverterUnderTest& converter, const std::vector<NamedDocument>& kit) {
  conv::test::TempDir dir;
  // All files are written before the first is converted, as the style sheet stands after the
  // documents that name it.
  for (const NamedDocument& d : kit) conv::test::writeAll(dir.file(d.name), d.bytes);
  for (const NamedDocument& d : kit) {
    if (!d.peerReads) continue;
    const test_support::PeerCheck c = test_support::check_against_peer(converter, dir.file(d.name), {WPS2TEXT});
    EXPECT_EQ(c.ours.converter, 0) << d.name;
    EXPECT_EQ(c.peer_status, 0) << d.name;
    // Built documents must match in full; the real ones below get by with 0.95.
    EXPECT_EQ(c.in_order.coverage(), 1.0) << d.name << ": " << c.in_order.first_difference << "\nours:\n"
                                          << c.ours.text << "\npeer:\n" << c.peer_text;
  }
}

TEST(peer, WordDosFixturesShowTheTextOfWps2text) {
  if (!std::filesystem::exists(WPS2TEXT)) GTEST_SKIP() << "wps2text not installed (Debian package libwps-tools)";
  expectKitMatches(WORDDOS, wordDosFixtures());
}

TEST(peer, WorksFixturesShowTheTextOfWps2text) {
  if (!std::filesystem::exists(WPS2TEXT)) GTEST_SKIP() << "wps2text not installed (Debian package libwps-tools)";
  expectKitMatches(WORKS, worksFixtures());
}

TEST(peer, RealWordDosDocumentsShowTheTextOfWps2text) {
  if (!std::filesystem::exists(WPS2TEXT)) GTEST_SKIP() << "wps2text not installed (Debian package libwps-tools)";
  const std::filesystem::path corpus = std::string(VXR_CORPUS_DIR) + "/worddos";
  if (!std::filesystem::exists(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  const std::vector<Exception> list = exceptions();
  EXPECT_FALSE(list.empty());
  int documents = 0;
  for (const auto& e : std::filesystem::directory_iterator(corpus)) {
    const test_support::PeerCheck c = test_support::check_against_peer(WORDDOS, e.path().string(), {WPS2TEXT});
    // Code 12 is accepted for real documents because text still comes out with it, and that text
    // is compared below.
    EXPECT_TRUE(c.ours.converter == 0 || c.ours.converter == 12) << e.path() << ": " << c.ours.converter;
    EXPECT_EQ(c.ours.output_pass, 0) << e.path();
    std::string ours = c.ours.text, peer = c.peer_text;
    for (const Exception& x : list) {
      if (x.document != e.path().filename().string()) continue;
      if (x.side != "peer") removeAll(ours, x.text);
      if (x.side != "ours") removeAll(peer, x.text);
    }
    // Compared afresh, since the result in `c` was made before the exceptions were taken out.
    const test_support::InOrder in_order = test_support::compare_in_order(ours, peer);
    EXPECT_GE(in_order.coverage(), 0.95) << e.path() << ": " << in_order.matched << " of " << in_order.peer_chars << "\n"
                                         << in_order.first_difference;
    std::printf("%s: %zu of %zu in order\n", e.path().filename().c_str(), in_order.matched, in_order.peer_chars);
    ++documents;
  }
  // An empty folder would otherwise pass without comparing anything.
  EXPECT_GT(documents, 0);
}

}  // namespace
}  // namespace vxr::conv::ms::test
