// The Ami Pro document's sections: the "[Embedded]" index found from the
// end of the file, and the readers of the styles, layouts, header and
// footer, frames and contents names.
#include <algorithm>
#include <cstring>

#include "convert/other/amipro_internal.h"

namespace vxr::conv::other::ami {

namespace {

constexpr int MAX_INDEX_HOPS = 64;  // the "[Embedded]" offsets chain back at most so often

// Only the first 21 names can be matched: the last two are read over like
// any name that is not in the table.
constexpr const char* SECTION_NAMES[] = {"ver",   "sty",     "files",  "recfiles",  "toc",    "desc",
                                         "prn",   "stpg",    "lang",   "fopts",     "lnopts", "docopts",
                                         "tag",   "lay",     "hrght",  "frght",     "edoc",   "rght",
                                         "frm",   "txt",     "charset", "revisions", "Embedded"};
// readSections compares a name with the entries below this count, while isSectionLine goes through
// the whole table. So "[revisions]" right after a style ends that style, and readSections then
// passes over it.
constexpr size_t MATCHED_SECTIONS = 21;

// Reads leading spaces, one optional sign, then digits up to the first other character: " -12x"
// gives -12. Text without digits gives 0, which callers cannot tell from a stored zero.
int32_t parseNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Held at the limit on every digit, so a digit string of any length cannot overflow the 64-bit
    // value; the sign is applied afterwards, which makes -2147483647 the lowest result.
    if (value > INT32_MAX) value = INT32_MAX;
  }
  return static_cast<int32_t>(negative ? -value : value);
}

std::string cut(std::string text, size_t length) {
  if (text.size() > length) text.resize(length);
  return text;
}

// Lines of the document read straight from its handle, from a position on.
class RawLines {
 public:
  RawLines(FileLayer& files, int handle) : files_(files), handle_(handle) {}
  bool seek(int64_t position) {
    // The block still holds bytes from the old position, so it is emptied and the next get() reads
    // from the new one.
    have_ = at_ = 0;
    return files_.seekFile(handle_, position, 0) == position;
  }
  // Hands out bytes from a 512-byte block and refills it when used up; the end of the file and a
  // failed read both give -1.
  int get() {
    if (at_ == have_) {
      const int32_t n = files_.readFile(handle_, block_, sizeof block_);
      if (n <= 0) return -1;
      have_ = static_cast<size_t>(n);
      at_ = 0;
    }
    return block_[at_++];
  }
  // Tabs are dropped, and characters beyond LINE - 1 are read but not kept, so a long line still
  // counts as one. False comes only when no byte was left at the start; an empty line is true. A
  // lone LF ends a line here, unlike in Reader::readLine.
  bool line(std::string& out) {
    out.clear();
    int c = get();
    if (c < 0) return false;
    for (; c >= 0 && c != '\r' && c != '\n'; c = get())
      if (c != '\t' && out.size() < LINE - 1) out.push_back(static_cast<char>(c));
    // Stepping back works across a block boundary too: the byte just fetched lies in the current
    // block, so at_ is at least 1.
    if (c == '\r') {
      // an LF after the CR belongs to this line
      if ((c = get()) >= 0 && c != '\n') --at_;
    }
    return true;
  }

 private:
  FileLayer& files_;
  int handle_;
  uint8_t block_[512];
  size_t have_ = 0, at_ = 0;
};

// The 8 characters at a position as a decimal offset; -1 when they cannot be read.
int64_t offsetAt(RawLines& raw, int64_t position) {
  if (position < 0 || !raw.seek(position)) return -1;
  std::string digits;
  for (int i = 0; i < 8; ++i) {
    const int c = raw.get();
    if (c < 0) return -1;
    digits.push_back(static_cast<char>(c));
  }
  return parseNumber(digits);
}

// Splits at spaces; a run of spaces, or spaces at either end, makes no empty word.
std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    const size_t from = i;
    while (i < line.size() && line[i] != ' ') ++i;
    if (i > from) out.push_back(line.substr(from, i - from));
  }
  return out;
}

// "[name]" of a section the reader knows.
bool isSectionLine(const std::string& line) {
  // The length test comes first because front() and back() need a character, and it also refuses
  // "[]".
  if (line.size() < 3 || line.front() != '[' || line.back() != ']') return false;
  const std::string name = line.substr(1, line.size() - 2);
  return std::any_of(std::begin(SECTION_NAMES), std::end(SECTION_NAMES), [&](const char* n) { return name == n; });
}

}  // namespace

// Anything but a digit only separates the numbers, a minus sign included: "a12,-3" gives 12 and 3.
// A run too large for 32 bits is held at INT32_MAX.
std::vector<int32_t> digitRuns(std::string_view text) {
  std::vector<int32_t> out;
  for (size_t i = 0; i < text.size();) {
    if (text[i] < '0' || text[i] > '9') {
      ++i;
      continue;
    }
    int64_t v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) v = std::min<int64_t>(v * 10 + (text[i] - '0'), INT32_MAX);
    out.push_back(static_cast<int32_t>(v));
  }
  return out;
}

// ---- the line reader

bool Reader::readLine(std::string& line, size_t max) {
  // Returns at most max - 1 characters, without tabs. Only CR, with or without LF, ends a line; an
  // LF on its own is kept as a character. The last line of the input counts even without a line
  // end, so false means there was nothing left to read.
  line.clear();
  int c = get();
  if (c < 0) return false;
  for (;; c = get()) {
    if (c < 0) return true;
    if (c == '\r') {
      const int d = get();
      if (d != '\n') unget(d);
      return true;
    }
    if (c == '\t') continue;
    line.push_back(static_cast<char>(c));
    // With max 3, "ab" and its CR LF are taken together, otherwise the next call would return a
    // false empty line. Of "abcd" this call returns "ab" and the next one starts at "c".
    if (line.size() >= max - 1) {
      // A line of just that length ends here; a longer one goes on next time.
      const int d = get();
      if (d == '\r') {
        const int e = get();
        if (e != '\n') unget(e);
      } else {
        unget(d);
      }
      return true;
    }
  }
}

// Uses up one line whatever it holds; a line without a number and the end of the input both give
// 0.
int32_t Reader::readNumber(size_t max) {
  std::string line;
  if (!readLine(line, max)) return 0;
  return parseNumber(line);
}

void Reader::skipLines(int count) {
  std::string line;
  for (int i = 0; i < count && readLine(line); ++i) {
  }
}

// Compares whole lines and consumes the one that matches, the stop line too, so the reader stands
// behind it in either case.
bool Reader::searchLine(std::string_view found, std::string_view stop) {
  std::string line;
  while (readLine(line)) {
    if (line == found) return true;
    if (line == stop) return false;
  }
  return false;
}

// Stops at a '[' anywhere, not just at a line start, and puts it back for the caller to read.
bool Reader::skipToSection() {
  for (int c; (c = get()) >= 0;) {
    if (c == '[') {
      unget(c);
      return true;
    }
  }
  return false;
}

// Copies lines into a new virtual buffer up to and including the line equal to last, each ended by
// CR LF: "abc" and ">" become "abc\r\n>\r\n". Input that ends early keeps what was read. The open
// slot passes to the caller; -1 means no line came before last.
int Reader::storeLines(std::string_view last, uint32_t size, size_t lineLength) {
  const int slot = eng.buffers.openVirtualBuffer(size);
  if (slot < 0) eng.raiseError(ERR_NO_MEMORY);
  bool other = false;
  std::string line;
  while (readLine(line, lineLength)) {
    eng.buffers.putBufferBytes(slot, line.data(), static_cast<uint32_t>(line.size()));
    eng.buffers.putBufferBytes(slot, "\r\n", 2);
    if (line == last) break;
    other = true;
  }
  if (!other) {
    eng.buffers.closeVirtualBuffer(slot);
    return -1;
  }
  return slot;
}

void Reader::readTabs(std::vector<AmiTab>& tabs, size_t bound) {
  const int32_t count = readNumber(LONG_NUMBER_LINE);
  // Stops beyond the bound are left to the skip to the next section.
  for (int32_t i = 0; i < count && tabs.size() < bound; ++i) {
    AmiTab t;
    t.type = readNumber(LONG_NUMBER_LINE);
    t.position = readNumber(LONG_NUMBER_LINE);
    tabs.push_back(t);
  }
}

// ---- the sections

int Reader::readSections(int handle) {
  // Must come before the sections: a picture frame is matched against doc.pictures, which this
  // call fills.
  readEmbeddedIndex(handle);
  std::string name;
  for (;;) {
    if (!skipToSection()) return -1;
    get();  // the '['
    name.clear();
    int c;
    while ((c = get()) >= 0 && c != ']' && c != '\r' && c != '[')
      if (name.size() < AMI_NAME_LENGTH) name.push_back(static_cast<char>(c));
    if (c < 0) return -1;
    // A '[' inside a name starts a new one, so "[a[tag]" is still recognised as "tag". A name cut
    // off by CR is given up.
    if (c == '[') unget(c);
    if (c != ']') continue;
    size_t which = MATCHED_SECTIONS;
    for (size_t i = 0; i < MATCHED_SECTIONS; ++i)
      if (name == SECTION_NAMES[i]) which = i;
    const std::string_view matched = which < MATCHED_SECTIONS ? SECTION_NAMES[which] : "";
    // The document text starts here: the CR LF after the heading is taken so that it does not show
    // up as an empty line, and 0 tells the caller the text was reached. Running out of input
    // before this heading gives -1.
    if (matched == "edoc") {
      const int cr = get();
      if (cr == '\r') {
        const int lf = get();
        // Put back in reverse, LF place first and CR second, so that they are read again in their
        // old order.
        if (lf != '\n') {
          unget(lf);
          unget(cr);
        }
      } else {
        unget(cr);
      }
      return 0;
    }
    // Each reader may stop anywhere in its section, because the loop looks for the next '['. A
    // section without a reader is passed over in the same way. Once a header or footer is present,
    // later ones are ignored.
    if (matched == "toc") readTocSection();
    else if (matched == "tag") readStyleSection();
    else if (matched == "lay") readLayoutSection();
    else if (matched == "hrght" && !doc.header.present) readRunningHead(doc.header, 1);
    else if (matched == "frght" && !doc.footer.present) readRunningHead(doc.footer, 2);
    else if (matched == "frm") readFrameSection();
  }
}

void Reader::readEmbeddedIndex(int handle) {
  FileLayer& files = eng.files;
  // Remembers where the handle stands, since the seeks below move it; it is set back before
  // returning.
  const int64_t keep = files.seekFile(handle, 0, 1);
  const int64_t size = files.seekFile(handle, 0, 2);
  // The last offset starts ten bytes before the end, so a shorter file cannot hold one.
  if (keep < 0 || size < 10) {
    if (keep >= 0) files.seekFile(handle, keep, 0);
    return;
  }
  RawLines raw(files, handle);
  std::string line;
  bool found = false;
  // In a file of 5000 bytes the first offset is read at 4990. If it says 4000 and the line there
  // is not "[Embedded]", the next one is read at 3990, and so on back.
  int64_t offset = offsetAt(raw, size - 10), last = size;
  // Each offset must lie before the one that named it, or the chain could
  // come back to itself.
  for (int hop = 0; hop < MAX_INDEX_HOPS && offset > 0 && offset < last; ++hop) {
    if (!raw.seek(offset) || !raw.line(line)) break;
    if (line == "[Embedded]") {
      found = true;
      break;
    }
    if (offset < 10) break;
    last = offset;
    offset = offsetAt(raw, offset - 10);
  }
  // The size is tested before a line is read, and a line starting with '[' ends the index. Each
  // entry is object number, type, offset and size; a line with fewer than four words, such as an
  // empty one, is skipped.
  while (found && doc.pictures.size() < AMI_MAX_PICTURES && raw.line(line) && (line.empty() || line[0] != '[')) {
    const std::vector<std::string> w = words(line);
    if (w.size() < 4) continue;
    AmiPictureFrame p;
    p.object = parseNumber(w[0]);
    p.type = cut(w[1], 15);
    // Negative numbers become 0 before the cast, which would otherwise turn -1 into 4294967295.
    const int64_t at = parseNumber(w[2]), length = parseNumber(w[3]);
    p.offset = static_cast<uint32_t>(std::max<int64_t>(at, 0));
    p.size = static_cast<uint32_t>(std::max<int64_t>(length, 0));
    doc.pictures.push_back(p);
  }
  files.seekFile(handle, keep, 0);
}

// The fields are known only by their line position. Every call here uses up lines even where its
// value is dropped, so removing or adding one shifts all the fields after it.
void Reader::readStyleSection() {
  if (doc.styles.size() >= AMI_MAX_STYLES) return;
  styleSectionSeen = true;
  AmiStyle s;
  std::string line;
  // readSections stopped right after the ']', so this first line is just the rest of the heading;
  // the name is on the second.
  readLine(line);
  readLine(line);
  s.name = cut(line, AMI_NAME_LENGTH);
  readNumber();
  readLine(line);
  readLine(line);
  s.font = cut(line, 30);
  s.height = readNumber();
  readNumber();
  s.attributes = static_cast<uint32_t>(readNumber(LONG_NUMBER_LINE));
  readLine(line);
  s.alignment = readNumber();
  readNumber();
  s.leftIndent = readNumber(LONG_NUMBER_LINE);
  s.firstIndent = readNumber(LONG_NUMBER_LINE);
  s.rightIndent = readNumber(LONG_NUMBER_LINE);
  readLine(line);
  readNumber();
  s.lineSpacing = readNumber(LONG_NUMBER_LINE);
  readNumber();
  s.spaceBefore = readNumber(LONG_NUMBER_LINE);
  s.spaceAfter = readNumber(LONG_NUMBER_LINE);
  skipLines(2);
  readLine(line);
  readNumber();
  readLine(line);
  skipLines(10);
  readLine(line);
  skipLines(2);
  readLine(line);
  s.numbering = cut(line, 30);
  readNumber();
  s.numberingWidth = readNumber(LONG_NUMBER_LINE);
  skipLines(2);
  skipLines(3);
  // The numbering format and the tab stops; a style without either may be
  // followed at once by the next style.
  const bool more = readLine(line);
  // After the format numbers and three short lines, one more line is read, so that in both cases
  // the test below sees the line before the tab count.
  if (more && line == "[nfmt]") {
    for (int32_t& v : s.numberingFormat) v = readNumber();
    readLine(line, 3);
    readLine(line, 3);
    readLine(line, 4);
    readLine(line);
  }
  if (more && isSectionLine(line)) {
    // The next section follows at once: it is read again.
    unget('\n');
    // Pushed back from the end to the front, line end first, so that readSections meets the
    // heading again from its '['. A line that is no heading is dropped, and the tab count is read
    // from the next.
    unget('\r');
    for (auto it = line.rbegin(); it != line.rend(); ++it) unget(static_cast<uint8_t>(*it));
  } else if (more) {
    readTabs(s.tabs, AMI_MAX_TABS);
  }
  doc.styles.push_back(std::move(s));
}

void Reader::readLayoutSection() {
  if (doc.layouts.size() >= AMI_MAX_LAYOUTS) return;
  layoutSectionSeen = true;
  AmiLayout l;
  std::string line;
  // As in a style, the first line is the rest of the heading and the second holds the name.
  readLine(line);
  readLine(line);
  l.name = cut(line, 12);
  l.flags = readNumber(LONG_NUMBER_LINE);
  readLine(line);
  readPageAndColumns(l, 1);
  doc.layouts.push_back(std::move(l));
}

// Serves both the "[lay]" sections and the "[frmlay]" part of a header or footer; gapLines is the
// number of extra lines between the right margin and the five skipped ones, 1 and 0 respectively.
void Reader::readPageAndColumns(AmiLayout& l, int gapLines) {
  l.pageLength = readNumber(LONG_NUMBER_LINE);
  l.pageWidth = readNumber(LONG_NUMBER_LINE);
  readNumber();
  l.left = readNumber(LONG_NUMBER_LINE);
  l.bottom = readNumber(LONG_NUMBER_LINE);
  readNumber();
  l.top = readNumber(LONG_NUMBER_LINE);
  l.right = readNumber(LONG_NUMBER_LINE);
  for (int i = 0; i < gapLines; ++i) readNumber();
  skipLines(5);
  const int32_t columns = readNumber();
  // A header or footer can have several "[frmlay]" parts read into the same layout; without this
  // their columns would pile up.
  l.columns.clear();
  for (int32_t i = 0; i < columns && l.columns.size() < AMI_MAX_COLUMNS; ++i) {
    AmiColumn c;
    c.left = readNumber(LONG_NUMBER_LINE);
    c.right = readNumber(LONG_NUMBER_LINE);
    readTabs(c.tabs, AMI_MAX_COLUMN_TABS);
    l.columns.push_back(std::move(c));
  }
}

// Takes each "[frmlay]" into the head's layout, the last one winning, until "[txt]" starts the
// text. If the input ends first, the head gets no text and is not marked present.
void Reader::readRunningHead(AmiRunningHead& head, int furtherLines) {
  for (;;) {
    std::string line;
    bool layoutNext = false, textNext = false;
    while (readLine(line)) {
      if ((layoutNext = line == "[frmlay]") || (textNext = line == "[txt]")) break;
    }
    if (textNext) break;
    if (!layoutNext) return;
    readNumber();
    readPageAndColumns(head.layout, 0);
  }
  // The text, up to the '>' that no '<' matches.
  if (head.buffer >= 0) eng.buffers.closeVirtualBuffer(head.buffer);
  head.buffer = eng.buffers.openVirtualBuffer(HEAD_BUFFER);
  if (head.buffer < 0) eng.raiseError(ERR_NO_MEMORY);
  // Counts the open '<': in "a<b<c>d>e>" the first two '>' bring the depth from 2 back to 0, and
  // the third ends the text. The text flag is set only by an ASCII letter or digit outside all
  // brackets, so a head of nothing but tags, blanks or punctuation is dropped.
  int depth = 0;
  bool text = false;
  for (int c; (c = get()) >= 0;) {
    if (c == '>' && depth == 0) break;
    if (c == '<') ++depth;
    else if (c == '>') --depth;
    else if (depth == 0 && ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) text = true;
    eng.buffers.putBufferByte(c, head.buffer);
  }
  if (text) {
    eng.buffers.putBufferByte('>', head.buffer);
    head.present = true;
  } else {
    eng.buffers.closeVirtualBuffer(head.buffer);
    head.buffer = -1;
  }
  std::string line;
  // A "[repfrm]" counts only within the first furtherLines lines after the text: one for a header,
  // two for a footer.
  for (int i = 0; i < furtherLines && readLine(line); ++i) {
    if (line != "[repfrm]") continue;
    if (head.buffer < 0) {
      head.buffer = eng.buffers.openVirtualBuffer(HEAD_BUFFER);
      if (head.buffer < 0) eng.raiseError(ERR_NO_MEMORY);
    }
    // The frame is read here as an ordinary one, and its mark goes into the head's buffer. A head
    // without text gets a new buffer for it, so a frame alone is enough to make the head present.
    eng.buffers.putBufferBytes(head.buffer, "<:h<*->>", 8);
    readFrameSection();
    eng.buffers.putBufferByte('>', head.buffer);
    head.present = true;
    break;
  }
}

// Coming from readSections, the first number is the rest of the heading line; after "[repfrm]" it
// is a whole line of its own. The flags then choose the kind in order, text before table before
// picture, so a frame with both 0x200 and 0x4 is read as text.
void Reader::readFrameSection() {
  readNumber();
  const int32_t anchor = readNumber();
  const auto flags = static_cast<uint32_t>(readNumber(LONG_NUMBER_LINE));
  // Only frames with this flag have their identifier read; for the others those lines are left to
  // the search for "[frmlay]".
  const bool identified = (flags & 0x8) != 0;
  std::string line;
  if (flags & 0x200) {
    if (doc.textFrames.size() >= AMI_MAX_FRAMES) return;
    AmiTextFrame f;
    f.anchor = anchor;
    f.place.first = readNumber(LONG_NUMBER_LINE);
    f.place.second = readNumber(LONG_NUMBER_LINE);
    if (identified) {
      skipLines(9);
      f.identifier = readNumber();
    }
    if (!searchLine("[frmlay]", "[txt]")) return;
    f.place.third = readNumber(LONG_NUMBER_LINE);
    f.place.fourth = readNumber(LONG_NUMBER_LINE);
    if (!searchLine("[txt]", ">")) return;
    // The frame takes over the buffer slot, which is -1 when the frame holds no line before its
    // ">"; the frame is kept even then.
    f.buffer = storeLines(">", FRAME_BUFFER, FRAME_TEXT_LINE);
    doc.textFrames.push_back(f);
  } else if (flags & 0x4) {
    if (doc.tables.size() >= AMI_MAX_FRAMES) return;
    AmiTableFrame t;
    t.anchor = anchor;
    t.place.first = readNumber(LONG_NUMBER_LINE);
    t.place.second = readNumber(LONG_NUMBER_LINE);
    skipLines(5);
    t.border = readNumber();
    if (identified) {
      skipLines(3);
      t.identifier = readNumber();
    }
    if (!searchLine("[frmlay]", "[tbl]")) return;
    // Stored relative to the first value, unlike in the other frame kinds: 9360 read with a first
    // value of 1440 gives 7920.
    t.place.third = readNumber(LONG_NUMBER_LINE) - t.place.first;
    t.place.fourth = readNumber(LONG_NUMBER_LINE);
    if (!searchLine("[tbl]", "[tble]")) return;
    readLine(line);
    const std::vector<std::string> w = words(line);
    // One line holds these values in this order; if it has fewer words, the remaining fields keep
    // their initial values.
    int32_t* values[] = {&t.rows, &t.columns, &t.rowHeight, &t.unused, &t.columnWidth, &t.gap};
    for (size_t i = 0; i < std::size(values) && i < w.size(); ++i) *values[i] = parseNumber(w[i]);
    t.buffer = storeLines("[tble]", FRAME_BUFFER, LINE);
    doc.tables.push_back(t);
  } else if (flags >> 16 & 0x2000) {
    // The flag tested in the upper half is 0x20000000 in the whole number, which still fits the
    // signed range readNumber can return.
    AmiPlace place;
    place.first = readNumber(LONG_NUMBER_LINE);
    place.second = readNumber(LONG_NUMBER_LINE);
    int32_t identifier = -1;
    if (identified) {
      skipLines(9);
      identifier = readNumber();
    }
    if (!searchLine("[frmlay]", "[isd]")) return;
    place.third = readNumber(LONG_NUMBER_LINE);
    place.fourth = readNumber(LONG_NUMBER_LINE);
    if (!searchLine("[isd]", "[edoc]")) return;
    readLine(line);
    // Joins all digits of the line, wherever they stand, so "a1b2" names object 12 and a line
    // without digits object 0.
    std::string digits;
    for (char c : line)
      if (c >= '0' && c <= '9' && digits.size() < 15) digits.push_back(c);
    const int32_t object = parseNumber(digits);
    // Only the first index entry with this number is placed. A frame whose object the index lacks
    // leaves no trace, and a later frame for the same object replaces the place.
    for (AmiPictureFrame& p : doc.pictures) {
      if (p.object != object) continue;
      p.place = place;
      p.identifier = identifier;
      p.anchor = anchor;
      p.placed = true;
      break;
    }
  }
}

void Reader::readTocSection() {
  std::string line;
  readLine(line);
  // One name a line; if the input ends early, the remaining names become empty, since readLine
  // clears the line before it fails.
  for (std::string& name : doc.tocNames) {
    readLine(line);
    name = cut(line, 30);
  }
}

// Fills in one style and one layout where the document gave none. It tests for empty lists, so it
// has to run after the sections are read.
void Reader::addDefaults() {
  if (doc.styles.empty()) {
    AmiStyle s;
    s.name = "Body Text";
    s.font = "Tms Rmn";
    s.height = 220;
    s.lineSpacing = 144;
    s.attributes = 0xC000;
    s.numbering = "0";
    doc.styles.push_back(s);
  }
  if (doc.layouts.empty()) {
    AmiLayout l;
    l.name = "Standard";
    l.flags = 513;
    l.pageLength = 15840;
    l.pageWidth = 12240;
    l.left = l.bottom = l.top = l.right = 1440;
    AmiColumn c;
    c.left = 1440;
    c.right = 9360;
    // Thirteen stops, 720 apart, the last exactly on the column's right edge.
    for (int32_t at = 720; at <= 9360; at += 720) c.tabs.push_back({1, at});
    l.columns.push_back(c);
    doc.layouts.push_back(l);
  }
}

}  // namespace vxr::conv::other::ami
