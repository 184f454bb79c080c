// The words the viewer would show for Write documents (this converter, then
// the output pass) against the words of wps2text (libwps-tools), for built
// documents and the real ones of the corpus.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#include "convert/microsoft/tests/write_builder.h"
#include "convert/microsoft/tests/write_support.h"
#include "convert/output/tests/pass_support.h"

namespace vxr::conv::ms::test {
namespace {

constexpr const char* WPS2TEXT = "/usr/bin/wps2text";

uint32_t size(const std::string& s) { return static_cast<uint32_t>(s.size()); }

// Words of a text, sorted: the output pass lays heads, feet and notes out
// where the page puts them, wps2text where the file has them.
std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> w;
  for (std::string s; in >> s;) w.push_back(s);
  std::sort(w.begin(), w.end());
  return w;
}

// The output pass writes code page 437; wps2text UTF-8.
std::string fromPc(const std::string& text) {
  static const std::map<uint8_t, std::string> PC = {{0x82, "\xC3\xA9"}, {0x81, "\xC3\xBC"}, {0x8A, "\xC3\xA8"}};
  std::string out;
  for (char c : text) {
    const auto it = PC.find(static_cast<uint8_t>(c));
    out += it != PC.end() ? it->second : std::string(1, c);
  }
  return out;
}

std::string without(std::string text, const std::string& piece) {
  for (size_t at; (at = text.find(piece)) != std::string::npos;) text.erase(at, piece.size());
  return text;
}

std::string viewerText(const std::string& document, int notes) {
  conv::test::TempDir dir;
  const Conversion c = convertWrite(document, {"/B", "/V0"}, &dir);
  EXPECT_EQ(c.code, 0);
  const conv::test::PassRun pass = conv::test::runPassBytes(dir, c.raw);
  EXPECT_EQ(pass.code, 0);
  std::string text = fromPc(pass.out);
  // The output pass numbers the notes "(1)" at the reference and under the body.
  for (int n = 1; n <= notes; ++n) text = without(text, "(" + std::to_string(n) + ")");
  return text;
}

std::string peerText(const std::string& document) {
  conv::test::TempDir dir;
  conv::test::writeAll(dir.file("t.wri"), document);
  const conv::test::ProgramRun run = conv::test::runProgram({WPS2TEXT, dir.file("t.wri")}, dir.file("out.txt"));
  EXPECT_EQ(run.status, 0);
  // The footnote mark 05h, which wps2text shows as a box.
  return without(run.out, "\xE2\x96\xAF");
}

struct Fixture {
  const char* what;
  WriteFixture document;
  int notes = 0;
};

std::vector<Fixture> fixtures() {
  std::vector<Fixture> all;
  auto add = [&](const char* what, WriteFixture f, int notes = 0) { all.push_back({what, std::move(f), notes}); };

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
  add("running heads", f);

  f = {};
  const std::string main = "A claim\x05 and a second one\x05 in the text.\r\n";
  const std::string one = "\x05 The first note.\r\n", two = "\x05 The second note.\r\n";
  f.text = main + one + two;
  f.characters = {{size(f.text), chp({})}};
  f.paragraphs = {{size(f.text), pap({})}};
  f.footnotes = {{7, size(main)}, {static_cast<uint32_t>(main.find('\x05', 8)), size(main + one)}};
  add("footnotes", f, 2);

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

TEST(peer, WriteFixturesShowTheWordsOfWps2text) {
  if (!std::filesystem::exists(WPS2TEXT)) GTEST_SKIP() << "wps2text not installed (Debian package libwps-tools)";
  for (const Fixture& fx : fixtures()) {
    const std::string document = buildWrite(fx.document);
    EXPECT_EQ(words(viewerText(document, fx.notes)), words(peerText(document))) << fx.what;
  }
}

TEST(peer, RealWriteDocumentsShowTheWordsOfWps2text) {
  if (!std::filesystem::exists(WPS2TEXT)) GTEST_SKIP() << "wps2text not installed (Debian package libwps-tools)";
  const std::filesystem::path corpus = std::string(VXR_CORPUS_DIR) + "/write";
  if (!std::filesystem::exists(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  int documents = 0;
  for (const auto& e : std::filesystem::directory_iterator(corpus)) {
    std::string document = conv::test::readAll(e.path().string());
    // Saved by a program that keeps the page count at 106 and 0 at 96,
    // which this format refuses: the count goes where Write keeps it.
    if (document.size() >= 128 && document[96] == 0 && document[97] == 0) document.replace(96, 2, document.substr(106, 2));
    EXPECT_EQ(words(viewerText(document, 0)), words(peerText(document))) << e.path();
    ++documents;
  }
  EXPECT_GT(documents, 0);
}

}  // namespace
}  // namespace vxr::conv::ms::test
