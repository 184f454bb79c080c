/*
 * Builds word processor documents in memory for tests, then offers a table of small ones with the
 * words each should yield. The constructor picks one of two header layouts from the form and fills
 * in defaults; the setters overwrite header bytes at places that depend on that layout, while the
 * text calls append to a separate body. Nothing is joined until build, which copies the header,
 * lays the raw field patches over it and adds the body, so patches win over setters whatever the
 * order of calls.
 */
#include "convert/doswp/tests/pfs_builder.h"

#include <algorithm>

namespace vxr::conv::doswp::test {

namespace {

// Every choice of offset below hangs on this answer. A new form has to be put on the right side
// here, or its fields land in the wrong places.
bool firstChoice(PfsForm f) {
  return f == PfsForm::FIRST0 || f == PfsForm::FIRST1 || f == PfsForm::FIRST2 || f == PfsForm::FIRST3;
}

// Low byte first: 70 is stored as 46 00 and 300 as 2C 01. Both bytes must lie inside the header,
// as nothing here checks the position.
void putWord(std::string& h, size_t at, int v) {
  h[at] = static_cast<char>(v & 255);
  h[at + 1] = static_cast<char>(v >> 8 & 255);
}

// Stores a length byte and then the text, cut to the room so that it cannot run into the next
// field: a line at 28 with 81 bytes of room ends just before the one at 110. Bytes of an earlier,
// longer text stay behind it, past the stored length.
void putLine(std::string& h, size_t at, const std::string& text, size_t room) {
  const std::string t = text.substr(0, room);
  h[at] = static_cast<char>(t.size());
  h.replace(at + 1, t.size(), t);
}

}  // namespace

// The first line's type starts as 0 for TYPE3 and TYPE4 and as 0Dh for the rest. The FIRST forms
// never write it.
PfsBuilder::PfsBuilder(PfsForm form) : form_(form), firstType_(form == PfsForm::TYPE3 || form == PfsForm::TYPE4 ? 0 : 0x0D) {
  using namespace std::string_literals;
  if (firstChoice(form)) {
    header_.assign(form == PfsForm::FIRST3 ? 1024 : 512, '\0');
    // FIRST0 and FIRST1 share one tag. The word at 502 tells them apart, 3 for FIRST1 and 2 for
    // the others.
    const char* tags[] = {"\x0CGERBILDOC ", "\x0CGERBILDOC ", "\x0CGERBILDOC3", "\x0CGERBILDOC4"};
    const int index = form == PfsForm::FIRST0 ? 0 : form == PfsForm::FIRST1 ? 1 : form == PfsForm::FIRST2 ? 2 : 3;
    header_.replace(8, 11, tags[index]);
    putWord(header_, 502, form == PfsForm::FIRST1 ? 3 : 2);
  } else {
    header_.assign(1024, '\0');
    // The tags hold a NUL, so they need the s suffix to keep their full length, and the digit
    // stands in a literal of its own so that it is not read as part of the hex escape.
    const std::string tag = form == PfsForm::PRO_WRITE ? "\x06WRD PC\x00\x04" "2."s
                            : form == PfsForm::TYPE3   ? "\x06TYPE 3\x00\x04" "2."s
                            : form == PfsForm::TYPE4   ? "\x06TYPE 4\x00\x04" "2."s
                                                       : "\x06IBM   \x00\x04" "1."s;
    header_.replace(640, tag.size(), tag);
  }
  // The defaults go in last because they write into the header, which has to have its size by
  // then.
  margins(10, 70);
  page(66, 6, 6);
}

PfsBuilder& PfsBuilder::margins(int left, int right) {
  putWord(header_, firstChoice(form_) ? 0 : 10, left);
  putWord(header_, firstChoice(form_) ? 2 : 12, right);
  return *this;
}

// The order differs as well as the place: top, bottom, length from 22 in the FIRST forms, but
// length, top, bottom from 0 in the others.
PfsBuilder& PfsBuilder::page(int length, int top, int bottom) {
  if (firstChoice(form_)) {
    putWord(header_, 26, length), putWord(header_, 22, top), putWord(header_, 24, bottom);
  } else {
    putWord(header_, 0, length), putWord(header_, 2, top), putWord(header_, 4, bottom);
  }
  return *this;
}

PfsBuilder& PfsBuilder::tabs(const std::vector<PfsTab>& stops) {
  if (firstChoice(form_)) {
    // These forms keep one byte per column, so a decimal stop becomes a plain T and a second call
    // adds to the first. The 134 columns end at 499, short of the word at 502.
    for (const PfsTab& t : stops)
      if (t.column >= 0 && t.column < 134) header_[366 + static_cast<size_t>(t.column)] = 'T';
    return *this;
  }
  // The other forms keep a count, then kinds from 16 and columns from 172, two bytes apart. With
  // 72 stops the columns end at 316, before the head at 328.
  putWord(header_, 14, static_cast<int>(stops.size()));
  for (size_t i = 0; i < stops.size() && i < 72; ++i) {
    header_[16 + 2 * i] = stops[i].decimal ? 16 : 0;
    putWord(header_, 172 + 2 * i, stops[i].column);
  }
  return *this;
}

// Any line number other than 1 means the second line; foot does the same.
PfsBuilder& PfsBuilder::head(int line, const std::string& text) {
  if (firstChoice(form_)) putLine(header_, line == 1 ? 28 : 110, text, 81);
  else putLine(header_, line == 1 ? 328 : 402, text, 72);
  return *this;
}

PfsBuilder& PfsBuilder::foot(int line, const std::string& text) {
  if (firstChoice(form_)) putLine(header_, line == 1 ? 192 : 274, text, 81);
  else putLine(header_, line == 1 ? 484 : 558, text, 72);
  return *this;
}

PfsBuilder& PfsBuilder::field(size_t at, const std::string& bytes) {
  fields_.emplace_back(at, bytes);
  return *this;
}

PfsBuilder& PfsBuilder::firstType(uint8_t type) {
  firstType_ = type;
  return *this;
}

PfsBuilder& PfsBuilder::text(const std::string& bytes) {
  body_ += bytes;
  return *this;
}

// The type byte follows its text. The byte ahead of the first line is the one set by firstType.
PfsBuilder& PfsBuilder::line(const std::string& text, uint8_t type) {
  body_ += text;
  body_.push_back(static_cast<char>(type));
  return *this;
}

// Here the flags stand before the text and a carriage return closes the line.
PfsBuilder& PfsBuilder::flagLine(const std::string& flags, const std::string& text) {
  body_ += flags + text + "\r";
  return *this;
}

std::string PfsBuilder::build() const {
  std::string doc = header_;
  // Patches go in while the document is still only the header, in the order given, so a later one
  // wins. One that would reach past the header's end is left out whole.
  for (const auto& [at, bytes] : fields_)
    if (at + bytes.size() <= doc.size()) doc.replace(at, bytes.size(), bytes);
  if (!firstChoice(form_)) {
    doc.push_back('\x0C');
    doc.push_back(static_cast<char>(firstType_));
  }
  doc += body_;
  doc.push_back('\x0E');
  // A FIRST header is only 512 bytes except in FIRST3, so a short body would leave the document
  // under 1024; zeros fill it up after the closing 0Eh.
  if (doc.size() < 1024) doc.resize(1024, '\0');
  return doc;
}

std::string largePfsDocument(size_t size) {
  PfsBuilder b(PfsForm::PRO_WRITE);
  b.tabs({{5}, {15}, {25}, {35}, {45, true}, {55}});
  std::string body;
  body.reserve(size + 512);
  // The size is a lower bound: the loop stops after the paragraph that reaches it.
  for (size_t n = 0; body.size() < size; ++n) {
    // The indent runs from 2 to 24 blanks and starts over, so paragraph 22 has 24 and paragraph 23
    // has 2 again.
    const std::string indent(2 + n % 23, ' ');
    body += indent + "Paragraph " + std::to_string(n) + " opens indented and runs on to fill its line.\x0D";
    body += "  and its second line keeps the indent of the paragraph it belongs to.\x0D";
    body += "  a third line of words follows it, with the same two blanks in front.\x0D";
    // Paragraphs 39, 79 and so on close with 1Dh, the others with 0Dh.
    body += n % 40 == 39 ? "It ends here.\x1D" : "A line without blanks closes the paragraph at its end.\x0D";
  }
  return b.text(body).build();
}

std::string largeType4Document(size_t size) {
  using namespace std::string_literals;
  PfsBuilder b(PfsForm::TYPE4);
  b.firstType(0x00);
  std::string body;
  body.reserve(size + 4096);
  const std::string first = "Each paragraph opens on a stop of its own, then";  // 47 columns
  for (size_t n = 0; body.size() < size; ++n) {
    // Margins 10 and 70, stops at 20 and 60 again; the paragraph's lines
    // then go one column deeper each, every one between two stops.
    body += "\x07\x09\x01\x0A\x46\x02\x00\x14\x3C\x00"s;
    // The s suffix matters: without it the literal would add nothing, not one zero byte. Eleven
    // blanks and 47 columns make 58, inside the 60 between the margins.
    body += std::string(11, ' ') + first + "\x00"s;
    // Counted from margin 10, indents 12 to 39 reach columns 22 to 49, between the stops at 20 and
    // 60.
    for (int indent = 12; indent < 40; ++indent)
      body += std::string(static_cast<size_t>(indent), ' ') + "line " + std::to_string(indent) + " of " +
              std::to_string(n) + "\x00"s;
    body += "  and its end.\x10"s;
  }
  return b.text(body).build();
}

namespace {

using namespace std::string_literals;

// Total and 23 blanks take 28 columns, so the point of 12.50 falls at 30, which with the margin of
// 10 is the stop at 40. The *NEW* is missing from the words expected below, and the foot's *1x
// shows there as a page number.
std::string proWriteLetter() {
  return PfsBuilder(PfsForm::PRO_WRITE)
      .tabs({{20}, {40, true}})
      .head(1, "Quarterly letter")
      .foot(1, "Page *1x")
      .line(std::string(27, ' ') + "Our year", 0x0D)
      .line("Dear reader, the numbers below are *NEW* the final ones.", 0x0D)
      .line("Total" + std::string(23, ' ') + "12.50", 0x1D)  // the point at the decimal stop
      .line("  An indented paragraph begins here and it runs on to", 0x0D)
      .line("  and goes on, the same indent, on its second line.", 0x1D)
      .line(std::string(55, ' ') + "Yours", 0x1D)
      .text("\x82" "b\x82" "o\x82" "l\x82" "d and plain")
      .build();
}

std::string type3Report() {
  return PfsBuilder(PfsForm::TYPE3)
      .tabs({{20}, {30}})
      .head(1, "Report")
      .line("A report in the third form.", 0x10)
      .line("Double spaced from here on.", 0x12)
      .line("\x82Y\x82" "es it is.", 0x10)
      .build();
}

// The margin record holds its numbers as single bytes: 08 and 48 are 8 and 72, 14 and 28 are 20
// and 40.
std::string type4Notes() {
  return PfsBuilder(PfsForm::TYPE4)
      .firstType(0x07)
      .text("\x05\x00\x00\x03\x00"s)  // font 3
      .line("Notes in a new font.", 0x10)
      .text("\x07\x09\x01\x08\x48\x01\x01\x14\x28\x00"s)  // margins 8 72, stops 20 and 40 (decimal)
      .line("Price 9.95 with a stop.", 0x10)
      .build();
}

// The C goes to byte 356, right behind the room of the second foot line.
std::string firstChoiceMemo() {
  return PfsBuilder(PfsForm::FIRST0)
      .tabs({{15}, {35}})
      .head(1, "Memo")
      .field(356, "C")
      .line("To all staff: the office closes early on Friday.", 0x1D)
      .line("Please plan your work for the week around it.", 0x1D)
      .build();
}

std::string firstChoicePlan() {
  return PfsBuilder(PfsForm::FIRST1)
      .tabs({{20}})
      .line("The plan, first version one.", 0x1C)
      .build();
}

// The second line is a ruler, and its brackets and T's must not turn up among the words expected
// below.
std::string firstChoiceList() {
  return PfsBuilder(PfsForm::FIRST3)
      .flagLine("\x81", "Shopping list")
      .flagLine("\x8C", "  [    T         T           ]")
      .flagLine("\x80", "bread and milk")
      .flagLine("\x81", "and some cheese")
      .flagLine("\x88", "")
      .flagLine("\xE0\x83", "     Thanks")
      .build();
}

std::string ibmLetter() {
  return PfsBuilder(PfsForm::IBM)
      .tabs({{15}, {40, true}})
      .head(1, "Writing Assistant")
      .line(std::string(28, ' ') + "Title", 0x0D)
      .line("Dear reader,", 0x1D)
      .build();
}

}  // namespace

// The table is made on the first call and lives to the program's end, so references to it stay
// good. It holds pointers to the makers, and a document is built only when one is called. The
// expected texts have single blanks where the documents have runs of them, so compare by words.
const std::vector<PfsFixture>& pfsFixtures() {
  static const std::vector<PfsFixture> fixtures = {
      {"LETTER.PW", &proWriteLetter, {"Quarterly letter", "Page 1", "Page 2"},
       "Our year Dear reader, the numbers below are the final ones. Total 12.50 An indented paragraph begins here "
       "and it runs on to and goes on, the same indent, on its second line. Yours bold and plain"},
      {"REPORT.T3", &type3Report, {"Report"}, "A report in the third form. Double spaced from here on. Yes it is."},
      {"NOTES.T4", &type4Notes, {}, "Notes in a new font. Price 9.95 with a stop."},
      {"MEMO.FC", &firstChoiceMemo, {"Memo"},
       "To all staff: the office closes early on Friday. Please plan your work for the week around it."},
      {"PLAN.FC", &firstChoicePlan, {}, "The plan, first version one."},
      {"LIST.FC", &firstChoiceList, {}, "Shopping list bread and milk and some cheese Thanks"},
      {"LETTER.IBM", &ibmLetter, {"Writing Assistant"}, "Title Dear reader,"},
  };
  return fixtures;
}

}  // namespace vxr::conv::doswp::test
