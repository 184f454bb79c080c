// MultiMate 3.3x-4 and Advantage II: a file of 512-byte records. Record 0
// is the document summary, record 1 starts the page table and the block
// links, and a page's text is the chain of its blocks. Footnotes live in a
// file beside the document (.FNT, Advantage II .FNX). The reader wraps lines
// itself against the current format line.
#include "convert/doswp/multimate_reader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/doswp/companion_file.h"
#include "convert/doswp/date_time.h"
#include "convert/doswp/tab_bitmap.h"
#include "convert/doswp/take_back.h"
#include "convert/engine/characters.h"
#include "convert/engine/exit_codes.h"
#include "convert/engine/idf_write.h"
#include "convert/engine/reader_frame.h"
#include "convert/engine/role_crosswalk.h"
#include "convert/wordperfect/shared_routines.h"

namespace vxr::conv::doswp {

namespace {

constexpr uint32_t BUFFER_SIZE = 3072;
// FIRST_READ covers records 0 and 1 and the first 26 bytes of record 2, because mmConvert looks at
// byte 1028.
constexpr size_t RECORD = 512, FIRST_READ = 1050, MAX_BLOCKS = 37;  // a page holds 37 blocks of 510 bytes
// The links table takes 9435 words, which is 37 link records of 255 links. The index table takes
// 512 entries.
constexpr size_t INDEX_WORDS = 1024 / 2, LINK_WORDS = 18870 / 2;
constexpr size_t MAX_NEWSPAPER_COLUMNS = 30, HIDDEN_MAX = 4096, CROSS_REFERENCE_MAX = 256;
constexpr uint32_t WRAP_LIMIT = 2048;
constexpr int NOTE_DEPTH = 1;
constexpr std::string_view TIME_PICTURE_MM = "8:9 0";
constexpr TabLayout MULTIMATE_TABS{32, 1, {{{TabField::ZEROS, 20}, {TabField::ZEROS, 20}}}};

// One bit each, so attributes_ can hold several open attributes at once.
enum Attribute : uint8_t {
  BOLD = 1, UNDERLINE = 2, STRIKE = 4, QUALITY = 8, DOUBLE = 16, SHADOW = 32, SUPER = 64, SUB = 128,
};
struct Toggle {
  uint8_t bit;
  Code on, off;
};
// Each attribute with the codes that open and close it. endAttributes() closes open attributes in
// the order of this table.
constexpr Toggle TOGGLES[] = {
    {BOLD, roleCode("bold-start"), roleCode("bold-end")},
    {UNDERLINE, roleCode("underline-start"), roleCode("underline-end")},
    {STRIKE, roleCode("strike-out-start"), roleCode("strike-out-end")},
    {QUALITY, roleCode("letter-quality-start"), roleCode("letter-quality-end")},
    {DOUBLE, roleCode("double-underline-start"), roleCode("double-underline-end")},
    {SHADOW, roleCode("shadow-start"), roleCode("shadow-end")},
    {SUPER, roleCode("superscript-start"), roleCode("superscript-end")},
    {SUB, roleCode("subscript-start"), roleCode("subscript-end")},
};

enum class Act : uint8_t {
  TAB, PARAGRAPH_END, TOGGLE, SUPERSCRIPT, SUBSCRIPT, HARD_PAGE, ONE_US, NONE, FOOTER, HEADER, HARD_SPACE,
  STYLE_END, FORMAT_LINE, DECIMAL_TAB, INDENT, FONT, CENTRE, HIDDEN, SOFT_COLUMN, HARD_COLUMN, FIRST_COLUMN,
  NUMBERING, CROSS_REFERENCE,
};
// One control byte and how dispatch() treats it. With own false, dispatch() opens the code before
// the act and closes it after, so the act writes only parameters. With own true, nothing is opened
// and the act writes whole codes itself.
struct Row {
  uint8_t byte;
  Code code;
  bool own;  // the handler writes its own codes
  Act act;
  // Read by Act::TOGGLE alone; the other rows leave it 0.
  uint8_t bit = 0;
};
// Searched from the top, and the first row with the byte wins. 00h, FFh and '&' are handled before
// the search, and the other printable bytes up to 7Eh go to text(), so none of them needs a row.
constexpr Row ROWS[] = {
    {0xAF, roleCode("tab"), false, Act::TAB},
    {0xAE, roleCode("hard new-line"), true, Act::PARAGRAPH_END},
    {0xB2, roleCode("bold-start"), true, Act::TOGGLE, BOLD},
    {0xC5, roleCode("strike-out-start"), true, Act::TOGGLE, STRIKE},
    {0xEF, roleCode("letter-quality-start"), true, Act::TOGGLE, QUALITY},
    {0x17, roleCode("double-underline-start"), true, Act::TOGGLE, DOUBLE},
    {0xC7, roleCode("shadow-start"), true, Act::TOGGLE, SHADOW},
    {0x18, roleCode("superscript-start"), true, Act::SUPERSCRIPT},
    {0x19, roleCode("subscript-start"), true, Act::SUBSCRIPT},
    {0xC1, roleCode("hard page-break"), true, Act::HARD_PAGE},
    {0x7F, roleCode("print-pause"), false, Act::ONE_US},
    {0xF7, roleCode("optional-hyphen"), false, Act::NONE},
    {0x9F, roleCode("footer-start"), true, Act::FOOTER},
    {0xD7, roleCode("header-start"), true, Act::HEADER},
    {0xED, roleCode("hard-space"), false, Act::HARD_SPACE},
    {0xE6, roleCode("style-end-marker"), false, Act::STYLE_END},
    {0xB3, roleCode("tab and column table"), true, Act::FORMAT_LINE},
    {0xFE, roleCode("decimal-tab"), false, Act::DECIMAL_TAB},
    {0xEB, roleCode("EBh"), false, Act::NONE},
    {0xEB, roleCode("EBh"), false, Act::NONE},  // the row stands twice
    {0x0D, roleCode("0Dh"), false, Act::NONE},
    {0x1A, roleCode("left-indent"), false, Act::INDENT},
    {0x9E, roleCode("font-change"), false, Act::FONT},
    {0x1D, roleCode("centre-start"), true, Act::CENTRE},
    {0x1D, roleCode("centre-end"), false, Act::NONE},  // never reached
    {0x13, roleCode("hidden-text"), true, Act::HIDDEN},
    {0x1B, roleCode("hard new-line"), true, Act::SOFT_COLUMN},
    {0x11, roleCode("hard new-line"), true, Act::HARD_COLUMN},
    {0x04, roleCode("hard new-line"), true, Act::FIRST_COLUMN},
    {0x0F, roleCode("paragraph-numbering"), true, Act::NUMBERING},
    {0xC3, roleCode("cross-reference"), false, Act::CROSS_REFERENCE},
};

// Line pieces of line drawing and the PC characters they draw.
constexpr std::pair<uint8_t, uint8_t> LINE_PIECES[] = {
    {0x04, 0xC4}, {0x08, 0xC4}, {0x0C, 0xC4}, {0x01, 0xB3}, {0x02, 0xB3}, {0x03, 0xB3}, {0x21, 0xB3}, {0x22, 0xB3},
    {0x23, 0xB3}, {0x06, 0xDA}, {0x0A, 0xBF}, {0x05, 0xC0}, {0x09, 0xD9}, {0x0F, 0xC5}, {0x0E, 0xC2}, {0x0D, 0xC1},
    {0x07, 0xC3}, {0x0B, 0xB4}, {0x24, 0xCD}, {0x2C, 0xCD}, {0x28, 0xCD}, {0x34, 0xCD}, {0x3C, 0xCD}, {0x38, 0xCD},
    {0x11, 0xBA}, {0x12, 0xBA}, {0x13, 0xBA}, {0x31, 0xBA}, {0x32, 0xBA}, {0x33, 0xBA}, {0x3F, 0xCE}, {0x36, 0xC9},
    {0x3A, 0xBB}, {0x35, 0xC8}, {0x39, 0xBC}, {0x3E, 0xCB}, {0x3D, 0xCA}, {0x37, 0xCC}, {0x3B, 0xB9}, {0x2B, 0xB5},
    {0x1B, 0xB6}, {0x1A, 0xB7}, {0x2A, 0xB8}, {0x19, 0xBD}, {0x29, 0xBE}, {0x27, 0xC6}, {0x17, 0xC7}, {0x2D, 0xCF},
    {0x1D, 0xD0}, {0x2E, 0xD1}, {0x1E, 0xD2}, {0x15, 0xD3}, {0x25, 0xD4}, {0x26, 0xD5}, {0x16, 0xD6}, {0x1F, 0xD7},
    {0x2F, 0xD8}, {0x81, 0xDB}, {0x82, 0xB2}, {0x84, 0xB1}, {0x88, 0xB0},
};

// Indexed by the digit after a font byte less '1', so the nine entries match '1' to '9': '1' gives
// 5 and '5' gives 12.
constexpr int PITCHES[] = {5, 6, 8, 10, 12, 13, 15, 16, 18};

// What the page table and block links say, read once.
struct PageChain {
  std::vector<uint16_t> pages;  // first block of each page, in order (skipped entries left out)
  std::vector<uint16_t> links;  // the block after block n
};

// What the reader is converting: the body, a head or foot, or a note.
enum class Part { BODY, HEAD, FOOT, NOTE };

// The calls run in the order readSummary(), readPageChain(), convert(), finish(). The summary sets
// the left offset and note numbering, the page chain gives next() its pages, and finish() edits
// the end of what convert() wrote. Input comes through next() and output goes to io_, while the
// layout fields follow the current line so that text() knows when to wrap.
class MultiMateReader : private CodeWriter<Streams> {
 public:
  MultiMateReader(Engine& eng, int variant, int document) : CodeWriter(eng.io), eng_(eng), io_(eng.io), variant_(variant), doc_(document) {}

  // Gives 0 on success, -2 on a read error and -1 when the record does not fit the variant.
  int readSummary();
  int readPageChain();
  void convert();
  void finish();

 private:
  // The next input byte, or -1 at the end of the current input.
  int next();
  // Ignores -1, so a caller can hand back whatever next() gave without testing for the end.
  // Several bytes must be given back last first, since next() takes them from the back.
  void unget(int b) {
    if (b >= 0) back_.push_back(static_cast<uint8_t>(b));
  }
  bool loadPage();
  int readRecord(uint32_t record, std::array<uint8_t, RECORD>& into);


  void loop(Part part, int stop);
  void text(uint8_t b);
  void wrap();
  int dispatch(uint8_t b, Part part);
  void ffPair(Part part);
  void lineDrawing(bool underlined);
  void merge();
  void paragraphEnd();
  void toggle(uint8_t bit);
  void endAttributes();
  void formatLine();
  void runningText(bool head);
  void footnote(Part part);
  void hidden();
  void centre();
  int nextStop() const;
  void pageEnd();

  Engine& eng_;
  Streams& io_;
  const int variant_;
  const int doc_;
  std::array<uint8_t, RECORD> summary_{};
  PageChain chain_;
  size_t nextPage_ = 0;
  std::vector<uint8_t> page_;
  size_t pageAt_ = 0;
  std::vector<uint8_t> back_;  // bytes given back, read first (last first)
  const std::vector<uint8_t>* note_ = nullptr;  // a note's characters in place of the pages
  size_t noteAt_ = 0;
  bool ended_ = false;

  // column_ counts from 1 and is the column the next character takes. indent_ is the column where
  // a wrapped line starts again; paragraphEnd() sets it back to 1.
  int column_ = 1, width_ = 80, indent_ = 1, leftOffset_ = 0, pageCount_ = 0, linesOnPage_ = 0;
  // These and stops_ describe the last format line. formatLine() compares a new ruler with them
  // and writes only the codes that changed.
  int left_ = 1, right_ = 80, halfLines_ = 2;
  std::vector<int> stops_;
  uint8_t attributes_ = 0;
  // pageBroken_ says the current page already has its break, which keeps pageEnd() from writing a
  // second one. swallow03_ makes ffPair() drop the next FFh 03h.
  bool centring_ = false, columns_ = false, bracketed_ = false, pageBroken_ = false, swallow03_ = false;
  int columnCount_ = 0, columnAt_ = 0, pitch_ = 10, font_ = 0;
  int noteDepth_ = 0, noteNumber_ = 1, noteFile_ = -2;  // -2: not yet looked for
  bool endnotes_ = false;
  std::vector<uint8_t> noteHeader_;
};

int MultiMateReader::readRecord(uint32_t record, std::array<uint8_t, RECORD>& into) {
  // Cleared first, so a short last record reads as if padded with zeros. The read fails only when
  // no byte at all comes back.
  into.fill(0);
  if (eng_.files.seekFile(doc_, static_cast<int64_t>(record) * RECORD, 0) < 0) return -2;
  const int32_t n = eng_.files.readFile(doc_, into.data(), RECORD);
  return n <= 0 ? -2 : 0;
}

// Record 0: checked, then the summary code and the page set-up.
int MultiMateReader::readSummary() {
  if (readRecord(0, summary_) < 0) return -2;
  const auto s = std::span<const uint8_t>(summary_);
  // Byte 511 must be 3 or more exactly when the variant is 3. mmConvert picks the variant by the
  // same border.
  if (s[507] > 1 || (s[511] >= 3) != (variant_ == 3)) return -1;
  uint8_t scratch[3];
  // Writes a fixed-length field and its closing separator. Bytes below 20h become blanks, so a
  // field cannot put a control byte of the code syntax into its parameters.
  auto text = [&](size_t at, size_t length) {
    for (size_t i = 0; i < length; ++i) io_.putByte(s[at + i] < 0x20 ? ' ' : s[at + i]);
    io_.putByte(IDF_US);
  };
  auto hexAt = [&](size_t at) { wp::writeHexByteParamChecked(io_, s[at], scratch); };
  beginCode(io_, roleCode("summary"));
  // Seven fields of 20 bytes, at 0 to 120, then four of 66 bytes that end at 404. The parameters
  // go out in this fixed order, not by rising offset: the fields at 467, 436, 465, 439 and 451
  // come last.
  for (size_t at = 0; at <= 120; at += 20) text(at, 20);
  for (size_t at : {140, 206, 272, 338}) text(at, 66);
  text(404, 8);
  text(412, 8);
  for (size_t at : {422, 424, 426, 428, 430, 432, 434}) dec(wordAt(s, at));
  dec(s[438]);
  dec(wordAt(s, 440));
  text(442, 8);
  text(453, 1);
  for (size_t at : {454, 455, 456}) hexAt(at);
  text(457, 8);
  for (size_t at = 472; at <= 479; ++at) hexAt(at);
  text(480, 1);
  hexAt(481);
  hexAt(482);
  text(484, 8);
  text(492, 1);
  for (size_t at = 501; at <= 507; ++at) hexAt(at);
  dec(wordAt(s, 508));
  hexAt(510);
  hexAt(511);
  text(467, 1);
  hexAt(436);
  dec(wordAt(s, 465));
  hexAt(439);
  hexAt(451);
  endCode(io_);

  // Read as a signed word, with a negative value taken as 0. formatLine() adds it to both margins.
  leftOffset_ = std::max<int>(static_cast<int16_t>(wordAt(s, 422)), 0);
  // A zero word means the default: page 1 here, and below it a page of 66 lines and 55 text lines.
  const int firstPage = wordAt(s, 428) == 0 ? 1 : wordAt(s, 428);
  const int length = wordAt(s, 434) == 0 ? 66 : wordAt(s, 434);
  const int top = s[451], textLines = s[483] == 0 ? 55 : s[483];
  endnotes_ = (s[482] & 8) != 0;
  noteNumber_ = wordAt(s, 465);
  // The page number goes out as high byte and low byte: page 300 gives 1 and 44.
  decimals(roleCode("page-number-value"), {0, 0, firstPage >> 8, firstPage & 0xFF});
  decimals(roleCode("top-margin"), {0, top});
  // What is left under the text, never below 0. A length of 66 with a top of 6 and 55 text lines
  // leaves 5.
  decimals(roleCode("bottom-margin"), {std::max(length - top - textLines, 0)});
  // Text lines that would run past the page are cut: a length of 66, a top of 10 and 60 text lines
  // give 56.
  decimals(roleCode("page-length"), {0, 0, length, top + textLines > length ? length - top : textLines});
  // Zero writes no code. 6 gives "6" and any other value gives "8".
  if (s[450] != 0) {
    beginCode(io_, roleCode("lines-per-inch"));
    dec(0);
    writeTextParam(io_, s[450] == 6 ? "6" : "8");
    endCode(io_);
  }
  if ((s[436] & 2) != 0) code(roleCode("justify-start"));
  return 0;
}

// The page table and the block links; -2 on a read error, 11 when they do
// not fit their tables (a looping index chain ends there too).
int MultiMateReader::readPageChain() {
  std::array<uint8_t, RECORD> r{};
  if (readRecord(1, r) < 0) return -2;
  // Before variant 3 both tables share record 1: 256 one-byte page entries ended by a zero, then
  // 256 one-byte links. No further records are read.
  if (variant_ != 3) {
    for (size_t n = 0; n < 256 && r[n] != 0; ++n) chain_.pages.push_back(r[n]);
    for (size_t n = 0; n < 256; ++n) chain_.links.push_back(r[256 + n]);
    return 0;
  }
  // Must be taken before the loop, which reads further index records into the same buffer.
  const uint16_t linkStart = wordAt(r, 510);
  size_t entries = 0;
  bool ended = false;
  for (uint16_t record = 1; !ended;) {
    // A record has 254 entries in its first 508 bytes; the word at 508 is the number of the next
    // index record, or FFFFh for none.
    for (size_t n = 0; n < 254; ++n) {
      const uint16_t entry = wordAt(r, 2 * n);
      if (entry == 0 || entry == 0xFFFF) {
        ended = true;
        break;
      }
      // Entries of 1 are counted too although they give no page, so an index chain that loops over
      // them still reaches the limit.
      if (++entries > INDEX_WORDS) return ERR_TOO_LARGE;
      if (entry != 1) chain_.pages.push_back(entry);
    }
    record = wordAt(r, 508);
    if (ended || record == 0xFFFF) break;
    if (readRecord(record, r) < 0) return -2;
  }
  for (uint16_t record = linkStart; record != 0xFFFF;) {
    // Tested before the read, so the table stays within its size: 37 link records fit, and a 38th,
    // or a chain that loops, ends with the error.
    if (chain_.links.size() + 255 > LINK_WORDS) return ERR_TOO_LARGE;
    if (readRecord(record, r) < 0) return -2;
    // A link record holds 255 links and then, at 510, the number of the next link record. Position
    // in the vector is the block number that loadPage() looks up.
    for (size_t n = 0; n < 255; ++n) chain_.links.push_back(wordAt(r, 2 * n));
    record = wordAt(r, 510);
  }
  return 0;
}

// The next page's blocks; false at the end of the document.
bool MultiMateReader::loadPage() {
  if (nextPage_ >= chain_.pages.size()) return false;
  uint16_t block = chain_.pages[nextPage_++];
  page_.clear();
  pageAt_ = 0;
  std::array<uint8_t, RECORD> r{};
  for (size_t blocks = 0;; ++blocks) {
    // blocks counts what is already loaded, so the test also catches links that run in a circle.
    if (blocks == MAX_BLOCKS) eng_.raiseError(ERR_INVALID_DOCUMENT);  // a page of more than 37 blocks
    if (readRecord(block, r) < 0) eng_.raiseError(ERR_READ);
    // The first two bytes of a block's record are not text; the other 510 are added to the page.
    page_.insert(page_.end(), r.begin() + 2, r.end());
    // A block beyond the table counts as the last of its page, just as a link of 1 or FFFFh does.
    const uint16_t link = block < chain_.links.size() ? chain_.links[block] : 1;
    if (link == 1 || link == 0xFFFF) break;
    block = link;
  }
  // A page that opens with FFh has its first two bytes passed over.
  if (!page_.empty() && page_[0] == 0xFF) pageAt_ = 2;
  ++pageCount_;
  // Cleared here, so the new page can write its own break when its end is reached.
  pageBroken_ = false;
  return true;
}

int MultiMateReader::next() {
  // Bytes given back come before any other source. footnote() therefore sets back_ aside while it
  // reads a note.
  if (!back_.empty()) {
    const int b = back_.back();
    back_.pop_back();
    return b;
  }
  // The end of a note gives -1 without loading a page, so the loop over the note ends and the body
  // stays where it was.
  if (note_ != nullptr) return noteAt_ < note_->size() ? (*note_)[noteAt_++] : -1;
  while (pageAt_ >= page_.size()) {
    if (ended_ || !loadPage()) {
      // Kept, so that later calls at the end of the document give -1 again without another load.
      ended_ = true;
      return -1;
    }
  }
  return page_[pageAt_++];
}

// A stop of -1 matches no byte, so the body runs to the end of the input.
void MultiMateReader::convert() { loop(Part::BODY, -1); }

// The byte loop, up to the end of the input or the byte `stop`.
void MultiMateReader::loop(Part part, int stop) {
  for (;;) {
    const int b = next();
    if (b < 0 || b == stop) return;
    // '#' stands for the page number only in a head or foot; in the body and in notes it is plain
    // text.
    if ((part == Part::HEAD || part == Part::FOOT) && b == '#') {
      code(roleCode("page-number"));
      continue;
    }
    // '&' is printable but may open a merge name, so it goes to dispatch() and on to merge().
    if (b >= 0x20 && b <= 0x7E && b != '&') text(static_cast<uint8_t>(b));
    else dispatch(static_cast<uint8_t>(b), part);
  }
}

void MultiMateReader::text(uint8_t b) {
  io_.putByte(b);
  // The test uses the column the character was put in. With a width of 80 the 80th character
  // stays, and the 81st makes the line wrap.
  if (++column_ - 1 > width_) wrap();
}

int MultiMateReader::nextStop() const {
  // The stops rise from left to right as formatLine() collects them, so the first one past the
  // column is the nearest. With none left, a tab moves one column.
  for (int s : stops_)
    if (s > column_) return s;
  return column_ + 1;
}

// The line passed its width: the words after the last blank of the line
// (codes passed over) move to a new line; after an optional hyphen the
// line breaks there. A line without either breaks where it is.
void MultiMateReader::wrap() {
  // Besides the blank and the optional hyphen, the search halts at line, page and column breaks,
  // so words of an earlier line are not pulled down. The unit it halts at is still in the output.
  const TakenBack t = takeBackUntil(
      io_,
      [](const OutputUnit& u) {
        return (!u.isCode && u.byte == ' ') || u.is(roleCode("optional-hyphen")) || u.is(roleCode("soft new-line")) ||
               u.is(roleCode("hard new-line")) || u.is(roleCode("hard page-break")) ||
               u.is(roleCode("soft page-break")) || u.is(roleCode("hard column-break")) ||
               u.is(roleCode("soft column-break")) || u.is(Code::SOFT_HYPHEN_EOL) || u.is(roleCode("columns-start"));
      },
      WRAP_LIMIT);
  const bool blank = t.end == TakeBackEnd::STOP && !t.stop.isCode;
  const bool hyphen = t.end == TakeBackEnd::STOP && t.stop.is(roleCode("optional-hyphen"));
  if (blank) {
    // The blank is still the last byte written; it is removed and the soft new-line takes its
    // place.
    io_.unputByte();
    code(roleCode("soft new-line"));
  } else if (hyphen) {
    // The predicate refuses the first unit and accepts the second, so exactly one unit, the
    // optional hyphen, is taken back. The end-of-line hyphen then replaces it.
    takeBackUntil(io_, [first = true](const OutputUnit&) mutable { return !std::exchange(first, false); }, 16);
    code(Code::SOFT_HYPHEN_EOL);
  }
  const bool moved = blank || hyphen;
  if (moved) writeAgain(io_, t.bytes);
  else {
    // No place to break was found: the bytes go back unchanged and the line ends after them.
    writeAgain(io_, t.bytes);
    code(roleCode("soft new-line"));
  }
  ++linesOnPage_;
  column_ = indent_;
  if (!moved) return;
  // The column of what moved: its printable bytes, tabs to their stops.
  for (size_t i = 0; i < t.bytes.size(); ++i) {
    // A code runs from ESC GS to RS, with its name straight after GS. The whole code is skipped,
    // and a TAB code moves to the next stop of the new line. With an indent of 1, a moved "word"
    // leaves column_ at 5.
    if (t.bytes[i] == IDF_ESC && i + 4 < t.bytes.size() && t.bytes[i + 1] == IDF_GS) {
      const bool tab = t.bytes[i + 2] == 'T' && t.bytes[i + 3] == 'A' && t.bytes[i + 4] == 'B';
      while (i < t.bytes.size() && t.bytes[i] != IDF_RS) ++i;
      if (tab) column_ = nextStop();
      continue;
    }
    ++column_;
  }
}

void MultiMateReader::toggle(uint8_t bit) {
  // The code is chosen from the old state of the bit, so the flip must come after it.
  for (const Toggle& t : TOGGLES)
    if (t.bit == bit) code(attributes_ & bit ? t.off : t.on);
  attributes_ ^= bit;
}

void MultiMateReader::endAttributes() {
  for (const Toggle& t : TOGGLES)
    if (attributes_ & t.bit) code(t.off);
  attributes_ = 0;
}

void MultiMateReader::paragraphEnd() {
  // Centring lasts to the end of the paragraph, so its end code must stand before the new-line.
  if (centring_) code(roleCode("centre-end"));
  centring_ = false;
  code(roleCode("hard new-line"));
  indent_ = column_ = 1;
  ++linesOnPage_;
}

void MultiMateReader::pageEnd() {
  // Zero bytes can follow one another to the end of a page's last block, and each one leads here.
  // Only the first writes a break, and none does after a hard page byte.
  if (pageBroken_) return;
  if (columns_) {
    code(roleCode("soft page-break"));
  } else {
    decimals(roleCode("page-end"), {1});
    code(roleCode("hard page-break"));
  }
  pageBroken_ = true;
  linesOnPage_ = 0;
}

int MultiMateReader::dispatch(uint8_t b, Part part) {
  if (b == '&') {
    merge();
    return 0;
  }
  if (b == 0x00) {
    // In heads, feet and notes a zero byte is dropped.
    if (part == Part::BODY) pageEnd();
    return 0;
  }
  if (b == 0xFF) {
    ffPair(part);
    return 0;
  }
  const Row* row = nullptr;
  for (const Row& r : ROWS)
    if (r.byte == b) {
      row = &r;
      break;
    }
  if (row == nullptr) {
    // An unknown byte below 80h is written as a control character and takes no column; a higher
    // one is an extended character and takes one.
    if (b < 0x80) {
      beginCode(io_, roleCode("control-character"));
      writeHexPair(io_, b);
      endCode(io_);
    } else {
      hexes(roleCode("extended-character"), {b});
      ++column_;
    }
    return 0;
  }
  if (!row->own) beginCode(io_, row->code);
  switch (row->act) {
    case Act::TAB:
      column_ = nextStop();
      break;
    case Act::DECIMAL_TAB: {
      column_ = nextStop();
      // Blanks after a decimal tab are dropped, and the first other byte is given back for the
      // loop.
      int d = next();
      while (d == ' ') d = next();
      unget(d);
      break;
    }
    case Act::PARAGRAPH_END:
      paragraphEnd();
      break;
    case Act::TOGGLE:
      toggle(row->bit);
      break;
    case Act::SUPERSCRIPT:
      // Superscript and subscript bytes act as steps up and down. 18h opens superscript; a
      // following 19h closes it and does not open subscript. A second 18h while superscript is
      // open does nothing.
      if (attributes_ & SUB) toggle(SUB);
      else if (!(attributes_ & SUPER)) toggle(SUPER);
      break;
    case Act::SUBSCRIPT:
      if (attributes_ & SUPER) toggle(SUPER);
      else if (!(attributes_ & SUB)) toggle(SUB);
      break;
    case Act::HARD_PAGE:
      code(row->code);
      // The break is written, so zero bytes in the rest of this page add no other.
      pageBroken_ = true;
      linesOnPage_ = 0;
      column_ = indent_ = 1;
      break;
    case Act::ONE_US:
      io_.putByte(IDF_US);
      break;
    case Act::NONE:
      break;
    case Act::HARD_SPACE:
      ++column_;
      break;
    case Act::FOOTER:
    case Act::HEADER:
      // A head or foot byte inside another head, foot or note is dropped.
      if (part == Part::BODY) runningText(row->act == Act::HEADER);
      break;
    case Act::STYLE_END: {
      std::string digits;
      for (int d = next(); digits.size() < 3; d = next()) {
        if (d < '0' || d > '9') {
          unget(d);
          break;
        }
        digits.push_back(static_cast<char>(d));
        // Leaves before the loop step reads again; otherwise a fourth byte would be taken and
        // lost.
        if (digits.size() == 3) break;
      }
      writeTextParam(io_, digits);
      break;
    }
    case Act::FORMAT_LINE:
      formatLine();
      break;
    case Act::INDENT:
      // Wrapped lines start at this stop too, until the paragraph ends.
      indent_ = column_ = nextStop();
      break;
    case Act::FONT: {
      const int d = next();
      const bool digit = d >= '1' && d <= '9', letter = std::isalpha(d) != 0 && d < 0x80;
      // One byte selects either a pitch by digit or a font by letter. Anything else is not part of
      // the code and goes back to the input.
      if (!digit && !letter) unget(d);
      const int pitch = digit ? PITCHES[d - '1'] : pitch_;
      const int font = letter ? std::toupper(d) - 'A' + 1 : font_;
      // Old pitch and font, then new ones. From pitch 10 and font 0, '5' writes 10, 0, 12, 0 and
      // 'B' writes 10, 0, 10, 2.
      for (int v : {pitch_, font_, pitch, font}) dec(v);
      pitch_ = pitch, font_ = font;
      break;
    }
    case Act::CENTRE:
      centre();
      break;
    case Act::HIDDEN:
      hidden();
      break;
    case Act::SOFT_COLUMN:
    case Act::HARD_COLUMN:
    case Act::FIRST_COLUMN:
      // Outside columns these bytes only end a line: the soft one keeps the indent, the others end
      // the paragraph.
      if (!columns_) {
        if (row->act == Act::SOFT_COLUMN) {
          code(roleCode("soft new-line"));
          column_ = indent_;
          ++linesOnPage_;
        } else {
          paragraphEnd();
        }
        break;
      }
      if (row->act == Act::FIRST_COLUMN) {
        code(roleCode("04h column"));
        columnAt_ = 0;
      } else {
        // With bracketed columns even the soft byte gives a hard column break; even columns keep
        // the difference.
        code(row->act == Act::SOFT_COLUMN && !bracketed_ ? roleCode("soft column-break")
                                                         : roleCode("hard column-break"));
        columnAt_ = columnCount_ > 0 ? (columnAt_ + 1) % columnCount_ : 0;
      }
      column_ = indent_ = 1;
      break;
    case Act::NUMBERING:
      code(row->code);
      break;
    case Act::CROSS_REFERENCE: {
      std::string reference;
      for (int d = next(); d >= 0 && d != 0xC3 && reference.size() < CROSS_REFERENCE_MAX; d = next())
        reference.push_back(static_cast<char>(d));
      writeTextParam(io_, reference);
      break;
    }
  }
  if (!row->own) endCode(io_);
  return 0;
}

void MultiMateReader::ffPair(Part part) {
  const int x = next();
  if (x < 0) return;
  switch (x) {
    case 0x01:
      code(roleCode("underline-start"));
      attributes_ |= UNDERLINE;
      return;
    case 0x03:
      // The one FFh 03h after an FFh 81h or FFh 83h is dropped, since no underline-start was
      // written for that pair.
      if (std::exchange(swallow03_, false)) return;
      code(roleCode("underline-end"));
      attributes_ &= static_cast<uint8_t>(~UNDERLINE);
      return;
    case 0x11:
    case 0x13:
      footnote(part);
      return;
    case 0x21:
    case 0x23:
      lineDrawing(x == 0x21);
      return;
    case 0x81:
    case 0x83:
      code(x == 0x81 ? roleCode("FFh 81h") : roleCode("FFh 83h"));
      swallow03_ = true;
      return;
    default:
      // Any other byte is handled as if FFh had not stood before it.
      if (x >= 0x20 && x <= 0x7E && x != '&') text(static_cast<uint8_t>(x));
      else dispatch(static_cast<uint8_t>(x), part);
  }
}

// Line pieces up to FFh: runs of known pieces as one extended character
// code, an unknown piece as a control character.
void MultiMateReader::lineDrawing(bool underlined) {
  if (underlined) code(roleCode("underline-start"));
  bool run = false;
  int b = next();
  for (; b >= 0 && b != 0xFF; b = next()) {
    const auto* piece = std::find_if(std::begin(LINE_PIECES), std::end(LINE_PIECES),
                                     [b](const auto& p) { return p.first == b; });
    if (piece != std::end(LINE_PIECES)) {
      // Known pieces in a row share one code: 06h 04h 0Ah becomes a single extended-character code
      // with DAh C4h BFh.
      if (!run) beginCode(io_, roleCode("extended-character"));
      run = true;
      hex(piece->second);
    } else {
      // An open run must be closed first, or the control-character code would land inside it.
      if (run) endCode(io_);
      run = false;
      beginCode(io_, roleCode("control-character"));
      writeHexPair(io_, static_cast<uint8_t>(b));
      endCode(io_);
    }
    ++column_;
  }
  if (run) endCode(io_);
  if (underlined) code(roleCode("underline-end"));
  // A 01h or 03h straight after the closing FFh belongs to it and is dropped; any other byte is
  // given back.
  if (b == 0xFF) {
    const int after = next();
    if (after != 0x01 && after != 0x03) unget(after);
  }
}

// '&NAME&': the merge names the reader knows, else the bytes as text.
void MultiMateReader::merge() {
  std::string name;
  for (size_t i = 0; i < 6; ++i) {  // up to five letters and the closing '&'
    const int b = next();
    if (b == '&') {
      std::string upper = name;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<uint8_t>(c)));
      if (upper == "DATE") writeDateTimeCode(io_, DATE_PICTURE);
      else if (upper == "TIME") writeDateTimeCode(io_, TIME_PICTURE_MM);
      else if (upper == "PAGE") code(roleCode("page-number"));
      else if (upper == "LPAGE") code(roleCode("number-of-pages"));
      else {
        // An unknown name goes through text() byte by byte, so it counts columns and can wrap.
        text('&');
        for (char c : name) text(static_cast<uint8_t>(c));
        text('&');
      }
      return;
    }
    // A sixth byte that is not '&' means no known name fits; the longest, LPAGE, has five letters.
    // This byte goes back first, so that it is read after the name.
    if (b < 0x20 || b > 0x7E || i == 5) {  // a control byte ends the name; it keeps its meaning
      unget(b);
      break;
    }
    name.push_back(static_cast<char>(b));
  }
  // Last letter first, so the name is read again in its right order. In "AT&T Corp" the '&' goes
  // out as text and "T Corp" is read anew by the loop.
  for (size_t i = name.size(); i > 0; --i) unget(static_cast<uint8_t>(name[i - 1]));
  text('&');
}

// B3h: the spacing, then the ruler up to AEh.
void MultiMateReader::formatLine() {
  const int b = next();
  // Single spacing is the default, also for an unknown spacing byte. Spacing is kept in half lines
  // and in twips: '2' gives 4 and 480, '+' gives 3 and 360.
  int halfLines = 2, twips = 240;
  if (b == '0') halfLines = 0, twips = 0;
  else if (b >= '1' && b <= '3') halfLines = 2 * (b - '0'), twips = 240 * (b - '0');
  else if (b == '+') halfLines = 3, twips = 360;
  else if (b == '=') halfLines = 5, twips = 600;
  else if (b == 'H' || b == 'h') halfLines = 1, twips = 120;
  else if (b == 'Q' || b == 'q') halfLines = 1, twips = 60;
  std::vector<int> stops;
  std::vector<std::pair<int, int>> bracketed;
  int count = 0, left = 0, even = 0, open = -1;
  for (int d = next(); d >= 0 && d != 0xAE; d = next()) {
    // count is the ruler position from 1. The first character that is not a blank sets the left
    // margin, and the length of the ruler sets the right one.
    ++count;
    if (left == 0 && d != ' ') left = count;
    if (d == 0xAF) stops.push_back(count);
    else if (d == '[') open = count;
    else if (d == ']' && open >= 0) {
      if (bracketed.size() < MAX_NEWSPAPER_COLUMNS) bracketed.emplace_back(open, count);
      open = -1;
    } else if (d >= '2' && d <= '8') {
      even = d - '0';
    }
  }
  left = std::max(left, 1);
  const int right = std::max(count, left);
  if (left != left_ || right != right_) {
    decimals(roleCode("margins"), {1, right_, left + leftOffset_, right + leftOffset_});
  }
  if (stops != stops_) {
    // The leader code is built from the old stops, so stops_ may change only after this.
    const TabBitmap leader = buildTabBitmap(stops_, 1, 20);
    writeTabLeaderCode(io_, leader);
    writeTabBitmapCode(io_, MULTIMATE_TABS, stops, {});
  }
  if (halfLines != halfLines_) {
    decimals(roleCode("line-spacing"), {halfLines_, halfLines, twips});
  }
  // Open columns end at every format line, even one that asks for the same columns, which are then
  // started afresh.
  if (columns_) code(roleCode("columns-end"));
  columns_ = !bracketed.empty() || even > 1;
  bracketed_ = !bracketed.empty();
  if (columns_) {
    beginCode(io_, roleCode("columns"));
    // 2 stands for columns drawn with brackets, each with its own start and width; 1 stands for
    // columns of equal width.
    dec(bracketed_ ? 2 : 1);
    if (bracketed_) {
      dec(static_cast<int>(bracketed.size()));
      for (const auto& [start, end] : bracketed) {
        dec(start);
        dec(end - start + 1);
      }
    } else {
      // The remainder is left at the right: margins 1 and 65 with two columns give 32 each,
      // starting at 1 and 33.
      const int each = std::max((right - left + 1) / even, 1);
      dec(even);
      for (int i = 0; i < even; ++i) {
        dec(left + i * each);
        dec(each);
      }
    }
    endCode(io_);
    code(roleCode("columns-start"));
    columnCount_ = bracketed_ ? static_cast<int>(bracketed.size()) : even;
    columnAt_ = 0;
  }
  // Only now, since the codes above compare with the old values and write some of them.
  left_ = left, right_ = right, halfLines_ = halfLines, stops_ = std::move(stops);
  width_ = std::max(right - left + 1, 1);
  column_ = indent_ = 1;
}

// D7h / 9Fh: a head or foot up to the next such byte.
void MultiMateReader::runningText(bool head) {
  // Attributes open in the body are closed before the head or foot starts, so they do not run into
  // it.
  endAttributes();
  // The line unless one or two digits follow: 2 for a head, and for a foot two past the lines so
  // far, at most 64.
  int line = head ? 2 : std::min(linesOnPage_ + 2, 64);
  const int d = next();
  if (d >= '0' && d <= '9') {
    line = d - '0';
    const int e = next();
    if (e >= '0' && e <= '9') line = line * 10 + (e - '0');
    else unget(e);
  } else {
    unget(d);
  }
  beginCode(io_, head ? roleCode("header-start") : roleCode("footer-start"));
  hex(head ? 0 : 2);
  for (int v : {0, 10, 65, 1, line}) dec(v);
  endCode(io_);
  // loop() moves these for the head's or foot's own text; the body line must go on from where it
  // was.
  const int column = column_, indent = indent_, lines = linesOnPage_;
  column_ = indent_ = 1;
  loop(head ? Part::HEAD : Part::FOOT, head ? 0xD7 : 0x9F);
  column_ = column, indent_ = indent, linesOnPage_ = lines;
  const bool odd = pageCount_ % 2 == 1;
  beginCode(io_, roleCode("running-head-end"));
  // The value depends on whether the count of loaded pages is odd or even: on page 3 a foot writes
  // 10, on page 4 a head writes 16.
  dec(odd ? (head ? 8 : 10) : (head ? 16 : 18));
  hex(6);
  endCode(io_);
}

// FFh 11h/13h and the note's number: the note's characters from the
// footnote file, through the byte loop.
void MultiMateReader::footnote(Part part) {
  // The number is read before the depth test, so its bytes do not turn up as text when the note is
  // dropped.
  const int number = next();
  const int second = next();
  if (second != 0 && second != 0xFF) unget(second);  // a further reference, read next
  if (part == Part::NOTE || noteDepth_ >= NOTE_DEPTH) {
    eng_.raiseError(WARN_POSSIBLE_ERROR);  // a note inside a note is dropped
    return;
  }
  if (noteFile_ == -2) {
    const std::string& document = eng_.options.document;
    const size_t slash = document.find_last_of("\\/:");
    const std::string name = document.substr(slash == std::string::npos ? 0 : slash + 1);
    const size_t dot = name.find_last_of('.');
    // The note file has the document's name with the last extension replaced: REPORT.DOC leads to
    // REPORT.fnt, or REPORT.fnx for variant 3. A name without a dot is used whole.
    noteFile_ = openCompanionFile(eng_.files, document, name.substr(0, dot) + (variant_ == 3 ? ".fnx" : ".fnt"));
    if (noteFile_ >= 0) {
      // Four bytes and then entries of 14 bytes: 130 of them in 1824 bytes, 256 in 3588.
      noteHeader_.assign(variant_ == 0 ? 1824 : 3588, 0);
      const int32_t n = eng_.files.readFile(noteFile_, noteHeader_.data(), static_cast<uint32_t>(noteHeader_.size()));
      // An incomplete header is emptied, so the search below finds nothing and the notes come out
      // without text.
      if (n != static_cast<int32_t>(noteHeader_.size())) noteHeader_.clear();
    }
  }
  std::vector<uint8_t> pairs;
  // An entry has its kind at 0, the note number at 2, the text offset at 8 as low and high word,
  // and the length at 12. An entry with kind and number both zero ends the list.
  for (size_t at = 4; number >= 0 && at + 14 <= noteHeader_.size(); at += 14) {
    const std::span<const uint8_t> h(noteHeader_);
    const uint16_t kind = wordAt(h, at), n = wordAt(h, at + 2);
    if (kind == 0 && n == 0) break;
    if (kind != 1 || n != number) continue;
    const uint32_t offset = static_cast<uint32_t>(wordAt(h, at + 8) | wordAt(h, at + 10) << 16);
    const uint16_t length = wordAt(h, at + 12);
    // The length counts characters, and each is stored with an attribute byte, hence twice as many
    // bytes.
    pairs.assign(2u * length, 0);
    // The offset counts from the end of the header, not from the start of the file.
    if (eng_.files.seekFile(noteFile_, static_cast<int64_t>(offset) + static_cast<int64_t>(noteHeader_.size()), 0) < 0)
      pairs.clear();
    else
      pairs.resize(static_cast<size_t>(std::max(eng_.files.readFile(noteFile_, pairs.data(),
                                                                    static_cast<uint32_t>(pairs.size())), 0)));
    break;
  }
  if (centring_) code(roleCode("centre-end"));
  // An estimate from the character count: 200 characters at width 80 give 2 lines, and a short or
  // empty note gives 1.
  const int lines = std::max(static_cast<int>(pairs.size() / 2) / width_, 1);
  beginCode(io_, roleCode("footnote"));
  for (int v : {endnotes_ ? 2 : 0, noteNumber_ >> 8 & 0xFF, noteNumber_ & 0xFF, lines >> 8 & 0xFF, lines & 0xFF, 0})
    hex(v);
  if (!endnotes_) {
    hex(2);
    hex(1);
  }
  hex(0xFF);
  dec(1);
  dec(width_);
  hex(0x8D);
  endCode(io_);
  // Counted even when no text was found, so the numbers of later notes still match their
  // references.
  ++noteNumber_;
  // The characters, with their attributes as codes.
  std::vector<uint8_t> characters;
  characters.reserve(pairs.size());
  uint8_t underline = 0;
  for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
    const uint8_t attribute = pairs[i + 1];
    // The attributes become the bytes the body uses, so that loop() can convert them: C1h for a
    // hard page, FFh 01h and FFh 03h around underlining.
    if ((attribute & 0x10) != 0) characters.push_back(0xC1);
    if (attribute == 1 && !underline) characters.insert(characters.end(), {0xFF, 0x01}), underline = 1;
    if (attribute == 3 && underline) characters.insert(characters.end(), {0xFF, 0x03}), underline = 0;
    characters.push_back(pairs[i]);
  }
  // Underlining still open at the end of the note is closed within it.
  if (underline) characters.insert(characters.end(), {0xFF, 0x03});
  const int column = column_, indent = indent_;
  // Bytes given back belong to the text around the note, and would otherwise be read as its first
  // characters.
  const std::vector<uint8_t> back = std::exchange(back_, {});
  const std::vector<uint8_t>* outer = std::exchange(note_, &characters);
  const size_t outerAt = std::exchange(noteAt_, 0);
  const bool swallow = std::exchange(swallow03_, false);
  ++noteDepth_;
  column_ = indent_ = 1;
  loop(Part::NOTE, -1);
  --noteDepth_;
  // note_ points at a local vector, so it must be set back before this method returns.
  note_ = outer, noteAt_ = outerAt, back_ = back, swallow03_ = swallow;
  column_ = column, indent_ = indent;
  code(roleCode("footnote-end"));
}

// 13h ... 13h: an index entry ("IX " or "PX ") or hidden text.
void MultiMateReader::hidden() {
  std::string text;
  for (int d = next(); d >= 0 && d != 0x13 && text.size() < HIDDEN_MAX; d = next()) text.push_back(static_cast<char>(d));
  // The three-letter mark is compared in capitals, so "ix " counts too.
  std::string head = text.substr(0, 3);
  for (char& c : head) c = static_cast<char>(std::toupper(static_cast<uint8_t>(c)));
  if (head == "IX " || head == "PX ") {
    beginCode(io_, roleCode("index-entry"));
    hex(0x20);
    for (char c : std::string_view(text).substr(3)) {
      const auto b = static_cast<uint8_t>(c);
      // ';' separates the parts of an entry: "IX Ships;Sails" gives Ships and Sails, each closed
      // by the separator.
      io_.putByte(c == ';' ? IDF_US : b < 0x20 ? ' ' : b);
    }
    io_.putByte(IDF_US);
    endCode(io_);
    code(roleCode("index-entry-end"));
    return;
  }
  beginCode(io_, roleCode("hidden-text"));
  writeTextParam(io_, text);
  endCode(io_);
}

void MultiMateReader::centre() {
  // A second centre byte before the paragraph ends closes the first one, so the codes stay paired.
  if (centring_) code(roleCode("centre-end"));
  // The middle parameter is the centre column: a width of 80 gives 41.
  decimals(roleCode("centre-start"), {0, (width_ + 1) / 2 + 1, 10});
  centring_ = true;
}

// A final hard page code goes; columns end.
void MultiMateReader::finish() {
  // Takes back exactly one unit, the last one written. The limit of 6 is the length of a hard page
  // code: ESC, GS, HNP, RS.
  const TakenBack last =
      takeBackUntil(io_, [first = true](const OutputUnit&) mutable { return !std::exchange(first, false); }, 6);
  const bool finalPage = last.bytes.size() == 6 && last.bytes[0] == IDF_ESC && last.bytes[1] == IDF_GS &&
                         std::string_view(reinterpret_cast<const char*>(last.bytes.data()) + 2, 3) == "HNP" &&
                         last.bytes[5] == IDF_RS;
  // Anything other than a hard page code goes back as it was.
  if (!finalPage) writeAgain(io_, last.bytes);
  if (columns_) code(roleCode("columns-end"));
}

}  // namespace

int mmConvert(Engine& eng, int argc, char** argv) {
  eng.parseCommandLine(argc, argv);
  const std::string& v = eng.options.variant;
  // The variant from the command line; "0", "1" and anything unknown share variant 0. readHeader
  // may replace it from the file itself.
  int variant = v == "2" ? 2 : v == "3" ? 3 : 0;
  const char* title = v == "0"   ? "MultiMate Ver. 3.31"
                      : v == "1" ? "MultiMate Ver. 3.61"
                      : v == "2" ? "MultiMate Ver. 3.70"
                      : v == "3" ? "MultiMate Ver. 3.80"
                                 : "";
  int document = -1;
  // Keeps the handle and settles the variant, both of which convert reads through its captures, so
  // it has to run first.
  auto readHeader = [&](int handle) {
    document = handle;
    std::array<uint8_t, FIRST_READ> first{};
    if (eng.files.readFile(document, first.data(), FIRST_READ) != static_cast<int32_t>(FIRST_READ))
      return static_cast<int>(ERR_INVALID_DOCUMENT);
    // Byte 1028 is the third text byte of record 2, after its two leading bytes. Only when these
    // marks fit does the file decide the variant; otherwise the command line stands.
    if (first[0] >= 0x20 && first[0] <= 0x7F && first[507] <= 1 &&
        (first[1028] == 0xB1 || first[1028] == 0xB3 || first[510] == 1))
      variant = first[420] == 7 ? (first[511] > 2 ? 3 : 2) : 0;
    return 0;
  };
  auto convert = [&] {
    MultiMateReader reader(eng, variant, document);
    if (const int rc = reader.readSummary(); rc != 0) eng.raiseError(rc == -2 ? ERR_READ : ERR_INVALID_DOCUMENT);
    // A positive result is already an exit code and is passed on; a negative one means the read
    // failed.
    if (const int rc = reader.readPageChain(); rc != 0) eng.raiseError(rc < 0 ? ERR_READ : rc);
    reader.convert();
    reader.finish();
  };
  runReaderFrame(eng, {.title = title,
                       .ioBuffer = BUFFER_SIZE,
                       .readHeader = readHeader,
                       .convert = convert,
                       .sourceFormat = MULTIMATE_SOURCE_FORMAT,
                       .readsDocumentItself = true});
}

}  // namespace vxr::conv::doswp
