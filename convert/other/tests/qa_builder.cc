/*
 * Turns a QaDocument into the bytes of a Q&A Write file: header, line table for a "WP" document,
 * text, then layout block. qa() does the assembly and works out the offsets from the pieces it has
 * gathered, unless the caller overrides them to make a damaged file. The sample and bulk
 * generators only fill in a QaDocument and pass it on.
 */
#include "convert/other/tests/qa_builder.h"

#include <algorithm>

namespace vxr::conv::other::test {

namespace {

constexpr size_t HEADER = 38, ENTRY = 11;

// Stores the low byte first and lengthens the string with zeros if the field lies past its end, so
// a wrong offset grows the block instead of failing.
void put16(std::string& s, size_t at, uint16_t v) {
  if (s.size() < at + 2) s.resize(at + 2, '\0');
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}
void put32(std::string& s, size_t at, uint32_t v) {
  put16(s, at, static_cast<uint16_t>(v));
  put16(s, at + 2, static_cast<uint16_t>(v >> 16));
}

// Unset bytes stay zero. The last field ends at byte 350, inside the fixed 355 bytes, so put16
// never lengthens the block.
std::string layoutBlock(const QaDocument& d) {
  std::string b(355, '\0');
  b[0] = static_cast<char>(d.columns);
  b[1] = static_cast<char>(d.gap);
  put16(b, 4, d.pageWidth);
  put16(b, 6, d.leftMargin);
  put16(b, 8, d.rightMargin);
  put16(b, 10, d.pageLength);
  put16(b, 12, d.top);
  put16(b, 14, d.bottom);
  put16(b, 16, d.gutter);
  // The first stop goes to byte 37 and the 49th to bytes 133 and 134, just below p3 at 135.
  // Further stops are dropped, since they would run into the next part.
  for (size_t i = 0; i < d.tabs.size() && i < 49; ++i) put16(b, 30 + 5 + 2 * (i + 1), static_cast<uint16_t>(d.tabs[i]));
  const size_t p3 = 30 + 105;
  put16(b, p3 + 132 + 12, d.spacing);
  put16(b, p3 + 132 + 14, d.justify);
  const size_t p4 = p3 + 204;
  put16(b, p4, d.headLines);
  put16(b, p4 + 2, d.footLines);
  put32(b, p4 + 4, d.headFirst);
  put32(b, p4 + 8, d.footFirst);
  return b;
}

}  // namespace

std::string qa(const QaDocument& d) {
  std::string s(HEADER, '\0');
  s[0] = 'T', s[1] = 'B';
  s[2] = d.wp ? 'W' : 'T';
  s[3] = d.wp ? 'P' : 'X';
  s[26] = '\x1A';
  s[35] = static_cast<char>(d.byte35);
  std::string text;
  if (d.wp) {
    // One entry more than there are lines: the first entry carries the table's length and no line.
    const size_t table = ENTRY * (d.lines.size() + 1);
    std::string t(ENTRY, '\0');
    put32(t, 6, d.tableLength.value_or(static_cast<uint32_t>(table)));
    // Line ends are counted from the start of the table, not of the text or file. With the single
    // line "text" the table takes 22 bytes, so the line ends at 26.
    uint32_t at = static_cast<uint32_t>(table);
    for (const QaLine& l : d.lines) {
      at += static_cast<uint32_t>(l.text.size());
      std::string e(ENTRY, '\0');
      e[0] = static_cast<char>(l.flags);
      put16(e, 1, static_cast<uint16_t>(l.left));
      put16(e, 3, static_cast<uint16_t>(l.right));
      put32(e, 5, l.end.value_or(at));
      t += e;
      text += l.text;
    }
    s += t;
  } else {
    text = d.text;
  }
  s += text;
  // Must be taken after the table and text are appended, because the layout block follows them. An
  // override also leaves the block out.
  const uint32_t layout = d.layoutAt.value_or(static_cast<uint32_t>(s.size()));
  // Two parts that add up to the offset, as the header has them.
  put32(s, 27, layout - std::min<uint32_t>(layout, 100));
  // An offset of 500 is stored as 400 and 100, one of 64 as 0 and 64.
  put32(s, 31, std::min<uint32_t>(layout, 100));
  if (!d.layoutAt) s += layoutBlock(d);
  return s;
}

std::string qaLines(const std::vector<std::string>& lines) {
  QaDocument d;
  for (const std::string& l : lines) d.lines.push_back({l});
  return qa(d);
}

std::string qaCode(uint8_t code) { return std::string("\xFF") + static_cast<char>(code); }

std::vector<Sample> qaSamples() {
  QaDocument letter;
  // The first line of the text becomes the running head and the second the foot, which is why
  // "Printed" comes last in the expected words.
  letter.headLines = 1;
  letter.footLines = 1;
  letter.lines = {
      {"Quarterly letter, page #"},
      {"Printed *@DATE 1*"},
      {qaCode(0x41) + "Dear readers"},
      {"The first paragraph " + qaCode(0x80) + "has bold" + qaCode(0x90) + " words and wraps", QA_SOFT},
      {"onto a second line, then ends.", QA_HARD},
      {"*JY N*An indented para" + qaCode(0x04), QA_SOFT, 5},
      {"graph with a hyphen.", QA_HARD, 5},
      {qaCode(0x42) + "Signed"},
  };
  QaDocument plain;
  plain.wp = false;
  plain.text = "A plain text document of one line.";
  return {{"LETTER.QA", qa(letter),
           "Quarterly letter, page 1 Dear readers The first paragraph has bold words and wraps onto a second line, then "
           "ends. An indented paragraph with a hyphen. Signed Printed"},
          {"PLAIN.QA", qa(plain), "A plain text document of one line."}};
}

std::string largeQa(size_t size, size_t lineLength) {
  const std::string words = "plain words " + qaCode(0x80) + "bold" + qaCode(0x90) + " and *XREF* more text ";
  std::string line;
  while (line.size() < lineLength) line += words;
  line.resize(lineLength);
  // A cut may split a code: end the line on plain text.
  while (!line.empty() && static_cast<uint8_t>(line.back()) >= 0x80) line.pop_back();
  QaDocument d;
  size_t total = 0;
  while (total < size) {
    d.lines.push_back({qaCode(0x41) + "A centred title", QA_HARD});
    for (int i = 0; i < 5; ++i) d.lines.push_back({line, QA_SOFT});
    d.lines.push_back({"The end of the paragraph.", QA_HARD});
    total += 6 * line.size() + 40;
  }
  return qa(d);
}

std::string starredQa(size_t size) {
  const std::string stars = std::string(500, '*') + " stars " + std::string(493, '*');
  QaDocument d;
  // Only text bytes are counted, so the table, header and layout block come on top of size.
  for (size_t total = 0; total < size; total += stars.size()) d.lines.push_back({stars, QA_HARD});
  return qa(d);
}

}  // namespace vxr::conv::other::test
