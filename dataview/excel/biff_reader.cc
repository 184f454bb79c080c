/*
 * Turns a sheet's record stream into cells in stored order, with the limits, column widths and
 * formats gathered ahead of them. open() comes first, because the length rules, record numbers and
 * field offsets all depend on the version it finds. prescan() then fills the format tables, seeds
 * the position cache from the row index and leaves the window at the first cell. After open(),
 * records come through one window, so seeks, cell reads and the string lookup all move the same
 * position. Record reads return a positive number for a record, 0 at the end and a negative number
 * on failure.
 */
#include "dataview/excel/biff_reader.h"

#include <cstring>

namespace vxr::dataview {

namespace {

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Length rules by version: a record of `type` may be `least` to `most`
// bytes (or one of two exact lengths); a failing one is error `error`. The
// rows marked "bound" are minimum lengths for records whose fields the
// reader reads, so no field comes from beyond a short body.
struct BiffLength {
  uint8_t versions;  // bit 2: version 2, bit 3: version 3, bit 4: version 4
  uint16_t type;
  int least, most;
  int error;
};
constexpr uint8_t V2 = 1 << 2, V3 = 1 << 3, V4 = 1 << 4, V34 = V3 | V4;
constexpr int ANY = 0x7FFF;
constexpr BiffLength LENGTHS[] = {
    {V34, 0x001E, 1, ANY, 233}, {V34, 0x0022, 2, 2, 232},   {V3, 0x007D, 11, 12, 230},  {V4, 0x007D, 12, 12, 230},
    {V34, 0x0200, 10, 10, 231}, {V34, 0x0201, 6, 6, 237},   {V34, 0x0203, 14, 14, 240}, {V34, 0x0204, 8, ANY, 235},
    {V34, 0x0205, 8, 8, 238},   {V34, 0x0206, 18, ANY, 239}, {V34, 0x0207, 2, ANY, 236}, {V34, 0x020B, 12, ANY, 234},
    {V2, 0x0000, 8, 8, 242},    {V2, 0x0001, 7, 7, 248},     {V2, 0x0002, 9, 9, 249},    {V2, 0x0005, 9, 9, 249},
    {V2, 0x0003, 15, 15, 251},  {V2, 0x0004, 8, ANY, 246},   {V2, 0x0006, 17, ANY, 250}, {V2, 0x0007, 1, ANY, 247},
    {V2, 0x000B, 8, ANY, 241},  {V2, 0x001E, 1, ANY, 245},   {V2, 0x0022, 2, 2, 244},    {V2, 0x0024, 4, 4, 243},
    {V2, 0x0043, 4, 4, 243},
    // bound
    {V34, 0x027E, 10, ANY, 252}, {V4, 0x0406, 18, ANY, 239}, {V4, 0x041E, 3, ANY, 233}, {V3, 0x0243, 6, ANY, 253},
    {V4, 0x0443, 6, ANY, 253},   {V34, 0x0208, 12, ANY, 254}, {V2, 0x0008, 13, ANY, 254}, {V2 | V34, 0x0055, 2, ANY, 255},
    {V4, 0x0099, 2, ANY, 255},   {V4, 0x00AB, 2, ANY, 255},
};

// The bytes are taken in memory order, so this relies on a little-endian host; memcpy is used
// because a record body need not be aligned for a double.
double le_double(const uint8_t* p) {
  double d;
  std::memcpy(&d, p, 8);
  return d;
}

// The high byte holds whole characters and a non-zero low byte rounds up, then 8 is added: 0x0A80
// gives 10 + 1 + 8 = 19, and 0x0900 gives 17.
int width_of(uint16_t w) { return (w >> 8) + ((w & 0xFF) ? 1 : 0) + 8; }

}  // namespace

// Bit 1 selects a signed 30-bit integer, otherwise the upper 30 bits are the top of a double whose
// remaining bits are zero. Bit 0 divides either form by 100. So 0x3FF00000 is 1.0, and 0xC0E7 is
// the integer 12345 with both bits set, giving 123.45.
double rk_decode(uint32_t rk) {
  double v;
  if (rk & 2) {
    v = double(int32_t(rk) >> 2);
  } else {
    uint64_t bits = uint64_t(rk & ~3u) << 32;
    std::memcpy(&v, &bits, sizeof v);
  }
  return rk & 1 ? v / 100 : v;
}

bool BiffReader::open() {
  uint8_t head[4], body[6];
  if (!file_.seek(0) || file_.read(head, 4) != 4) return false;
  uint16_t type = le16(head), length = le16(head + 2);
  // Checked before the body is read, since body has room for 6 bytes at most.
  if (length != 4 && length != 6) return false;
  if (file_.read(body, length) != long(length)) return false;
  uint16_t doc = le16(body + 2);
  // The document type must be a worksheet (0x10) or a macro sheet (0x40).
  bool sheet = doc == 0x10 || doc == 0x40;
  if (type == 0x0209 && sheet) version_ = 3;
  else if (type == 0x0409 && length == 6 && sheet) version_ = 4;
  else if (type == 0x0009 && length == 4 && sheet) version_ = 2;
  else return false;
  return window_.start();
}

// Static with an untyped self because the window calls it back for records it reads. The row
// matching both version and type decides; a type without a row passes with 0 at whatever length.
int BiffReader::length_check(const void* self, uint16_t type, int length) {
  const BiffReader& r = *static_cast<const BiffReader*>(self);
  uint8_t v = uint8_t(1 << r.version_);
  for (const BiffLength& l : LENGTHS)
    if ((l.versions & v) && l.type == type) return length < l.least || length > l.most ? l.error : 0;
  return 0;
}

int BiffReader::read_record(SheetRecord& r) { return window_.read(r, length_check, this); }

// Blank cell records (0x0001, 0x0201) do not count as cells, so the walk passes over them.
bool BiffReader::cell_type(uint16_t type) const {
  if (version_ == 2) return type >= 0x0002 && type <= 0x0006;
  return type == 0x027E || (type >= 0x0203 && type <= 0x0206) || (version_ == 4 && type == 0x0406);
}

int BiffReader::next_cell(SheetRecord& r) {
  for (;;) {
    int n = read_record(r);
    if (n <= 0) return n;
    if (!cell_type(r.type)) continue;
    // prescan() clears this flag and walks from the start, so the first cell met is the sheet's
    // first; a later seek cannot replace it.
    if (!first_cell_known_) {
      first_cell_ = r.position;
      first_cell_known_ = true;
    }
    cache_.record(r.position, 0, row_of(r), column_of(r));
    return n;
  }
}

void BiffReader::first_cell() { window_.set_position(first_cell_known_ ? first_cell_ : 0); }

// Stops at the first cell at or after the target in row order, so the caller must compare row and
// column. With cells (5,1) and (5,4), a search for (5,3) returns (5,4). This depends on cells
// being stored in row order.
int BiffReader::seek_cell(SheetRecord& r, int row, int column) {
  auto entry = cache_.find(0, row, column);
  if (entry) window_.set_position(entry->position);
  else first_cell();
  bool first = true;
  for (;;) {
    int n = next_cell(r);
    // A position from the row index that does not start its row is a bad
    // hint: the walk starts again from the first cell.
    if (first && entry && (n <= 0 || row_of(r) != entry->row)) {
      // Dropping the entry also keeps this branch from being taken twice, so a bad hint costs one
      // restart and cannot loop.
      entry.reset();
      first_cell();
      continue;
    }
    first = false;
    if (n <= 0) return n;
    unsigned rr = unsigned(row_of(r)), cc = unsigned(column_of(r));
    if (rr > unsigned(row) || (rr == unsigned(row) && cc >= unsigned(column))) return n;
  }
}

// Returns 1, with out reset to its empty kind, when the record is not a value cell of this
// version. The limit counts one place beyond the text, so 40 allows 39 bytes, and 0 is treated as
// 1 and gives an empty text. Version 2 has three attribute bytes before the value, which puts it
// at offset 7; later versions have a two-byte XF index and the value at 6.
int BiffReader::cell_value(const SheetRecord& r, BiffCell& out, size_t limit) const {
  out = BiffCell{};
  if (limit == 0) limit = 1;
  auto text = [&](size_t length, size_t from) {
    // Clamped first so that the subtraction below cannot wrap around.
    if (from > r.length) from = r.length;
    if (length > r.length - from) length = r.length - from;  // never past the body
    if (length > limit - 1) length = limit - 1;
    out.text.assign(reinterpret_cast<const char*>(r.body() + from), length);
  };
  bool v2 = version_ == 2;
  switch (r.type) {
    case 0x0002: if (!v2) return 1; out.kind = 'w'; out.word = r.word(7); return 0;
    case 0x0003: if (!v2) return 1; out.kind = 'd'; out.number = le_double(r.body() + 7); return 0;
    case 0x0004: if (!v2) return 1; out.kind = 's'; text(r.byte(7), 8); return 0;
    case 0x0005: if (!v2) return 1; out.kind = 'b'; out.word = r.word(7); return 0;
    case 0x0006: if (!v2) return 1; out.kind = 'f'; out.number = le_double(r.body() + 7); return 0;
    case 0x027E:
      if (v2) return 1;
      out.kind = 'd';
      out.number = rk_decode(uint32_t(r.word(6)) | uint32_t(r.word(8)) << 16);
      return 0;
    case 0x0203: if (v2) return 1; out.kind = 'd'; out.number = le_double(r.body() + 6); return 0;
    case 0x0204: if (v2) return 1; out.kind = 's'; text(r.word(6), 8); return 0;
    case 0x0205: if (v2) return 1; out.kind = 'b'; out.word = r.word(6); return 0;
    case 0x0206:
    case 0x0406: if (v2) return 1; out.kind = 'f'; out.number = le_double(r.body() + 6); return 0;
    default: return 1;
  }
}

// Version 2 keeps the attributes in the cell itself. Later versions store an index into the table
// prescan() fills, and an index beyond it gives all-zero attributes.
CellAttributes BiffReader::attributes(const SheetRecord& r) const {
  if (version_ == 2) return {uint8_t(r.byte(4) & 0x80), uint8_t(r.byte(5) & 0x3F), uint8_t(r.byte(6) & 7)};
  size_t i = r.word(4);
  return i < xf_.size() ? xf_[i] : CellAttributes{};
}

// Must be called right after the formula record was read, as it looks only at what follows. The
// record that ends the search has been consumed too, even when it is the next cell, so a caller
// walking cells has to reposition.
std::string BiffReader::formula_string(const SheetRecord&) {
  SheetRecord s;
  for (int guard = 0; guard < 64; ++guard) {
    if (read_record(s) <= 0) return {};
    if (s.type == 0x0021 || s.type == 0x0221 || s.type == 0x003C) continue;
    if (s.type == 0x0007 || s.type == 0x0207) {
      size_t length = version_ == 2 ? s.byte(0) : s.word(0), from = version_ == 2 ? 1 : 2;
      if (version_ != 2 && length > 255) length = 255;
      if (from > s.length) from = s.length;
      if (length > s.length - from) length = s.length - from;
      return std::string(reinterpret_cast<const char*>(s.body() + from), length);
    }
    return {};
  }
  return {};
}

// Follows each block pointer in the index record to a run of ROW records and enters every row's
// first cell position in the cache. A record of another type ends the run. The window position is
// put back at the end so the pre-scan can continue where it was.
int BiffReader::row_index(const SheetRecord& index) {
  uint32_t kept = window_.position();
  size_t from = version_ == 2 ? 8 : 12;
  int last = 1;
  for (size_t at = from; at + 4 <= index.length && last > 0; at += 4) {
    uint32_t block = uint32_t(index.word(at)) | uint32_t(index.word(at + 2)) << 16;
    window_.set_position(block);
    SheetRecord r;
    uint32_t base = 0;
    bool first = true;
    for (;;) {
      last = read_record(r);
      if (last <= 0) break;
      if (first) {
        // The first offset counts from the end of the first ROW record. If that is 1000 and the
        // offsets are 200 and 60, the rows start at 1200 and 1260.
        base = window_.position();
        first = false;
      }
      if (r.type != (version_ == 2 ? 0x0008 : 0x0208)) break;
      // Each row's offset counts from the first cell of the row before.
      base += r.word(version_ == 2 ? 11 : 10);
      cache_.enter_row(base, r.word(0));
    }
  }
  window_.set_position(kept);
  return last;
}

BiffPrescan BiffReader::prescan() {
  widths.fill(-1);
  first_row = first_column = 0;
  last_row = BIFF_LAST_ROW;
  last_column = BIFF_LAST_COLUMN;
  default_width = 17;
  int gcw_width = 0;
  SheetRecord r;
  window_.set_position(0);
  first_cell_known_ = false;
  cache_.clear();
  for (;;) {
    int n = read_record(r);
    if (n < 0) return BiffPrescan::INVALID;
    if (n == 0) break;
    // Settings are taken only from records before the first cell.
    if (cell_type(r.type)) break;
    switch (r.type) {
      case 0x0000:
      case 0x0200:
        if ((r.type == 0x0000) != (version_ == 2)) break;
        if (r.word(0)) first_row = r.word(0);
        if (r.word(4)) first_column = r.word(4);
        // The stored limit is one past the last row, so 100 gives 99; a stored 0 becomes a huge
        // unsigned value and leaves the default in place.
        if (unsigned(r.word(2) - 1) < 8192u) last_row = r.word(2) - 1;
        if (unsigned(r.word(6) - 1) < 256u) last_column = r.word(6) - 1;
        break;
      case 0x000B:
      case 0x020B:
        if ((r.type == 0x000B) != (version_ == 2)) break;
        if (row_index(r) < 0) return BiffPrescan::INVALID;
        break;
      case 0x001E:
        if (version_ == 4) break;
        // The stated length is cut to the body. The one-byte minimum in the length rules keeps the
        // subtraction from wrapping.
        formats_.emplace_back(reinterpret_cast<const char*>(r.body() + 1),
                              r.byte(0) < r.length ? r.byte(0) : r.length - 1u);
        break;
      case 0x041E:
        if (version_ != 4) break;
        formats_.emplace_back(reinterpret_cast<const char*>(r.body() + 3),
                              r.byte(2) + 3u <= r.length ? r.byte(2) : r.length - 3u);
        break;
      case 0x0022: date_1904_ = r.word(0) != 0; break;
      case 0x0024:
      case 0x007D: {
        int first = r.type == 0x0024 ? r.byte(0) : r.word(0), last = r.type == 0x0024 ? r.byte(1) : r.word(2);
        uint16_t w = r.type == 0x0024 ? r.word(2) : r.word(4);
        // widths has 256 entries; a first column above the last leaves the loop without a pass.
        if (last > 255) last = 255;
        for (int c = first; c <= last; ++c) widths[size_t(c)] = width_of(w);
        break;
      }
      case 0x002F: return BiffPrescan::PASSWORD;
      case 0x0055: default_width = (r.word(0) < 1 ? 9 : r.word(0)) + 8; break;
      case 0x0099: gcw_width = width_of(r.word(0)); break;
      case 0x00AB:
        if (gcw_width == 0) gcw_width = 17;
        // Each bit stands for a column that takes the standard width: bit 3 of the second word (k
        // = 1) is column 19. It overwrites widths set by earlier records.
        for (size_t k = 0; 2 + 2 * k + 1 < r.length && k < 16; ++k) {
          uint16_t bits = r.word(2 + 2 * k);
          for (int j = 0; j < 16; ++j)
            if (bits >> j & 1) widths[size_t(16 * k + size_t(j))] = gcw_width;
        }
        break;
      case 0x0243:
      case 0x0443:
        if ((r.type == 0x0443) != (version_ == 4)) break;
        xf_.push_back({uint8_t(r.word(2) & 2 ? 0x80 : 0), r.byte(1), uint8_t(r.word(4) & 7)});
        break;
      default: break;
    }
  }
  // Done after the loop because the default width may come later than the column records.
  for (int& w : widths)
    if (w < 0) w = default_width;
  // Limits that contradict each other are dropped for the full range.
  if (first_column > last_column) first_column = 0, last_column = BIFF_LAST_COLUMN;
  if (first_row > last_row) first_row = 0, last_row = BIFF_LAST_ROW;
  // The first cell, found and remembered by a walk from the start.
  window_.set_position(0);
  SheetRecord c;
  // The walk has moved past the first cell, so the window is set back for the next read to return
  // it.
  if (next_cell(c) > 0) window_.set_position(first_cell_);
  return BiffPrescan::OK;
}

}  // namespace vxr::dataview
