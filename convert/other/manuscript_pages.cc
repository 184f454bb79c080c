// The second pass: a state machine over the marks of the temporary stream.
// Output that may have to move (a kept block, a note's text) is held in
// memory until its place is known; everything else goes straight out.
#include "convert/other/manuscript_pages.h"

#include <algorithm>
#include <vector>

#include "convert/doswp/tab_bitmap.h"
#include "convert/engine/exit_codes.h"
#include "convert/engine/role_crosswalk.h"

namespace vxr::conv::other {

namespace {

// A kept block's held output beyond this, once it has been moved (it moves
// once at most), is written out: memory stays bounded on a huge block.
constexpr size_t KEEP_HOLD_MOST = 1u << 20;
constexpr int NOTE_DEPTH_MOST = 8;

class Pages {
 public:
  Pages(Streams& io, const PageSetup& setup) : io_(io), setup_(setup) {}
  int run();

  // The output, or the buffer holding it.
  void putByte(uint8_t b) {
    if (note_.holding) note_.text.push_back(static_cast<char>(b));
    else if (keep_.holding) keep_.text.push_back(static_cast<char>(b));
    else io_.putByte(b);
  }

 private:
  int next() {
    if (aheadAt_ < ahead_.size()) return static_cast<uint8_t>(ahead_[aheadAt_++]);
    return io_.getByte();
  }
  int mark(const MarkRecord& m);
  void line(int32_t height, int32_t flag);
  void verticalSpace(int32_t height);
  void writeSpace(int32_t height);
  // Ends the page (or column); asked: by the document (E9h, EFh).
  void pageEnd(int kind, bool asked, bool hardColumn);
  void pageBreak(int kind, bool asked);
  void newPage(bool first);
  void useSet(size_t set) {
    slots_ = &setup_.sets[set];
    oddEvenDiffer_ = !(*slots_)[4].sameLayout((*slots_)[5]);
  }
  void writeRuler();
  void paragraphEnd();
  void columnsBegin();
  void columnsEnd();
  int32_t limit() const { return columns_.on ? columns_.first + columns_.length : area_; }
  void writeNote();
  void releaseKeep();
  void put(const std::string& s) {
    for (const char c : s) putByte(static_cast<uint8_t>(c));
  }

  Streams& io_;
  const PageSetup& setup_;
  std::string ahead_;  // bytes read ahead, read again first
  size_t aheadAt_ = 0;

  bool paginating_ = true;
  int32_t line_ = 0;        // half-lines from the top of the text area
  int32_t area_ = 108;      // half-lines of text on this page
  int32_t lineHeight_ = 2;
  int32_t pageCount_ = 1;
  bool placed_ = false;     // something stands on this page or column
  bool lineEnded_ = true;
  const PageSlot* slot_ = nullptr;
  const PageSlots* slots_ = nullptr;
  bool oddEvenDiffer_ = false;
  size_t pendingSet_ = 0;    // a page-style change for the next page
  bool afterChange_ = false; // this page began a page-style change
  // Written last: page length, top, bottom, left, right (-1 none yet).
  int32_t wrLength_ = -1, wrArea_ = 0, wrTop_ = -1, wrBottom_ = -1, wrLeft_ = -1, wrRight_ = -1;

  struct {
    bool open = false, moved = false, holding = false;
    int32_t start = 0;
    std::string text;
  } keep_;
  struct {
    bool pending = false, holding = false;
    int depth = 0;
    uint8_t kind = 0;
    int32_t height = 0;
    uint32_t number = 1;
    std::string text;
  } note_;
  struct {
    bool on = false;
    uint8_t kind = 0;
    int count = 0;
    std::array<int32_t, 2 * MOST_COLUMNS> edges{};
    int current = 0;
    int32_t first = 0, length = 0, tallest = 0;
  } columns_;
  int32_t leftOffset_ = 0;

  TabRuler ruler_ = defaultRuler(), written_{};
  bool rulerWritten_ = false, rulerPending_ = true;

  struct Pair {
    bool set = false;
    int32_t a = 0, b = 0;
  } rule_, indent_;
};

template <class P>
void decimal(P& p, int32_t v) {
  writeMarkDecimal(p, v);
}

int Pages::run() {
  useSet(0);
  newPage(true);
  MarkRecord m;
  for (;;) {
    const int b = next();
    if (b < 0) break;
    if (!isMark(b)) {
      putByte(static_cast<uint8_t>(b));
      continue;
    }
    const MarkRead r = readMarkOperands(static_cast<uint8_t>(b), [this] { return next(); }, m);
    if (r == MarkRead::BROKEN) return ERR_READ;
    if (r == MarkRead::ESCAPED) {
      putByte(static_cast<uint8_t>(m.values[0]));
      continue;
    }
    if (b == static_cast<uint8_t>(Mark::STREAM_END)) break;
    if (const int code = mark(m); code != 0) return code;
  }
  // What is still held goes out in its order.
  if (note_.pending) {
    note_.depth = 0;
    writeNote();
  }
  releaseKeep();
  return 0;
}

int Pages::mark(const MarkRecord& m) {
  switch (static_cast<Mark>(m.mark)) {
    case Mark::PAGE_BREAK:
      if (m[1] > 0 && static_cast<size_t>(m[1]) < setup_.sets.size()) pendingSet_ = static_cast<size_t>(m[1]);
      if (m[0] >= 0 && m[0] <= 2) pageEnd(m[0], true, false);
      break;
    case Mark::INDENT_RETURN:
    case Mark::LEFT_INDENT:
      beginCode(*this, m.mark == static_cast<uint8_t>(Mark::LEFT_INDENT) ? roleCode("left-indent") : roleCode("indent return"));
      decimal(*this, m[0] + leftOffset_);
      decimal(*this, m[1] + leftOffset_);
      endCode(*this);
      if (m.mark == static_cast<uint8_t>(Mark::INDENT_RETURN)) indent_ = {};
      break;
    case Mark::RULE_PAIR: rule_ = {true, m[0], m[1]}; break;
    case Mark::BORDER_PAIR:
    case Mark::INDENT_PAIR: indent_ = {true, m[0], m[1]}; break;
    case Mark::COLUMN_BREAK: pageEnd(0, true, true); break;
    case Mark::COLUMNS_END: columnsEnd(); break;
    case Mark::COLUMNS_BEGIN: columnsBegin(); break;
    case Mark::PAGINATE_ON:
      if (note_.depth > 0) {
        --note_.depth;
        break;
      }
      paginating_ = true;
      if (note_.pending) writeNote();
      break;
    case Mark::PAGINATE_OFF: paginating_ = false; break;
    case Mark::NOTE_BEGIN:
      if (note_.pending) {
        // A note inside a note stays part of its text.
        note_.depth = std::min(note_.depth + 1, NOTE_DEPTH_MOST);
        break;
      }
      note_.pending = note_.holding = true;
      note_.kind = static_cast<uint8_t>(m[0]);
      note_.height = 0;
      note_.text.clear();
      break;
    case Mark::LINE_HEIGHT: lineHeight_ = std::clamp(m[0], 1, 255); break;
    case Mark::KEEP_END:
      if (keep_.open) releaseKeep();
      break;
    case Mark::KEEP_BEGIN:
      if (keep_.open || !paginating_) break;
      keep_.open = keep_.holding = true;
      keep_.moved = false;
      keep_.start = line_;
      keep_.text.clear();
      break;
    case Mark::RULER:
      for (size_t i = 0; i < ruler_.bytes.size(); ++i) ruler_.bytes[i] = static_cast<uint8_t>(m.values[i]);
      rulerPending_ = true;
      break;
    case Mark::LINE_END: lineEnded_ = true; break;
    case Mark::VERTICAL_SPACE: verticalSpace(std::max(0, m[0])); break;
    case Mark::NEXT_COLUMN:
      if (columns_.on && columns_.current < columns_.count - 1) pageEnd(0, false, false);
      else {
        if (columns_.on) columnsEnd();
        pageEnd(0, false, false);
      }
      break;
    case Mark::COLUMN_DEFINITION: {
      columns_.kind = static_cast<uint8_t>(m[0]);
      columns_.count = std::clamp(m[1], 0, MOST_COLUMNS);
      for (int i = 0; i < 2 * columns_.count; ++i) columns_.edges[static_cast<size_t>(i)] = m[2 + i];
      break;
    }
    case Mark::LINE: line(std::max(0, m[0]), m[1]); break;
    case Mark::POSITION: decimal(*this, m[0] + leftOffset_); break;
    case Mark::STREAM_END: break;
  }
  return 0;
}

void Pages::line(int32_t height, int32_t flag) {
  if (!paginating_) {
    note_.height += height;
    return;
  }
  if (flag == 0 && lineEnded_) paragraphEnd();
  // A line that does not fit goes to the next page; on a page that holds
  // nothing yet it stays, however tall, so that pages always move on.
  while (placed_ && line_ + height > limit()) pageEnd(0, false, false);
  if (rulerPending_) writeRuler();
  line_ += height;
  placed_ = true;
  lineEnded_ = false;
  if (columns_.on) columns_.tallest = std::max(columns_.tallest, line_ - columns_.first);
  if (keep_.open && keep_.moved && keep_.text.size() > KEEP_HOLD_MOST) releaseKeep();
}

void Pages::verticalSpace(int32_t height) {
  if (!paginating_) {
    note_.height += height;
    writeSpace(height);
    return;
  }
  // Space that does not fit ends the page and is not carried over; on a
  // page that holds nothing yet it fills what is left of it at most.
  if (placed_ && line_ + height > limit()) {
    pageEnd(0, false, false);
    return;
  }
  height = std::min(height, std::max(0, limit() - line_));
  writeSpace(height);
  line_ += height;
  placed_ = placed_ || height > 0;
}

// g / L hard new lines, and the rest as one line of a spacing of its own.
void Pages::writeSpace(int32_t height) {
  const int32_t l = std::max(1, lineHeight_);
  for (int32_t i = 0; i < height / l; ++i) writeCode(*this, roleCode("hard new-line"));
  const int32_t rest = height % l;
  if (rest == 0) return;
  beginCode(*this, roleCode("line-spacing"));
  decimal(*this, l);
  decimal(*this, rest);
  endCode(*this);
  writeCode(*this, roleCode("hard new-line"));
  beginCode(*this, roleCode("line-spacing"));
  decimal(*this, rest);
  decimal(*this, l);
  endCode(*this);
}

void Pages::paragraphEnd() {
  if (rule_.set) {
    beginCode(*this, roleCode("paragraph rule"));
    decimal(*this, rule_.a);
    decimal(*this, rule_.b);
    endCode(*this);
  }
  if (indent_.set && indent_.a != indent_.b) {
    beginCode(*this, roleCode("left-indent"));
    decimal(*this, indent_.a + leftOffset_);
    decimal(*this, indent_.b + leftOffset_);
    endCode(*this);
  }
  rule_ = indent_ = {};
}

void Pages::pageEnd(int kind, bool asked, bool hardColumn) {
  const bool firstColumn = !columns_.on || columns_.current == 0;
  if (keep_.open && keep_.holding && !keep_.moved && firstColumn) {
    // A block moves once at most, and only when it did not begin the page:
    // space in its place here, its held output at the top of the next page.
    keep_.moved = true;
    if (keep_.start > (columns_.on ? columns_.first : 0)) {
      const int32_t height = line_ - keep_.start;
      keep_.holding = false;
      writeSpace(height);
      pageEnd(kind, asked, hardColumn);
      keep_.holding = true;
      keep_.start = line_;
      line_ += height;
      placed_ = height > 0;
      return;
    }
  }
  if (columns_.on && columns_.current < columns_.count - 1) {
    writeCode(*this, hardColumn ? roleCode("hard column-break") : roleCode("soft column-break"));
    ++columns_.current;
    line_ = columns_.first;
    placed_ = false;
    leftOffset_ = columns_.edges[static_cast<size_t>(2 * columns_.current)];
    rulerPending_ = true;
    return;
  }
  pageBreak(kind, asked);
  if (columns_.on) {
    columns_.current = 0;
    columns_.first = 0;
    columns_.tallest = 0;
    columns_.length = area_;
    leftOffset_ = columns_.edges[0];
  }
  rulerPending_ = true;
}

void Pages::pageBreak(int kind, bool asked) {
  const Code breakCode = asked || oddEvenDiffer_ ? roleCode("hard page-break") : roleCode("soft page-break");
  writeCode(*this, breakCode);
  newPage(false);
  if (kind == 0) return;
  if (!oddEvenDiffer_) {
    beginCode(*this, roleCode("page parity"));
    decimal(*this, pageCount_);
    decimal(*this, kind == 1 ? 1 : 0);
    endCode(*this);
    return;
  }
  // The page that would come has the other parity: an empty one first.
  if ((pageCount_ % 2 == 1) != (kind == 1)) {
    writeCode(*this, roleCode("hard page-break"));
    newPage(false);
  }
}

void Pages::newPage(bool first) {
  // The first page, the page after a change, then odd and even pages; the
  // heads of the first two, and of both parities on the page after a change.
  int slot = 1;
  bool copyHeads = first, copyBoth = false;
  if (!first) {
    ++pageCount_;
    slot = pageCount_ % 2 == 1 ? 5 : 4;
    copyBoth = afterChange_;
    afterChange_ = false;
    if (pendingSet_ != 0) {
      useSet(pendingSet_);
      pendingSet_ = 0;
      slot = 3;
      copyHeads = afterChange_ = true;
    }
  }
  const PageSlot& s = (*slots_)[static_cast<size_t>(slot)];
  slot_ = &s;
  const int32_t area = s.pageLength - s.top - s.bottom;
  if (paginating_ && (s.pageLength != wrLength_ || s.top != wrTop_ || s.bottom != wrBottom_)) {
    beginCode(*this, roleCode("page-length"));
    for (const int32_t v : {s.pageLength / 2, wrArea_ / 2, s.pageLength / 2, area / 2}) decimal(*this, v);
    endCode(*this);
    beginCode(*this, roleCode("top-margin"));
    decimal(*this, std::max(0, wrTop_) / 2);
    decimal(*this, s.top / 2);
    endCode(*this);
    beginCode(*this, roleCode("bottom-margin"));
    decimal(*this, s.bottom / 2);
    endCode(*this);
    wrLength_ = s.pageLength;
    wrTop_ = s.top;
    wrBottom_ = s.bottom;
    wrArea_ = area;
  }
  if (copyHeads || copyBoth) {
    if (s.headerDistance > 1) {
      beginCode(*this, roleCode("header-margin"));
      decimal(*this, s.headerDistance / 2);
      endCode(*this);
    }
    if (s.footerDistance > 1) {
      beginCode(*this, roleCode("footer-margin"));
      decimal(*this, s.footerDistance / 2);
      endCode(*this);
    }
  }
  if (copyHeads) {
    put(s.header);
    put(s.footer);
  }
  if (copyBoth) {
    for (const int k : {4, 5}) put((*slots_)[static_cast<size_t>(k)].header);
    for (const int k : {4, 5}) put((*slots_)[static_cast<size_t>(k)].footer);
  }
  area_ = area - s.headerDistance - s.footerDistance;
  line_ = 0;
  placed_ = false;
  if (s.left != wrLeft_ || s.right != wrRight_) {
    beginCode(*this, roleCode("margins"));
    for (const int32_t v : {std::max(0, wrLeft_), std::max(0, wrRight_), s.left, s.right}) decimal(*this, v);
    endCode(*this);
    wrLeft_ = s.left;
    wrRight_ = s.right;
    rulerPending_ = true;
  }
}

// The ruler as it stands on the page: moved by the margin and the column.
void Pages::writeRuler() {
  rulerPending_ = false;
  const TabRuler effective = ruler_.shifted((slot_ != nullptr ? slot_->left : 0) + leftOffset_);
  if (rulerWritten_ && effective == written_) return;
  beginCode(*this, roleCode("tab-stops"));
  for (const uint8_t b : effective.bytes) writeHexByteParam(*this, b);
  endCode(*this);
  doswp::writeTabLeaderCode(*this, std::span(effective.bytes).first(20), 20);
  written_ = effective;
  rulerWritten_ = true;
}

void Pages::columnsBegin() {
  if (columns_.count < 1) return;
  if (columns_.on) columnsEnd();
  const int32_t pageLeft = slot_ != nullptr ? slot_->left : 0;
  beginCode(*this, roleCode("columns"));
  writeHexByteParam(*this, columns_.kind);
  decimal(*this, columns_.count);
  for (int i = 0; i < columns_.count; ++i) {
    decimal(*this, columns_.edges[static_cast<size_t>(2 * i)] + pageLeft);
    decimal(*this, columns_.edges[static_cast<size_t>(2 * i + 1)] + pageLeft);
    decimal(*this, 0);
  }
  endCode(*this);
  writeCode(*this, roleCode("columns-start"));
  columns_.on = true;
  columns_.current = 0;
  columns_.first = line_;
  columns_.tallest = 0;
  const int32_t room = area_ - line_;
  columns_.length = room;
  leftOffset_ = columns_.edges[0];
  rulerPending_ = true;
  if ((columns_.kind & 1) == 0 || !paginating_) return;

  // Balanced: the section is read ahead and measured, then read again.
  std::string seen;
  auto get = [&] {
    const int c = next();
    if (c >= 0) seen.push_back(static_cast<char>(c));
    return c;
  };
  int64_t total = 0;
  int32_t tallest = 0;
  bool measuring = true;
  bool inNote = false;
  MarkRecord m;
  while (measuring && total <= static_cast<int64_t>(room) * columns_.count) {
    const int c = get();
    if (c < 0) break;
    if (!isMark(c)) continue;
    if (readMarkOperands(static_cast<uint8_t>(c), get, m) != MarkRead::OK) continue;
    switch (static_cast<Mark>(c)) {
      case Mark::LINE:
      case Mark::VERTICAL_SPACE:
        if (inNote) break;
        total += std::max(0, m[0]);
        tallest = std::max(tallest, m[0]);
        break;
      case Mark::PAGINATE_OFF: inNote = true; break;
      case Mark::PAGINATE_ON: inNote = false; break;
      case Mark::COLUMNS_END:
      case Mark::COLUMNS_BEGIN:
      case Mark::PAGE_BREAK:
      case Mark::STREAM_END: measuring = false; break;
      default: break;
    }
  }
  ahead_ = seen + ahead_.substr(aheadAt_);
  aheadAt_ = 0;
  const int32_t l = std::max(1, lineHeight_);
  int64_t length = std::max<int64_t>((total + columns_.count - 1) / columns_.count, tallest);
  length = (length + l - 1) / l * l;
  if (length <= room) columns_.length = static_cast<int32_t>(length);
}

void Pages::columnsEnd() {
  if (!columns_.on) return;
  for (int i = columns_.current; i < columns_.count - 1; ++i) writeCode(*this, roleCode("soft column-break"));
  writeCode(*this, roleCode("columns-end"));
  columns_.on = false;
  line_ = columns_.first + columns_.tallest;
  leftOffset_ = 0;
  rulerPending_ = true;
}

// The note's code, then its text; the footnote-end code follows in the stream.
void Pages::writeNote() {
  note_.pending = note_.holding = false;
  const uint32_t n = note_.number++;
  const int32_t lines = note_.height / 2;
  beginCode(*this, roleCode("footnote"));
  for (const uint32_t v : {uint32_t{note_.kind}, (n >> 7) & 7, n & 7, (static_cast<uint32_t>(lines) >> 7) & 7,
                           static_cast<uint32_t>(lines) & 7, 0u, static_cast<uint32_t>(lines) & 0xFF, 1u, 0xFFu})
    writeHexByteParam(*this, static_cast<uint8_t>(v));
  const int32_t left = slot_ != nullptr ? slot_->left : 10, right = slot_ != nullptr ? slot_->right : 75;
  decimal(*this, left);
  decimal(*this, right);
  writeHexByteParam(*this, 0x8D);
  endCode(*this);
  std::string text;
  text.swap(note_.text);
  put(text);
}

// The kept block's code with its height in lines, then its held output.
void Pages::releaseKeep() {
  if (!keep_.open) return;
  keep_.holding = false;
  {
    beginCode(*this, roleCode("keep-together"));
    decimal(*this, (line_ - keep_.start) / 2);
    endCode(*this);
    std::string text;
    text.swap(keep_.text);
    put(text);
  }
  keep_.open = false;
}

}  // namespace

int lmPass2(Streams& io, const PageSetup& setup) {
  Pages pages(io, setup);
  return pages.run();
}

}  // namespace vxr::conv::other
