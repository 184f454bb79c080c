// The WordPerfect 5 reader against its peer: the test kit's documents are
// real ones (wpd2text reads them as meant), and through both passes every
// document gives the words wpd2text gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "convert/output/output_pass.h"
#include "tests/support/peer_compare.h"
#include "convert/wordperfect/tests/peer_support.h"
#include "convert/wordperfect/tests/wp5_fixtures.h"
#include "convert/wordperfect/tests/wp5_run.h"

namespace vxr::wp::test {
namespace {

// A macro, because GTEST_SKIP() returns from the function it stands in: inside a helper it would
// leave just the helper and the test would run on.
#define SKIP_WITHOUT_PEER()                                                              \
  if (wpd2textPath().empty()) GTEST_SKIP() << "wpd2text not installed (Debian package " \
                                           << PEER_PACKAGE << ")"

// The -1 stands until a pass has returned, so a pass that did not run cannot be taken for exit
// code 0.
struct Passes {
  int converter = -1, outputPass = -1;
  std::string text;  // smart ASCII
};

// vxr_vwp5 and then vxr_v_to, as the formatted view runs them.
Passes bothPasses(const TempDir& dir, const std::string& document) {
  // x.tmp hands the intermediate document from the first pass to the second, which both get it as
  // /T=. The argument after the program name is the input for the first pass but the output file
  // for the second.
  const std::string tmp = dir.file("x.tmp"), asc = dir.file("out.asc");
  conv::StringConsole console;
  conv::RunEnvironment env;
  env.console = &console;
  // The strings stay in arrays to the end of the function because argv holds bare pointers into
  // them. The closing nullptr is not part of the count of 5.
  std::string one[] = {"vxr_vwp5.vxp", document, "/B", "/V1", "/T=" + tmp};
  char* argv1[] = {one[0].data(), one[1].data(), one[2].data(), one[3].data(), one[4].data(), nullptr};
  Passes p;
  p.converter = conv::runConverter(5, argv1, conv::withConverterVersion(conv::profile::CC57, "12"),
                                   &convertWordPerfect5, env);
  std::string two[] = {"vxr_v_to.vxp", asc, "/B", "/V1", "/T=" + tmp};
  char* argv2[] = {two[0].data(), two[1].data(), two[2].data(), two[3].data(), two[4].data(), nullptr};
  // Runs whatever the first pass returned. Both codes are kept apart, and callers check the
  // converter's first, so that the earlier failure is the one reported.
  p.outputPass = conv::runConverter(5, argv2, conv::withConverterVersion(conv::profile::CC53, "7"),
                                    &conv::runOutputPass, env);
  p.text = conv::test::readAll(asc);
  std::filesystem::remove(asc);
  return p;
}

// An ASSERT in here leaves just this function, not the test that called it, so a caller must not
// build on its success in later statements.
void expectPeersWords(const TempDir& dir, const std::string& document, bool sameOrder,
                      const std::vector<const char*>& onlyOurs = {}) {
  const Passes ours = bothPasses(dir, document);
  ASSERT_EQ(ours.converter, 0);
  ASSERT_EQ(ours.outputPass, 0);
  const PeerRun peer = runWpd2text(document);
  ASSERT_EQ(peer.status, 0);
  std::vector<std::string> a = wordsOfCp437(ours.text);
  const std::vector<std::string> b = wordsOfUtf8(peer.text);
  for (const char* w : onlyOurs) {
    // Takes out one occurrence for each listed word. In the picture fixture "Figure" and "caption"
    // go, while the lower-case "figure" of the body stays to be compared with the peer's. The
    // check against end() comes first because erase() needs a real position.
    const auto at = std::find(a.begin(), a.end(), w);
    ASSERT_NE(at, a.end()) << w;
    a.erase(at);
  }
  // Two empty lists would compare equal, so a peer that printed no words has to fail here.
  ASSERT_FALSE(b.empty());
  if (sameOrder) EXPECT_EQ(a, b) << ours.text << "\n----\n" << peer.text;
  else EXPECT_EQ(sorted(a), sorted(b)) << ours.text << "\n----\n" << peer.text;
}

// Runs the peer alone, without the reader, so a fixture built wrongly shows up here and not just
// as a difference of words in the end-to-end tests.
TEST(Wp5Peer, TheTestKitsDocumentsAreReadAsMeant) {
  SKIP_WITHOUT_PEER();
  for (const Wp5Fixture& f : wp5Fixtures()) {
    SCOPED_TRACE(f.name);
    TempDir dir;
    const Bytes doc = f.make();
    conv::test::writeAll(dir.file("doc.wp"), std::string(doc.begin(), doc.end()));
    const PeerRun peer = runWpd2text(dir.file("doc.wp"));
    ASSERT_EQ(peer.status, 0);
    const std::vector<std::string> words = wordsOfUtf8(peer.text);
    for (const char* w : f.peerWords)
      EXPECT_NE(std::find(words.begin(), words.end(), w), words.end()) << w << " in:\n" << peer.text;
  }
}

TEST(Wp5EndToEnd, EveryTestKitDocumentGivesThePeersWords) {
  SKIP_WITHOUT_PEER();
  for (const Wp5Fixture& f : wp5Fixtures()) {
    SCOPED_TRACE(f.name);
    TempDir dir;
    const Bytes doc = f.make();
    conv::test::writeAll(dir.file("doc.wp"), std::string(doc.begin(), doc.end()));
    expectPeersWords(dir, dir.file("doc.wp"), f.sameOrder, f.onlyOurs);
  }
}

TEST(Wp5EndToEnd, EveryRealDocumentGivesThePeersWords) {
  SKIP_WITHOUT_PEER();
  const std::filesystem::path corpus = std::filesystem::path(VXR_CORPUS_DIR) / "wp5";
  if (!std::filesystem::exists(corpus)) GTEST_SKIP() << "no sample documents in " << corpus;
  // The order of directory entries is not specified, so the trace names the file a failure belongs
  // to. The manifest lies among the documents and is passed over.
  for (const auto& e : std::filesystem::directory_iterator(corpus)) {
    if (e.path().filename() == "MANIFEST.tsv") continue;
    SCOPED_TRACE(e.path().string());
    TempDir dir;
    expectPeersWords(dir, e.path().string(), true);
  }
}


// The same program name, version and switches that bothPasses() spells out for the first pass; the
// two have to stay in step.
const test_support::ConverterUnderTest WP5 = {
    "vxr_vwp5.vxp", conv::withConverterVersion(conv::profile::CC57, "12"), &convertWordPerfect5, {"/B", "/V1"}};

// The test kit's documents character by character: in wpd2text's order
// where ours keeps it; where the page moves text (the foot under the body,
// notes below it numbered "(1)" where wpd2text writes "[1]", columns side
// by side) most of it still is.
TEST(Wp5EndToEnd, TestKitDocumentsHoldThePeersCharactersInOrder) {
  SKIP_WITHOUT_PEER();
  for (const Wp5Fixture& f : wp5Fixtures()) {
    SCOPED_TRACE(f.name);
    TempDir dir;
    const Bytes doc = f.make();
    conv::test::writeAll(dir.file("doc.wp"), std::string(doc.begin(), doc.end()));
    const test_support::PeerCheck c = test_support::check_against_peer(WP5, dir.file("doc.wp"), {wpd2textPath()});
    ASSERT_EQ(c.ours.converter, 0);
    ASSERT_EQ(c.peer_status, 0);
    // Where the page moves text, a match in order loses what sits elsewhere, so 0.6 is enough
    // there; the other fixtures must reach 0.99.
    EXPECT_GE(c.in_order.coverage(), f.sameOrder ? 0.99 : 0.6)
        << c.in_order.matched << " of " << c.in_order.peer_chars << "\n" << c.in_order.first_difference;
  }
}

// Every character of the peer's text, folded to what 437 can show, is in
// ours in the same order.
TEST(Wp5EndToEnd, RealDocumentsHoldThePeersCharactersInOrder) {
  SKIP_WITHOUT_PEER();
  const std::filesystem::path corpus = std::filesystem::path(VXR_CORPUS_DIR) / "wp5";
  if (!std::filesystem::exists(corpus)) GTEST_SKIP() << "no sample documents in " << corpus;
  for (const auto& e : std::filesystem::directory_iterator(corpus)) {
    if (e.path().filename() == "MANIFEST.tsv") continue;
    SCOPED_TRACE(e.path().string());
    const test_support::PeerCheck c = test_support::check_against_peer(WP5, e.path().string(), {wpd2textPath()});
    ASSERT_EQ(c.ours.converter, 0);
    ASSERT_EQ(c.ours.output_pass, 0);
    ASSERT_EQ(c.peer_status, 0);
    EXPECT_GE(c.in_order.coverage(), 0.99) << c.in_order.matched << " of " << c.in_order.peer_chars << "\n"
                                           << c.in_order.first_difference;
  }
}

// The layout the viewer shows: a left margin of 10 columns indents every
// line by 9 blanks, and each page ends with a form feed.
TEST(Wp5EndToEnd, LinesAreIndentedByTheMarginAndPagesEndWithFormFeeds) {
  TempDir dir;
  Wp5File f;
  f.body = text("First page") + hardReturn() + hardPage() + text("Second page") + hardReturn();
  const Bytes doc = f.build();
  conv::test::writeAll(dir.file("doc.wp"), std::string(doc.begin(), doc.end()));
  const Passes p = bothPasses(dir, dir.file("doc.wp"));
  ASSERT_EQ(p.converter, 0);
  ASSERT_EQ(p.outputPass, 0);
  // The line end in front of the blanks makes their count exact: eight or ten would not match. The
  // left margin is 1200 units, 10 columns of 120, so text starts in the tenth column.
  EXPECT_NE(p.text.find("\r\n         First page\r\n"), std::string::npos) << p.text;
  EXPECT_NE(p.text.find("\r\n         Second page\r\n"), std::string::npos);
  // One feed comes from the hard page and one from the end of the document. find() gives the first
  // of them, so the two checks after the count place it between the pages.
  size_t feeds = 0;
  for (char c : p.text) feeds += c == '\f';
  EXPECT_EQ(feeds, 2u);
  EXPECT_LT(p.text.find("First"), p.text.find('\f'));
  EXPECT_GT(p.text.find("Second"), p.text.find('\f'));
}

}  // namespace
}  // namespace vxr::wp::test
