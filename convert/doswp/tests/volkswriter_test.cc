// The Volkswriter Deluxe reader: its format file beside the document, its
// prologue, control bytes and ".." lines, and its words through both
// passes against a text-only reading of the document.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/doswp/tests/converter_run.h"
#include "convert/doswp/tests/volkswriter_builder.h"
#include "convert/doswp/vwdeluxe_reader.h"
#include "convert/doswp/vwriter_reader.h"
#include "tests/support/peer_compare.h"
#include "tests/support/prefix_harness.h"
#include "tests/support/spawn.h"
#include "tests/support/temp_dir.h"

namespace vxr::conv::doswp {
namespace {

using test::Converted;
using test_support::TempDir;

// The document and its companions in a folder of their own.
Converted convertDeluxe(const std::string& name, const std::string& document,
                        const std::vector<std::pair<std::string, std::string>>& companions = {}) {
  // The name matters here: the reader derives the first format file it looks for from it, so
  // DOC.TXT goes with DOC.FMT, and the extension picks the VWFORMAT file.
  return test::runDosConverter({"vxr_vvk2", profile::CC39, &vwConvert, name.c_str()}, document, "/V0", companions);
}

// One converter reads both Volkswriter 3/4 and Total Word, so the tests for both come through
// here. The name is fixed because these documents have no companions.
Converted convertVolkswriter(const std::string& document) {
  return test::runDosConverter({"vxr_vvk3", profile::CC42, &convertTotalWord, "DOC.DOC"}, document, "/V0");
}

// What follows the layout-dump code.
std::string body(const std::string& dump) {
  // Takes the first such line, the one of the prologue. A layout change in the text writes
  // another, which stays in the body. If no newline follows, npos + 1 wraps to 0 and the whole
  // dump comes back.
  const size_t at = dump.find("VOLKSWRITER_DATA ");
  return at == std::string::npos ? dump : dump.substr(dump.find('\n', at) + 1);
}

// Gives the line without its newline, or an empty string when the dump has none.
std::string dumpLine(const std::string& dump) {
  const size_t at = dump.find("VOLKSWRITER_DATA ");
  return at == std::string::npos ? "" : dump.substr(at, dump.find('\n', at) - at);
}

// Each format file carries its own value at offset 1 (60, 62 or 64, against the built-in 66), so
// the page length in the dump tells which one was read.
TEST(VolkswriterDeluxe, TheFormatFileIsFoundInItsThreeSteps) {
  // Of the three rulers this one ends in '*' and the others in '/', which is why the cases expect
  // 1 as the second value for this file and 0 for the rest.
  const std::string own = test::deluxeFormatFile("\\---+---*", {{1, 60}});
  const std::string shared = test::deluxeFormatFile("\\---+---/", {{1, 62}});
  const std::string last = test::deluxeFormatFile("\\---+---/", {{1, 64}});
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    const char* found;  // the layout dump's first value and the page length
  };
  // The first number after v2.2 is the step that found the file, 0 for none. The third case also
  // has a VWFORMAT.DOC, which must be passed over because the document's extension is TXT.
  const Case cases[] = {
      {"its own name first, in any case", {{"doc.fmt", own}, {"VWFORMAT.TXT", shared}, {"vw.fmt", last}}, "v2.2 1 1"},
      {"then VWFORMAT with its extension", {{"vwformat.txt", shared}, {"VW.FMT", last}}, "v2.2 2 0"},
      {"then VW.FMT", {{"Vw.Fmt", last}, {"VWFORMAT.DOC", own}}, "v2.2 3 0"},
      {"none: the built-in values", {}, "v2.2 0 0"},
      {"a format file cut short: the built-in values", {{"DOC.FMT", own.substr(0, 100)}}, "v2.2 0 0"},
  };
  // Runs parallel to `cases` by index, so a case added or moved there needs the same change here.
  // The third number is the one taken from the format file.
  const char* pageLengths[] = {"PAGE_SIZE 65 55 60 55\n", "PAGE_SIZE 65 55 62 55\n", "PAGE_SIZE 65 55 64 55\n",
                               "PAGE_SIZE 65 55 66 55\n", "PAGE_SIZE 65 55 66 55\n"};
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const Converted r = convertDeluxe("DOC.TXT", "x\r\n", cases[i].files);
    EXPECT_EQ(r.code, 0);
    // "VOLKSWRITER_DATA " is 17 characters long, and the expected values, such as "v2.2 1 1", are
    // 8.
    EXPECT_EQ(dumpLine(r.dump).substr(17, 8), cases[i].found);
    EXPECT_NE(r.dump.find(pageLengths[i]), std::string::npos) << r.dump;
  }
}

// An empty document leaves nothing but the prologue, so the whole dump can be compared. A change
// to any built-in value or to the order of the codes shows up here.
TEST(VolkswriterDeluxe, ThePrologueOfTheBuiltInFormat) {
  const Converted r = convertDeluxe("DOC.TXT", "");
  EXPECT_EQ(r.code, 0);
  const std::string bitmap = "08 02 00 80 20 08 02 00 00 20 08 02 00 80 20 08 02 00 80 20";
  // TAB_STOPS is longer than the two TAB_LEADER lines: the same 20 bytes and then these 32 zeros.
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
  // The document with a NUL byte is given its length of 8, since a plain literal would end at the
  // NUL. "..CMD 27" keeps the blank after the command, so its codes are 32 50 55: a space, '2' and
  // '7'. "..HEAD" without digits gives the same header line as "..HEAD02C", and "..PGNO" without a
  // number gives 1.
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
    // With no companion the built-in format applies, under which a bare CR LF is a soft line end
    // and 14h makes it hard.
    const Converted r = convertDeluxe("DOC.TXT", c.document);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(body(r.dump), c.body);
  }
  // A ruler with '*' makes every line end hard.
  const Converted hard = convertDeluxe("DOC.TXT", "a\r\nb\r\n", {{"DOC.FMT", test::deluxeFormatFile("\\---+---*")}});
  // The same kind of line ends that were soft in the cases above come out as HNL. The ruler is
  // nine columns wide with '\' in column 1 and '*' in column 9, hence the new margins 1 and 9 in
  // the next check.
  EXPECT_EQ(body(hard.dump), "\"a\"\nHNL\n\"b\"\nHNL\n");
  EXPECT_NE(hard.dump.find("MARGINS 1 65 1 9\n"), std::string::npos);
  // A full page breaks softly after its last line.
  std::string lines;
  // One line more than fits: the built-in page has 66 lines, less 5 at the top and 6 at the
  // bottom, which leaves 55. The 56th has to start a second page.
  for (int i = 0; i < 56; ++i) lines += "w\r\n";
  const std::string full = body(convertDeluxe("DOC.TXT", lines).dump);
  EXPECT_NE(full.find("\"w\"\nSNL\nSOFT_NEW_PAGE\n\"w\"\n"), std::string::npos);
  // The first and the last match being the same place proves that there is exactly one soft page
  // break.
  EXPECT_EQ(full.find("SOFT_NEW_PAGE"), full.rfind("SOFT_NEW_PAGE"));
}

// The words of the bare document, page by page as the view shows them: ".."
// lines gone but for the head (at the top of each page, "##" its number),
// control bytes dropped (they part no words), pages broken by ..PAGE and by 15h at a line end.
std::vector<std::string> plainWords(const std::string& doc) {
  // Starts with one page, so that pages.back() is valid from the first byte and an empty document
  // still has a page.
  std::vector<std::string> pages(1);
  std::string head;
  // The first byte of the document counts as a line start, so a ".." line may open it.
  bool lineStart = true, breakAtLineEnd = false;
  for (size_t i = 0; i < doc.size(); ++i) {
    const char c = doc[i];
    if (lineStart && doc.compare(i, 2, "..") == 0) {
      // A last line without CR makes find return npos; the minimum turns that into the end of the
      // document.
      const size_t e = std::min(doc.find('\r', i), doc.size());
      std::string line = doc.substr(i + 2, e - i - 2);
      // The upper-case copy is for recognising the command; the head's text is taken from `doc`,
      // so it keeps its case.
      for (char& ch : line) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      // Skips nine characters: the two full stops and a command of seven, as in "HEAD02C". A later
      // head replaces an earlier one.
      if (line.compare(0, 4, "HEAD") == 0) head = doc.substr(i + 9, e - i - 9);
      if (line.compare(0, 4, "PAGE") == 0) pages.emplace_back();
      // Moves to the LF, and the loop's own step then goes to the next line's first byte.
      // `lineStart` is still true there, so consecutive ".." lines are each recognised.
      i = doc.find('\n', i);
      if (i == std::string::npos) break;
      continue;
    }
    lineStart = c == '\n';
    // The break waits for the LF, so what stands between 15h and the line end still belongs to the
    // old page.
    if (c == '\n' && breakAtLineEnd) {
      pages.emplace_back();
      breakAtLineEnd = false;
    }
    if (c == 0x15) breakAtLineEnd = true;
    // A line end becomes a blank, or the last word of one line would join the first of the next.
    // Other control bytes add nothing, so "x", 18h, "2" gives the single word x2.
    if (c == '\r' || c == '\n') pages.back() += ' ';
    else if (static_cast<unsigned char>(c) >= 0x20) pages.back() += c;
  }
  std::vector<std::string> words;
  // Runs after the whole document has been read, so the last head found goes on each page, also on
  // pages before its own line.
  for (size_t p = 0; p < pages.size(); ++p) {
    std::string page = head;
    // Ends because the number put in has no '#'. On the second page "page ##" becomes "page 2".
    for (size_t at; (at = page.find("##")) != std::string::npos;) page.replace(at, 2, std::to_string(p + 1));
    for (const std::string& w : test_support::words_of(page + " " + pages[p])) words.push_back(w);
  }
  return words;
}

// Compares two independent readings of each document: the words in the viewer's text, made through
// both passes, and those plainWords takes straight from the bytes.
TEST(VolkswriterDeluxe, TheViewersWordsAreTheDocumentsWords) {
  for (const test::VolkswriterFixture& f : test::deluxeFixtures()) {
    SCOPED_TRACE(f.name);
    // A new folder for each fixture keeps one document's format file from being found for the
    // next, which matters for BARE.TXT.
    TempDir dir;
    const std::string doc = f.make();
    const std::string path = dir.write(f.name, doc);
    // Has to come before the viewer runs, because the reader looks for the format file in the
    // document's folder.
    for (const auto& [name, make] : f.companions) dir.write(name, make());
    const test_support::ViewerText t =
        test_support::viewer_text({"vxr_vvk2.vxp", profile::CC39, &vwConvert, {"/B", "/V0"}}, path);
    EXPECT_EQ(t.converter, 0);
    EXPECT_EQ(t.output_pass, 0);
    EXPECT_EQ(test_support::words_of(t.text), plainWords(doc));
  }
}

// The harness is given the text of LETTER.TXT but not its letter.fmt. An empty string from
// prefixFaults is a pass; otherwise it shows what went wrong.
TEST(VolkswriterDeluxe, EveryPrefixEndsWithItsOwnCodeAndLeavesNothing) {
  const test_support::PrefixHarness h{std::string(VXR_BIN_DIR) + "/vxr_vvk2.vxp", {"/B", "/V0"}, 10, 3};
  const std::string doc = test::deluxeFixtures().front().make();
  EXPECT_EQ(test_support::prefixFaults(test_support::runOnPrefixes(h, doc, ".TXT"), {0, 12}), "");
}


// A text without 1Ah 1Ah is taken as it stands, up to its last byte, and gets the built-in layout.
TEST(Volkswriter, WithoutALayoutAreaTheBuiltInLayout) {
  const Converted r = convertVolkswriter("a\r\nb\r\n");
  EXPECT_EQ(r.code, 0);
  // Stops before the tab stops, so this pins the page, the margins and the alignment character
  // alone.
  EXPECT_EQ(r.dump.substr(0, r.dump.find("TAB_STOPS")),
            "DOCUMENT_HEADER 14\nPAGE_SIZE 65 55 66 55\nTOP_MARGIN 5 5\nBOTTOM_MARGIN 6\nLINES_PER_INCH 6 6\n"
            "MARGINS 10 65 2 65\nALIGNMENT_CHARACTER 2E 2E\n");
  // The right margin's '*' makes every line end hard.
  EXPECT_EQ(body(r.dump), "\"a\"\nHNL\n\"b\"\nHNL\n");
  // A layout area that counts no layout: 9, and no output is left.
  const Converted none = convertVolkswriter(test::volkswriterDocument(std::string(400, 'x'), {}));
  // The 400 bytes are padded to 512 and followed by a layout header whose count is 0. That is an
  // error, unlike a document with no layout area at all.
  EXPECT_EQ(none.code, 9);
  EXPECT_EQ(none.dump, "");
}

TEST(Volkswriter, ControlsCommandsLayoutsAndNotes) {
  // The second record has '\' in column 3 and '/' in column 13, the other two in 1 and 10. The
  // third shares the first one's ruler and changes single bytes, so its case shows no new margins:
  // the 8 at offset 2 appears as LINES_PER_INCH 6 8 and the 12 at offset 4 in FONT_CHANGE.
  const std::string twoLayouts[] = {test::layoutRecord("\\---+----/"), test::layoutRecord("--\\----+----/", {{27, 1}}),
                                    test::layoutRecord("\\---+----/", {{2, 8}, {3, 1}, {4, 12}, {5, 1}, {28, 1}})};
  const std::vector<std::string> records(std::begin(twoLayouts), std::end(twoLayouts));
  struct Case {
    const char* name;
    std::string text;
    const char* body;
  };
  // Layout numbers count from 1. MARGINS gives the old pair and then the new: going from the first
  // layout to the second turns 2 10 into 4 13, where the right values are the columns of '/' and
  // the left ones are one more than the columns of '\'. The case for "..LAYOUT 0009" loses the
  // blank before the number, as the expected text shows.
  const Case cases[] = {
      {"18h then 19h ends superscript", "\x18" "a\x19" "b", "SUPERSCRIPT_ON\n\"a\"\nSUPERSCRIPT_OFF\n\"b\"\n"},
      {"a lone 1Ah is dropped", "a\x1a" "b", "\"ab\"\n"},
      {"a wrapped line is soft, its next line's blanks go", "a\r\n  b\r\n", "\"a\"\nSNL\n\"b\"\nSNL\n"},
      {"a layout by its number writes what differs", "..LAYOUT 0002\r\nx",
       "MARGINS 2 10 4 13\nTAB_STOPS 00 80"},
      {"a layout of the same margins: spacing, font, bold, micro", "..LAYOUT 0003\r\n",
       "LINES_PER_INCH 6 8\nLINE_SPACING 2 4\nFONT_CHANGE 12 1 12 1\nBOLD_ON\nMICROJUSTIFY\nVOLKSWRITER_DATA"},
      {"a layout the file lacks stays text", "..LAYOUT 0009\r\n", "\"..LAYOUT0009\"\nSNL\n"},
      {"LAYOUT x000 ends the text", "a\r\n..LAYOUT 0000\r\nnot this", "\"a\"\nSNL\n"},
      {"an unknown command is hidden text", "..ZZZ x\r\nb", "HIDDEN_TEXT \"ZZZ x\"\n\"b\"\n"},
      {"a note's text, and its line going on after it",
       "a\x17" "1 rest\r\n..NOTE\r\n1 Note text\r\n..FNOTE\r\n",
       "\"a\"\nNOTE 00 00 00 00 00 00 01 FF 1 10 8D\n\"Note text\"\nSNL\nEND_OF_NOTE\n\" rest\"\nSNL\n"},
      {"a head joins the one before it", "..HEAD02L one\r\n..HEAD03L two\r\n",
       "HEADER 00 1 1 10 1 02\n\" one\"\nHNL\n\" two\"\nEND_OF_HEADER_FOOTER 4 04\n"},
      {"page numbers", "..PGNO 5\r\n..PAGE\r\n", "PAGE_NUMBER_START 0 1 0 5\nHNP\n"},
      {"centring the line before 07h", "  mid\x07\r\n", "CENTER 0 5 3\n\"mid\"\nEND_CENTER\nSNL\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each text is padded and closed by the builder, so these cases also cover where the text
    // ends: none of the filler may appear in the body.
    const Converted r = convertVolkswriter(test::volkswriterDocument(c.text, records));
    EXPECT_EQ(r.code, 0);
    // Compares just the beginning, since some expected bodies break off inside a long line such as
    // TAB_STOPS. Output after the expected part is not checked here.
    EXPECT_EQ(body(r.dump).substr(0, std::string(c.body).size()), c.body);
  }
}

TEST(Volkswriter, TotalWordLayoutsAndCommandLines) {
  // The columns in MR are hexadecimal: the left margin 05 is 5 and the right margin 41 is 65. LL5
  // adds 5 to both, which gives the MARGINS 10 70 expected below, and PL60 gives the 60 in
  // PAGE_SIZE. The "..LYT 0" line must not disturb this with its PL1.
  const std::string lines = "..LYT 1 PL60;LL5;FJtrue;MR\\05+0F!19.23/41\r\n..LYT 2 OW10;\r\n..LYT 0 PL1;\r\n";
  const Converted r = convertVolkswriter(
      test::totalWordDocument("1. text\r\n\r\nTwo ..PAGE\r\nthen\r\nnot ..PAGE here\r\n\r\n..TWFMT 2\r\nx\r\n", lines));
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.dump.substr(0, r.dump.find("TAB_STOPS")), "DOCUMENT_HEADER 14\nPAGE_SIZE 66 60 66 60\nMARGINS 10 70 10 70\n");
  // The 13 is the length of "JUSTIFY_FULL" and its newline, so the rest starts with the first code
  // of the text.
  const std::string b = r.dump.substr(r.dump.find("JUSTIFY_FULL\n") + 13);
  // "1." is text; "..PAGE" in a paragraph's first line is a command (its
  // line end ends the paragraph), in a second line text; layout 2 has
  // layout 1's stops (no MR).
  EXPECT_EQ(b.substr(0, b.find("TAB_STOPS")),
            "\"1. text\"\nSNL\nHNL\n\"Two \"\nHNP\nHNL\n\"then\"\nSNL\n\"not ..PAGE here\"\nSNL\nHNL\n");
  // The first TAB_STOPS line belongs to the prologue, the second to the change to layout 2.
  const size_t first = r.dump.find("TAB_STOPS"), second = r.dump.find("TAB_STOPS", first + 1);
  // Must be an ASSERT: the next check takes a substring at `second`, which would throw for npos.
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(r.dump.substr(first, r.dump.find('\n', first) - first), r.dump.substr(second, r.dump.find('\n', second) - second));
  // A hanging indent (# left of \): the first line back at the indent, the
  // others at the left margin, after TWFMT and at each paragraph end.
  const Converted hanging = convertVolkswriter(test::totalWordDocument(
      "..TWFMT 2\r\nHanging\r\n\r\n", "..LYT 1 PL60;MR\\05+0F/41\r\n..LYT 2 MR#03+08+0C\\0F/41\r\n"));
  // Layout 2 has '#' at 3, stops at 8 and 0Ch = 12, and '\' at 0Fh = 15. The indent goes from 3 to
  // 15 stop by stop, so there is one INDENT for each step, and the releases undo the steps in
  // reverse: 15 - 12 = 3, 12 - 8 = 4, 8 - 3 = 5. Their sum is the 12 in FIRST_LINE_INDENT.
  const std::string codes = "FIRST_LINE_INDENT 12 0\nINDENT 3 8\nINDENT 8 12\nINDENT 12 15\n"
                            "MARGIN_RELEASE 3\nMARGIN_RELEASE 4\nMARGIN_RELEASE 5\n";
  EXPECT_NE(hanging.dump.find("MARGINS 5 65 3 65\n" + codes + "\"Hanging\"\nSNL\nHNL\n" + codes), std::string::npos)
      << hanging.dump;
  // The first wrapped line after an 08h sequence starts at its column.
  const Converted wrapped = convertVolkswriter(test::totalWordDocument(
      "Text \x08\x03\x02" "1more\r\nwrapped\r\n\r\n", "..LYT 1 PL60;MR\\05+0A+0F+14/41\r\n"));
  // The left margin is 05 and the stop 0A is column 10, hence INDENT 5 10. The bytes 08h 03h 02h
  // and the '1' after them belong to the sequence and must not show up as text.
  EXPECT_NE(wrapped.dump.find("\"more\"\nSNL\nINDENT 5 10\n\"wrapped\"\nSNL\nHNL\n"), std::string::npos) << wrapped.dump;
  // A marker without "LYT ***" ends with 1.
  EXPECT_EQ(convertVolkswriter("x\x1a\x1a+++LIFETREE\r\n..LYT 1 PL60;\r\n").code, 1);
  // The same document with its closing line passes, so the 1 above comes from the missing "LYT
  // ***" and not from the LIFETREE marker.
  EXPECT_EQ(convertVolkswriter("x\x1a\x1a+++LIFETREE\r\n..LYT 1 PL60;\r\nLYT ***").code, 0);
}

// plainWords knows nothing of layout areas, notes or note marks, so the document is cut down to
// what it can read before the two lists of words are compared.
TEST(Volkswriter, TheViewersWordsAreTheDocumentsWords) {
  for (const test::VolkswriterFixture& f : test::volkswriterFixtures()) {
    SCOPED_TRACE(f.name);
    TempDir dir;
    std::string doc = f.make();
    // Writes the file first; from here on `doc` is changed for the comparison and no longer
    // matches what the viewer reads.
    const std::string path = dir.write(f.name, doc);
    const test_support::ViewerText t =
        test_support::viewer_text({"vxr_vvk3.vxp", profile::CC42, &convertTotalWord, {"/B", "/V0"}}, path);
    EXPECT_EQ(t.converter, 0);
    EXPECT_EQ(t.output_pass, 0);
    // The text ends at the marker's two bytes or at 1Ah 1Ah "LAYOUT 00".
    for (const char* end : {"\x1a\x1a+++", "\x1a\x1aLAYOUT 00"})
      if (const size_t at = doc.find(end); at != std::string::npos) doc.resize(at);
    // A note's text goes under its page: the reader takes it out of the line.
    std::string noteText;
    // Handles one note, which is as many as a fixture has. Without this the note's number and text
    // would count as words of the body.
    if (const size_t n = doc.find("..NOTE\r\n"); n != std::string::npos) {
      // The 8 is the length of "..NOTE" with its line end. The search for a blank then skips the
      // note's number, so "1 The note's own text." leaves the words after the 1.
      const size_t from = doc.find(' ', n + 8) + 1, to = doc.find("\r\n..FNOTE\r\n", n);
      noteText = doc.substr(from, to - from);
      // The 11 covers the line end before "..FNOTE", the command and its own line end, so the next
      // ".." line again stands at a line start.
      doc.erase(n, to + 11 - n);
    }
    // A note mark and its number show nothing; the second mark closes it.
    for (size_t m; (m = doc.find('\x17')) != std::string::npos;) {
      // Steps over the digits after the mark: the word "note" followed by 17h, '1', 17h is left as
      // "note". Each round removes at least the mark itself, so the loop ends.
      size_t e = m + 1;
      while (e < doc.size() && std::isdigit(static_cast<unsigned char>(doc[e]))) ++e;
      if (e < doc.size() && doc[e] == '\x17') ++e;
      doc.erase(m, e - m);
    }
    std::vector<std::string> want = plainWords(doc);
    if (!noteText.empty()) {
      // Before the second page's head: the note is under the first page.
      const auto page2 = std::find(want.begin() + 1, want.end(), want.front());
      const std::vector<std::string> words = test_support::words_of(noteText);
      // The search for the second head starts one word in, because the list itself begins with the
      // head of the first page. It relies on the head's first word not occurring in the body; with
      // a single page the note's words go to the end.
      want.insert(page2, words.begin(), words.end());
    }
    std::vector<std::string> ours;
    for (std::string w : test_support::words_of(t.text)) {
      // Takes out brackets around a single character, which the viewer's text has and the document
      // does not: "note(1)" becomes "note", and "(1)" alone becomes empty and is dropped. "(12)"
      // would stay.
      for (size_t open; (open = w.find('(')) != std::string::npos && w.find(')', open) == open + 2;) w.erase(open, 3);
      if (!w.empty()) ours.push_back(w);
    }
    EXPECT_EQ(ours, want);
  }
}

// The list of codes has 1 in it, unlike the Deluxe test, because a Total Word document cut after
// its marker but before "LYT ***" ends with 1.
TEST(Volkswriter, EveryPrefixEndsWithItsOwnCodeAndLeavesNothing) {
  const test_support::PrefixHarness h{std::string(VXR_BIN_DIR) + "/vxr_vvk3.vxp", {"/B", "/V0"}, 10, 7};
  for (const test::VolkswriterFixture& f : test::volkswriterFixtures()) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(test_support::prefixFaults(test_support::runOnPrefixes(h, f.make(), ".DOC"), {0, 1, 12}), "");
  }

}

// Blanks that merely reach the left margin must go, while blanks inside the text must stay.
TEST(Volkswriter, AWrappedLineUnderAMarginKeepsItsBlanks) {
  // Left margin at column 5: the blanks before it go, a blank after a
  // one-letter word stays.
  const std::vector<std::string> records = {test::layoutRecord("----\\---+----/")};
  // In "    a bc" the four blanks fill columns 1 to 4, 'a' stands in column 5 and the blank to
  // keep in column 6, just past the margin.
  const Converted r = convertVolkswriter(test::volkswriterDocument("    word\r\n    a bc\r\n    d\r\n\r\n", records));
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(body(r.dump), "\"word\"\nSNL\n\"a bc\"\nSNL\n\"d\"\nSNL\nHNL\n");
}

TEST(Volkswriter, AHangingParagraphsSecondLineMovesToTheOldMarginOnce) {
  // '#' at 3 left of '\' at 5: the first paragraph's second line gets the
  // left-indent code (no paragraph end indented it); later paragraphs get
  // theirs at the paragraph end, and their second lines nothing more.
  const std::vector<std::string> records = {test::layoutRecord("--#-\\---+----/")};
  // First lines have two blanks and so start in column 3 under '#'; the others have four and start
  // in column 5 under '\'.
  const Converted r = convertVolkswriter(test::volkswriterDocument(
      "  first line\r\n    second\r\n    third\r\n\r\n  next\r\n    two\r\n\r\n", records));
  EXPECT_EQ(r.code, 0);
  // Leaves out the codes before the first words, so the check begins with the first paragraph's
  // text.
  const std::string b = r.dump.substr(r.dump.find("\"first line\""));
  // MARGIN_RELEASE 2 is the distance from '\' to '#', 5 - 3. "third" and "two" get no INDENT of
  // their own, and the pair of codes is written after the last paragraph as well, though no text
  // follows it.
  EXPECT_EQ(b, "\"first line\"\nSNL\nINDENT 3 5\n\"second\"\nSNL\n\"third\"\nSNL\nHNL\nINDENT 3 5\nMARGIN_RELEASE 2\n"
               "\"next\"\nSNL\n\"two\"\nSNL\nHNL\nINDENT 3 5\nMARGIN_RELEASE 2\n");
}

}  // namespace
}  // namespace vxr::conv::doswp
