// The Volkswriter Deluxe reader: its format file beside the document, its
// prologue, control bytes and ".." lines, and its words through both
// passes against a text-only reading of the document.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "convert/doswp/tests/volkswriter_builder.h"
#include "convert/doswp/vwdeluxe_reader.h"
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
  std::string dump;
};

// The document and its companions in a folder of their own; the output
// one code or text a line.
Converted convertDeluxe(const std::string& name, const std::string& document,
                  const std::vector<std::pair<std::string, std::string>>& companions = {}) {
  TempDir dir;
  const std::string in = dir.write(name, document), out = dir.file("OUT.TMP");
  for (const auto& [file, bytes] : companions) dir.write(file, bytes);
  std::string args[] = {"vxr_vvk2", in, "/B", "/V0", "/T=" + out};
  char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), args[4].data(), nullptr};
  StringConsole console;
  Converted r;
  r.code = runConverter(5, argv, profile::CC39, &vwConvert, RunEnvironment{.console = &console});
  const std::string bytes = test_support::read_file(out);
  r.dump = dumpIntermediate(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())).text;
  return r;
}

// What follows the layout-dump code.
std::string body(const std::string& dump) {
  const size_t at = dump.find("VOLKSWRITER_DATA ");
  return at == std::string::npos ? dump : dump.substr(dump.find('\n', at) + 1);
}

std::string dumpLine(const std::string& dump) {
  const size_t at = dump.find("VOLKSWRITER_DATA ");
  return at == std::string::npos ? "" : dump.substr(at, dump.find('\n', at) - at);
}

TEST(VolkswriterDeluxe, TheFormatFileIsFoundInItsThreeSteps) {
  const std::string own = test::deluxeFormatFile("\\---+---*", {{1, 60}});
  const std::string shared = test::deluxeFormatFile("\\---+---/", {{1, 62}});
  const std::string last = test::deluxeFormatFile("\\---+---/", {{1, 64}});
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    const char* found;  // the layout dump's first value and the page length
  };
  const Case cases[] = {
      {"its own name first, in any case", {{"doc.fmt", own}, {"VWFORMAT.TXT", shared}, {"vw.fmt", last}}, "v2.2 1 1"},
      {"then VWFORMAT with its extension", {{"vwformat.txt", shared}, {"VW.FMT", last}}, "v2.2 2 0"},
      {"then VW.FMT", {{"Vw.Fmt", last}, {"VWFORMAT.DOC", own}}, "v2.2 3 0"},
      {"none: the built-in values", {}, "v2.2 0 0"},
      {"a format file cut short: the built-in values", {{"DOC.FMT", own.substr(0, 100)}}, "v2.2 0 0"},
  };
  const char* pageLengths[] = {"PAGE_SIZE 65 55 60 55\n", "PAGE_SIZE 65 55 62 55\n", "PAGE_SIZE 65 55 64 55\n",
                               "PAGE_SIZE 65 55 66 55\n", "PAGE_SIZE 65 55 66 55\n"};
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const Converted r = convertDeluxe("DOC.TXT", "x\r\n", cases[i].files);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(dumpLine(r.dump).substr(17, 8), cases[i].found);
    EXPECT_NE(r.dump.find(pageLengths[i]), std::string::npos) << r.dump;
  }
}

TEST(VolkswriterDeluxe, ThePrologueOfTheBuiltInFormat) {
  const Converted r = convertDeluxe("DOC.TXT", "");
  EXPECT_EQ(r.code, 0);
  const std::string bitmap = "08 02 00 80 20 08 02 00 00 20 08 02 00 80 20 08 02 00 80 20";
  std::string zeros;
  for (int i = 0; i < 32; ++i) zeros += " 00";
  EXPECT_EQ(r.dump,
            "DOCUMENT_HEADER 11\nPAGE_SIZE 65 55 66 55\nTOP_MARGIN 5 5\nBOTTOM_MARGIN 6\nLINES_PER_INCH 6 6\n"
            "MARGINS 1 65 1 65\nTAB_LEADER " + bitmap + "\nTAB_LEADER " + bitmap + "\nTAB_STOPS " + bitmap + zeros +
                "\nFONT_CHANGE 10 1 10 1\nJUSTIFY_LEFT\nPAGE_OFFSET 10\n"
                "VOLKSWRITER_DATA v2.2 0 0 3 10 0 0 10 1 0 1 6 60 3 0 63 0 80 2 0 1\n");
}

TEST(VolkswriterDeluxe, ControlBytesLineEndsAndCommands) {
  struct Case {
    const char* name;
    std::string document;
    const char* body;
  };
  const Case cases[] = {
      {"blanks before the first byte go, later ones stay", "  a  b", "\"a  b\"\n"},
      {"a wrapped line, a paragraph end, an empty line", "a\r\nb\x14\r\nc\r\n\r\n",
       "\"a\"\nSNL\n\"b\"\nHNL\n\"c\"\nSNL\nHNL\n"},
      {"18h then 19h ends superscript", "\x18" "a\x19" "b\x19" "c\x18",
       "SUPERSCRIPT_ON\n\"a\"\nSUPERSCRIPT_OFF\n\"b\"\nSUBSCRIPT_ON\n\"c\"\nSUBSCRIPT_OFF\n"},
      {"toggles, fonts, 14h closing them", "\x12\x1c\x1f\x1d" "a\x04" "b\x14",
       "BOLD_ON\nSTRIKEOUT_ON\nUNDERLINE_ON\nSHADOW_ON\n\"a\"\nFONT_CHANGE 10 1 10 2\n\"b\"\nBOLD_OFF\n"
       "UNDERLINE_OFF\nSTRIKEOUT_OFF\nSHADOW_OFF\nFONT_CHANGE 10 2 10 1\n"},
      {"CR alone, hard space, an unknown control, high bytes", std::string("a\rb\0\x01\x82\x83" "c", 8),
       "\"a\"\nCARRIAGE_RETURN\n\"b\"\nHARD_SPACE\nCONTROL_CHAR 01;\nEXTENDED_CHAR 82 83\n\"c\"\n"},
      {"a page break in a line, and at a line start", "a\x15\r\nb\r\n\x15\r\nc",
       "\"a\"\nHNL\nHNP\nHNL\n\"b\"\nSNL\nHNP\nHNL\n\"c\"\n"},
      {"..page in lower case", "..page\r\nx", "HNP\n\"x\"\n"},
      {"commands with their text", "..CMD 27\r\n..PRINT f.txt\r\n..END\r\n..FORMAT x\r\n..PGNO 12\r\n..PGNO\r\n",
       "PRINTER_CODE 32 50 55\nINCLUDE_FILE \" f.txt\"\nEND_COMMAND\nFORMAT_FILE \" x\"\n"
       "PAGE_NUMBER_START 0 1 0 12\nPAGE_NUMBER_START 0 1 0 1\n"},
      {"an unknown command is hidden text", "..ZZZ what\r\nx", "HIDDEN_TEXT \"ZZZ what\"\n\"x\"\n"},
      {"a full stop and another byte is text", ".x\r\n", "\".x\"\nSNL\n"},
      {"a head: ## the page number, # itself", "..HEAD02C Page ##, #1\r\n..FOOT64R f\r\n..HEAD\r\n",
       "HEADER 0 1 1 65 0 02\n\" Page \"\nPAGE_NUMBER\n\", #1\"\nEND_OF_HEADER_FOOTER 1 04\n"
       "FOOTER 2 1 1 65 2 64\n\" f\"\nEND_OF_HEADER_FOOTER 1 05\nHEADER 0 1 1 65 0 02\nEND_OF_HEADER_FOOTER 1 04\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Converted r = convertDeluxe("DOC.TXT", c.document);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(body(r.dump), c.body);
  }
  // A ruler with '*' makes every line end hard.
  const Converted hard = convertDeluxe("DOC.TXT", "a\r\nb\r\n", {{"DOC.FMT", test::deluxeFormatFile("\\---+---*")}});
  EXPECT_EQ(body(hard.dump), "\"a\"\nHNL\n\"b\"\nHNL\n");
  EXPECT_NE(hard.dump.find("MARGINS 1 65 1 9\n"), std::string::npos);
  // A full page breaks softly after its last line.
  std::string lines;
  for (int i = 0; i < 56; ++i) lines += "w\r\n";
  const std::string full = body(convertDeluxe("DOC.TXT", lines).dump);
  EXPECT_NE(full.find("\"w\"\nSNL\nSOFT_NEW_PAGE\n\"w\"\n"), std::string::npos);
  EXPECT_EQ(full.find("SOFT_NEW_PAGE"), full.rfind("SOFT_NEW_PAGE"));
}

// The words of the bare document, page by page as the view shows them: ".."
// lines gone but for the head (at the top of each page, "##" its number),
// control bytes dropped (they part no words), pages broken by ..PAGE and by 15h at a line end.
std::vector<std::string> plainWords(const std::string& doc) {
  std::vector<std::string> pages(1);
  std::string head;
  bool lineStart = true, breakAtLineEnd = false;
  for (size_t i = 0; i < doc.size(); ++i) {
    const char c = doc[i];
    if (lineStart && doc.compare(i, 2, "..") == 0) {
      const size_t e = std::min(doc.find('\r', i), doc.size());
      std::string line = doc.substr(i + 2, e - i - 2);
      for (char& ch : line) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      if (line.compare(0, 4, "HEAD") == 0) head = doc.substr(i + 9, e - i - 9);
      if (line.compare(0, 4, "PAGE") == 0) pages.emplace_back();
      i = doc.find('\n', i);
      if (i == std::string::npos) break;
      continue;
    }
    lineStart = c == '\n';
    if (c == '\n' && breakAtLineEnd) {
      pages.emplace_back();
      breakAtLineEnd = false;
    }
    if (c == 0x15) breakAtLineEnd = true;
    if (c == '\r' || c == '\n') pages.back() += ' ';
    else if (static_cast<unsigned char>(c) >= 0x20) pages.back() += c;
  }
  std::vector<std::string> words;
  for (size_t p = 0; p < pages.size(); ++p) {
    std::string page = head;
    for (size_t at; (at = page.find("##")) != std::string::npos;) page.replace(at, 2, std::to_string(p + 1));
    std::istringstream in(page + " " + pages[p]);
    for (std::string w; in >> w;) words.push_back(w);
  }
  return words;
}

TEST(VolkswriterDeluxe, TheViewersWordsAreTheDocumentsWords) {
  for (const test::VolkswriterFixture& f : test::deluxeFixtures()) {
    SCOPED_TRACE(f.name);
    TempDir dir;
    const std::string doc = f.make();
    const std::string path = dir.write(f.name, doc);
    for (const auto& [name, make] : f.companions) dir.write(name, make());
    const test_support::ViewerText t =
        test_support::viewer_text({"vxr_vvk2.vxp", profile::CC39, &vwConvert, {"/B", "/V0"}}, path);
    EXPECT_EQ(t.converter, 0);
    EXPECT_EQ(t.output_pass, 0);
    std::istringstream in(t.text);
    std::vector<std::string> ours;
    for (std::string w; in >> w;) ours.push_back(w);
    EXPECT_EQ(ours, plainWords(doc));
  }
}

TEST(VolkswriterDeluxe, EveryPrefixEndsWithItsOwnCodeAndLeavesNothing) {
  const test_support::PrefixHarness h{std::string(VXR_BIN_DIR) + "/vxr_vvk2.vxp", {"/B", "/V0"}, 10, 3};
  const std::string doc = test::deluxeFixtures().front().make();
  EXPECT_EQ(test_support::prefixFaults(test_support::runOnPrefixes(h, doc, ".TXT"), {0, 12}), "");
}

}  // namespace
}  // namespace vxr::conv::doswp
