// The DisplayWrite and RFT reader: both input forms, the field walk and its
// faults, the format records in both layouts, stored headers, notes at
// their references, and the text controls; input cut anywhere.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/microsoft/tests/converter_run.h"
#include "convert/other/dca_reader.h"
#include "convert/other/tests/dca_builder.h"
#include "tests/support/prefix_harness.h"

namespace vxr::conv::other {
namespace {

using ms::test::Conversion;
using test::control;
using test::ebcdic;
using test::field;
using test::parameter;
using test::textField;
using test::word;
using namespace std::string_literals;

enum class Form { STREAM, BLOCKS };

// The same fields as a stream (with its document end) or as a block document.
std::string document(Form form, const std::string& fields) {
  if (form == Form::STREAM) return test::rftStream({fields + test::documentEnd()});
  return test::blockDocument({{fields + test::documentEnd()}});
}

Conversion convertDca(const std::string& doc) {
  // Both forms run under the same name and options, so only the document's bytes can tell the
  // reader which form it has.
  return ms::test::convertWith({"vxr_v_dc", profile::CC43, &dcaMain, "t.rft"}, doc, {"/B", "/V0"});
}

// What follows the settings written at the first text field.
std::string body(const std::string& dump) {
  // The first TAB_STOPS line closes the opening settings, and the result starts on the line after
  // it. A dump without one comes back whole, so a failed comparison shows what was written.
  const size_t at = dump.find("TAB_STOPS");
  return at == std::string::npos ? dump : dump.substr(dump.find('\n', at) + 1);
}

// Field E6 01 in each form's layout.
struct Font {
  // Positions are in 1/1440 inch and an output column is 144 of them: left 2160 is column 15 and
  // right 10800 is column 75, the same margins a document without this field gets. Pitch 144 is
  // likewise 10 characters to the inch.
  uint16_t id = 1, pitch = 144;
  uint8_t typeface = 0;
  uint16_t left = 2160, right = 10800, lineValue = 480;
  uint8_t spacing = 2, alignment = 1, colour = 0;
  int height = -1;  // -1: a field without the height
};
// Each pair of numbers is a value's offset in a block document and in a stream, counted from the
// start of the field; put takes off the 5 introducer bytes. A block document has the values 2
// bytes earlier up to the spacing, and 3 earlier from the alignment on.
std::string fontField(Form form, const Font& f) {
  const bool b = form == Form::BLOCKS;
  std::string d(b ? 29 : 32, '\0');  // data after the introducer
  auto put = [&](size_t at, std::string v) { d.replace(at - 5, v.size(), v); };
  put(b ? 5 : 7, word(f.id));
  put(b ? 7 : 9, word(f.pitch));
  put(b ? 9 : 11, std::string(1, static_cast<char>(f.typeface)));
  put(b ? 14 : 16, word(f.left));
  put(b ? 16 : 18, word(f.right));
  put(b ? 18 : 20, word(f.lineValue));
  put(b ? 20 : 22, std::string(1, static_cast<char>(f.spacing)));
  put(b ? 25 : 28, std::string(1, static_cast<char>(f.alignment)));
  put(b ? 30 : 33, std::string(1, static_cast<char>(f.colour)));
  // Without a height the data loses one byte, so the field ends inside the height word: a stream's
  // field is then 36 bytes, where a word at 35 needs 37.
  if (f.height >= 0) put(b ? 32 : 35, word(static_cast<uint16_t>(f.height)));
  else d.resize(b ? 28 : 31);
  return field(0xE6, 0x01, 0x00, d);
}

TEST(DcaRft, PrologueAndDefaultSettingsInBothForms) {
  const std::string fields = textField(ebcdic("Hello") + "\x15" + ebcdic("world"));
  const Conversion stream = convertDca(document(Form::STREAM, fields));
  const Conversion blocks = convertDca(document(Form::BLOCKS, fields));
  EXPECT_EQ(stream.code, 0);
  EXPECT_TRUE(stream.wellFormed);
  // TAB_STOPS is a bit map with column 0 in the high bit of the first byte. Byte 2 is 08, which is
  // column 16 + 4 = 20, and the 42 after it gives 25 and 30. So the stops are 5 columns apart from
  // 20 to 75, counted from the left margin of 15.
  EXPECT_EQ(stream.dump,
            "DOCUMENT_HEADER 15\nFONT_TABLE 2 3 00 0 Courier 00 1 \"Times Roman\" 00\nUNDERLINE_MODE 0 2\nWIDOW_ORPHAN_ON\n"
            "PAGE_SIZE 0 0 66 48\nPAGE_WIDTH 85\nORIENTATION 0\nTOP_MARGIN 0 6\nBOTTOM_MARGIN 12\nMARGINS 0 0 15 75\n"
            "LINE_SPACING 0 2\n"
            "TAB_STOPS 00 00 08 42 10 84 21 08 42 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
            " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
            "\"Hello\"\nSNL\n\"world\"\nSOFT_NEW_PAGE\n");
  EXPECT_EQ(blocks.code, 0);
  EXPECT_EQ(blocks.dump, stream.dump);
}

TEST(DcaRft, ExitCodesOfTheFieldWalk) {
  const std::string text = textField(ebcdic("kept"));
  const std::string whole = test::rftStream({text + test::documentEnd()});
  // One entry to an index block makes the empty second entry open a second index block, so block 0
  // has a next number to overwrite. It stands at 15: 2 bytes, a 9-byte record, then the index
  // record's length and type words.
  std::string cyclic = test::blockDocument({{text + test::documentEnd()}, {""}}, 1);
  cyclic[15] = 0, cyclic[16] = 0;  // block 0's index names block 0 as its next
  struct Case {
    const char* what;
    std::string doc;
    int code;
  };
  // Code 2 is for input that ends too early, 9 for a form that is not known or has no entries, and
  // 12 for a faulty field in a document that is still converted. The cut by 2 bytes leaves 4 of
  // the last field's 6. The nested length of 0 would keep a walk that steps by it on the same
  // spot. Cutting the block document to 512 bytes leaves only its index, whose entry then names a
  // block that is gone.
  const Case cases[] = {
      {"a whole stream", whole, 0},
      {"a stream that ends after its document-end field", test::rftStream({text + field(0xE1, 0x06, 0x00)}), 0},
      {"a stream without its end", test::rftStream({text}), 2},
      {"a stream cut inside a field", whole.substr(0, whole.size() - 2), 2},
      {"a field with a key not in the table", test::rftStream({field(0xE7, 0x01, 0x00, "x") + text + test::documentEnd()}), 12},
      {"a field shorter than its introducer", test::rftStream({text + "\x00\x03\xE8\x07\x00"s}), 12},
      {"a nested field of length 0", test::rftStream({field(0xE2, 0x01, 0x00, "\x00\x00\xE6\x01\x00"s) + text +
                                                      test::documentEnd()}), 12},
      {"another signature", "\x00\x05\xE1\x03\x01"s + text, 9},
      {"four bytes", "\x00\x05\xE1\x03"s, 2},
      {"a block document without index entries", test::blockDocument({}), 9},
      {"an index chain that comes back", cyclic, 0},
      {"an index entry past the end of the file", test::blockDocument({{text}}).substr(0, 512), 2},
  };
  for (const Case& c : cases) {
    conv::test::TempDir dir;
    const Conversion r = convertDca(c.doc);
    EXPECT_EQ(r.code, c.code) << c.what;
    // Codes 0 and 12 must leave output and the others none at all. The text is looked for as well,
    // because two of the code 12 cases have their fault before it and the reader must carry on
    // past that.
    const bool kept = c.code == 0 || c.code == 12;
    EXPECT_EQ(r.raw.empty(), !kept) << c.what;
    if (kept) {
      EXPECT_NE(r.dump.find("\"kept\""), std::string::npos) << c.what << r.dump;
    }
  }
}

TEST(DcaRft, FormatFieldsInBothLayouts) {
  for (Form form : {Form::STREAM, Form::BLOCKS}) {
    SCOPED_TRACE(form == Form::STREAM ? "stream" : "blocks");
    const bool b = form == Form::BLOCKS;
    // Page 8.5 x 11 inches, top margins 2 and 1 inch, last text line 60.
    std::string geometry(b ? 10 : 14, '\0');
    geometry.replace(b ? 0 : 4, 10, word(12240) + word(15840) + word(2880) + word(1440) + word(14400));
    const std::string page = field(0xE5, 0x07, 0x00, geometry);
    Font font;
    font.pitch = 120, font.left = 1440, font.right = 11520, font.spacing = 4, font.colour = 2, font.alignment = 4;
    // A height of 0 is present but leaves the size to the pitch: 120 is 12 to the inch, and the
    // expected height is 200. Height and pitch multiply to 2400, so the 480 used further down
    // gives 5 to the inch although its pitch field says 10.
    font.height = 0;
    const std::string settings = field(0xE2, 0x01, 0x00, page + fontField(form, font)) + field(0xE3, 0x01, 0x00);
    const Conversion r = convertDca(document(form, settings + textField(ebcdic("x"))));
    EXPECT_EQ(r.code, 0);
    // The stops move with the left margin: 1440 is column 10, so they run from 15 to 70 instead of
    // from 20 to 75. The margins stay in columns of 144 although the font is 12 to the inch.
    EXPECT_EQ(r.dump.substr(r.dump.find("PAGE_SIZE")),
              "PAGE_SIZE 0 0 66 53\nPAGE_WIDTH 85\nORIENTATION 0\nTOP_MARGIN 0 7\nBOTTOM_MARGIN 6\nCOLOR 04 255 0 0\n"
              "FONT_CHANGE 10 1 12 1 200 \"Times Roman\"\nMARGINS 0 0 10 80\nLINE_SPACING 0 4\n"
              "TAB_STOPS 00 01 08 42 10 84 21 08 42 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
              " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
              "JUSTIFY_FULL\n\"x\"\nSOFT_NEW_PAGE\nJUSTIFY_LEFT\n");

    // Pitch 0: 10 to the inch, height 240; a height given sets the pitch.
    Font zero;
    zero.pitch = 0;
    Font tall;
    tall.height = 480, tall.typeface = 1;
    for (const auto& [f, expected] : {std::pair{zero, ""}, std::pair{tall, "FONT_CHANGE 10 1 5 0 480 Courier\n"}}) {
      // The text field is empty on purpose: reaching it is enough to have the settings written.
      const Conversion p = convertDca(document(form, fontField(form, f) + field(0xE3, 0x01, 0x00) + textField("")));
      EXPECT_EQ(p.code, 0);
      EXPECT_EQ(p.dump.find("FONT_CHANGE") == std::string::npos ? "" : p.dump.substr(p.dump.find("FONT_CHANGE"),
                                                                                   p.dump.find("MARGINS") - p.dump.find("FONT_CHANGE")),
                expected);
    }

    // 60 stops: the first 48 are kept (1/1440-inch positions, a stop every 720).
    std::string stops = b ? "" : "\x00\x01"s;
    // A stop is a zero byte and a word. Block documents give the column itself and streams a
    // distance, so stop 60 is 60 in one and 8640 in the other; a stream also has two bytes ahead
    // of the list.
    for (int i = 1; i <= 60; ++i) stops += "\x00"s + word(static_cast<uint16_t>(b ? i : i * 144));
    const Conversion t = convertDca(document(form, field(0xE6, 0x02, 0x00, stops) + textField("\x05\x05" + ebcdic("a"))));
    // The length takes the name and the first 32 bytes of the map, at three characters a byte. Six
    // bytes of FF from byte 2 on are columns 16 to 63, which is 48 stops.
    const std::string line = t.dump.substr(t.dump.find("TAB_STOPS"), 3 * 32 + 9);
    // Columns 15 + 1 .. 15 + 48; block documents count from 1, stored less 1.
    EXPECT_EQ(line, b ? "TAB_STOPS 00 01 FF FF FF FF FF FE 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
                      : "TAB_STOPS 00 00 FF FF FF FF FF FF 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
  }
}

TEST(DcaRft, StoredHeadersAndNotesAtTheirReferences) {
  // A header stored before any setting is written comes out with the
  // margins in force at the first text; a footer arriving after that is text.
  const std::string head = field(0xE8, 0x01, 0x00, ebcdic("Head"));
  Conversion r = convertDca(document(Form::STREAM, head + textField(ebcdic("body")) + field(0xE8, 0x04, 0x00, ebcdic("foot"))));
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(body(r.dump), "HEADER 00 2 15 75 1 3\n\"Head\"\nEND_OF_HEADER_FOOTER 2 04\n\"bodyfoot\"\nSOFT_NEW_PAGE\n");

  // A unit referenced twice is written at each reference, and skipped
  // where it stands in the main flow.
  const std::string id = "\xF0\xF0\xF0\xF0\xF0\xF7"s;
  const std::string reference =
      control(0xD9, 0x84, parameter(8, "\x00\x00\x00\x00"s + parameter(4, id)));
  // The note runs from the E1 field to the page end in its text; what follows that, "after" in
  // this test, belongs to the main flow again.
  const std::string unit = field(0xE1, 0x04, 0x00, id) + textField(ebcdic("note") + "\x0C");
  const std::string main = textField(ebcdic("one") + reference + ebcdic(" two") + reference + "\x15");
  for (Form form : {Form::STREAM, Form::BLOCKS}) {
    std::string doc;
    if (form == Form::STREAM) {
      doc = test::rftStream({main + unit + textField(ebcdic("after")) + test::documentEnd()});
    } else {
      std::string blockUnit = unit;
      blockUnit[3] = 0x01, blockUnit[4] = 0x03;  // E1 01 03 in block documents
      doc = test::blockDocument({{main}, {blockUnit, "\x02\x00\x00"s}, {textField(ebcdic("after")) + test::documentEnd()}});
    }
    r = convertDca(doc);
    EXPECT_EQ(r.code, 0);
    const std::string note = "NOTE 00 00 01 00 02 00 30 01 FF 15 75 8D\n\"note\"\nEND_OF_NOTE\n";
    std::string second = note;
    // Character 12 is the last digit of the note number 01, the one thing that differs at the
    // second reference.
    second[12] = '2';
    EXPECT_EQ(body(r.dump), "\"one\"\n" + note + "\" two\"\n" + second + "SNL\n\"after\"\nSOFT_NEW_PAGE\n")
        << (form == Form::STREAM ? "stream" : "blocks");
  }
  // A reference inside the note it names is not followed.
  const std::string self = field(0xE1, 0x04, 0x00, id) + textField(ebcdic("n") + reference + "\x0C");
  r = convertDca(test::rftStream({textField(ebcdic("x") + reference) + self + test::documentEnd()}));
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(body(r.dump), "\"x\"\nNOTE 00 00 01 00 02 00 30 01 FF 15 75 8D\n\"n\"\nEND_OF_NOTE\n");
}

TEST(DcaRft, TextControls) {
  struct Case {
    const char* what;
    std::string text;
    std::string body;
  };
  // Each stop is a kind byte and a position: 03 centres at 1440, column 10, and 04 aligns right at
  // 2880, column 20. A tab past the last stop takes that stop's kind and column again, so a third
  // tab is another FLUSH_RIGHT at 20.
  const std::string stops = control(0xD4, 0x02) + control(0xD2, 0x01, "\x01"s + "\x03"s + word(1440) + "\x04"s + word(2880)) +
                            control(0xD4, 0x06);
  const std::string noStops = control(0xD4, 0x02) + control(0xD2, 0x01) + control(0xD4, 0x06);
  // Some of the expected numbers are worked out from the left margin, 2160 or column 15. In the
  // columns case the first column is 4320 wide and ends at 6480, the gap of 360 puts the second at
  // 6840, and its width of 2880 ends it at 9720; 47.5 and 67.5 are rounded up to columns 48 and
  // 68. In the table row each cell is 10 wide with 2 between, hence 15 to 25, 27 to 37 and 39 to
  // 49. A centred line uses column 45, midway between 15 and 75.
  const Case cases[] = {
      {"table A, then table B", "\x4A\x4E"s + control(0xD1, 0x01, "\x00\x00"s + word(259)) + "\x4E",
       "\"[+\"\nEXTENDED_CHAR A9\n"},
      {"a byte without a PC character by code page 850", "\x46"s, "CODE_PAGE_CHAR 850 C6\n\"a\"\n"},
      {"a superscript while a subscript is on only ends it", "\x38"s + ebcdic("a") + "\x09" + ebcdic("b") + "\x09",
       "SUBSCRIPT_ON\n\"a\"\nSUBSCRIPT_OFF\n\"b\"\nSUPERSCRIPT_ON\nSUPERSCRIPT_OFF\n"},
      {"a line end ends an open script", "\x09"s + ebcdic("2") + "\x15", "SUPERSCRIPT_ON\n\"2\"\nSUPERSCRIPT_OFF\nSNL\n"},
      {"tabs: a centre stop, a right stop, then the last stop's kind", stops + "\x05" + ebcdic("a b") + "\x05\x05",
       "CENTER 1 10 10\n\"a\"\nEND_CENTER\n\" b\"\nFLUSH_RIGHT 46 20 20\nEND_FLUSH_RIGHT\nFLUSH_RIGHT 46 20 20\n"},
      {"no stops: the tab code", noStops + "\x05", "TAB\n"},
      {"text between D8 6A and D8 6E is dropped", ebcdic("a") + control(0xD8, 0x6A) + ebcdic("gone") + control(0xD1, 0x8A) +
                                                      control(0xD8, 0x6E) + ebcdic("b"),
       "\"ab\"\n"},
      {"unless D9 6A came first", control(0xD9, 0x6A) + control(0xD8, 0x6A) + ebcdic("kept") + control(0xD8, 0x6E),
       "\"kept\"\n"},
      {"a page end ends the skipping", control(0xD8, 0x6A) + ebcdic("gone") + "\x0C" + ebcdic("back"), "\"back\"\n"},
      {"a word underscore after a code underlines what followed it",
       ebcdic("one ") + control(0xD1, 0x8A) + ebcdic("two") + "\x23",
       "\"one \"\nBOLD_ON\nUNDERLINE_ON\n\"two\"\nUNDERLINE_OFF\n"},
      {"centre from here drops the tabs and blanks before it", noStops + ebcdic("a ") + "\x05\x40" + control(0xD4, 0x0B) + ebcdic("b"),
       "\"a\"\nCENTER 0 3 3\n\"b\"\nEND_CENTER\n"},
      {"align the line: centre, the blanks after it passed over",
       control(0xD4, 0x0F, "\x01"s) + "\x40\x40" + ebcdic("mid") + "\x15", "CENTER 0 45 2\n\"mid\"\nEND_CENTER\nSNL\n"},
      {"colour, bold and strike-out", control(0xD1, 0x75, "\x00\x00\x00\x04"s) + control(0xD4, 0x72) + control(0xD4, 0x72) +
                                          control(0xD4, 0x76),
       "COLOR 02 0 255 0\nSTRIKEOUT_ON\nSTRIKEOUT_OFF\n"},
      {"hard space, optional hyphen, page number", "\x41\xCA"s + control(0xD4, 0x47), "HARD_SPACE\nSOFT_HYPHEN\nPAGE_NUMBER\n"},
      {"an indent tab and backspaces make a back tab", stops + "\x39\x16" + ebcdic("x"),
       "INDENT 15 25\nMARGIN_RELEASE 10\n\"x\"\n"},
      {"a date: order 1 with its separators", control(0xD9, 0x88, parameter(3, "\x01"s) + parameter(5, "\x60"s) + parameter(6, "")),
       "DATE_TIME 35 2D 32 2F 31 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"},
      {"a time with an am/pm part", control(0xD9, 0x89, parameter(2, "\x01"s) + parameter(3, "\x01"s)),
       "DATE_TIME 37 3A 39 20 30 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"},
      {"columns with widths", control(0xD8, 0x50, parameter(2, "\x02"s) + parameter(3, word(360)) +
                                                  parameter(5, "\x00\x00\x00"s + "\x00\x00"s + word(2880) + "\x00\x00\x00\x00"s +
                                                                   word(4320) + "\x00\x00"s)) +
                                  control(0xD8, 0x50),
       "COLUMN_DEFINITION 00 2 15 45 0 48 68 0 2160 6480 0 6840 9720 0\nCOLUMNS_ON\nCOLUMNS_OFF\n"},
      {"a table row of three cells", control(0xD8, 0x62, "\x03\x00\x00\x00"s + "\x00"s + word(0) + word(10) + "\x00"s +
                                                             word(2) + word(10) + "\x00"s + word(2) + word(10)) +
                                         ebcdic("a") + "\x05" + ebcdic("b") + "\x05" + ebcdic("c") + "\x15" + control(0xD8, 0x66),
       "COLUMN_DEFINITION 02 3 15 25 0 27 37 0 39 49 0\nCOLUMNS_ON\n\"a\"\nSNL\nHCB\n\"b\"\nSNL\nHCB\n\"c\"\nSNL\nHCB\n"
       "COLUMNS_OFF\n"},
  };
  for (const Case& c : cases) {
    const Conversion r = convertDca(test::rftStream({textField(c.text) + test::documentEnd()}));
    EXPECT_EQ(r.code, 0) << c.what;
    EXPECT_TRUE(r.wellFormed) << c.what;
    std::string b = body(r.dump);
    // The last page end comes from documentEnd and not from the case, so it is taken off. When
    // there is none, rfind gives npos and the text stays whole.
    b = b.substr(0, b.rfind("SOFT_NEW_PAGE\n"));
    // In-text changes write their settings again: keep what follows them.
    const size_t stopsAgain = b.find("TAB_STOPS");
    // A case that sets stops in its text has the settings written a second time, and body removed
    // only the first set.
    if (stopsAgain != std::string::npos) b = b.substr(b.find('\n', stopsAgain) + 1);
    EXPECT_EQ(b, c.body) << c.what;
  }
}

TEST(DcaRft, CutAnywhereEndsWithItsOwnCode) {
  const std::string fields = field(0xE8, 0x01, 0x00, ebcdic("Head")) + textField(ebcdic("Some ") + "\x23" + control(0xD1, 0x8A) +
                                                                                 ebcdic("text") + "\x15");
  for (const std::string& doc : {document(Form::STREAM, fields), document(Form::BLOCKS, fields)}) {
    test_support::PrefixHarness h;
    h.program = VXR_BIN_DIR "/vxr_v_dc.vxp";
    h.options = {"/B", "/V0"};
    // The block document is 1024 bytes, an index block and a data block, and takes the step of 7
    // to keep the number of program runs down; the short stream takes a step of 1.
    h.step = doc.size() > 600 ? 7 : 1;
    // These are the four codes of the field walk test; a cut may change which of them comes out
    // but must not lead to another.
    EXPECT_EQ(test_support::prefixFaults(test_support::runOnPrefixes(h, doc, ".RFT"), {0, 2, 9, 12}), "");
  }
}

}  // namespace
}  // namespace vxr::conv::other
