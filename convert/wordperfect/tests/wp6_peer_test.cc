// The WordPerfect 6 reader against wpd2text: through both passes of the
// formatted view, the words of a document are the peer's, in its order.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "convert/engine/tests/test_support.h"
#include "convert/wordperfect/tests/peer_support.h"
#include "convert/wordperfect/tests/wp6_fixtures.h"
#include "convert/wordperfect/wp6_reader.h"
#include "tests/support/peer_compare.h"

namespace vxr::wp::test {
namespace {

#define SKIP_WITHOUT_PEER()                                                              \
  if (wpd2textPath().empty()) GTEST_SKIP() << "wpd2text not installed (Debian package " \
                                           << PEER_PACKAGE << ")"

const test_support::ConverterUnderTest WP6 = {
    "vxr_vwp6.vxp", conv::withConverterVersion(conv::profile::CC57_DIAG, "0"), &convertWordPerfect6, {"/B", "/V0"}};

// The text wpd2raw shows outside headers, footers and notes: the body, the
// part of a document the reader converts.
std::string peerBodyText(const std::string& document) {
  const PeerRun raw = runCapturing({"/usr/bin/wpd2raw", document});
  std::string body;
  int aside = 0;
  size_t at = 0;
  while (at < raw.text.size()) {
    size_t end = raw.text.find('\n', at);
    if (end == std::string::npos) end = raw.text.size();
    std::string_view line(raw.text.data() + at, end - at);
    at = end + 1;
    line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
    for (const char* kind : {"Header(", "Footer(", "Footnote(", "Endnote(", "Comment(", "Annotation("}) {
      if (line.starts_with(std::string("open") + kind)) ++aside;
      if (line.starts_with(std::string("close") + kind)) --aside;
    }
    if (aside > 0) continue;
    constexpr std::string_view TEXT = "insertText(text: ";
    if (line.starts_with(TEXT) && line.ends_with(")")) body.append(line.substr(TEXT.size(), line.size() - TEXT.size() - 1));
    else if (line.starts_with("insert") || line.starts_with("close")) body.push_back(' ');
  }
  return body;
}

// How many of the words of `part` are in `whole` in the same order.
size_t inOrder(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
  size_t matched = 0, w = 0;
  for (const std::string& word : part) {
    const auto found = std::find(whole.begin() + static_cast<std::ptrdiff_t>(w), whole.end(), word);
    if (found == whole.end()) continue;
    ++matched;
    w = static_cast<size_t>(found - whole.begin()) + 1;
  }
  return matched;
}

std::string joined(const std::vector<std::string>& words) {
  std::string s;
  for (const std::string& w : words) s += w + " ";
  return s;
}

// The test kit's documents are real ones: wpd2text reads them as meant, and
// through both passes each gives exactly wpd2text's words.
TEST(Wp6EndToEnd, EveryTestKitDocumentGivesThePeersWords) {
  SKIP_WITHOUT_PEER();
  for (const Wp6Fixture& f : wp6Fixtures()) {
    SCOPED_TRACE(f.name);
    conv::test::TempDir dir;
    const Bytes doc = f.make();
    conv::test::writeAll(dir.file("doc.wpd"), std::string(doc.begin(), doc.end()));
    const test_support::PeerCheck c = test_support::check_against_peer(WP6, dir.file("doc.wpd"), {wpd2textPath()});
    ASSERT_EQ(c.ours.converter, 0);
    ASSERT_EQ(c.ours.output_pass, 0);
    ASSERT_EQ(c.peer_status, 0);
    const std::vector<std::string> peer = wordsOfUtf8(c.peer_text);
    for (const char* w : f.peerWords) EXPECT_NE(std::find(peer.begin(), peer.end(), w), peer.end()) << w;
    EXPECT_EQ(joined(wordsOfCp437(c.ours.text)), joined(peer));
  }
}

// Both sample documents are 6.1 files; the reader takes them, and what it
// shows is the peer's text without the headers, footers and notes.
TEST(Wp6EndToEnd, RealDocumentsGiveThePeersBodyWordsInOrder) {
  SKIP_WITHOUT_PEER();
  const std::filesystem::path corpus = std::filesystem::path(VXR_CORPUS_DIR) / "wp6";
  if (!std::filesystem::exists(corpus)) GTEST_SKIP() << "no sample documents in " << corpus;
  size_t documents = 0;
  for (const auto& e : std::filesystem::directory_iterator(corpus)) {
    if (e.path().filename() == "MANIFEST.tsv") continue;
    SCOPED_TRACE(e.path().string());
    ++documents;
    const test_support::PeerCheck c = test_support::check_against_peer(WP6, e.path().string(), {wpd2textPath()});
    ASSERT_EQ(c.ours.converter, 0);
    ASSERT_EQ(c.ours.output_pass, 0);
    ASSERT_EQ(c.peer_status, 0);
    const std::vector<std::string> ours = wordsOfCp437(c.ours.text);
    const std::vector<std::string> peer = wordsOfUtf8(c.peer_text);
    const std::vector<std::string> body = wordsOfUtf8(peerBodyText(e.path().string()));
    ASSERT_FALSE(body.empty());
    EXPECT_EQ(inOrder(ours, peer), ours.size()) << joined(ours) << "\n----\n" << joined(peer);
    EXPECT_GE(inOrder(body, ours) * 10, body.size() * 9) << joined(ours) << "\n----\n" << joined(body);
  }
  EXPECT_GT(documents, 0u);
}

}  // namespace
}  // namespace vxr::wp::test
