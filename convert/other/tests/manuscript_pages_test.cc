// The Manuscript reader's marks and pages: the marks read back as written,
// and pages, kept blocks, columns, notes and heads as the formatted view
// shows them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "convert/microsoft/tests/converter_run.h"
#include "convert/other/manuscript_marks.h"
#include "convert/other/manuscript_reader.h"
#include "convert/other/tests/manuscript_samples.h"
#include "tests/support/peer_compare.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

namespace vxr::conv::other {
namespace {

using namespace std::string_literals;
using test::ManuscriptBuilder;
using test_support::ConverterUnderTest;
using test_support::ViewerText;

// Takes the bytes of the mark writers, which here need nothing of their output but putByte. The
// test then reads s back by index.
struct StringOut {
  std::string s;
  void putByte(uint8_t b) { s.push_back(static_cast<char>(b)); }
};

TEST(ManuscriptMarks, WrittenMarksReadBack) {
  StringOut out;
  writeMark(out, Mark::LINE, {24, 0});
  writeMark(out, Mark::PAGE_BREAK, {1, 0});
  writeMark(out, Mark::VERTICAL_SPACE, {-3, 1});
  TabRuler ruler = defaultRuler();
  ruler.add(200, TabRuler::DECIMAL);
  writeRulerMark(out, ruler);
  writeNoteMark(out, 2);
  const int32_t edges[] = {0, 30, 35, 65};
  // Only the first value and the four edges are passed. The mark also carries the number of
  // columns they make, so it reads back as 1, 2, 0, 30, 35, 65.
  writeColumnsMark(out, 1, edges);
  writeMarkPosition(out, 12);
  // F9h lies among the mark bytes, so as data it goes out behind an FFh and reads back as ESCAPED.
  // The position mark before it starts with FFh too, and what follows the lead byte tells the two
  // apart. The letter 'a' needs no lead byte.
  writeMarkData(out, 0xF9);
  writeMarkData(out, 'a');
  writeMark(out, Mark::STREAM_END);

  size_t at = 0;
  // The cast to uint8_t keeps a byte FFh at 255. As a signed char it would come out as -1, which
  // is the sign for the end of the input.
  auto get = [&]() -> int { return at < out.s.size() ? static_cast<uint8_t>(out.s[at++]) : -1; };
  struct Expect {
    uint8_t mark;
    MarkRead read;
    std::vector<int32_t> values;
  };
  // The ruler mark gives back the ruler's own bytes, one value for each, so they are widened here
  // to compare with the other marks' values.
  std::vector<int32_t> rulerBytes(ruler.bytes.begin(), ruler.bytes.end());
  const Expect expected[] = {
      {0xFE, MarkRead::OK, {24, 0}},       {0xE9, MarkRead::OK, {1, 0}},
      {0xFB, MarkRead::OK, {-3, 1}},       {0xF8, MarkRead::OK, rulerBytes},
      {0xF4, MarkRead::OK, {2}},           {0xFD, MarkRead::OK, {1, 2, 0, 30, 35, 65}},
      {0xFF, MarkRead::OK, {12}},          {0xFF, MarkRead::ESCAPED, {0xF9}},
      {'a', MarkRead::OK, {}},             {0xFA, MarkRead::OK, {}},
  };
  for (const Expect& e : expected) {
    const int b = get();
    ASSERT_EQ(b, e.mark);
    // A plain data byte has no operands. Reading some for it would eat the start of the next mark.
    if (!isMark(b)) continue;
    MarkRecord m;
    EXPECT_EQ(readMarkOperands(static_cast<uint8_t>(b), get, m), e.read) << std::hex << b;
    // Only the first count values belong to the record, so the rest of m.values is left out of the
    // comparison.
    EXPECT_EQ(std::vector<int32_t>(m.values.begin(), m.values.begin() + m.count), e.values) << std::hex << b;
  }
  // Each mark must have read just its own operands: a byte too many or too few would already have
  // put the lead bytes above out of step, and nothing may be left over here.
  EXPECT_EQ(get(), -1);

  // Operands not of their form, or cut short.
  for (const std::string& broken : {"\xFE" "12"s, "\xFE" "1x\x1F"s, "\xF4" "G0\x1F"s, "\xFD" "01\x1F" "99\x1F"s, "\xFF"s}) {
    // get holds at and out by reference, so setting both back starts it on the broken bytes. The
    // first string lacks the closing 1Fh, the second has a letter inside its number, and the last
    // is a lone FFh.
    at = 0;
    out.s = broken;
    MarkRecord m;
    const int b = get();
    EXPECT_EQ(readMarkOperands(static_cast<uint8_t>(b), get, m), MarkRead::BROKEN) << broken.size();
  }
}

TEST(ManuscriptMarks, RulerKeepsFortyStopsInOrder) {
  TabRuler r;
  for (int p = 10; p <= 100; p += 2) r.add(p, p == 50 ? TabRuler::RIGHT : TabRuler::LEFT);  // 46 stops
  EXPECT_EQ(r.count(), 40);
  EXPECT_TRUE(r.has(10));
  EXPECT_FALSE(r.has(90));  // added after forty were set
  EXPECT_EQ(r.next(10), 12);
  // The forty stops kept are 10 to 88 in steps of 2, so 88 is the last one and -1 says that none
  // follows.
  EXPECT_EQ(r.next(88), -1);
  // Stop 50 is the 21st stop from the left: the high half of kind byte 10.
  EXPECT_EQ(r.bytes[32 + 10], 0x20);
  // Shifting moves the positions but not the order. Stop 50 becomes 60 and is still the 21st, so
  // its kind stays in the same half of the same byte, which the last check reads.
  const TabRuler s = r.shifted(10);
  EXPECT_TRUE(s.has(20) && !s.has(10));
  EXPECT_EQ(s.bytes[32 + 10], 0x20);
}

// ---- pages through both passes and the output pass

const ConverterUnderTest LM = {"vxr_v_lm.vxp", profile::CC39, &lmConvert, {"/B", "/V0"}};

// Gives the finished view's text with the exit codes of the converter and the output pass. dir
// lives until the result has been made, so the document is there for the length of the run.
ViewerText view(const std::string& document) {
  test_support::TempDir dir;
  return test_support::viewer_text(LM, dir.write("t.man", document));
}

// Stops at the converter's code stream, written out one code a line. Tests use it for what the
// view's text cannot show, such as whether a page break is soft or where a header code stands.
ms::test::Conversion dumpOf(const std::string& document) {
  return ms::test::convertWith({"vxr_v_lm", profile::CC39, &lmConvert, "t.man"}, document, {"/B", "/V0"});
}

// The smart ASCII cut at its form feeds, each page's lines without blanks.
std::vector<std::vector<std::string>> pagesOf(const std::string& text) {
  // One page is there from the start, so text without a form feed is page 1. A line counts once
  // its line feed has come; characters after the last one are dropped.
  std::vector<std::vector<std::string>> pages(1);
  std::string line;
  for (const char c : text) {
    if (c == '\f') {
      pages.emplace_back();
      continue;
    }
    // A CR falls through both branches and is ignored, so CR LF ends one line and not two.
    if (c != '\n' && c != '\r') {
      line.push_back(c);
      continue;
    }
    if (c == '\n') {
      // Blanks are cut at the left only. A line of nothing but blanks is left out, so spacing and
      // margins do not count as lines of a page.
      const size_t first = line.find_first_not_of(' ');
      if (first != std::string::npos) pages.back().push_back(line.substr(first));
      line.clear();
    }
  }
  while (!pages.empty() && pages.back().empty()) pages.pop_back();
  // Empty pages at the end have been taken off, but one between two others stays, as the odd page
  // test needs. Text with no lines at all gives an empty list, so check the size before indexing.
  return pages;
}

std::string numbered(int from, int to, const char* prefix = "Line ") {
  std::string s;
  for (int i = from; i <= to; ++i) s += prefix + std::to_string(i) + "|";
  return s;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "|";
  return s;
}

// 120 single lines make two full pages of 54 and a last one of 12. The lists are compared in full,
// so a line lost, doubled or put on the wrong side of a break shows up.
TEST(ManuscriptPages, FiftyFourLinesAPageAndLinesThatDoNotFitMoveOn) {
  const ViewerText t = view(ManuscriptBuilder().numberedLines(120).end());
  ASSERT_EQ(t.converter, 0);
  const auto pages = pagesOf(t.text);
  ASSERT_EQ(pages.size(), 3u) << t.text;
  EXPECT_EQ(joined(pages[0]), numbered(1, 54));
  EXPECT_EQ(joined(pages[1]), numbered(55, 108));
  EXPECT_EQ(joined(pages[2]), numbered(109, 120));

  // Double spacing: 27 lines a page; a line of 1.5 that would pass the
  // page's end moves to the next page whole.
  const ViewerText d = view(ManuscriptBuilder().record("BSL200").numberedLines(30).end());
  // pagesOf leaves out the blank lines that double spacing adds, so only the numbered lines are
  // counted: 27 on the first page and 3 on the second.
  const auto dp = pagesOf(d.text);
  ASSERT_GE(dp.size(), 2u) << d.text;
  EXPECT_EQ(joined(dp[0]), numbered(1, 27));
  EXPECT_EQ(joined(dp[1]), numbered(28, 30));
  // A page of 54 lines has 108 half-lines. The single lines and twelve lines of 3 take 70 + 36 =
  // 106, and the 2 left are too few for "Half 13".
  const auto dump = dumpOf(ManuscriptBuilder().numberedLines(35).record("BSL150").numberedLines(20, "Half ").end());
  // 35 single lines take 70 half-lines; 12 lines of 3 fit in the 38 left.
  const size_t brk = dump.dump.find("SOFT_NEW_PAGE");
  // The searches below use rfind from brk to look only at what stands before the break. With npos
  // they would search the entire dump, so a missing break has to stop the test here.
  ASSERT_NE(brk, std::string::npos);
  EXPECT_NE(dump.dump.rfind("\"Half 12\"", brk), std::string::npos);
  EXPECT_EQ(dump.dump.rfind("\"Half 13\"", brk), std::string::npos);
}

TEST(ManuscriptPages, LinesTallerThanThePageStillMoveOn) {
  // A text area of 12 half-lines and lines of 20; then margins larger than
  // the page. Each line stands on a page of its own, in finite time.
  for (const char* margins : {"PMT5000\r\nPMB5000", "PMT9000\r\nPMB9000"}) {
    // The string holds two records, as record() adds just the last CR LF. At 6 lines an inch,
    // margins of 5 inches take 30 lines each and leave 6 of the page's 66; margins of 9 inches
    // take 108 and leave nothing.
    const auto r = dumpOf(ManuscriptBuilder().record(margins).record("BSL1000").numberedLines(3).end());
    EXPECT_EQ(r.code, 0) << margins;
    size_t breaks = 0;
    for (size_t at = 0; (at = r.dump.find("SOFT_NEW_PAGE", at)) != std::string::npos; ++at) ++breaks;
    // Three lines on three pages have two breaks between them. One more would mean an empty page
    // before or after the text, one fewer that two lines share a page.
    EXPECT_EQ(breaks, 2u) << margins << "\n" << r.dump;
  }
  // Space of 9 inches twice: the first ends the page, the second stands on
  // an empty page and takes no more than it holds.
  const auto space = dumpOf(ManuscriptBuilder().paragraph("\x13\x1F" "900000\x13)\x13\x1F" "900000\x13)x").paragraph("y").end());
  EXPECT_EQ(space.code, 0);
  size_t newLines = 0;
  for (size_t at = 0; (at = space.dump.find("HNL", at)) != std::string::npos; ++at) ++newLines;
  // The limit allows one page of 54 lines filled with space, and one line end each for "x" and
  // "y". Both spaces written out in full would need 108.
  EXPECT_LE(newLines, 56u) << space.dump;
  EXPECT_NE(space.dump.find("\"x\""), std::string::npos);
}

TEST(ManuscriptPages, AKeptBlockMovesOnceAndBreaksInsideWhenStillTooTall) {
  const ViewerText t = view(test::manuscriptSamples()[4].document);
  ASSERT_EQ(t.converter, 0);
  auto pages = pagesOf(t.text);
  ASSERT_EQ(pages.size(), 2u) << t.text;
  EXPECT_EQ(joined(pages[0]), numbered(1, 50));
  EXPECT_EQ(pages[1].front(), "Kept one");

  // Sixty kept lines after ten: moved once to page 2, then broken there.
  ManuscriptBuilder tall;
  // The block is taller than any page, so moving it again would not help and could go on for ever.
  // After its one move it is broken like other text: 54 lines on page 2 and 6 on page 3.
  tall.numberedLines(10).record("BN1");
  for (int i = 1; i < 60; ++i) tall.line("Kept " + std::to_string(i));
  tall.paragraph("Kept 60").record("BN0");
  const ViewerText k = view(tall.end());
  pages = pagesOf(k.text);
  ASSERT_EQ(pages.size(), 3u) << k.text;
  EXPECT_EQ(joined(pages[0]), numbered(1, 10));
  EXPECT_EQ(joined(pages[1]), numbered(1, 54, "Kept "));
  EXPECT_EQ(joined(pages[2]), numbered(55, 60, "Kept "));
}

TEST(ManuscriptPages, OddPageAskedOnAnOddPage) {
  // Odd and even pages laid out apart: an empty page comes between.
  const std::string differ = ManuscriptBuilder()
                                 .record("P4ML1500")
                                 .record("*B")
                                 .paragraph("First page")
                                 .paragraph("\x13\x17" "1\x13)Third page")
                                 .end();
  const ViewerText t = view(differ);
  ASSERT_EQ(t.converter, 0);
  const auto pages = pagesOf(t.text);
  size_t formFeeds = 0;
  for (const char c : t.text) formFeeds += c == '\f';
  // "Third page" must be on pages[2], so two form feeds come before it and at least one after it.
  // pages[1] is then the empty even page, which pagesOf keeps because text follows it.
  ASSERT_GE(formFeeds, 3u) << t.text;
  EXPECT_EQ(pages.front().front(), "First page");
  EXPECT_EQ(pages[1].size(), 0u);
  EXPECT_EQ(pages[2].front(), "Third page");
  // The same layout on both: the page parity code instead.
  const auto same = dumpOf(ManuscriptBuilder().paragraph("First").paragraph("\x13\x17" "1\x13)Next").end());
  // The search string joins the two codes, so the parity code has to follow its hard page break at
  // once.
  EXPECT_NE(same.dump.find("HNP\nPAGE_PARITY 2 1\n"), std::string::npos) << same.dump;
}

TEST(ManuscriptPages, BalancedColumnsShareTheirLines) {
  const auto r = dumpOf(test::manuscriptSamples()[3].document);
  ASSERT_EQ(r.code, 0);
  EXPECT_TRUE(r.wellFormed) << r.dump;
  const std::string cols = ms::test::between(r.dump, "COLUMNS_ON", "COLUMNS_OFF");
  const size_t brk = cols.find("SOFT_COLUMN_BREAK");
  ASSERT_NE(brk, std::string::npos) << r.dump;
  EXPECT_NE(cols.rfind("\"Column line 3\"", brk), std::string::npos) << cols;
  EXPECT_EQ(cols.rfind("\"Column line 4\"", brk), std::string::npos) << cols;
  // The record's edges 0, 3000, 3500 and 6500 are columns 0, 30, 35 and 65. With the left margin
  // of 10 added they become 10 to 40 and 45 to 75.
  EXPECT_NE(r.dump.find("COLUMN_DEFINITION 01 2 10 40 0 45 75 0\n"), std::string::npos) << r.dump;
  const ViewerText t = view(test::manuscriptSamples()[3].document);
  EXPECT_NE(t.text.find("Column line 1"), std::string::npos);
  const size_t row = t.text.find("Column line 1");
  const size_t rowEnd = t.text.find('\n', row);
  // In the view the columns stand side by side, so the first line of each, 1 and 4, must share one
  // row of text.
  EXPECT_NE(t.text.substr(row, rowEnd - row).find("Column line 4"), std::string::npos) << t.text;
  EXPECT_GT(t.text.find("Below the columns."), t.text.find("Column line 6"));
}

TEST(ManuscriptPages, ANoteTextGoesIntoItsNote) {
  const auto r = dumpOf(test::manuscriptSamples()[2].document);
  ASSERT_EQ(r.code, 0);
  EXPECT_TRUE(r.wellFormed) << r.dump;
  // Kind, number bits 7-9 and 0-2, height bits, 0, the height, 1, FFh, the
  // margins, 8Dh; the note's text; its end.
  EXPECT_NE(r.dump.find("\"Text with a note\"\nNOTE 00 00 01 00 01 00 01 01 FF 10 75 8D\n"
                        "\"The note's own words.\"\nEND_OF_NOTE\n\" and more.\"\nHNL"),
            std::string::npos)
      << r.dump;
  // In the stream the note's words stand inside the sentence. The view leaves only the number
  // there and shows the words further down, so the second search starts at the sentence.
  const ViewerText t = view(test::manuscriptSamples()[2].document);
  const size_t in = t.text.find("Text with a note(1) and more.");
  ASSERT_NE(in, std::string::npos) << t.text;
  EXPECT_NE(t.text.find("(1)The note's own words.", in), std::string::npos) << t.text;
}

TEST(ManuscriptPages, HeadersOnEveryPageFromTheFirstPage) {
  const auto r = dumpOf(test::manuscriptSamples()[5].document);
  ASSERT_EQ(r.code, 0);
  EXPECT_TRUE(r.wellFormed) << r.dump;
  const size_t head = r.dump.find("HEADER 00 0 10 75 1 0\n");
  ASSERT_NE(head, std::string::npos) << r.dump;
  EXPECT_EQ(r.dump.find("HEADER 00", head + 1), std::string::npos);
  EXPECT_LT(head, r.dump.find("\"Line 1\""));
  const ViewerText t = view(test::manuscriptSamples()[5].document);
  const auto pages = pagesOf(t.text);
  ASSERT_EQ(pages.size(), 2u) << t.text;
  for (const auto& p : pages) EXPECT_EQ(p.front(), "Running head") << t.text;
}

TEST(ManuscriptPages, HeadsCopiedAfterAPageStyleChangeOnly) {
  // Four pages: the first with its head, a change among the text, the page
  // after it with the new head, the page after that with both parities'.
  const std::string doc = ManuscriptBuilder()
                              .record("PHB")
                              .paragraph("Head one")
                              .record("*B")
                              .numberedLines(30, "A ")
                              .record("PHB")
                              .paragraph("Head two")
                              .record("PMT1000")
                              .numberedLines(150, "B ")
                              .end();
  const auto r = dumpOf(doc);
  ASSERT_EQ(r.code, 0);
  EXPECT_TRUE(r.wellFormed) << r.dump;
  std::vector<size_t> heads;
  for (size_t at = 0; (at = r.dump.find("HEADER 00", at)) != std::string::npos; ++at) heads.push_back(at);
  // The checks below index four heads, so any other count must stop the test here. At 54 lines a
  // page the 180 numbered lines fill three pages and leave 18 for a fourth, which gets no header
  // code of its own.
  ASSERT_EQ(heads.size(), 4u) << r.dump;
  // Counts the soft page breaks before a place in the dump, which gives its page from 0. This
  // holds because the document asks for no hard page breaks.
  const auto pageOf = [&](size_t at) {
    size_t n = 0;
    for (size_t b = 0; (b = r.dump.find("SOFT_NEW_PAGE", b)) != std::string::npos && b < at; ++b) ++n;
    return n;
  };
  EXPECT_EQ(pageOf(heads[0]), 0u);
  EXPECT_EQ(pageOf(heads[1]), 1u);
  EXPECT_EQ(pageOf(heads[2]), 2u);
  EXPECT_EQ(pageOf(heads[3]), 2u);
  const auto headText = [&](size_t i) {
    return r.dump.substr(heads[i], r.dump.find("END_OF_HEADER_FOOTER", heads[i]) - heads[i]);
  };
  EXPECT_NE(headText(0).find("\"Head one\""), std::string::npos);
  for (size_t i = 1; i < 4; ++i) EXPECT_NE(headText(i).find("\"Head two\""), std::string::npos) << i;
  const ViewerText t = view(doc);
  const auto pages = pagesOf(t.text);
  ASSERT_EQ(pages.size(), 4u) << t.text;
  EXPECT_EQ(pages[0].front(), "Head one");
  // The fourth page has no header code, so its head here shows that the codes on the page before
  // it carry on.
  for (size_t p = 1; p < pages.size(); ++p) EXPECT_EQ(pages[p].front(), "Head two") << p;
}

TEST(ManuscriptPages, ARulerJustBeforeABreakWaitsForTheNewPage) {
  const auto r = dumpOf(ManuscriptBuilder().numberedLines(54).record("BFT30,40R").paragraph("New page").end());
  ASSERT_EQ(r.code, 0);
  // The 54 lines just fill page 1, so the break comes only with the next paragraph, after the
  // ruler has been read. Written where it was read, the ruler would land on the old page.
  const size_t brk = r.dump.find("SOFT_NEW_PAGE");
  ASSERT_NE(brk, std::string::npos) << r.dump;
  // Stops at 0, 31 and 41 of the text, the left margin (10) added; 51 right.
  const size_t stops = r.dump.find("TAB_STOPS 00 20 00 00 00 40 10", brk);
  // Stop p is bit p % 8, counted from the top, of byte p / 8. Stop 10 is 20h in byte 1, stop 41 is
  // 40h in byte 5 and stop 51 is 10h in byte 6.
  EXPECT_NE(stops, std::string::npos) << r.dump;
  EXPECT_LT(stops, r.dump.find("\"New page\""));
  EXPECT_EQ(r.dump.rfind("TAB_STOPS 00 20 00 00 00 40", brk), std::string::npos);
}

TEST(ManuscriptText, OutlineNumbersNineLevelsAtMost) {
  ManuscriptBuilder b;
  // "+" goes a level down, "-" comes back up, and "S" steps the number of the level it stands on.
  // Coming back up goes on from 2, so "Third" gets 3 after 2.1.
  b.record("+").record("S").paragraph("First").record("S").paragraph("Second");
  b.record("+").record("S").paragraph("Sub").record("-").record("S").paragraph("Third");
  b.record("F1G(\\A\\) ").record("S").paragraph("Lettered");
  // Twelve steps down from level 1 would reach 13, but the level stops at 9. The levels passed
  // without an "S" show 0, so the number is 4, seven zeros and 1.
  for (int i = 0; i < 12; ++i) b.record("+");
  b.record("S").paragraph("Deep");
  const auto r = dumpOf(b.end());
  ASSERT_EQ(r.code, 0);
  for (const char* s : {"\" 1First\"", "\" 2Second\"", "\" 2.1Sub\"", "\" 3Third\"", "\"(D) Lettered\"",
                        "\" 4.0.0.0.0.0.0.0.1Deep\""})
    EXPECT_NE(r.dump.find(s), std::string::npos) << s << "\n" << r.dump;
}

TEST(ManuscriptWords, SamplesShowTheirWords) {
  for (const test::ManuscriptSample& s : test::manuscriptSamples()) {
    // Samples without words are there for their page layout, which the tests above check.
    if (s.words.empty()) continue;
    SCOPED_TRACE(s.name);
    const ViewerText t = view(s.document);
    ASSERT_EQ(t.converter, 0);
    ASSERT_EQ(t.output_pass, 0);
    const test_support::InOrder in = test_support::compare_in_order(t.text, s.words);
    EXPECT_EQ(in.first_difference, "") << t.text;
  }
}

// Text lines whose LMBCS comes from ICU's own encoder: the view shows the
// same characters as the UTF-8 they were made from.
TEST(peer, ManuscriptTextFromUconv) {
  VXR_REQUIRE_TOOL("uconv", "icu-devtools");
  const std::string utf8 = "Caf\u00e9 na\u00efve \u00bd \u00ab\u00df\u00bb \u00b1\u00b0\u00b2 \u00b6\u00a7 \u03a3\u03c0\u2264 \u00a3\u00a5 \u2502\u2592 end";
  test_support::TempDir dir;
  const std::string source = dir.write("text.txt", utf8);
  std::string lmbcs;
  // The encoder's output goes straight into one T record, so the source text has no line end,
  // which would cut the record in two.
  ASSERT_EQ(test_support::shell_status("uconv -f UTF-8 -t LMBCS-1 " + test_support::shell_quote(source), &lmbcs), 0);
  const ViewerText t = view(ManuscriptBuilder().paragraph(lmbcs).end());
  ASSERT_EQ(t.converter, 0);
  const test_support::InOrder in = test_support::compare_in_order(t.text, utf8);
  EXPECT_EQ(in.first_difference, "") << t.text;
  // It is not enough that no difference was found: each character of the UTF-8 source must also
  // have been met in the view.
  EXPECT_EQ(in.matched, in.peer_chars);
}

}  // namespace
}  // namespace vxr::conv::other
