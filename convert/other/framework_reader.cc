// Framework III and IV: the header block, the list of the frames that
// matter, then every text frame in turn with its page settings, running
// heads and feet, title and notes. Each frame is loaded into a virtual
// buffer when it is needed and let go after.
#include "convert/other/framework_reader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "convert/doswp/date_time.h"
#include "convert/engine/exit_codes.h"
#include "convert/engine/idf_write.h"
#include "convert/engine/reader_frame.h"
#include "convert/engine/role_crosswalk.h"

namespace vxr::conv::other {

namespace {

constexpr uint32_t BUFFER_SIZE = 1024;
constexpr int ERR_FORMAT_CUT = 16;  // a format code without its closing 00h
constexpr uint32_t PARAGRAPH = 16, FRAME_HEAD = 16;
constexpr uint32_t HEADER_FIELDS = 26;  // the header block must reach the frame count
constexpr uint32_t HEAD_AREA = 81;      // positions 0-80 of a loaded frame
constexpr uint32_t TITLE_LINK = 30, HEADS_LINK = 58, SETTINGS_LINK = 62, TITLE_TEXT = 12;
constexpr uint16_t NO_TITLE = 26;
constexpr uint32_t PIECE_MAX = 16384, PIECE_MIN = 1024;
constexpr uint32_t TEXT_BUFFER = 2048, LINKED_BUFFER = 256;
constexpr size_t TAB_LIST_MAX = 33, FORMAT_KEPT = 64, TAG_MAX = 12;
constexpr int FIRST_LEFT = 5, FIRST_RIGHT = 65, FIRST_TAB_EVERY = 5;
constexpr int DEFAULT_PAGE = 66, DEFAULT_TOP = 6, DEFAULT_BOTTOM = 6;
constexpr int HEAD_SLOTS = 6;

constexpr uint8_t KEPT_TYPES[] = {0x00, 0x04, 0x09, 0x0A, 0x15, 0x16};
constexpr uint8_t TYPE_TEXT = 0x00, TYPE_OUTLINE = 0x0A;

enum Alignment : uint8_t { ALIGN_LEFT, ALIGN_JUSTIFIED, ALIGN_CENTRED, ALIGN_FLUSH };

struct Attribute {
  uint8_t bit;
  Code start, end;
};
constexpr Attribute ATTRIBUTES[] = {
    {0x01, roleCode("bold-start"), roleCode("bold-end")},
    {0x02, roleCode("italic-start"), roleCode("italic-end")},
    {0x04, roleCode("underline-start"), roleCode("underline-end")},
    // The bit-7 attribute prints as a double underline.
    {0x08, roleCode("bit-7-attribute-start"), roleCode("bit-7-attribute-end")},
    {0x10, roleCode("superscript-start"), roleCode("superscript-end")},
    {0x20, roleCode("subscript-start"), roleCode("subscript-end")},
    {0x40, roleCode("strike-out-start"), roleCode("strike-out-end")},
};
constexpr uint8_t END_ALL_ATTRIBUTES = 0x80;

// The pictures the date and time fields of heads and feet stand for: the
// bare tag, then its forms 1 to 4.
struct TagPicture {
  std::string_view tag, picture;
};
constexpr TagPicture PICTURES[] = {
    {"date", "3 1, 4"}, {"date1", "2/1/5"}, {"date2", "1 3 4"}, {"date3", "6, 3 1, 4"}, {"date4", "4-2-1"},
    {"time", "8:9 0"},  {"time1", "7:9"},   {"time2", "8:9"},   {"time3", "7.9"},       {"time4", "7h9"},
};

// Kind bytes of the running-head-end code: one form, the form after
// "<even/odd>", the form before it.
constexpr uint8_t HEAD_KINDS[] = {5, 9, 17}, FOOT_KINDS[] = {7, 11, 19};

// Page settings keys (4, 10, 12, 44 and 46 are kept and not used).
constexpr uint16_t KEY_TOP = 0, KEY_OFFSET = 2, KEY_BOTTOM = 6, KEY_PAGE = 8, KEY_FIRST_SLOT = 14;

struct Settings {
  int top = DEFAULT_TOP, bottom = DEFAULT_BOTTOM, page = DEFAULT_PAGE, offset = 0;
  std::array<uint16_t, HEAD_SLOTS> slots{};
};

// The state of one frame while its text is written.
struct FrameState {
  int column = 0, left = FIRST_LEFT, right = FIRST_RIGHT, spacing = 1;
  int pageLines = 0, page = 1;
  uint8_t alignment = ALIGN_LEFT, attributes = 0;
  bool wroteText = false;
  int tabEvery = FIRST_TAB_EVERY;
  std::vector<uint8_t> tabList;
};

struct Frame {
  uint16_t number = 0;
  uint8_t type = 0;
  uint32_t filePosition = 0;
  uint32_t size = 0;                    // bytes, head included
  uint32_t textStart = 0, textEnd = 0;  // within the frame
  bool done = false;                    // converted, or written where it was linked
  int settingsLink = -1;                // word 62, once read (heads-and-feet frames)
  int settings = -1;                    // index of its parsed settings, once read
  FrameState state;
};

// A frame's bytes in a virtual buffer, read forwards: the head area stays
// at hand, and the last bytes read can be looked at again. The buffer is
// filled a piece at a time as the reading reaches it, so a frame of which
// only the head and a short text are used costs no more than those.
class LoadedFrame {
 public:
  explicit LoadedFrame(Engine& eng) : eng_(eng) {}
  ~LoadedFrame() { close(); }
  LoadedFrame(const LoadedFrame&) = delete;
  LoadedFrame& operator=(const LoadedFrame&) = delete;

  struct Source {
    int document;
    uint32_t filePosition, size;
    uint8_t* piece;
    uint32_t pieceSize;
  };
  void open(int buffer, const Source& source) {
    buffer_ = buffer;
    source_ = source;
    size_ = source.size;
    headLength_ = std::min(size_, HEAD_AREA);
    for (uint32_t i = 0; i < headLength_; ++i) head_[i] = static_cast<uint8_t>(std::max(next(), 0));
    next_ = headLength_;
  }
  uint32_t size() const { return size_; }
  uint16_t word(uint32_t at) const { return at + 1 < headLength_ ? makeWord(head_[at], head_[at + 1]) : 0; }
  // The byte at a position, or -1 past the frame (or too far behind).
  int at(uint32_t p) {
    if (p < headLength_) return head_[p];
    if (p >= size_) return -1;
    if (p < next_) return next_ - p <= RECENT ? recent_[p % RECENT] : -1;
    while (next_ <= p) {
      const int b = next();
      if (b < 0) return -1;
      recent_[next_++ % RECENT] = static_cast<uint8_t>(b);
    }
    return recent_[p % RECENT];
  }

 private:
  static constexpr uint32_t RECENT = 64;

  int next() {
    const int b = eng_.buffers.getBufferByte(buffer_);
    if (b >= 0 || loaded_ >= size_) return b;
    fill();
    return eng_.buffers.getBufferByte(buffer_);
  }
  // The next piece of the frame from the file; the file position is set
  // each time, since other frames are read in between.
  void fill() {
    const uint32_t n = std::min(size_ - loaded_, source_.pieceSize), at = source_.filePosition + loaded_;
    FileLayer& files = eng_.files;
    if (files.seekFile(source_.document, at, 0) != at ||
        files.readFile(source_.document, source_.piece, n) != static_cast<int32_t>(n)) {
      close();
      eng_.raiseError(ERR_READ);
    }
    eng_.buffers.putBufferBytes(buffer_, source_.piece, n);
    eng_.progress.advanceProgress(static_cast<int16_t>(n));
    loaded_ += n;
  }
  void close() {
    if (buffer_ >= 0) eng_.buffers.closeVirtualBuffer(buffer_);
    buffer_ = -1;
  }

  Engine& eng_;
  int buffer_ = -1;
  Source source_{};
  uint32_t size_ = 0, headLength_ = 0, next_ = 0, loaded_ = 0;
  std::array<uint8_t, HEAD_AREA> head_{};
  std::array<uint8_t, RECENT> recent_{};
};

enum class Mode { BODY, NESTED, HEAD };

class FrameworkReader : private CodeWriter<Streams> {
 public:
  FrameworkReader(Engine& eng, int document) : CodeWriter(eng.io), eng_(eng), io_(eng.io), document_(document) {}

  int readHeader();  // 0, 2 or 9
  int buildFrameList();  // 0, 2, 8 or 9
  void run();

 private:
  int column(int c) const { return c + offset_; }

  Frame* find(uint16_t number);
  void load(const Frame& f, uint32_t bufferSize, LoadedFrame& into);
  const Settings* settingsOf(Frame* heads, uint16_t ownLink);
  void convertFrame(Frame& f);
  void writePageSettings(const Settings& s);
  void writeRunning(int slot, Frame& h, const FrameState& top);
  void startForm();
  void endForm(int form);
  void writeTitle(Frame& t);

  void text(Frame& f, LoadedFrame& lf, uint32_t from, uint32_t to, Mode mode, const FrameState* top = nullptr);
  uint32_t formatCode(Frame& f, LoadedFrame& lf, uint32_t p, Mode mode);
  void lineEnd(FrameState& s, bool last);
  void countLine(FrameState& s);
  void character(FrameState& s, int b);
  void tab(FrameState& s);
  void openAlignment(const FrameState& s);
  void closeAlignment(FrameState& s);
  void closeAttributes(FrameState& s);
  void startAttributes(FrameState& s, uint8_t bits);
  void paragraphFormat(FrameState& s, const std::vector<int>& v);
  void writeTabs(const FrameState& s);
  void note(const FrameState& s, const std::vector<int>& v);
  uint32_t headTag(FrameState& s, LoadedFrame& lf, uint32_t p, uint32_t to, int b, const FrameState& top);

  Engine& eng_;
  Streams& io_;
  int document_;
  std::vector<uint8_t> header_;
  std::vector<Frame> frames_;
  std::unordered_map<uint16_t, size_t> byNumber_;
  std::vector<Settings> settings_;
  uint8_t* piece_ = nullptr;
  uint32_t pieceSize_ = 0;
  uint32_t fileSize_ = 0;
  bool pageWritten_ = false;
  int textLines_ = DEFAULT_PAGE - DEFAULT_TOP - DEFAULT_BOTTOM;
  int offset_ = 0;
  int font_ = 0;
  bool aligned_ = false;  // a centred or flush-right line is open
  uint16_t noteNumber_ = 0;
  std::array<int, HEAD_SLOTS> written_{};  // frame number + 1 last written in each slot
  // The running head or foot being written.
  struct Running {
    int slot = 0;
    bool foot = false, split = false;
    int lines = 1;
    Frame* frame = nullptr;
  } running_;
};

int FrameworkReader::readHeader() {
  uint8_t first[2];
  if (eng_.files.readFile(document_, first, 2) != 2) return ERR_INVALID_DOCUMENT;
  const uint32_t size = uint32_t{makeWord(first[0], first[1])} * PARAGRAPH;
  if (size < HEADER_FIELDS) return ERR_INVALID_DOCUMENT;
  header_.assign(size, 0);
  header_[0] = first[0], header_[1] = first[1];
  const int32_t got = eng_.files.readFile(document_, header_.data() + 2, size - 2);
  if (got < 0) return ERR_READ;
  const auto w = [&](size_t at) { return makeWord(header_[at], header_[at + 1]); };
  if (static_cast<uint32_t>(got) + 2 < HEADER_FIELDS || header_[6] != 0xED || header_[7] != 0xFB || w(12) <= 200 ||
      w(24) <= 1)
    return ERR_INVALID_DOCUMENT;
  return static_cast<uint32_t>(got) + 2 < size ? ERR_READ : 0;
}

int FrameworkReader::buildFrameList() {
  const uint16_t count = makeWord(header_[24], header_[25]);
  fileSize_ = eng_.files.getFileSize(eng_.options.document.c_str());
  uint32_t position = static_cast<uint32_t>(header_.size());
  for (uint32_t i = 0; i < count; ++i) {
    if (eng_.files.seekFile(document_, position, 0) != position) return ERR_READ;
    uint8_t h[FRAME_HEAD];
    const int32_t got = eng_.files.readFile(document_, h, FRAME_HEAD);
    if (got == 0) break;  // the file ends between frames
    if (got != static_cast<int32_t>(FRAME_HEAD)) return ERR_READ;
    const uint32_t size = uint32_t{makeWord(h[0], h[1])} * PARAGRAPH;
    // A frame of no paragraphs would be read again for ever.
    if (size == 0) return ERR_INVALID_DOCUMENT;
    const uint8_t type = h[5];
    if (std::find(std::begin(KEPT_TYPES), std::end(KEPT_TYPES), type) != std::end(KEPT_TYPES)) {
      Frame f;
      f.number = makeWord(h[2], h[3]);
      f.type = type;
      f.filePosition = position;
      f.size = size;
      const uint32_t start = makeWord(h[8], h[9]), length = makeWord(h[6], h[7]);
      if (start == 0) return ERR_INVALID_DOCUMENT;
      // Text is what lies in the frame, whatever the head says.
      f.textStart = std::min(start, size);
      f.textEnd = std::min(start + length, size);
      byNumber_.emplace(f.number, frames_.size());
      frames_.push_back(std::move(f));
    }
    if (position > UINT32_MAX - size) break;
    position += size;
  }
  // One piece of the file at a time; less when memory is short.
  for (pieceSize_ = PIECE_MAX; pieceSize_ >= PIECE_MIN; pieceSize_ /= 2)
    if ((piece_ = static_cast<uint8_t*>(eng_.memory.allocMemory(pieceSize_))) != nullptr) break;
  return piece_ == nullptr ? ERR_NO_MEMORY : 0;
}

Frame* FrameworkReader::find(uint16_t number) {
  const auto it = byNumber_.find(number);
  return it == byNumber_.end() ? nullptr : &frames_[it->second];
}

void FrameworkReader::load(const Frame& f, uint32_t bufferSize, LoadedFrame& into) {
  // A frame that the file does not hold whole is a read error, found
  // before any of it is written.
  if (f.filePosition > fileSize_ || f.size > fileSize_ - f.filePosition) eng_.raiseError(ERR_READ);
  const int buffer = eng_.buffers.createVirtualBuffer(bufferSize);
  if (buffer < 0) eng_.raiseError(ERR_NO_MEMORY);
  // Pieces no larger than the buffer keeps in memory: it never spills.
  into.open(buffer, {document_, f.filePosition, f.size, piece_, std::min(pieceSize_, bufferSize - 2)});
}

// The settings of the frame the heads-and-feet frame links to, else of the
// text frame's own link; each settings frame is read once.
const Settings* FrameworkReader::settingsOf(Frame* heads, uint16_t ownLink) {
  uint16_t link = ownLink;
  if (heads != nullptr) {
    if (heads->settingsLink < 0) {
      LoadedFrame lf(eng_);
      load(*heads, LINKED_BUFFER, lf);
      heads->settingsLink = lf.word(SETTINGS_LINK);
    }
    link = static_cast<uint16_t>(heads->settingsLink);
  }
  Frame* sf = find(link);
  if (sf == nullptr) return nullptr;
  if (sf->settings < 0) {
    Settings s;
    LoadedFrame lf(eng_);
    load(*sf, LINKED_BUFFER, lf);
    for (uint32_t p = sf->textStart; p + 3 < sf->textEnd; p += 4) {
      const auto byte = [&](uint32_t at) { return static_cast<uint8_t>(std::max(lf.at(at), 0)); };
      const uint16_t key = makeWord(byte(p), byte(p + 1));
      const int value = static_cast<int16_t>(makeWord(byte(p + 2), byte(p + 3)));
      if (key == KEY_TOP) s.top = std::max(value, 0);
      else if (key == KEY_OFFSET) s.offset = std::max(value, 0);
      else if (key == KEY_BOTTOM) s.bottom = std::max(value, 0);
      else if (key == KEY_PAGE) s.page = std::max(value, 0);
      else if (key >= KEY_FIRST_SLOT && key < KEY_FIRST_SLOT + 2 * HEAD_SLOTS && key % 2 == 0)
        s.slots[(key - KEY_FIRST_SLOT) / 2] = static_cast<uint16_t>(value);
      // Kept keys, odd keys and unknown ones are passed over with their value.
    }
    sf->settings = static_cast<int>(settings_.size());
    settings_.push_back(s);
  }
  return &settings_[static_cast<size_t>(sf->settings)];
}

void FrameworkReader::run() {
  for (Frame& f : frames_) {
    if (f.done || (f.type != TYPE_TEXT && f.type != TYPE_OUTLINE)) continue;
    convertFrame(f);
  }
  eng_.memory.freeMemory(piece_);
  piece_ = nullptr;
}

void FrameworkReader::convertFrame(Frame& f) {
  f.done = true;
  LoadedFrame lf(eng_);
  load(f, TEXT_BUFFER, lf);
  const uint16_t titleLink = lf.word(TITLE_LINK), headsLink = lf.word(HEADS_LINK);
  const uint16_t ownSettings = lf.word(SETTINGS_LINK), word4 = lf.word(4);
  const Settings* s = settingsOf(find(headsLink), ownSettings);
  offset_ = s != nullptr ? s->offset : 0;
  if (s != nullptr && !pageWritten_) writePageSettings(*s);
  writeTabs(f.state);
  decimals(roleCode("underline-mode"), {0, 2});
  for (int slot = 0; s != nullptr && slot < HEAD_SLOTS; ++slot) {
    Frame* h = s->slots[slot] != 0 ? find(s->slots[slot]) : nullptr;
    // Heads already in force are not written again.
    if (h == nullptr || written_[slot] == h->number + 1) continue;
    written_[slot] = h->number + 1;
    writeRunning(slot, *h, f.state);
  }
  if (word4 != NO_TITLE)
    if (Frame* t = find(titleLink); t != nullptr && !t->done) writeTitle(*t);
  if (f.type == TYPE_TEXT) text(f, lf, f.textStart, f.textEnd, Mode::BODY);
  closeAlignment(f.state);
  closeAttributes(f.state);
}

void FrameworkReader::writePageSettings(const Settings& s) {
  pageWritten_ = true;
  textLines_ = std::max(s.page - s.bottom - s.top, 1);
  decimals(roleCode("page-length"), {s.page, textLines_, s.page, textLines_});
  decimals(roleCode("top-margin"), {s.top, s.top});
  decimals(roleCode("bottom-margin"), {s.bottom});
}

void FrameworkReader::writeRunning(int slot, Frame& h, const FrameState& top) {
  LoadedFrame lf(eng_);
  load(h, LINKED_BUFFER, lf);
  h.state = FrameState{};
  running_ = Running{slot, slot >= HEAD_SLOTS / 2, false, 1, &h};
  startForm();
  text(h, lf, h.textStart, h.textEnd, Mode::HEAD, &top);
  endForm(running_.split ? 1 : 0);
}

void FrameworkReader::startForm() {
  beginCode(io_, running_.foot ? roleCode("footer-start") : roleCode("header-start"));
  const FrameState& s = running_.frame->state;
  hex(running_.slot % (HEAD_SLOTS / 2)), dec(0), dec(column(s.left)), dec(column(s.right)), dec(1), dec(0);
  endCode(io_);
  running_.lines = 1;
}

// form: 0 the only one, 1 the one after "<even/odd>", 2 the one before it.
void FrameworkReader::endForm(int form) {
  closeAttributes(running_.frame->state);
  beginCode(io_, roleCode("running-head-end"));
  dec(running_.lines), hex((running_.foot ? FOOT_KINDS : HEAD_KINDS)[form]);
  endCode(io_);
}

void FrameworkReader::writeTitle(Frame& t) {
  t.done = true;
  LoadedFrame lf(eng_);
  load(t, LINKED_BUFFER, lf);
  code(roleCode("hard new-line"));
  text(t, lf, std::min(TITLE_TEXT, t.size), t.textEnd, Mode::NESTED);
  closeAlignment(t.state);
  code(roleCode("hard new-line"));
}

void FrameworkReader::text(Frame& f, LoadedFrame& lf, uint32_t from, uint32_t to, Mode mode, const FrameState* top) {
  FrameState& s = f.state;
  bool lineOpen = false;
  for (uint32_t p = from; p < to;) {
    const int b = lf.at(p++);
    if (b < 0) break;
    if (b == 0x00) {
      p = formatCode(f, lf, p, mode);
      continue;
    }
    if (b == 0x0D) {
      if (mode == Mode::HEAD) {
        code(roleCode("hard new-line"));
        ++running_.lines;
        s.column = 0;
      } else {
        lineEnd(s, p >= to);
      }
      lineOpen = false;
      continue;
    }
    lineOpen = true;
    if (mode == Mode::HEAD && (b == '<' || b == '>')) {
      p = headTag(s, lf, p, to, b, *top);
    } else if (b == 0x09) {
      tab(s);
    } else if (b == 0xFE) {
      code(roleCode("hard-space"));
      ++s.column;
    } else if (b == 0xFF) {
      ++s.column;
    } else {
      character(s, b);
    }
  }
  // A text that stops inside a line still ends with its hard line end.
  if (mode == Mode::BODY && lineOpen) lineEnd(s, true);
}

void FrameworkReader::character(FrameState& s, int b) {
  s.wroteText = true;
  if (b >= 0x20 && b <= 0x7F) {
    io_.putByte(static_cast<uint8_t>(b));
    ++s.column;
  } else if (b < 0x20) {
    beginCode(io_, roleCode("control-character"));
    writeHexPair(io_, static_cast<uint8_t>(b));
    endCode(io_);
  } else {
    hexes(roleCode("extended-character"), {b});
    ++s.column;
  }
}

void FrameworkReader::lineEnd(FrameState& s, bool last) {
  closeAlignment(s);
  s.column = 0;
  code(last ? roleCode("hard new-line") : roleCode("soft new-line"));
  countLine(s);
  if (!last && (s.alignment == ALIGN_CENTRED || s.alignment == ALIGN_FLUSH)) openAlignment(s);
}

void FrameworkReader::countLine(FrameState& s) {
  s.pageLines += s.spacing;
  if (s.pageLines < textLines_) return;
  code(roleCode("soft page-break"));
  s.pageLines = 0;
  ++s.page;
}

void FrameworkReader::openAlignment(const FrameState& s) {
  if (s.alignment == ALIGN_CENTRED) {
    beginCode(io_, roleCode("centre-start"));
    dec(0), dec(column((s.left + s.right) / 2)), dec(column(s.left));
  } else {
    beginCode(io_, roleCode("flush-right-start"));
    dec(10), dec(column(s.right)), dec(column(s.left));
  }
  endCode(io_);
  aligned_ = true;
}

// The open centred or flush-right line gets its start column from what it
// holds, then its end.
void FrameworkReader::closeAlignment(FrameState& s) {
  if (!aligned_) return;
  aligned_ = false;
  fixAlignedLine(eng_, column(s.left), column(s.right));
  code(s.alignment == ALIGN_CENTRED ? roleCode("centre-end") : roleCode("flush-right-end"));
}

void FrameworkReader::closeAttributes(FrameState& s) {
  for (const Attribute& a : ATTRIBUTES)
    if (s.attributes & a.bit) code(a.end);
  s.attributes = 0;
}

void FrameworkReader::startAttributes(FrameState& s, uint8_t bits) {
  if (bits & END_ALL_ATTRIBUTES) return closeAttributes(s);
  for (const Attribute& a : ATTRIBUTES) {
    if (!(bits & a.bit) || (s.attributes & a.bit)) continue;
    code(a.start);
    s.attributes |= a.bit;
  }
}

// The stops of a frame, counted from its left margin.
std::vector<int> stopsOf(const FrameState& s) {
  std::vector<int> stops;
  if (s.tabEvery > 0) {
    for (int c = s.tabEvery; c < s.right - s.left && stops.size() < TAB_STOP_COLUMNS; c += s.tabEvery) stops.push_back(c);
  } else {
    for (uint8_t c : s.tabList) stops.push_back(c);
    std::sort(stops.begin(), stops.end());
  }
  return stops;
}

void FrameworkReader::writeTabs(const FrameState& s) {
  const std::vector<int> stops = stopsOf(s);
  eng_.tabs = TabStopTable{};
  eng_.tabs.count = static_cast<uint16_t>(stops.size());
  for (size_t i = 0; i < stops.size(); ++i) eng_.tabs.positions[i] = static_cast<uint16_t>(s.left + stops[i]);
  writeTabStops(eng_, offset_);
}

void FrameworkReader::tab(FrameState& s) {
  code(roleCode("tab"));
  s.wroteText = true;
  const std::vector<int> stops = stopsOf(s);
  const auto next = std::upper_bound(stops.begin(), stops.end(), s.column);
  s.column = next != stops.end() ? *next : std::max(s.right - s.left, s.column);
}

uint32_t FrameworkReader::formatCode(Frame& f, LoadedFrame& lf, uint32_t p, Mode mode) {
  std::vector<int> v;
  for (;; ++p) {
    const int b = lf.at(p);
    if (b < 0) eng_.raiseError(ERR_FORMAT_CUT);
    if (b == 0) break;
    if (v.size() < FORMAT_KEPT) v.push_back(b);
  }
  ++p;
  if (v.empty()) return p;
  FrameState& s = f.state;
  const int kind = v[0] & 0x3F;
  // The values after the code byte; -1 where the code is shorter.
  const auto value = [&](size_t i) { return i < v.size() ? v[i] - 1 : -1; };
  // Heads and feet take characters, attributes and line ends; a note or
  // title takes everything but another note.
  if (mode == Mode::HEAD && kind != 2 && kind != 5 && kind != 6 && kind != 7 && kind != 15) return p;
  switch (kind) {
    case 1:
      paragraphFormat(s, v);
      break;
    case 2:
      code(roleCode("hard new-line"));
      if (mode == Mode::HEAD) ++running_.lines;
      s.column = 0;
      break;
    case 3:
      code(roleCode("hard page-break"));
      s.column = s.pageLines = 0;
      ++s.page;
      break;
    case 4:
      s.column = s.pageLines = 0;
      break;
    case 5:
    case 6:
      startAttributes(s, static_cast<uint8_t>(std::max(value(1), 0)));
      break;
    case 7:
      code(roleCode("wrap-after-hyphen"));
      ++s.column;
      break;
    case 9:
      s.tabList.clear();
      for (size_t i = 1; i < v.size() && s.tabList.size() < TAB_LIST_MAX; ++i)
        s.tabList.push_back(static_cast<uint8_t>(value(i)));
      break;
    case 10:
      if (mode == Mode::BODY) note(s, v);
      break;
    case 15: {
      const int font = std::max(value(1), 0);
      decimals(roleCode("font-change"), {font_, 10, font, 10});
      font_ = font;
      break;
    }
    default:
      break;
  }
  return p;
}

void FrameworkReader::paragraphFormat(FrameState& s, const std::vector<int>& v) {
  const auto value = [&](size_t i) { return i < v.size() ? v[i] - 1 : -1; };
  closeAttributes(s);
  closeAlignment(s);
  const uint8_t alignment = value(4) >= 0 ? static_cast<uint8_t>(std::min(value(4), 3)) : s.alignment;
  if (s.alignment == ALIGN_JUSTIFIED && alignment != ALIGN_JUSTIFIED) code(roleCode("justify-end"));
  if (s.wroteText) {
    code(roleCode("hard new-line"));
    s.column = 0;
    countLine(s);
  }
  const int left = value(1) >= 0 ? value(1) : s.left;
  const int right = value(2) >= 0 ? std::max(value(2), left + 1) : std::max(s.right, left + 1);
  if (left != s.left || right != s.right) {
    decimals(roleCode("margins"), {column(s.left), column(s.right), column(left), column(right)});
    s.left = left, s.right = right;
  }
  if (value(3) >= 0) {
    s.tabEvery = value(3);
    writeTabs(s);
  }
  const uint8_t before = s.alignment;
  s.alignment = alignment;
  if (alignment == ALIGN_JUSTIFIED && before != ALIGN_JUSTIFIED) code(roleCode("justify-start"));
  if (alignment == ALIGN_CENTRED || alignment == ALIGN_FLUSH) openAlignment(s);
  const int indent = value(5) >= 0 ? value(5) - 128 : 0;
  if (indent > 0) {
    decimals(roleCode("first-line-indent"), {column(s.left), column(s.left + indent)});
    for (int i = 0; i < indent; ++i) io_.putByte(' ');
    s.column += indent;
  } else if (indent < 0) {
    // A hanging first line: the margin moves out to it, the rest of the
    // paragraph is indented back stop by stop, and the first line released.
    const int oldLeft = s.left, newLeft = std::max(oldLeft + indent, 0);
    decimals(roleCode("margins"), {column(oldLeft), column(s.right), column(newLeft), column(s.right)});
    decimals(roleCode("first-line-indent"), {column(oldLeft), column(newLeft)});
    s.left = newLeft;
    int from = newLeft, steps = 0;
    for (int stop : stopsOf(s)) {
      const int at = newLeft + stop;
      if (at >= oldLeft) break;
      decimals(roleCode("left-indent"), {column(from), column(at)});
      from = at, ++steps;
    }
    decimals(roleCode("left-indent"), {column(from), column(oldLeft)});
    for (int i = 0; i <= steps; ++i) code(roleCode("margin-release"));
  }
  if (value(6) >= 0) {
    const int spacing = std::clamp(value(6), 1, 3);
    if (spacing != s.spacing) {
      decimals(roleCode("line-spacing"), {2 * s.spacing, 2 * spacing});
      s.spacing = spacing;
    }
  }
}

void FrameworkReader::note(const FrameState& s, const std::vector<int>& v) {
  const auto value = [&](size_t i) { return i < v.size() ? v[i] - 1 : 0; };
  const auto number = static_cast<uint16_t>(value(2) | value(3) << 8);
  Frame* n = find(number);
  // A note is written where it is first named; a frame names itself or an
  // earlier note in vain.
  if (n == nullptr || n->done) return;
  n->done = true;
  ++noteNumber_;
  LoadedFrame lf(eng_);
  load(*n, TEXT_BUFFER, lf);
  beginCode(io_, roleCode("footnote"));
  hex(value(1) & 0x02), hex(noteNumber_ >> 8), hex(noteNumber_ & 0xFF), hex(0), hex(2), hex(0);
  writeHexWordParam(io_, static_cast<uint16_t>(n->textEnd - n->textStart));
  hex(1), hex(0xFF);
  dec(column(s.left)), dec(column(s.right));
  hex(0x8D);
  endCode(io_);
  const bool aligned = std::exchange(aligned_, false);
  text(*n, lf, n->textStart, n->textEnd, Mode::NESTED);
  closeAlignment(n->state);
  closeAttributes(n->state);
  aligned_ = aligned;
  code(roleCode("hard new-line"));
  code(roleCode("footnote-end"));
}

uint32_t FrameworkReader::headTag(FrameState& s, LoadedFrame& lf, uint32_t p, uint32_t to, int b,
                                  const FrameState& top) {
  const auto plain = [&](int c) {
    io_.putByte(static_cast<uint8_t>(c));
    ++s.column;
  };
  if (b == '>' || (p < to && lf.at(p) == '<')) {
    // ">>" and "<<" are one of each; a lone ">" is itself.
    if (p < to && lf.at(p) == b) ++p;
    plain(b);
    return p;
  }
  std::string tag;
  uint32_t q = p;
  for (; q < to && tag.size() <= TAG_MAX; ++q) {
    const int c = lf.at(q);
    if (c < 0 || c == '>' || !(std::isalnum(c) || c == '/')) break;
    tag.push_back(static_cast<char>(std::tolower(c)));
  }
  if (q >= to || lf.at(q) != '>' || tag.empty() || tag.size() > TAG_MAX) {
    plain('<');  // not a field: what follows is read as text
    return p;
  }
  for (const TagPicture& t : PICTURES) {
    if (tag != t.tag) continue;
    doswp::writeDateTimeCode(io_, t.picture);
    return q + 1;
  }
  if (tag == "return") {
    code(roleCode("hard new-line"));
    ++running_.lines;
    s.column = 0;
  } else if (tag == "page") {
    hexes(roleCode("page-number-value"), {0, 0, top.page >> 8, top.page & 0xFF});
    code(roleCode("page-number"));
  } else if (tag == "even/odd" && !running_.split) {
    endForm(2);
    running_.split = true;
    startForm();
  } else {
    for (uint32_t i = p - 1; i <= q; ++i) plain(lf.at(i));
  }
  return q + 1;
}

}  // namespace

int convertFramework(Engine& eng, int argc, char** argv) {
  eng.parseCommandLine(argc, argv);
  std::optional<FrameworkReader> reader;
  runReaderFrame(eng, {.title = "Framework III",
                       .ioBuffer = BUFFER_SIZE,
                       .readHeader =
                           [&](int document) {
                             reader.emplace(eng, document);
                             const int code = reader->readHeader();
                             return code != 0 ? code : reader->buildFrameList();
                           },
                       .convert = [&] { reader->run(); },
                       .sourceFormat = FRAMEWORK_SOURCE_FORMAT,
                       .readsDocumentItself = true});
}

}  // namespace vxr::conv::other
