// The Manuscript reader's first cut: the first line, the record loop, the
// information records and text lines; the temporary file never stays.
#include <gtest/gtest.h>

#include <filesystem>

#include "convert/microsoft/tests/converter_run.h"
#include "convert/other/manuscript_reader.h"
#include "tests/support/prefix_harness.h"

namespace vxr::conv::other {
namespace {

using ms::test::Conversion;
using namespace std::string_literals;

// A caller that passes keep owns the directory and can look at what the run left in it.
Conversion convertManuscript(const std::string& document, conv::test::TempDir* keep = nullptr) {
  return ms::test::convertWith({"vxr_v_lm", profile::CC39, &lmConvert, "t.man"}, document, {"/B", "/V0"}, {}, keep);
}

// Nothing but the document and, after a finished run, the output.
void expectOnlyDocumentLeft(const conv::test::TempDir& dir, bool withOutput) {
  // Reports only names that should not be there; a missing file is not noticed. The output t.int
  // is accepted just after a run that ended with 0, so a stopped run must have removed its own.
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = e.path().filename().string();
    EXPECT_TRUE(name == "t.man" || (withOutput && name == "t.int")) << name;
  }
}

TEST(Manuscript, FirstLineAndRecords) {
  // The first byte is free, but the R2 after it and the CR LF are not. Input that ends inside a
  // line still counts as a finished document, while an empty one stops with 9.
  struct Case {
    const char* what;
    std::string document;
    int code;
  } cases[] = {
      {"revision 2", "*R2\r\nTtext\r\n*E\r\n", 0},
      {"revision 3", "*R3\r\nTtext\r\n", 9},
      {"Manuscript 1.x", "*R1\r\nTtext\r\n", 9},
      {"a CR without its LF", "*R2\rTtext\r\n", 9},
      {"another first record", "*B2\r\n", 9},
      {"any first byte", "TR2\r\nTx\r\n", 0},
      {"the } record", "*R2\r\n}\r\n", 9},
      {"= with 2", "*R2\r\n=2\r\n", 9},
      {"= with 1", "*R2\r\n=1\r\nTx\r\n", 0},
      {"a record not in the table", "*R2\r\nQwhatever\r\nTx\r\n", 0},
      {"a star key it does not know", "*R2\r\n*Z\r\n", 9},
      {"the end of input inside a line", "*R2\r\nTtext", 0},
      {"empty", "", 9},
  };
  for (const Case& c : cases) {
    // Each case gets a new directory, so a file left behind by one run cannot be put down to
    // another.
    conv::test::TempDir dir;
    const Conversion r = convertManuscript(c.document, &dir);
    EXPECT_EQ(r.code, c.code) << c.what;
    // A run that stopped has no finished stream to check, so only code 0 asks for a well-formed
    // one.
    if (c.code == 0) {
      EXPECT_TRUE(r.wellFormed) << c.what;
    }
    expectOnlyDocumentLeft(dir, c.code == 0);
  }
}

TEST(Manuscript, InformationAndText) {
  // An attribute mark gives the full new state, not a change to the old one. Going from 12 01 00
  // to 12 02 00 must therefore end bold before it starts underline, and 12 00 00 ends whatever is
  // still on.
  const std::string doc = "*R2\r\nMAJane Doe\0\r\nMR2010\r\nZskipped\r\n"
                          "TPlain \x12\x01\x00" "bold\x12\x02\x00" "under\x12\x00\x00" " \x01\x22 \x85 x\x10\x00\x00y"
                          "\x1E\x1F\x03\x13\x16 page\x13)z\x1D" "\r\nTnext\r\n*E\r\n"s;
  const Conversion r = convertManuscript(doc);
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.wellFormed) << r.dump;
  // rfind with position 0 can match only at the start, so the header must be the very first code.
  EXPECT_EQ(r.dump.rfind("DOCUMENT_HEADER 24\n", 0), 0u) << r.dump;
  for (const char* s : {"DOCUMENT_ATTRIBUTE MA \"Jane Doe\"\nDOCUMENT_ATTRIBUTE MR 2010\n",
                        "\"Plain \"\nBOLD_ON\n\"bold\"\nBOLD_OFF\nUNDERLINE_MODE 0\nUNDERLINE_ON\n\"under\"\nUNDERLINE_OFF\n"
                        "\" \"\nEXTENDED_CHAR F8\n\" \"\nEXTENDED_CHAR 85\n\" x\"\nTAB 00\n\"y\"\nFIXED_SPACE\nSOFT_HYPHEN\n"
                        "CONTROL_CHAR 03;\nPAGE_NUMBER\n\"z\"\nHNL\n\"next\""})
    EXPECT_NE(r.dump.find(s), std::string::npos) << s << "\n" << r.dump;
  EXPECT_EQ(r.dump.find("skipped"), std::string::npos);
  // The word inside the page number command is its parameter and must not come out as text. The
  // search minds case, so PAGE_NUMBER itself does not match.
  EXPECT_EQ(r.dump.find("page"), std::string::npos);
}

TEST(Manuscript, DataOptionsCommandsAndNamedBlocks) {
  // FN with a name opens a block and FN without one closes it; BG puts the block in. The two BG
  // records must give "Hello again" twice. The commands in the text draw on the records before
  // them: 05h gives the MA value, and 1Bh shows the MR value 2010 as 2.010.
  const std::string doc = "*R2\r\nMAAnn\0\r\nMR2010\r\nDCA comment\0\r\nDF2NFirst\0\r\nDG1S1,2,3,4,5\r\nDP31,8500,11000\r\n"
                          "OKB3\r\nOM1,2\r\nOT1xTitle\0\r\nFNgreet\0\r\nTHello again\x1D\r\nFN\0\r\n"
                          "Tby \x13\x05\x13), rev \x13\x1B\x13), \x13\x63" "ab\x13)\x1D\r\nBGgreet\0\r\nBGgreet\0\r\n*E\r\n"s;
  const Conversion r = convertManuscript(doc);
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.wellFormed) << r.dump;
  for (const char* s : {"DOCUMENT_ATTRIBUTE DC \"A comment\"\nDOCUMENT_ATTRIBUTE DF 2 N First\nDOCUMENT_ATTRIBUTE DG 1 S 1 2 3 4 5\n"
                        "DOCUMENT_ATTRIBUTE OKB 3\nDOCUMENT_ATTRIBUTE OM 1 2\nDOCUMENT_ATTRIBUTE OT 1 x Title\n",
                        "\"by Ann, rev 2.010, \"\nDOCUMENT_ATTRIBUTE 13 63 61 62\nHNL\n\"Hello again\"\nHNL\n\"Hello again\"\nHNL"})
    EXPECT_NE(r.dump.find(s), std::string::npos) << s << "\n" << r.dump;
  // The definition's own lines are not text where they stand.
  EXPECT_EQ(r.dump.find("\"Hello"), r.dump.find("\"Hello again\"\nHNL\n\"Hello again\""));

  // A block that inserts itself stops with 9, and leaves nothing.
  conv::test::TempDir dir;
  // The BG inside the block is stored with it and only acts when the block is read, so each
  // insertion opens one more inside itself until the reader stops.
  const std::string loop = "*R2\r\nFNloop\0\r\nTagain\r\nBGloop\0\r\nFN\0\r\nBGloop\0\r\n*E\r\n"s;
  EXPECT_EQ(convertManuscript(loop, &dir).code, 9);
  expectOnlyDocumentLeft(dir, false);
  // A block that is defined again as it is read, and inserted at its own
  // end, goes on at one depth: the bytes inserted in all stop it with 11.
  conv::test::TempDir again;
  // The length is passed along because the document holds NUL bytes, at which a plain literal
  // would be cut.
  const std::string redefined = std::string(
      "*R2\x0D\x0AMAAnn\x00\x0D\x0A" "DCx\x00\x0D\x0A" "AA~n\x00\x0D\x0A" "DCx\x00\x0D\x0AOKB3\x0D\x0A" "FN"
      "g\x00" "Cx\x00\x0D\x0AOKB3\x0D\x0A" "FNg\x00\x0D\x0ATHi\x1D\x0E\x0A\xFF\xFF\xFF\xFF\xFF\xFF\x00\x00Q"
      "J444859TMP\x00\x00\x00\x00) \x13\x1B\x13)\x0D\x0A" "BGg\x00ONg\x00\x8D\x0ATHi\x1D\x0E\x0A" "FN\x00\x0D"
      "\x0ATby \x13\x05\x13) \x13\x1B\x13)\x0D\x0A" "BGg\x00%\x0D\x0A*Er reader\xFF\xFF\xFF\xFF\xFF\xFF\xFF"
      "KB6\x0D\x0A" "FNg\x00\x8D\x0ATHi\x1D\x0E\x0A" "FN\x00\x0D\x0ATby \x13\x05\x13) \x13\x1B\x13)\x0D\x0A"
      "BGg\x00%\x0D\x0A*Er reader\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFFs.\xFF"
      "\xFF\xFF\xFF\xFF\xFF\xFF\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x00\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFFN\xFF"
      "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x1D\x0A",
      293);
  EXPECT_EQ(convertManuscript(redefined, &again).code, 11);
  expectOnlyDocumentLeft(again, false);
}

// One small document's whole stream, reviewed by hand: the head made into
// codes at *B, the page set-up, a kept paragraph with its space before, an
// endnote moved into its code, a page break asking for an odd page.
TEST(Manuscript, GoldenStream) {
  const std::string doc = "*R2\r\nMAAnn\0\r\nPHB\r\nTHead \x13\x16\x13)\x1D\r\nPMT2000\r\n*B\r\nBSB1000\r\nBN1\r\n"
                          "TOne \x12\x01\x00kept\x12\x00\x00 line,\r\nTa note\x13\x01" "2\0Endnote.\x13) here.\x1D\r\n"
                          "BN0\r\nBSB0\r\nTLast \x01\x82\x13\x17" "1\x13)line\x1D\r\n*E\r\n"s;
  const Conversion r = convertManuscript(doc);
  EXPECT_EQ(r.code, 0);
  // The entire dump is compared, so any code added, lost or moved fails here. Space of 1 inch
  // before the paragraph is six lines, hence the six HNL. With the paragraph's two lines that
  // makes the 8 of KEEP_TOGETHER. The top margin of 2 inches is 12 lines in the same way.
  EXPECT_EQ(r.dump,
      "DOCUMENT_HEADER 24\n"
      "PAGE_SIZE 66 0 66 48\n"
      "TOP_MARGIN 0 12\n"
      "BOTTOM_MARGIN 6\n"
      "HEADER 00 0 10 75 1 0\n"
      "\"Head \"\n"
      "PAGE_NUMBER\n"
      "HNL\n"
      "END_OF_HEADER_FOOTER 1 04\n"
      "MARGINS 0 0 10 75\n"
      "DOCUMENT_ATTRIBUTE MA Ann\n"
      "KEEP_TOGETHER 8\n"
      "TAB_STOPS 00 20 80 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
      "TAB_LEADER 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 20 80 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
      "HNL\n"
      "HNL\n"
      "HNL\n"
      "HNL\n"
      "HNL\n"
      "HNL\n"
      "\"One \"\n"
      "BOLD_ON\n"
      "\"kept\"\n"
      "BOLD_OFF\n"
      "\" line,\"\n"
      "SNL\n"
      "\"a note\"\n"
      "NOTE 02 00 01 00 01 00 01 01 FF 10 75 8D\n"
      "\"Endnote.\"\n"
      "END_OF_NOTE\n"
      "\" here.\"\n"
      "HNL\n"
      "\"Last \"\n"
      "EXTENDED_CHAR 82\n"
      "HNP\n"
      "PAGE_PARITY 2 1\n"
      "\"line\"\n"
      "HNL\n");
}

TEST(Manuscript, EmbeddedCommandsAndEscapedBytes) {
  // stream is only a piece to be found somewhere in the dump, so it need not hold the header or
  // the margins. The nested command shows that the inner 13h 29h closes the inner one alone: the
  // bytes after it still belong to the outer.
  struct Case {
    const char* what;
    std::string line;  // of a T record
    const char* stream;
  } cases[] = {
      {"hidden text", "A\x13\x06hid \x12\x01\x00" "b\x13)B"s, "\"A\"\nHIDDEN_TEXT (\"hid \" {BOLD_ON} \"b\" {BOLD_OFF})\n\"B\"\n"},
      {"date picture", "\x13\x07Month d, YEAR\x13)", "DATE_TIME 33 20 31 2C 20 34 00"},
      {"date by default", "\x13\x07\x13)", "DATE_TIME 33 20 31 2C 20 34 00"},
      {"time picture", "\x13\x1EHH24:MM am/pm\x13)", "DATE_TIME 25 37 3A 25 39 20 30 00"},
      {"time by default", "\x13\x1E\x13)", "DATE_TIME 38 3A 39 20 30 00"},
      {"fill line", "\x13\x12" "30\x13)|\x13\x12" "20\0=\x13)|"s, "EXTENDED_CHAR C4\nEXTENDED_CHAR C4\nEXTENDED_CHAR C4\n\"|==|\""},
      {"print insert", "\x13\x15" "1B2C\x13)", "PRINTER_CODE 34 51\n"},
      {"characters by number", "\x13\x20" "386,x,321\x13)", "EXTENDED_CHAR 82\n\"-\"\nCONTROL_CHAR 41;\n"},
      {"command 3", "\x13\x03one\0two\0three\0four\x13)"s, "COMMAND_3_TEXT 74 77 6F 00 74 68 72 65 65\n"},
      {"include files", "\x13\x10" "a.txt\0more\x13)\x13\x0AXYb.doc\x13)"s, "INCLUDE_FILE a.txt\nINCLUDE_FILE b.doc\n"},
      {"a command it does not know", "\x13\x63" "ab\x13)", "DOCUMENT_ATTRIBUTE 13 63 61 62\n"},
      {"a nested command", "\x13\x63" "a\x13\x16\x13)b\x13)", "DOCUMENT_ATTRIBUTE 13 63 61 13 16 13 29 62\n"},
  };
  // Some rows worked out: a fill of 30 gives three characters and one of 20 gives two, C4h where
  // none is named. In the characters by number, 386 is 256 + 130 and comes out as 82h, while 321
  // is 256 + 65 and comes out as control character 41h.
  for (const Case& c : cases) {
    const Conversion r = convertManuscript("*R2\r\nT" + c.line + "\x1D\r\n*E\r\n");
    EXPECT_EQ(r.code, 0) << c.what;
    EXPECT_TRUE(r.wellFormed) << c.what << "\n" << r.dump;
    EXPECT_NE(r.dump.find(c.stream), std::string::npos) << c.what << "\n" << r.dump;
  }
  // Bytes that look like layout marks in a parameter come through as bytes.
  const Conversion r = convertManuscript("*R2\r\nMA\xE9t\xE9 \xFA\xFF\0\r\nTx\x1D\r\n*E\r\n"s);
  // E9h, FAh and FFh are also the lead bytes of the page break, the stream end and the escape.
  // Taken for marks, they would break the value up or end the stream inside it.
  EXPECT_NE(r.dump.find("DOCUMENT_ATTRIBUTE MA \"\\xE9t\\xE9 \\xFA\\xFF\"\n"), std::string::npos) << r.dump;
}

TEST(Manuscript, EveryPrefixEndsWithItsOwnCodeAndLeavesNothing) {
  // Short, but with an information record, an attribute, a two-byte character, a tab and a
  // command, so the cuts fall inside each of these as well as between them.
  const std::string doc = "*R2\r\nMAName\0\r\nTa\x12\x01\x00" "b\x01\x22\x10\x00\x00" "c\x13\x07x\x13)\r\n*E\r\n"s;
  // This runs the built converter as a program of its own, unlike the other tests here, which call
  // lmConvert.
  const test_support::PrefixHarness h{std::string(VXR_BIN_DIR) + "/vxr_v_lm.vxp", {"/B", "/V0"}, 10, 1};
  const auto runs = test_support::runOnPrefixes(h, doc, ".MAN");
  // A cut document may end with any of the four codes listed, depending on where the cut falls. An
  // empty result means that no prefix was at fault.
  EXPECT_EQ(test_support::prefixFaults(runs, {0, 2, 9, 12}), "");
}

}  // namespace
}  // namespace vxr::conv::other
