// What the viewer would show for Write documents (this converter, then the
// output pass) against the text of wps2text (libwps-tools), character by
// character in order, for built documents and the real one of the corpus.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>

#include "convert/microsoft/tests/write_builder.h"
#include "convert/microsoft/tests/write_support.h"
#include "tests/support/peer_compare.h"

namespace vxr::conv::ms::test {
namespace {

constexpr const char* WPS2TEXT = "/usr/bin/wps2text";

uint32_t size(const std::string& s) { return static_cast<uint32_t>(s.size()); }

const test_support::ConverterUnderTest WRITE = {"vxr_vwwr.vxp", withConverterVersion(profile::CC59, "16"),
                                                 &convertWindowsWrite, {"/B", "/V0"}};

test_support::PeerCheck againstPeer(const std::string& document) {
  conv::test::TempDir dir;
  conv::test::writeAll(dir.file("t.wri"), document);
  return test_support::check_against_peer(WRITE, dir.file("t.wri"), {WPS2TEXT});
}

// Where the layout moves text, the share of the peer's characters found in
// order is less than all: the output pass prints a page's head above its
// body and its foot and notes below, wps2text where the file keeps them, and
// the notes' references are numbers in parentheses where wps2text shows none.
struct Fixture {
  const char* what;
  WriteFixture document;
  double inOrder = 1.0;
};

std::vector<Fixture> fixtures() {
  std::vector<Fixture> all;
  auto add = [&](const char* what, WriteFixture f, double inOrder = 1.0) { all.push_back({what, std::move(f), inOrder}); };

  WriteFixture f;
  f.text = "Plain text in two paragraphs.\r\nThe second one ends here.\r\n";
  f.characters = {{size(f.text), chp({})}};
  f.paragraphs = {{size(f.text), pap({})}};
  add("plain", f);

  f = {};
  f.text = "Bold words then italic ones, small print and a caf\xE9 in Courier.\r\n";
  f.fonts = {"Arial", "Courier New"};
  f.characters = {{10, chp({.bold = true})},
                  {28, chp({.italic = true})},
                  {40, chp({.halfPoints = 16})},
                  {size(f.text), chp({.underline = true, .font = 1})}};
  f.paragraphs = {{size(f.text), pap({})}};
  add("character runs and fonts", f);

  f = {};
  std::string para;
  for (int i = 0; i < 30; ++i) para += "centred" + std::to_string(i) + " ";
  f.text = para + "\r\nflush right\r\n" + para + "justified\r\n";
  f.characters = {{size(f.text), chp({})}};
  f.paragraphs = {{size(para) + 2, pap({.justification = 1})},
                  {size(para) + 15, pap({.justification = 2})},
                  {size(f.text), pap({.justification = 3})}};
  add("alignment", f);

  f = {};
  f.text = "Name\tRight\tDecimal\r\nAlpha\t12\t3.25\r\nBeta\t7\t100.5\r\n";
  f.characters = {{size(f.text), chp({})}};
  f.paragraphs = {{size(f.text), pap({.tabs = {{2880, 2}, {5040, 3}}})}};
  add("tab stops", f);

  f = {};
  f.text = "Indented on both sides, long enough to run over one line of the page at least once or twice.\r\n"
           "A hanging paragraph whose first line starts left of the others, also long enough to wrap.\r\n";
  f.characters = {{size(f.text), chp({})}};
  f.paragraphs = {{95, pap({.rightIndent = 1440, .leftIndent = 1440, .spacing = 480})},
                  {size(f.text), pap({.leftIndent = 1440, .firstIndent = -720})}};
  add("indents and spacing", f);

  f = {};
  f.text = "Page head\r\nPage foot\r\nThe body between the head and the foot.\r\n";
  f.characters = {{size(f.text), chp({})}};
  f.paragraphs = {{11, pap({.runningHead = 0x02})}, {22, pap({.runningHead = 0x03})}, {size(f.text), pap({})}};
  add("running heads", f, 0.8);

  f = {};
  const std::string main = "A claim\x05 and a second one\x05 in the text.\r\n";
  const std::string one = "\x05 The first note.\r\n", two = "\x05 The second note.\r\n";
  f.text = main + one + two;
  f.characters = {{size(f.text), chp({})}};
  f.paragraphs = {{size(f.text), pap({})}};
  f.footnotes = {{7, size(main)}, {static_cast<uint32_t>(main.find('\x05', 8)), size(main + one)}};
  add("footnotes", f, 0.9);

  // Windows ANSI in the body and in a note: accents, quotes and dashes, and
  // what 437 shows only by a stand-in.
  f = {};
  const std::string body = "Na\xEFve caf\xE9, \x93quoted\x94 \x96 \xA9 1999\x85 \xC1ngel\x05.\r\n";
  const std::string note = "\x05 Na\xEFve caf\xE9 \x91here\x92 \x99.\r\n";
  f.text = body + note;
  f.characters = {{size(f.text), chp({})}};
  f.paragraphs = {{size(f.text), pap({})}};
  f.footnotes = {{static_cast<uint32_t>(body.find('\x05')), size(body)}};
  add("characters in the text and a note", f, 0.95);

  f = {};
  f.text = "Text in two columns, long enough to fill more than one line of a narrow column.\r\n";
  f.characters = {{size(f.text), chp({})}};
  f.paragraphs = {{size(f.text), pap({})}};
  f.sections = {{1000, 2, 720}};
  add("two columns", f);

  f = {};
  const std::string picture = objectPicture({.data = {'B', 'M', 0, 0}});
  f.text = "Before the picture.\r\n" + picture + "After the picture.\r\n";
  f.characters = {{size(f.text), chp({})}};
  f.paragraphs = {{21, pap({})}, {21 + size(picture), pap({.runningHead = 0x10})}, {size(f.text), pap({})}};
  add("a picture", f);
  return all;
}

#define SKIP_WITHOUT_PEER() \
  if (!std::filesystem::exists(WPS2TEXT)) GTEST_SKIP() << "wps2text not installed (Debian package libwps-tools)"

void expectPeersText(const std::string& document, double inOrder, const std::string& what) {
  const test_support::PeerCheck c = againstPeer(document);
  ASSERT_EQ(c.ours.converter, 0) << what;
  ASSERT_EQ(c.ours.output_pass, 0) << what;
  ASSERT_EQ(c.peer_status, 0) << what;
  EXPECT_GE(c.in_order.coverage(), inOrder) << what << ": " << c.in_order.matched << " of " << c.in_order.peer_chars
                                            << "\n" << c.in_order.first_difference;
}

TEST(peer, WriteFixturesShowTheTextOfWps2text) {
  SKIP_WITHOUT_PEER();
  for (const Fixture& fx : fixtures()) expectPeersText(buildWrite(fx.document), fx.inOrder, fx.what);
}

TEST(peer, RealWriteDocumentsShowTheTextOfWps2text) {
  SKIP_WITHOUT_PEER();
  const std::filesystem::path corpus = std::string(VXR_CORPUS_DIR) + "/write";
  if (!std::filesystem::exists(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  int documents = 0;
  for (const auto& e : std::filesystem::directory_iterator(corpus)) {
    expectPeersText(conv::test::readAll(e.path().string()), 0.99, e.path().string());
    ++documents;
  }
  EXPECT_GT(documents, 0);
}

// Every byte from 20h on, a line each ("XX:" and the byte): each shows as
// what code page 437 shows for the Windows ANSI character wps2text reads,
// its own character or the engine's stand-in, "_" only where neither
// exists. A table names the telling cases.
std::map<std::string, std::string> byKey(const std::string& text) {
  std::map<std::string, std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line.erase(0, line.find_first_not_of(' '));
    if (line.size() >= 3 && line[2] == ':') out[line.substr(0, 2)] = line.substr(3);
  }
  return out;
}

TEST(peer, EveryWriteByteShowsAs437ShowsIt) {
  SKIP_WITHOUT_PEER();
  WriteFixture f;
  for (int b = 0x20; b <= 0xFF; ++b) {
    char key[4];
    std::snprintf(key, sizeof key, "%02X", b);
    f.text += std::string(key) + ":" + std::string(1, static_cast<char>(b)) + "\r\n";
  }
  f.characters = {{size(f.text), chp({})}};
  f.paragraphs = {{size(f.text), pap({})}};
  const test_support::PeerCheck c = againstPeer(buildWrite(f));
  ASSERT_EQ(c.ours.converter, 0);
  const std::map<std::string, std::string> ours = byKey(c.ours.text), peer = byKey(c.peer_text);
  const struct {
    const char* key;
    const char* shown;
  } telling[] = {{"41", "A"}, {"E9", "\x82"}, {"C1", "A"}, {"93", "\""}, {"96", "-"}, {"A9", "(c)"},
                 {"99", "TM"}, {"80", "EUR"}, {"85", "..."}, {"FF", " "}};  // FFh: Write's hard space
  for (const auto& t : telling) EXPECT_EQ(ours.at(t.key), t.shown) << t.key;
  std::string differ;
  size_t compared = 0;
  for (const auto& [k, v] : peer) {
    const std::string folded = test_support::fold_peer_utf8(v);
    if (k == "FF" || folded.empty() || folded == " ") continue;
    ++compared;
    const auto it = ours.find(k);
    if (it == ours.end() || it->second != folded) differ += k + " peer " + v + " ours " + (it == ours.end() ? "-" : it->second) + "\n";
  }
  EXPECT_GT(compared, 200u);
  EXPECT_EQ(differ, "");
}

}  // namespace
}  // namespace vxr::conv::ms::test
