// The WordStar reader: its codes for the control characters, line ends and
// dot lines, and its words through the output pass against a text-only
// reading of the same document.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "convert/doswp/wordstar_reader.h"
#include "convert/engine/idf_text.h"
#include "tests/support/peer_compare.h"
#include "tests/support/prefix_harness.h"
#include "tests/support/spawn.h"
#include "tests/support/temp_dir.h"

namespace vxr::conv::doswp {
namespace {

using test_support::TempDir;

struct Converted {
  int code = -1;
  std::string dump;  // the intermediate document, one code or text a line
};

Converted convert(const std::string& document, const std::string& variant = "/V0") {
  TempDir dir;
  const std::string in = dir.write("DOC.WS", document), out = dir.file("OUT.TMP");
  std::string args[] = {"vxr_v_ws", in, "/B", variant, "/T=" + out};
  char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), args[4].data(), nullptr};
  StringConsole console;
  Converted c;
  c.code = runConverter(5, argv, profile::CC59, &convertWordStar, RunEnvironment{.console = &console});
  const std::string bytes = test_support::read_file(out);
  c.dump = dumpIntermediate(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())).text;
  return c;
}

// What follows the opening codes, without the default foot that the first
// text brings.
std::string body(std::string dump) {
  const size_t foot = dump.find("FOOTER 03 ");
  const std::string footEnd = "END_OF_HEADER_FOOTER 2 06\n";
  if (foot != std::string::npos) dump.erase(foot, dump.find(footEnd, foot) + footEnd.size() - foot);
  const size_t at = dump.find("UNDERLINE_MODE 0 0\n");
  return at == std::string::npos ? dump : dump.substr(at + 19);
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

const std::string DATE_PARAMS = [] {
  std::string s = "DATE_TIME 33 20 31 2C 20 34";
  for (int i = 0; i < 24; ++i) s += " 00";
  return s;
}();

TEST(WordStar, ControlCharactersLineEndsAndMergeFields) {
  struct Case {
    const char* name;
    std::string document;
    std::string body;
  };
  const Case cases[] = {
      {"^H writes nothing", "a\x08" "b", "\"ab\"\n"},
      {"^D twice: the same code twice", "\x04x\x04", "DOUBLE_STRIKE\n\"x\"\nDOUBLE_STRIKE\n"},
      {"a 1Ah ends the text", "ab\x1a" "cd", "\"ab\"\n"},
      {"CR then another byte is a hard return", "a\rb", "\"a\"\nHNL\n\"b\"\n"},
      {"soft return", "a\x8d\nb", "\"a\"\nSNL\n\"b\"\n"},
      {"high-bit letter", "wor\xe4 x", "\"word x\"\n"},
      {"bold and a high-bit toggle", "\x02" "b\x82", "BOLD_ON\n\"b\"\nBOLD_OFF\n"},
      {"date", "&@&", DATE_PARAMS + "\n"},
      {"other ampersands stay text", "&x& &", "\"&x& &\"\n"},
      {"unknown control byte", "a\x1c", "\"a\"\nCONTROL_CHAR 1C;\n"},
      {"soft hyphen swallows its line end", "ab\x1e\x8d\ncd", "\"ab\"\nSOFT_HYPHEN\n\"cd\"\n"},
      {"a known dot line goes", ".XE 1\r\ntext", "\"text\"\n"},
      {"an unknown one stays text", ".ZZ 1\r\n", "\".ZZ 1\"\nHNL\n"},
      {"a full stop later in a line is text", "a. b", "\"a. b\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Converted r = convert(c.document);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(body(r.dump), c.body);
  }
}

TEST(WordStar, TheOpeningOfAnOldVersionDocument) {
  const Converted r = convert("x", "/V2");
  EXPECT_EQ(r.code, 0);
  const std::string want_start =
      "DOCUMENT_HEADER 4\nFONT_TABLE 1 3 00 0 Courier 00\nFONT_CHANGE 10 0 10 0 240 Courier\n"
      "HEADER_MARGIN 2\nFOOTER_MARGIN 2\nMARGINS 0 0 1 64 144 9216\nTAB_STOPS ";
  EXPECT_EQ(r.dump.substr(0, want_start.size()), want_start);
  EXPECT_NE(r.dump.find(" 11 720 1440 2160 2880 3600 4320 5040 5760 6480 7200 7920\nPAGE_OFFSET 8 1152\n"
                        "PAGE_SIZE 0 0 66 55 15840 13200\nTOP_MARGIN 0 3 720 1\nBOTTOM_MARGIN 8 1920 1\n"
                        "UNDERLINE_MODE 0 0\nFOOTER 03 2 1 64 0 64\nCENTER 0 33 33\nPAGE_NUMBER\n"),
            std::string::npos);
}

TEST(WordStar, AVersionFiveHeaderSequenceIsPassedOver) {
  std::string header = std::string("\x1d\x7d\x00\x00", 4) + "U" + std::string(120, '\0') + std::string("\x7d\x00\x1d", 3);
  ASSERT_EQ(header.size(), 128u);
  for (const char* v : {"/V0", "/V4", "/V2"}) {
    SCOPED_TRACE(v);
    const Converted r = convert(header + "Text\r\n", v);
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.dump.find("MARGINS 0 0 0 65 0 9360\n"), std::string::npos);
    EXPECT_EQ(body(r.dump), "\"Text\"\nHNL\n");
  }
  // A sequence that says it is longer than the file: nothing of it is text.
  const Converted cut = convert("ab\x1d\xff\x7f" "binary");
  EXPECT_EQ(body(cut.dump), "\"ab\"\n");
}

TEST(WordStar, LineSpacingCountsTheStoredBlankLines) {
  // .LS 2 stores a blank line after each line: only every second converts.
  const Converted two = convert(".LS 2\r\na\r\n\r\nb\r\n\r\n");
  EXPECT_EQ(count(two.dump, "HNL\n") - 1, 2u);  // the foot's own
  EXPECT_NE(two.dump.find("LINE_SPACING 2 4\n"), std::string::npos);
  // With 1.5 the counter, growing by 2, passes the spacing of 3: the line
  // ends still convert, every second one as for 2.
  const Converted half = convert(".LS 1.5\r\na\r\n\r\nb\r\n\r\n");
  EXPECT_NE(half.dump.find("LINE_SPACING 2 3\n"), std::string::npos);
  EXPECT_EQ(count(half.dump, "HNL\n") - 1, 2u);
}

TEST(WordStar, PageMarginsAndLengthInEachUnit) {
  struct Case {
    const char* line;
    const char* codes;
  };
  const Case cases[] = {
      {".MT 6", "TOP_MARGIN 0 6 1440\nPAGE_SIZE 66 55 66 52 15840 12480\n"},
      {".MB 4", "BOTTOM_MARGIN 4 960\nPAGE_SIZE 66 55 66 59 15840 14160\n"},
      {".PL 60", "PAGE_SIZE 66 55 60 49 14400 11760\n"},
      {".MT 1i", "TOP_MARGIN 0 6 1440\nPAGE_SIZE 66 55 66 52 15840 12480\n"},
      {".MT 1.5\"", "TOP_MARGIN 0 9 2160\nPAGE_SIZE 66 55 66 49 15840 11760\n"},
      {".MT 2.54c", "TOP_MARGIN 0 6 1440\nPAGE_SIZE 66 55 66 52 15840 12480\n"},
      {".MT 12p", "TOP_MARGIN 0 1 240\nPAGE_SIZE 66 55 66 57 15840 13680\n"},
      {".MT 2l", "TOP_MARGIN 0 2 480\nPAGE_SIZE 66 55 66 56 15840 13440\n"},
      {".MT 99999", "TOP_MARGIN 0 133 32000\nPAGE_SIZE 66 55 66 1 15840 240\n"},
      {".MT", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const Converted r = convert(std::string(c.line) + "\r\n");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(body(r.dump), c.codes);
  }
}

TEST(WordStar, JustificationOnAndOff) {
  EXPECT_EQ(body(convert(".OJ ON\r\n.oj off\r\n.OJ X\r\n").dump), "JUSTIFY_FULL\nJUSTIFY_LEFT\n");
  // After an explicit off, a soft space turns it on again in front of its paragraph.
  EXPECT_EQ(body(convert(".OJ OFF\r\na \xa0" "b\r\n").dump), "JUSTIFY_LEFT\nJUSTIFY_FULL\n\"a b\"\nHNL\n");
  // Version 6 centres with C.
  EXPECT_EQ(body(convert(".OJ C\r\n", "/V6").dump), "CENTER\nEND_CENTER\n");  // closed at the end
  EXPECT_EQ(body(convert(".OJ C\r\n", "/V2").dump), "");
}

TEST(WordStar, ASoftSpacePutsTheJustifyStartBeforeItsParagraph) {
  const Converted r = convert("first\r\nsecond \xa0line\x8d\nend \xa0x\r\n");
  EXPECT_EQ(body(r.dump), "\"first\"\nHNL\nJUSTIFY_FULL\n\"second line\"\nSNL\n\"end x\"\nHNL\n");
  // With justification always on (second /V letter L) nothing is inserted.
  const Converted always = convert("second \xa0line\r\n", "/V0L");
  EXPECT_EQ(count(always.dump, "JUSTIFY_FULL\n"), 1u);
}

TEST(WordStar, FontNamesAndWords) {
  EXPECT_STREQ(wordStarFontName(0), "Courier");
  EXPECT_STREQ(wordStarFontName(7), "Tms Rmn");
  EXPECT_STREQ(wordStarFontName(241), "Helvetica");
  EXPECT_STREQ(wordStarFontName(-1), "Tms Rmn");
  static_assert(makeWord(0x34, 0x12) == 0x1234);
}

TEST(WordStar, QuestionMarkPrintsTheBannerAndEndsWithSuccess) {
  const std::string program = std::string(VXR_BIN_DIR) + "/vxr_v_ws.vxp";
  for (const auto& [variant, banner] : std::vector<std::pair<std::string, std::string>>{
           {"/V2", "WordStar 4.0"}, {"/V5", "WordStar 6"}, {"", "WordStar 3.3x  "}}) {
    test_support::Spawn s;
    s.argv = {program, "?x"};
    if (!variant.empty()) s.argv.push_back(variant);
    const auto run = test_support::spawn_program(s);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "LEXAVON Module = " + banner);
  }
}

// The words a reader of the bare file sees: bit 7 dropped, dot lines gone,
// up to the first 1Ah; tabs and page breaks part words, other control bytes
// are dropped, and a line end right after a soft hyphen joins its word.
std::vector<std::string> plainWords(const std::string& document) {
  std::string text;
  bool lineStart = true, inDot = false, afterHyphen = false;
  for (char ch : document) {
    const auto b = static_cast<uint8_t>(ch);
    if (b == 0x1A) break;
    const uint8_t c = b & 0x7F;
    if (c == '\n') {
      lineStart = true;
      inDot = false;
      if (!afterHyphen) text += ' ';
      afterHyphen = false;
      continue;
    }
    if (lineStart && c == '.') inDot = true;
    if (c != '\r') lineStart = false;
    if (c == 0x1E || c == 0x1F) afterHyphen = true;
    else if (c != '\r') afterHyphen = false;
    if (inDot) continue;
    if (c == 0x09 || c == 0x0C) text += ' ';
    if (c < 0x20) continue;
    text += static_cast<char>(c);
  }
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::vector<std::string> viewerWords(const std::string& path) {
  const test_support::ViewerText t = test_support::viewer_text(
      {"vxr_v_ws.vxp", profile::CC59, &convertWordStar, {"/B", "/V0"}}, path);
  EXPECT_EQ(t.converter, 0);
  EXPECT_EQ(t.output_pass, 0);
  // The default foot numbers each page: those numbers are the viewer's own.
  std::istringstream in(t.text);
  std::vector<std::string> words;
  int page = 1;
  for (std::string w; in >> w;) {
    if (w == std::to_string(page)) ++page;
    else words.push_back(w);
  }
  return words;
}

const std::string FIXTURE =
    ".MT 3\r\n.. a comment\r\nA letter with \x02" "bol\xe4\x02 and \x13underline\x93.\r\n"
    "Justified  \xa0text over two\x8d\nlines, a soft hy\x1e\x8d\nphen and &x& stays.\r\n"
    ".PA\r\nSecond page\x0c" "third.\r\n\x1a\x1a";

TEST(WordStar, TheViewersWordsAreTheDocumentsWords) {
  TempDir dir;
  EXPECT_EQ(viewerWords(dir.write("FIX.WS", FIXTURE)), plainWords(FIXTURE));
  const std::filesystem::path corpus = std::filesystem::path(VXR_CORPUS_DIR) / "wordstar";
  if (!std::filesystem::is_directory(corpus)) GTEST_SKIP() << "no WordStar corpus at " << corpus;
  for (const char* name : {"BOLD.WS", "NEST.WS", "UNDERLN.WS"}) {
    SCOPED_TRACE(name);
    const std::string path = (corpus / name).string();
    const std::vector<std::string> want = plainWords(test_support::read_file(path));
    EXPECT_FALSE(want.empty());
    EXPECT_EQ(viewerWords(path), want);
  }
}

TEST(WordStar, EveryPrefixEndsWithItsOwnCodeAndLeavesNothing) {
  const test_support::PrefixHarness h{std::string(VXR_BIN_DIR) + "/vxr_v_ws.vxp", {"/B", "/V0"}, 10, 3};
  const auto runs = test_support::runOnPrefixes(h, FIXTURE, ".WS");
  EXPECT_EQ(test_support::prefixFaults(runs, {0, 12}), "");
}

}  // namespace
}  // namespace vxr::conv::doswp
