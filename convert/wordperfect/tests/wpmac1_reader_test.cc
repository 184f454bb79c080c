// The WordPerfect 1.0 for the Macintosh reader: its text ends, its bad
// data, and the real document against wpd2text.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "convert/engine/exit_codes.h"
#include "convert/wordperfect/tests/peer_support.h"
#include "convert/wordperfect/tests/wp5_run.h"
#include "convert/wordperfect/wpmac1_reader.h"
#include "tests/support/peer_compare.h"

namespace vxr::wp::test {
namespace {

Wp5Run runMac1(const Bytes& document) {
  TempDir dir;
  Wp5Run run = runReader(dir, document, &convertWordPerfectMac1, "vxr_vwp1.vxp");
  EXPECT_TRUE(run.leftOver.empty());
  return run;
}

// The codes after the opening font.
std::string bodyOf(const Wp5Run& run) {
  const std::string& d = run.dump.text;
  const size_t at = d.find("FONT_CHANGE 10 3 10 3 240\n");
  return at == std::string::npos ? "" : d.substr(at + 26);
}

TEST(WpMac1Reader, TextEndsAndBadData) {
  struct Case {
    const char* name;
    Bytes document;
    int exitCode;
    const char* body;
  } cases[] = {
      {"text", {'a', 0x9D, 'b', 0x9C, 0x0A}, 0, "\"a\"\nBOLD_ON\n\"b\"\nBOLD_OFF\nHNL\nHNL\n"},
      {"00h at the end", {'a', 0}, 0, "\"a\"\nHNL\n"},
      // Truncation is never success.
      {"00h with bytes after it", {'a', 0, 'b'}, conv::WARN_POSSIBLE_ERROR, "\"a\"\nHNL\n"},
      {"01h is bad data, converted to the end", {'a', 0x01, 'b'}, conv::WARN_POSSIBLE_ERROR, "\"ab\"\nHNL\n"},
      {"page end in columns", {0x87, 0x0C, 0x88, 0x0C}, 0, "COLUMNS_ON\nHCB\nCOLUMNS_OFF\nHNP\nHNL\n"},
      {"a function cut short", {'a', 0xCB, 0, 3}, 0, "\"a\"\nHNL\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Wp5Run run = runMac1(c.document);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_TRUE(run.dump.ok());
    EXPECT_EQ(bodyOf(run), c.body);
  }
}

const test_support::ConverterUnderTest MAC1 = {
    "vxr_vwp1.vxp", conv::withConverterVersion(conv::profile::CC57, "12"), &convertWordPerfectMac1, {"/B", "/V1"}};

TEST(WpMac1EndToEnd, RealDocumentGivesThePeersText) {
  if (wpd2textPath().empty()) GTEST_SKIP() << "wpd2text not installed (Debian package " << PEER_PACKAGE << ")";
  const std::filesystem::path doc = std::filesystem::path(VXR_CORPUS_DIR) / "wpmac" / "lo_WP1.wpd";
  if (!std::filesystem::exists(doc)) GTEST_SKIP() << "no sample document " << doc;
  const test_support::PeerCheck c = test_support::check_against_peer(MAC1, doc.string(), {wpd2textPath()});
  ASSERT_EQ(c.ours.converter, 0);
  ASSERT_EQ(c.ours.output_pass, 0);
  ASSERT_EQ(c.peer_status, 0);
  EXPECT_GE(c.in_order.coverage(), 0.99) << c.in_order.first_difference << "\n" << c.ours.text << "\n----\n"
                                         << c.peer_text;
}

}  // namespace
}  // namespace vxr::wp::test
