/*
 * Turns a window of raw file bytes into display lines, and picks the mode to show them in.
 * format_lines limits the window and a copy of the settings, takes the mode's formatter from one
 * table and runs it over a LineMaker. The formatter walks the bytes while the LineMaker lays the
 * lines back to back in the line table's shared text area. A refused line stops the formatter
 * early, and the file's end is then not reported as shown. choose_view_mode works apart from this:
 * the extension decides first, then byte counts from a sample.
 */
#include "viewer/view_modes.h"

#include <algorithm>
#include <cstring>

#include "viewer/converter_table.h"

namespace vxr::viewer {

namespace {

constexpr uint8_t NUL_GLYPH = 0xFA;  // stands for bytes a dump cannot show
constexpr int DUMP_BYTES = 64, HEX_BYTES = 16, OFFSET_COLUMN = 10;
constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

// Builds lines into the table. A line is refused when the table is full or
// its longest text would not fit the text area, so no line is ever cut by
// the area's end.
class LineMaker {
 public:
  LineMaker(LineTable& table, int longest) : table_(table), longest_(longest) {}

  bool open() const { return open_; }
  int length() const { return length_; }
  char last(int back = 1) const { return length_ >= back ? line()[length_ - back] : '\0'; }
  char* line() const { return table_.text + table_.lines[table_.count].text; }

  bool begin(int offset) {
    // Room for the longest line and its NUL is claimed before anything is written, which is why
    // append needs no check of its own. Hex lines take 79 + 1 bytes: 153 of them use 12240 of the
    // 12288, and the next is refused.
    if (table_.count >= LINE_TABLE_SIZE || used_ + longest_ + 1 > LINE_TEXT_BYTES) return false;
    table_.lines[table_.count] = LineEntry{used_, offset, -1, -1};
    open_ = true;
    length_ = 0;
    return true;
  }
  void append(char c) { table_.text[used_ + length_++] = c; }
  // n bytes at once, each ANDed with the mask (the caller keeps n within the line's longest).
  void append_run(const uint8_t* bytes, int n, uint8_t mask) {
    char* to = table_.text + used_ + length_;
    if (mask == 0xFF) std::memcpy(to, bytes, size_t(n));
    else
      for (int k = 0; k < n; ++k) to[k] = char(bytes[k] & mask);
    length_ += n;
  }
  // The entry made by begin stays, so the remade line still carries the offset of the bytes thrown
  // away.
  void restart() { length_ = 0; }
  void end() {
    if (!open_) return;
    table_.text[used_ + length_] = '\0';
    used_ += length_ + 1;
    // Until the count moves on, the line is not part of the table, so the byte-wise formatters
    // call end once more after their loops.
    ++table_.count;
    open_ = false;
  }

 private:
  LineTable& table_;
  int longest_;
  int used_ = 0;
  int length_ = 0;
  bool open_ = false;
};

bool ends_line(uint8_t v) { return v == 0x00 || v == 0x0A || v == 0x0C || v == 0x0E; }

// How many bytes from p on stay at 20h or above under the mask, at most
// limit; eight at a time while none is below 20h.
int printable_run(const uint8_t* p, int limit, uint8_t mask) {
  constexpr uint64_t ONES = 0x0101010101010101ULL;
  const uint64_t wide_mask = mask * ONES;
  int n = 0;
  // The subtraction can borrow into the next higher byte, so a 20h above a 1Fh is flagged too. A
  // flag therefore only tells that one of the eight is below 20h, and the byte loop finds which.
  for (; n + 8 <= limit; n += 8) {
    uint64_t x;
    std::memcpy(&x, p + n, 8);
    x &= wide_mask;
    // Sets a byte's top bit when some byte is below 20h.
    if ((x - 0x20 * ONES) & ~x & 0x80 * ONES) break;
  }
  while (n < limit && (p[n] & mask) >= 0x20) ++n;
  return n;
}

// Each formatter returns true when it walked the whole window.
bool format_ascii(const FormatSettings& s, const FileWindow& w, LineMaker& out) {
  for (int i = 0; i < w.length; ++i) {
    uint8_t v = w.buffer[i] & s.mask;
    if (!out.open() && !out.begin(i)) return false;
    if (v >= 0x20) {
      // A run of printable bytes goes in at once, up to the line's cut.
      const int n = 1 + printable_run(w.buffer + i + 1, std::min(ASCII_LINE_MAX - out.length(), w.length - i) - 1, s.mask);
      out.append_run(w.buffer + i, n, s.mask);
      i += n - 1;
    } else if (ends_line(v)) {
      out.end();
      continue;
    } else if (v == 0x0D) {
      out.end();
      // CR LF is one line end; without the skip the LF would open and end an empty line.
      if (i + 1 < w.length && w.buffer[i + 1] == 0x0A) ++i;
      continue;
    } else if (v == 0x09) {
      do out.append(' ');
      while (out.length() % s.ascii_tab != 0 && out.length() < ASCII_LINE_MAX);
    } else if (v != 0x1A && s.mask != MASK_7BIT) {
      out.append(char(v));
    }
    if (out.length() >= ASCII_LINE_MAX) out.end();
  }
  out.end();
  return true;
}

bool format_wrap(const FormatSettings& s, const FileWindow& w, LineMaker& out) {
  // From this length on a blank ends the line and is dropped: at width 80 that is 67. A word that
  // runs on is cut at 80.
  const int threshold = s.width - 13;
  for (int i = 0; i < w.length; ++i) {
    uint8_t v = w.buffer[i] & s.mask;
    if (!out.open() && !out.begin(i)) return false;
    if (v > 0x20) {
      out.append(char(v));
    } else if (v == 0x09) {
      do out.append(' ');
      while (out.length() % s.wrap_tab != 0 && out.length() < s.width);
    } else if (v == 0x0A || v == 0x0C || v == 0x0E) {
      out.end();
      continue;
    } else if (v == 0x0D) {
      out.end();
      if (i + 1 < w.length && w.buffer[i + 1] == 0x0A) ++i;
      continue;
    } else {
      // Another control byte is a blank unless a blank or the line's start is before it.
      if (v != 0x20 && (out.length() == 0 || out.last() == ' ')) continue;
      if (out.length() >= threshold) {
        out.end();
        continue;
      }
      out.append(' ');
    }
    if (out.length() >= s.width) out.end();
  }
  out.end();
  return true;
}

bool format_pack(const FormatSettings& s, const FileWindow& w, LineMaker& out) {
  const int threshold = s.width - 10;
  for (int i = 0; i < w.length; ++i) {
    uint8_t c = w.buffer[i];
    if (c < 0x20) {
      // Line ends are dropped too, so packed lines ignore the file's own line structure.
      if (c != 0x00 && c != 0x09) continue;
      c = ' ';
    }
    if (s.mask == MASK_7BIT && c > 0x7F) c = ' ';
    if (!out.open() && !out.begin(i)) return false;
    if (c == ' ') {
      if (out.length() == 0 || out.last() == ' ') continue;
      if (out.length() >= threshold) {
        out.end();
        continue;
      }
    } else if (out.length() >= 2 && out.last() == char(c) && out.last(2) == char(c)) {
      continue;
    }
    out.append(char(c));
    if (out.length() >= s.width) {
      // Only a line that reaches the full width is weighed. Of 80 characters, 27 blanks give 54
      // against 53 and the line goes; 26 give 52 against 54 and it stays.
      int blanks = 0;
      for (int k = 0; k < out.length(); ++k) blanks += out.line()[k] == ' ';
      // A line mostly of blanks is thrown away and made again.
      if (2 * blanks > out.length() - blanks) out.restart();
      else out.end();
    }
  }
  out.end();
  return true;
}

char* put_offset(char* to, uint64_t position) {
  *to++ = ' ';
  // Six digits hold 24 bits, so position 1234567h shows as 234567. With the blanks around them
  // they fill the ten columns of OFFSET_COLUMN that the line buffers count on.
  for (int shift = 20; shift >= 0; shift -= 4) *to++ = HEX_DIGITS[(position >> shift) & 0xF];
  for (int k = 0; k < 3; ++k) *to++ = ' ';
  return to;
}

char dump_char(uint8_t b, uint8_t mask) {
  if (b == 0 || (mask == MASK_7BIT && (b < 0x20 || b > 0x7F))) return char(NUL_GLYPH);
  return char(b);
}

bool format_dump(const FormatSettings& s, const FileWindow& w, LineMaker& out) {
  char line[OFFSET_COLUMN + DUMP_BYTES];
  for (int i = 0; i < w.length; i += DUMP_BYTES) {
    if (!out.begin(i)) return false;
    char* to = put_offset(line, w.start + uint64_t(i));
    for (int k = i; k < i + DUMP_BYTES && k < w.length; ++k) *to++ = dump_char(w.buffer[k], s.mask);
    // dump_char has already applied the mask; passing 7Fh here would turn its FAh into 7Ah, a "z".
    out.append_run(reinterpret_cast<const uint8_t*>(line), int(to - line), 0xFF);
    out.end();
  }
  return true;
}

bool format_hex(const FormatSettings& s, const FileWindow& w, LineMaker& out) {
  char line[HEX_LINE_TEXT + 1];
  for (int i = 0; i < w.length; i += HEX_BYTES) {
    if (!out.begin(i)) return false;
    const int n = format_hex_line(w.buffer + i, std::min(HEX_BYTES, w.length - i), w.start + uint64_t(i), s.mask, line);
    out.append_run(reinterpret_cast<const uint8_t*>(line), n, 0xFF);
    out.end();
  }
  return true;
}

// longest must cover the most that run puts in one line under the same settings, since LineMaker
// reserves just that much.
struct Formatter {
  bool (*run)(const FormatSettings&, const FileWindow&, LineMaker&);
  int (*longest)(const FormatSettings&);
};

// Indexed by ViewMode, so the order must follow the enum.
constexpr Formatter FORMATTERS[] = {
    {format_ascii, [](const FormatSettings&) { return ASCII_LINE_MAX; }},
    {format_wrap, [](const FormatSettings& s) { return s.width; }},
    {format_dump, [](const FormatSettings&) { return OFFSET_COLUMN + DUMP_BYTES; }},
    {format_hex, [](const FormatSettings&) { return OFFSET_COLUMN + HEX_BYTES * 3 + HEX_BYTES / 4 + 1 + HEX_BYTES; }},
    {format_pack, [](const FormatSettings& s) { return s.width; }},
};

constexpr const char* MODE_NAMES[] = {" ASCII", " WRAP ", " DUMP ", " HEX  ", " PACK "};

}  // namespace

// The mask touches only the character column; the digits show the raw bytes. Bytes past count are
// not read, and the length is 63 plus the count, so five bytes give 68.
int format_hex_line(const uint8_t* bytes, int count, uint64_t position, uint8_t mask, char* out) {
  count = std::clamp(count, 0, HEX_BYTES);
  char* to = put_offset(out, position);
  for (int k = 0; k < HEX_BYTES; ++k) {
    *to++ = k < count ? HEX_DIGITS[bytes[k] >> 4] : ' ';
    *to++ = k < count ? HEX_DIGITS[bytes[k] & 0xF] : ' ';
    *to++ = ' ';
    if (k % 4 == 3) *to++ = ' ';
  }
  *to++ = ' ';
  for (int k = 0; k < count; ++k) *to++ = dump_char(bytes[k], mask);
  *to = 0;
  return int(to - out);
}

int window_bytes_for(ViewMode mode) { return mode == VIEW_HEX ? HEX_WINDOW_BYTES : WINDOW_BYTES; }

void format_lines(ViewMode mode, const FormatSettings& settings, FileWindow& window, LineTable& table) {
  // Entries past the count are never written, so only the used ones are cleared.
  for (int i = 0; i < table.count && i < LINE_TABLE_SIZE; ++i) table.lines[i] = LineEntry{};
  table.count = 0;
  if (window.length < 0) window.length = 0;
  if (window.length > WINDOW_BYTES) window.length = WINDOW_BYTES;
  // The length has to be limited first: 12288 is the buffer's last index.
  window.buffer[window.length] = 0;
  FormatSettings s = settings;
  if (s.ascii_tab < 1) s.ascii_tab = 1;
  if (s.wrap_tab < 1) s.wrap_tab = 1;
  // Below 14 the wrap threshold, width - 13, would reach zero, and a blank would end even an empty
  // line.
  if (s.width < 14) s.width = 14;
  if (s.width > ASCII_LINE_MAX) s.width = ASCII_LINE_MAX;
  const Formatter& f = FORMATTERS[unsigned(mode) < 5 ? mode : VIEW_ASCII];
  LineMaker out(table, f.longest(s));
  bool whole = f.run(s, window, out);
  window.end_shown = whole && window.at_end;
}

const char* mode_status_text(ViewMode mode) { return MODE_NAMES[unsigned(mode) < 5 ? mode : VIEW_ASCII]; }

std::string status_text(ViewMode mode, uint8_t mask, bool formatted_view) {
  if (formatted_view) return " FORMATTED VIEW  ";
  // A name of 6 and a mask text of 11 make 17, as long as the formatted view's text, so a new
  // status covers the old one.
  return std::string(mode_status_text(mode)) + (mask == MASK_7BIT ? " (masked ) " : " (no mask) ");
}

ModeChoice choose_view_mode(std::string_view extension, const uint8_t* bytes, int count, bool whole_file,
                            ModeChoice current) {
  if (is_binary_extension(extension)) return {VIEW_DUMP, MASK_7BIT};
  if (is_plain_text_extension(extension)) return {VIEW_ASCII, current.mask};
  if (!bytes || count <= 0) return current;
  if (count > HEX_WINDOW_BYTES) count = HEX_WINDOW_BYTES;
  // p counts the bytes 20h-7Eh and B0h-DFh, p7 those printable once the top bit is off; r and r7
  // count CR LF pairs with the top bit kept and off. e starts at n and loses the NUL, LF, form
  // feed and 1Ah bytes, to be weighed against the NULs in u.
  long n = count, p = 0, p7 = 0, f = 0, z = 0, u = 0, r = 0, r7 = 0, e = n;
  for (int i = 0; i < count; ++i) {
    uint8_t b = bytes[i], low = b & 0x7F;
    if ((b >= 0x20 && b <= 0x7E) || (b >= 0xB0 && b <= 0xDF)) ++p;
    if (low >= 0x20 && low <= 0x7E) ++p7;
    f += b == 0x0C;
    z += b == 0x1A;
    u += b == 0x00;
    if (i > 0 && b == 0x0A && bytes[i - 1] == 0x0D) ++r;
    if (i > 0 && low == 0x0A && (bytes[i - 1] & 0x7F) == 0x0D) ++r7;
    if (b == 0x00 || b == 0x0A || b == 0x0C || b == 0x1A) --e;
  }
  if (whole_file && z != 0) {
    // The end-of-file padding of a whole small file is no evidence.
    long tail = 0;
    while (tail < count && bytes[count - 1 - tail] == 0x1A) ++tail;
    if (tail <= z) z -= tail;
  }
  // t is the number of bytes that read as 7-bit text, a CR LF pair counting two. l is the average
  // line: 900 printable bytes and 9 pairs give 900 / 10 = 90, which passes the 80 asked for below.
  long t = 2 * r7 + p7;
  long l = r7 > 0 ? p7 / (r7 + 1) : 0;
  uint8_t mask_rule = p + 33 < p7 ? MASK_7BIT : MASK_NONE;
  if (z == 0 && r == 0 && u < e) return {VIEW_WRAP, mask_rule};
  if (r7 == 0 || p7 / 100 < f || u > e) return {VIEW_DUMP, MASK_7BIT};
  // For 4096 bytes the bar is 3584: with less text than that the current mode stays, unless there
  // are more than two NULs.
  if (n - n / 8 > t) return {u > 2 ? VIEW_WRAP : current.mode, current.mask};
  if (t < n - 2 && (l >= 80 || u > 2)) return {VIEW_WRAP, mask_rule};
  return {VIEW_ASCII, mask_rule};
}

}  // namespace vxr::viewer
