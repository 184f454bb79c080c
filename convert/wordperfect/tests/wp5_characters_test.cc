// Every WordPerfect character through both passes: each comes out as what
// code page 437 shows for the character wpd2text (libwpd-tools) reads there,
// its own character or the engine's stand-in, and "_" only where neither
// exists. A table names the telling cases, so that they are checked without
// the peer too.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "convert/wordperfect/tests/peer_support.h"
#include "convert/wordperfect/tests/wp5_builder.h"
#include "convert/wordperfect/tests/wp5_run.h"
#include "convert/wordperfect/wp5_reader.h"
#include "tests/support/peer_compare.h"

namespace vxr::wp::test {
namespace {

const test_support::ConverterUnderTest WP5 = {
    "vxr_vwp5.vxp", conv::withConverterVersion(conv::profile::CC57, "12"), &convertWordPerfect5, {"/B", "/V1"}};

std::string key(int set, int number) { return std::to_string(set) + "/" + std::to_string(number); }

// One line "set/number:" and the character for every character of sets 0-12.
std::string everyCharacter(const TempDir& dir) {
  Wp5File f;
  for (int set = 0; set <= 12; ++set)
    for (int number = 0; number < 256; ++number)
      f.body += text(key(set, number) + ":") + extendedChar(static_cast<uint8_t>(set), static_cast<uint8_t>(number)) +
                hardReturn();
  const Bytes doc = f.build();
  conv::test::writeAll(dir.file("all.wp"), std::string(doc.begin(), doc.end()));
  return dir.file("all.wp");
}

// "set/number" -> what follows the colon on its line (blanks at the line
// start, the page layout's, are not part of it).
std::map<std::string, std::string> byKey(const std::string& text) {
  std::map<std::string, std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    line.erase(0, line.find_first_not_of(' '));
    const size_t colon = line.find(':');
    if (colon == std::string::npos || line.find('/') > colon) continue;
    out[line.substr(0, colon)] = line.substr(colon + 1);
  }
  return out;
}

TEST(Wp5Characters, TellingCasesComeOutAs437ShowsThem) {
  struct Case {
    int set, number;
    const char* shown;
  } cases[] = {
      {0, 'A', "A"},             // set 0 is ASCII
      {0, '~', "~"},
      {1, 23, "\xE1"},           // sharp s: 437's own
      {1, 26, "A"},              // A acute: the letter without its accent
      {1, 49, "\xA1"},           // i acute
      {1, 96, "C"},              // C acute, from page 8592: the letter without its accent
      {3, 8, "\xC4"},            // a box drawing line
      {4, 0, "\x07"},            // the bullet 437 draws for 07h
      {4, 1, "o"},               // the white circle of 09h, which is a tab in a text file
      {4, 5, "\x14"},            // the pilcrow of 14h
      {4, 22, "(R)"},            // stand-in texts
      {4, 23, "(c)"},
      {4, 41, "TM"},
      {4, 28, "'"},              // typographic quotes and dashes
      {4, 32, "\""},
      {4, 33, "-"},
      {4, 34, "-"},
      {4, 56, "..."},
      {5, 5, "+"},               // the female sign of 0Ch, which is a page end
      {6, 21, "\x1A"},           // the arrow of 1Ah
      {6, 22, "<"},              // the arrow of 1Bh (ESC)
      {8, 1, "\xE0"},            // alpha
      {8, 0, "_"},               // capital alpha: 437 has no such character
      {10, 1, "_"},              // Cyrillic
  };
  TempDir dir;
  const test_support::ViewerText ours = test_support::viewer_text(WP5, everyCharacter(dir));
  ASSERT_EQ(ours.converter, 0);
  ASSERT_EQ(ours.output_pass, 0);
  const std::map<std::string, std::string> shown = byKey(ours.text);
  for (const Case& c : cases) EXPECT_EQ(shown.at(key(c.set, c.number)), c.shown) << key(c.set, c.number);
  // No line holds a byte that a text file gives its own meaning.
  for (const auto& [k, v] : shown)
    for (char ch : v) EXPECT_TRUE(ch != '\t' && ch != '\f' && ch != '\x1b') << k;
}

TEST(Wp5Characters, EveryCharacterOfThePeerComesOutAs437ShowsIt) {
  if (wpd2textPath().empty()) GTEST_SKIP() << "wpd2text not installed (Debian package " << PEER_PACKAGE << ")";
  TempDir dir;
  const std::string doc = everyCharacter(dir);
  const test_support::ViewerText ours = test_support::viewer_text(WP5, doc);
  ASSERT_EQ(ours.converter, 0);
  const PeerRun peer = runWpd2text(doc);
  ASSERT_EQ(peer.status, 0);
  const std::map<std::string, std::string> shown = byKey(ours.text), read = byKey(peer.text);
  // Where the format's own tables and the peer part ways. Most: the set
  // table gives 437's nearest glyph for a character the peer names apart
  // (a black circle shown as 437's bullet); two name another character
  // outright; one the peer writes as two characters.
  static const std::set<std::string> APART = {
      "4/0", "4/45", "5/10", "5/17", "6/27", "6/28", "6/29", "6/30", "6/31", "6/9", "8/25", "8/3", "8/45",
      "8/8",            // nearest glyphs (8/8: Symbol's increment sign stands for the Greek capital delta)
      "1/139", "1/93",  // y diaeresis / a tilde in the format's tables, ij / a macron to the peer
      "1/156",          // an apostrophe and N to the peer
  };
  size_t compared = 0;
  std::string differ;
  for (const auto& [k, v] : read) {
    if (APART.count(k) != 0) continue;
    const std::string folded = test_support::fold_peer_utf8(v);
    if (folded.empty() || folded == " ") continue;  // the peer has nothing there either
    ++compared;
    const auto it = shown.find(k);
    const std::string ourText = it == shown.end() ? "(no line)" : it->second;
    if (ourText != folded) differ += k + " peer " + v + " ours " + ourText + "\n";
  }
  EXPECT_GT(compared, 1400u);
  EXPECT_EQ(differ, "");
}

}  // namespace
}  // namespace vxr::wp::test
