/*
 * Turns the record stream of a worksheet into cells with places, values and formats, for two
 * record layouts: the 2-D family and WK3. open() settles the family from the first record, and
 * nearly everything after it branches on that. prescan() then gathers limits, widths and formats
 * from the records ahead of the first cell and leaves the window on that cell. From there
 * next_cell() walks forward and seek_cell() jumps by way of the cache, both moving the one shared
 * window position, and cell_value() decodes the record they return.
 */
#include "dataview/lotus/wks_reader.h"

#include <cmath>
#include <cstring>

namespace vxr::dataview {

namespace {

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

double from_bits(uint64_t bits) {
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

uint64_t bits_of(double d) {
  uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}

// As doubles these patterns are plus infinity, minus infinity and a NaN, so an infinity that comes
// out of arithmetic looks the same as ERR or NA.
constexpr uint64_t ERR_BITS = 0x7FF0000000000000ull;      // bytes 0-5 zero, F0h, 7Fh
constexpr uint64_t NA_BITS = 0xFFF0000000000000ull;       // bytes 0-5 zero, F0h, FFh
constexpr uint64_t NO_VALUE_BITS = 0x7FFFFFFFFFFFFFFFull;  // all ones, byte 7 7Fh

// BOF versions of the 2-D family.
struct Version2D {
  uint16_t version;
  WksFamily family;
};
// A version that is not listed makes open() refuse the file.
constexpr Version2D VERSIONS_2D[] = {
    {0x0404, WksFamily::PLAIN}, {0x0405, WksFamily::PLAIN},       {0x0406, WksFamily::PLAIN},
    {0x0600, WksFamily::PLAIN}, {0x2207, WksFamily::PLAIN},       {0x0A0B, WksFamily::NO_FORMULAS},
    {0x5120, WksFamily::EXTENDED},
};

// Length rules: records of a type may be from `least` to `most` bytes long
// (`even`: an even length only); a failing one is the reader's error `error`.
struct LengthRule {
  uint16_t type;
  int least, most;
  bool even;
  int error;
};
constexpr LengthRule WK3_LENGTHS[] = {
    {0, 26, 26, false, 245},    {1, 0, 0, false, 244},      {2, 16, 16, false, 242},    {3, 6, 6, false, 243},
    {28, 6, 6, false, 243},     {4, 28, 28, false, 241},    {6, 5, 5, false, 240},      {7, 6, 516, true, 239},
    {8, 5, 260, false, 238},    {9, 26, 539, false, 237},   {10, 20, 0x7FFF, false, 236}, {11, 1, 1, false, 235},
    {30, 1, 1, false, 235},     {33, 1, 1, false, 235},     {12, 4, 510, true, 234},    {13, 18, 18, false, 233},
    {14, 32, 32, false, 232},   {15, 86, 86, false, 231},   {16, 3, 515, false, 230},   {17, 178, 178, false, 229},
    {18, 4, 515, false, 228},   {19, 4, 1028, false, 227},  {20, 4, 4, false, 246},     {21, 4, 4, false, 246},
    {22, 6, 518, false, 249},   {23, 14, 14, false, 251},   {24, 6, 6, false, 250},     {25, 14, 2048, false, 248},
    {26, 5, 517, false, 247},   {27, 0, 2048, false, 226},  {31, 8, 132, false, 225},   {32, 8, 132, false, 225},
    {34, 1, 255, false, 224},
};
// A least length of 0 lets short records through, so the code that decodes these types has to
// check the length itself before it reads far into the body.
constexpr LengthRule LENGTHS_2D[] = {
    {6, 0, 8, false, 217},    {7, 0, 32, false, 216},   {8, 0, 3, false, 215},    {12, 5, 5, false, 223},
    {13, 7, 7, false, 222},   {14, 13, 13, false, 221}, {15, 0, 263, false, 220}, {16, 0, 2063, false, 219},
    {51, 0, 519, false, 218},
};

// Returns 0 when the length is allowed or the type has no rule, else the rule's error. A label
// (type 15) of 264 bytes gives 220, as the most is 263. A `window_most` other than 0 replaces the
// upper limit of type 7 only.
int check_rules(const LengthRule* rules, size_t n, uint16_t type, int length, int window_most) {
  for (size_t i = 0; i < n; ++i) {
    const LengthRule& r = rules[i];
    if (r.type != type) continue;
    int most = r.most;
    if (window_most && type == 7) most = window_most;
    if (length < r.least || length > most || (r.even && length % 2)) return r.error;
    return 0;
  }
  return 0;
}

// A WK3 10-byte value without a value: exponent FFFFh, mantissa top byte 0.
bool wk3_no_value(const uint8_t* ten) { return ten[8] == 0xFF && ten[9] == 0xFF && ten[7] == 0; }

// Indexed by bits 1-3 of a type 24 word, so the order of the entries is part of the format.
constexpr double SMALL_FACTORS[8] = {5000, 500, 0.05, 0.005, 0.0005, 0.00005, 0.0625, 0.015625};

}  // namespace

double wks_err_value() { return from_bits(ERR_BITS); }
double wks_na_value() { return from_bits(NA_BITS); }
double wks_no_value() { return from_bits(NO_VALUE_BITS); }
// Compares bits, not values: the no-value pattern is a NaN and would not equal even itself with
// ==.
bool is_wks_err(double v) { return bits_of(v) == ERR_BITS; }
bool is_wks_na(double v) { return bits_of(v) == NA_BITS; }
bool is_wks_no_value(double v) { return bits_of(v) == NO_VALUE_BITS; }

// The ten bytes hold a 64-bit mantissa with its leading 1 stored, then a word with the sign in bit
// 15 and an exponent biased by 3FFFh. For 1.0 the mantissa is 2^63 and the word 3FFFh, so e is 0.
double wk3_real_to_double(const uint8_t* b) {
  uint64_t m = 0;
  for (int i = 7; i >= 0; --i) m = m << 8 | b[i];
  unsigned exponent_word = unsigned(b[8] | b[9] << 8);
  bool negative = exponent_word & 0x8000;
  // An exponent word of FFFFh marks a special value, told apart by the mantissa's top byte. A top
  // byte of 0 would come out as ERR here, so callers test wk3_no_value first.
  if (b[8] == 0xFF && b[9] == 0xFF) {
    if (b[7] == 0xE0) return wks_no_value();
    if (b[7] == 0xD0) return wks_na_value();
    return wks_err_value();
  }
  // A zero exponent with the leading bit clear counts as zero, whatever the lower mantissa bits
  // hold, and the sign is dropped.
  if (b[8] == 0 && (b[9] == 0 || b[9] == 0x80) && !(m >> 63)) return 0.0;
  int e = int(exponent_word & 0x7FFF) - 0x3FFF;
  if (e >= 0 && e <= 1023 && (m >> 63)) {
    // A double keeps 53 of the 64 bits. Bit 10 is the highest of the 11 that go; if it is set, one
    // unit is added at bit 11, so an exact half rounds away from zero.
    if (m >> 10 & 1) {
      uint64_t before = m;
      m += uint64_t(1) << 11;
      // A mantissa of all ones wraps round when the unit is added. Shifting right and setting the
      // top bit again gives 1.0 times the next power of two, hence the step in e.
      if (m < before) {  // carried out of the top
        m = m >> 1 | uint64_t(1) << 63;
        ++e;
      }
    }
    // The mask drops the leading 1, which a double implies and does not store.
    uint64_t bits = uint64_t(negative) << 63 | uint64_t(e + 1023) << 52 | (m >> 11 & ((uint64_t(1) << 52) - 1));
    return from_bits(bits);
  }
  // Takes values below 1 and mantissas without a leading 1. The mantissa is used as an integer,
  // hence the 63: for 0.5, e is -1 and 2^63 is scaled by 2^-64.
  if (e >= -1020 && e <= 1023) {
    double v = std::ldexp(double(m), e - 63);
    return negative ? -v : v;
  }
  // Exponents out of range on either side give ERR; a value too small is not turned into 0.
  return wks_err_value();
}

// ---- Characters

namespace {

constexpr uint8_t WK1_HIGH[128] = {
    0x60, 0x27, 0x5E, 0x22, 0x7E, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,  // 8x
    0x60, 0x27, 0x5E, 0x22, 0x7E, 0x69, 0x5F, 0x1E, 0x1F, 0xFE, 0xF9, 0x1B, 0x20, 0x20, 0x20, 0x20,  // 9x
    0x66, 0xAD, 0x9B, 0x9C, 0x22, 0x9D, 0x9E, 0x15, 0x0F, 0x63, 0xA6, 0xAE, 0x7F, 0xE3, 0xF2, 0xF6,  // Ax
    0xF8, 0xF1, 0xFD, 0x33, 0x22, 0xE6, 0x14, 0xF9, 0x54, 0x31, 0xA7, 0xAF, 0xAC, 0xAB, 0xF3, 0xA8,  // Bx
    0x41, 0x41, 0x41, 0x41, 0x8E, 0x8F, 0x92, 0x80, 0x45, 0x90, 0x45, 0x45, 0x49, 0x49, 0x49, 0x49,  // Cx
    0x44, 0xA5, 0x4F, 0x4F, 0x4F, 0x4F, 0x99, 0x4F, 0xE9, 0x55, 0x55, 0x55, 0x9A, 0x59, 0x50, 0xE1,  // Dx
    0x85, 0xA0, 0x83, 0x61, 0x84, 0x86, 0x91, 0x87, 0x8A, 0x82, 0x88, 0x89, 0x8D, 0xA1, 0x8C, 0x8B,  // Ex
    0x64, 0xA4, 0x95, 0xA2, 0x93, 0x6F, 0x94, 0x6F, 0xED, 0x97, 0xA3, 0x96, 0x81, 0x98, 0x70, 0x20,  // Fx
};

// Group 1 of the WK3 character set (after 01h), for x from 20h.
uint8_t lics_group1(uint8_t x) {
  // The tests run in order: the blanks, the single codes, one shifted run, more blanks, and what
  // is left stands for itself. So 59h gives B5h, while B5h itself gives a blank. Codes below 20h
  // are dealt with by the caller.
  if ((x >= 0x20 && x <= 0x45) || (x >= 0x4A && x <= 0x4F) || (x >= 0x60 && x <= 0x7C) || x == 0x7E) return ' ';
  switch (x) {
    case 0x46: return 0xC6;
    case 0x47: return 0xC7;
    case 0x48: return 0xDD;
    case 0x49: return 0xDE;
    case 0x59: return 0xB5;
    case 0x5A: return 0xB6;
    case 0x5B: return 0xB7;
    case 0x5C: return 0xB8;
    case 0x5D: return 0xBD;
    case 0x5E: return 0xBE;
    case 0x5F: return 0xCF;
    case 0x7D: return 0xA9;
    case 0x7F: return 0x9E;
    default: break;
  }
  if (x >= 0x50 && x <= 0x58) return uint8_t(0xD0 + (x - 0x50));
  static constexpr uint8_t BLANKED[] = {0x9B, 0x9D, 0x9E, 0xA9, 0xBD, 0xBE, 0xC6, 0xC7, 0xDD, 0xDE, 0xE0, 0xFB, 0xFC};
  for (uint8_t b : BLANKED)
    if (x == b) return ' ';
  if ((x >= 0xB5 && x <= 0xB8) || (x >= 0xD0 && x <= 0xD8) || (x >= 0xE2 && x <= 0xF0) || (x >= 0xF2 && x <= 0xF5) ||
      (x >= 0xF7 && x <= 0xF9))
    return ' ';
  return x;
}

// Group 2 (after 02h), by entry: x for 01h-7Fh, x + 1 from 80h.
uint8_t lics_group2(unsigned entry) {
  struct Pair {
    uint16_t entry;
    uint8_t value;
  };
  // Searched before the runs; an entry found in neither table becomes a blank. Entries reach 100h,
  // which is why they are 16 bits wide.
  static constexpr Pair SINGLE[] = {
      {0x6B, 0xEC}, {0x6D, 0xED}, {0x6F, 0xEF}, {0x70, 0xF0}, {0x72, 0xF2}, {0x73, 0xF3}, {0x74, 0xF4},
      {0x75, 0xF5}, {0x77, 0xF7}, {0x79, 0xF9}, {0x7B, 0xFB}, {0x7C, 0xFC}, {0x8F, 0x8E}, {0x94, 0x93},
      {0x95, 0x94}, {0x97, 0x96}, {0x98, 0x97}, {0x9A, 0x99}, {0x9B, 0x9A}, {0x9D, 0x9C}, {0xA3, 0xA2},
      {0xA7, 0xE2}, {0xAC, 0xAB}, {0xAD, 0xE9}, {0xAF, 0xAE}, {0xCF, 0xCE}, {0xD0, 0xE4}, {0xD3, 0xE8},
      {0xD6, 0xEA}, {0xD7, 0xE0}, {0xDE, 0xEB}, {0xDF, 0xEE}, {0xE0, 0xDF}, {0xEB, 0xE3}, {0xED, 0xE5},
      {0xEF, 0xE7}, {0xF2, 0xF1}, {0xFF, 0xFE}, {0x100, 0xFE},
  };
  for (const Pair& p : SINGLE)
    if (p.entry == entry) return p.value;
  struct Run {
    uint16_t first, last;
  };
  // Runs whose value is the entry less one.
  static constexpr Run LESS_ONE[] = {{0x81, 0x86}, {0x88, 0x8D}, {0xB0, 0xB5}, {0xBA, 0xBD},
                                     {0xC0, 0xC6}, {0xC9, 0xCE}, {0xDA, 0xDD}};
  for (const Run& r : LESS_ONE)
    if (entry >= r.first && entry <= r.last) return uint8_t(entry - 1);
  return ' ';
}

}  // namespace

// Replaces byte for byte, so the length stays the same; bytes below 80h are left alone.
void wk1_to_pc(std::string& text) {
  for (char& c : text) {
    uint8_t b = uint8_t(c);
    if (b >= 0x80) c = char(WK1_HIGH[b - 0x80]);
  }
}

// Bytes below 20h are prefixes that take up to two bytes with them. Each step writes at most one
// character, so the result is no longer than the input and the reserve is enough.
void lics_to_pc(std::string& text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0, n = text.size();
  // Reads past the end give 0, so a prefix cut off at the end of the text needs no test of its
  // own.
  auto at = [&](size_t k) { return k < n ? uint8_t(text[k]) : uint8_t(0); };
  while (i < n) {
    uint8_t b = at(i);
    if (b >= 0x20) {
      out += char(b == 0xBD ? 0x9B : b == 0xBE ? 0x9D : b);
      ++i;
    } else if (b == 0x01) {
      uint8_t x = at(i + 1);
      out += char(x < 0x20 ? x : lics_group1(x));
      i += 2;
    } else if (b == 0x02) {
      uint8_t x = at(i + 1);
      if (x) out += char(lics_group2(x < 0x80 ? x : unsigned(x) + 1));
      i += 2;
    } else if (b == 0x03 || b == 0x05) {
      // The pair leaves a blank only if its second byte is 80h or more; otherwise it vanishes.
      if (at(i + 1) >= 0x80) out += ' ';
      i += 2;
    } else if (b == 0x04) {
      i += 2;
    } else if (b >= 0x06 && b <= 0x0F) {
      i += 1;  // the prefix goes; the next byte is looked at afresh
    } else if (b >= 0x10 && b <= 0x13) {
      out += ' ';
      i += 3;
    } else if (b >= 0x14 && b <= 0x17) {
      i += 3;
    } else if (b >= 0x18 && b <= 0x1F) {
      i += 2;
    } else {
      // Only a zero byte gets this far.
      out += char(b);
      ++i;
    }
  }
  text = std::move(out);
}

// ---- Opening and records

bool WksReader::open() {
  uint8_t head[4];
  if (!file_.seek(0) || file_.read(head, 4) != 4) return false;
  uint16_t type = le16(head), length = le16(head + 2);
  // The length is tested before the body is read, which keeps the read within the 26 bytes of
  // `body`.
  if (type != 0 || (length != 2 && length != 26)) return false;
  uint8_t body[26];
  if (file_.read(body, length) != long(length)) return false;
  bool known = false;
  if (length == 2) {
    for (const Version2D& v : VERSIONS_2D)
      if (le16(body) == v.version) {
        family_ = v.family;
        known = true;
      }
  } else if (le16(body) == 0x1000 && le16(body + 2) == 4) {
    family_ = WksFamily::WK3;
    known = true;
  }
  if (!known) return false;
  return window_.start();
}

int WksReader::length_check(const void* self, uint16_t type, int length) {
  const WksReader& r = *static_cast<const WksReader*>(self);
  if (r.wk3()) return check_rules(WK3_LENGTHS, std::size(WK3_LENGTHS), type, length, 0);
  return check_rules(LENGTHS_2D, std::size(LENGTHS_2D), type, length, r.family_ == WksFamily::EXTENDED ? 38 : 0);
}

int WksReader::read_record(SheetRecord& r) { return window_.read(r, length_check, this); }

// Type 51 in the 2-D family and type 26 in WK3 are string results; they count as cells with places
// of their own.
bool WksReader::cell_type(uint16_t type) const {
  if (wk3()) return type >= 20 && type <= 26;
  return type == 13 || type == 14 || type == 15 || type == 16 || type == 51;
}

// WK3 puts the row first, then sheet and column. In the 2-D family byte 0 is the format, so the
// column starts at byte 1, and the sheet is 0.
CellPlace WksReader::place(const SheetRecord& r) const {
  if (wk3()) return {r.byte(2), r.word(0), r.byte(3)};
  return {0, r.word(3), r.word(1)};
}

// Returns what read_record gave: above 0 for a cell, 0 at the end, below 0 for a fault. Each cell
// passed is entered in the cache, so walking the sheet makes later seeks shorter.
int WksReader::next_cell(SheetRecord& r) {
  for (;;) {
    int n = read_record(r);
    if (n <= 0) return n;
    // A number without a value is passed over before it can become the first cell or enter the
    // cache, so to callers the cell is empty.
    if (wk3() && (r.type == 23 || r.type == 25) && r.length >= 14 && wk3_no_value(r.body() + 4)) continue;
    if (!cell_type(r.type)) continue;
    if (!first_cell_known_) {
      first_cell_ = r.position;
      first_cell_known_ = true;
    }
    CellPlace p = place(r);
    cache_.record(r.position, p.sheet, p.row, p.column);
    return n;
  }
}

// With no first cell known the walk starts at the front of the file, and next_cell skips the
// records before the cells.
void WksReader::first_cell() { window_.set_position(first_cell_known_ ? first_cell_ : 0); }

// True when `p` is at or past the target in the order the family is taken to store its cells:
// sheet, row, column for WK3, column then row for EXTENDED, row then column for the rest. With B3
// as the target, a PLAIN sheet's C2 is before it and A4 past it.
bool WksReader::order_reached(const CellPlace& p, int sheet, int row, int column) const {
  if (wk3()) {
    if (p.sheet != sheet) return p.sheet > sheet;
    if (p.row != row) return p.row > row;
    return p.column >= column;
  }
  if (family_ == WksFamily::EXTENDED) {
    if (p.column != column) return p.column > column;
    return p.row >= row;
  }
  if (p.row != row) return p.row > row;
  return p.column >= column;
}

// Stops at the target or, if that cell is empty, at the next one stored, so the caller must
// compare the place it gets. The walk only goes forward: a cache entry past the target would miss
// it.
int WksReader::seek_cell(SheetRecord& r, int sheet, int row, int column) {
  auto entry = cache_.find(sheet, row, column);
  if (entry) window_.set_position(entry->position);
  else first_cell();
  for (;;) {
    int n = next_cell(r);
    if (n <= 0) return n;
    if (order_reached(place(r), sheet, row, column)) return n;
  }
}

// ---- Values

int WksReader::cell_value(const SheetRecord& r, WksCell& out, size_t limit) {
  // Returns 0 with `kind` set, or 1 when the record gives no value. Text is cut to limit - 1
  // characters.
  out = WksCell{};
  // Keeps limit - 1 from wrapping round to a huge size.
  if (limit == 0) limit = 1;
  auto take_text = [&](size_t from) {
    size_t end = from;
    while (end < r.length && r.body()[end]) ++end;
    size_t n = end - from;
    if (n > limit - 1) n = limit - 1;
    out.text.assign(reinterpret_cast<const char*>(r.body() + from), n);
  };
  if (wk3()) {
    switch (r.type) {
      case 20: out.kind = 'd'; out.number = wks_err_value(); return 0;
      case 21: out.kind = 'd'; out.number = wks_na_value(); return 0;
      case 22: out.kind = 's'; take_text(4); return 0;
      case 23:
        if (wk3_no_value(r.body() + 4)) return 1;
        out.kind = 'd';
        out.number = wk3_real_to_double(r.body() + 4);
        return 0;
      case 24: {
        // Bit 0 clear: the upper 15 bits are a signed integer, so 84 gives 42. Bit 0 set: bits 1-3
        // pick a factor for the upper 12 bits, so 35h gives 3 * 0.05 = 0.15.
        int16_t w = int16_t(r.word(4));
        if (!(w & 1)) {
          out.kind = 'i';
          out.integer = int16_t(w >> 1);
        } else {
          out.kind = 'd';
          out.number = double(w >> 4) * SMALL_FACTORS[(w >> 1) & 7];
        }
        return 0;
      }
      case 25: {
        const uint8_t* v = r.body() + 4;
        // The string is read from the window's current position, so `r` must be the record read
        // last. Reading it here also keeps a walk from meeting it as a separate cell.
        if (v[8] == 0xFF && v[9] == 0xFF && v[7] == 0xE0) {
          // The shown value is the string record that follows.
          SheetRecord s;
          if (next_cell(s) > 0 && s.type == 26) {
            out.kind = 'g';
            size_t end = 4;
            while (end < s.length && s.body()[end]) ++end;
            size_t n = end - 4;
            if (n > limit - 1) n = limit - 1;
            out.text.assign(reinterpret_cast<const char*>(s.body() + 4), n);
            return 0;
          }
          return 1;
        }
        out.kind = 'f';
        out.number = wk3_no_value(v) ? wks_no_value() : wk3_real_to_double(v);
        size_t code = r.length - 14u;
        // Code that does not fit the limit is left out, but the number still counts. The 2-D
        // branch returns 1 in that case.
        if (code < limit) out.code.assign(r.body() + 14, r.body() + r.length);
        return 0;
      }
      case 26: out.kind = 'g'; take_text(4); return 0;
      default: return 1;
    }
  }
  switch (r.type) {
    case 13:
      out.kind = 'i';
      out.integer = int16_t(r.word(5));
      return 0;
    case 14:
      if (r.length < 13) return 1;
      out.kind = 'd';
      std::memcpy(&out.number, r.body() + 5, 8);
      return 0;
    case 15:
      out.kind = 's';
      if (family_ == WksFamily::EXTENDED) {
        // EXTENDED labels carry a prefix character and a count in place of a closing zero. The
        // count is cut to what the record holds, and the prefix counts towards the limit.
        size_t n = r.byte(6);
        if (7 + n > r.length) n = r.length > 7 ? r.length - 7u : 0;
        if (n > limit - 1) n = limit - 1;
        out.text.assign(1, char(r.byte(5)));
        out.text.append(reinterpret_cast<const char*>(r.body() + 7), n);
        if (out.text.size() > limit - 1) out.text.resize(limit - 1);
      } else {
        take_text(5);
      }
      return 0;
    case 51: out.kind = 'g'; take_text(5); return 0;
    case 16: {
      if (r.length < 15) return 1;
      static constexpr uint8_t DATE_TAIL[] = {0x36, 0x03};
      const uint8_t* c = r.body() + 15;
      // A formula of exactly 11 code bytes, three words each led by a 5 and then the tail, is
      // shown as a date built from its constants, not from its stored number. The words 96, 7 and
      // 3 give "19960703".
      if (r.length == 26 && c[0] == 5 && c[3] == 5 && c[6] == 5 && std::memcmp(c + 9, DATE_TAIL, 2) == 0) {
        char t[32];
        std::snprintf(t, sizeof t, "%4.4d%2.2d%2.2d", int(int16_t(le16(c + 1))) + 1900, int(int16_t(le16(c + 4))),
                      int(int16_t(le16(c + 7))));
        out.kind = 't';
        out.text = t;
        return 0;
      }
      std::memcpy(&out.number, r.body() + 5, 8);
      size_t size = r.word(13);
      if (size == 0 || size >= limit) return 1;
      out.kind = 'f';
      size_t from = family_ == WksFamily::EXTENDED ? 19 : 15;
      // The stated size may run past the record; the code then ends with the record.
      size_t end = from + size < r.length ? from + size : r.length;
      if (from < end) out.code.assign(r.body() + from, r.body() + end);
      return 0;
    }
    default: return 1;
  }
}

// ---- Formats (WK3)

void WksReader::take_format_record(const SheetRecord& r) {
  switch (r.byte(1)) {
    case 0:
      if (r.length > 4) {
        format_bytes_.emplace_back(r.body() + 4, r.body() + r.length);
        // Rows keep an index into format_bytes_, not a pointer, since that vector moves as it
        // grows. The index also lets several rows share the same bytes.
        row_formats_.push_back({r.byte(0), r.word(2), format_bytes_.size() - 1});
      }
      break;
    case 1: {
      SheetDefault d{r.byte(0), r.byte(4), {}, false};
      if (r.word(10) != 0 && r.length > 12) {
        d.has_text = true;
        d.text.assign(1, char(r.byte(8)));
        for (size_t i = 12; i < r.length && r.body()[i]; ++i) d.text += char(r.body()[i]);
      }
      sheet_defaults_.push_back(std::move(d));
      break;
    }
    case 2:
      // Gives a row the formats of one recorded earlier; if there is none, nothing is added. The
      // break must follow the push_back at once, because growing the vector invalidates the loop's
      // iterators and `f`.
      for (const RowFormat& f : row_formats_)
        if (f.sheet == r.byte(4) && f.row == r.word(6)) {
          row_formats_.push_back({r.byte(0), r.word(2), f.bytes});
          break;
        }
      break;
    default: break;
  }
}

// The first match wins: a hidden column, the row's own entry, the sheet's default, then FFh for
// none.
uint8_t WksReader::wks_row_format(int sheet, int row, int column) const {
  for (const HiddenColumns& h : hidden_)
    if (h.sheet == sheet)
      for (uint8_t c : h.columns)
        if (c == column) return 118;
  for (const RowFormat& f : row_formats_) {
    if (f.sheet != sheet || f.row != row) continue;
    const std::vector<uint8_t>& b = format_bytes_[f.bytes];
    int at = 0;
    size_t i = 0;
    while (i + 4 <= b.size()) {
      int span = 1;
      size_t step = 4;
      // Entries are four bytes and cover one column, or five with the top bit of the fourth set;
      // the fifth byte is then the number of further columns. A fifth byte of 4 in the first entry
      // covers columns 0-4.
      if (b[i + 3] & 0x80) {
        if (i + 5 > b.size()) break;
        span = b[i + 4] + 1;
        step = 5;
      }
      if (column < at + span) {
        // Low bits of 7Fh mean no format of its own, so the sheet's default applies.
        if ((b[i] & 0x7F) != 0x7F) return b[i];
        break;
      }
      at += span;
      i += step;
    }
    break;
  }
  for (const SheetDefault& d : sheet_defaults_)
    if (d.sheet == sheet) return d.format;
  return 0xFF;
}

// The pointer leads into sheet_defaults_ and holds only until another default is added.
const std::string* WksReader::sheet_zero_text(int sheet) const {
  for (const SheetDefault& d : sheet_defaults_)
    if (d.sheet == sheet) return d.has_text ? &d.text : nullptr;
  return nullptr;
}

uint8_t WksReader::cell_format(const SheetRecord& r) const {
  if (!wk3()) return r.byte(0);
  CellPlace p = place(r);
  return wks_row_format(p.sheet, p.row, p.column);
}

std::string WksReader::linked_file_name(uint16_t id) const {
  for (const LinkedFile& l : linked_)
    if (l.id == id) return l.name;
  return "UNKNOWN LINKED FILE";
}

// ---- Pre-scan

Prescan WksReader::prescan() {
  // Every limit starts at its widest, so a worksheet without a range record shows the full grid.
  // Records are read only up to the first cell, so a fault further on does not give INVALID here.
  widths.fill(-1);
  first_row = first_column = last_sheet = 0;
  last_row = SHEET_LAST_ROW;
  last_column = SHEET_LAST_COLUMN;
  default_width = 9;
  int wk3_default = 0;
  SheetRecord r;
  window_.set_position(0);
  first_cell_known_ = false;
  for (;;) {
    int n = read_record(r);
    if (n < 0) return Prescan::INVALID;
    if (n == 0) break;
    if (cell_type(r.type)) break;
    if (wk3()) {
      switch (r.type) {
        case 0:
          if (r.word(4) > 0) first_row = r.word(4);
          if (r.byte(7) > 0) first_column = r.byte(7);
          // A last row of 0 or one past the limit is ignored and the default stays.
          if (r.word(8) >= 1 && r.word(8) <= SHEET_LAST_ROW) last_row = r.word(8);
          if (r.byte(10) > 0) last_sheet = r.byte(10);
          if (r.byte(11) >= 1) last_column = r.byte(11);
          break;
        case 2: return Prescan::PASSWORD;
        case 6:
          if (r.byte(4) > wk3_default) wk3_default = r.byte(4);
          break;
        case 7:
          // Pairs of column and width from byte 4 on. One set of widths serves all the sheets, so
          // the largest width given for a column is kept.
          for (size_t i = 4; i + 1 < r.length; i += 2)
            if (int(r.byte(i + 1)) > widths[r.byte(i)]) widths[r.byte(i)] = r.byte(i + 1);
          break;
        case 8: {
          HiddenColumns h{r.byte(0), {}};
          for (size_t i = 4; i < r.length; ++i) h.columns.push_back(r.byte(i));
          hidden_.push_back(std::move(h));
          break;
        }
        case 19: take_format_record(r); break;
        default: break;
      }
    } else {
      switch (r.type) {
        case 6: {
          // Read as signed, so a stored FFFFh is -1, fails the tests below and leaves the default
          // in place.
          int fc = int16_t(r.word(0)), fr = int16_t(r.word(2)), lc = int16_t(r.word(4)), lr = int16_t(r.word(6));
          if (fc > 0) first_column = fc;
          if (fr > 0) first_row = fr;
          if (lr >= 0 && lr <= SHEET_LAST_ROW) last_row = lr;
          if (lc >= 0 && lc <= SHEET_LAST_COLUMN) last_column = lc;
          break;
        }
        case 7:
          default_format = r.byte(4);
          default_width = r.word(6);
          break;
        case 8:
          if (r.word(0) < 256) widths[r.word(0)] = r.byte(2);
          break;
        case 75: return Prescan::PASSWORD;
        case 151:
          if (family_ == WksFamily::EXTENDED && r.length >= 3) {
            size_t n = r.byte(2);
            // The name is cut three ways: to the record, to 63 characters and at its first zero.
            if (3 + n > r.length) n = r.length - 3u;
            if (n > 63) n = 63;
            std::string name(reinterpret_cast<const char*>(r.body() + 3), n);
            name.resize(std::strlen(name.c_str()));
            linked_.push_back({r.word(0), name});
          }
          break;
        default: break;
      }
    }
  }
  // WK3 takes the largest default its type 6 records gave. Without such a record this is 0, and
  // the least widths below apply.
  if (wk3()) {
    default_format = 0xFF;
    default_width = wk3_default;
  }
  for (int c = 0; c < 256; ++c) {
    // Filled in only after the loop, as the default may come later in the file than the columns'
    // widths. The least width leaves room for the column's letters: 1 for A-Z, 2 from AA on.
    if (widths[size_t(c)] < 0) widths[size_t(c)] = default_width;
    int least = c < 26 ? 1 : 2;
    if (widths[size_t(c)] < least) widths[size_t(c)] = least;
  }
  // Limits that cross would leave no columns to show, so the whole span is used instead; rows are
  // treated the same way below.
  if (first_column > last_column) {
    first_column = 0;
    last_column = SHEET_LAST_COLUMN;
  }
  if (first_row > last_row) {
    first_row = 0;
    last_row = SHEET_LAST_ROW;
  }
  // Must follow the corrections above, because the split is made from the final limits. EXTENDED
  // passes last indexes, WK3 passes counts.
  if (family_ == WksFamily::EXTENDED) cache_.split_by_column(last_row, last_column);
  else if (wk3()) cache_.split_by_sheet(last_sheet + 1, last_row + 1);
  else cache_.clear();
  // Back to the first cell: the walk from the start finds and records it.
  window_.set_position(0);
  SheetRecord c;
  // next_cell has moved past the first cell, so the window goes back for the caller to read it
  // again. A sheet without cells is still OK.
  if (next_cell(c) > 0) window_.set_position(first_cell_);
  return Prescan::OK;
}

}  // namespace vxr::dataview
