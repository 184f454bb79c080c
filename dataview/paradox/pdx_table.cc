/*
 * Reads Paradox tables, whose records sit in fixed-size blocks linked into a chain, and turns
 * their fields into display text. PdxTable::open checks the header and sets the sizes that later
 * offset arithmetic depends on, so it must succeed before a record is fetched. get_record then has
 * locate walk the chain to the block holding a record number, counted from 1, and load bring that
 * block into a least-recently-used cache. The first record number kept with a cached block lets
 * later walks start close by. PdxModel builds its columns from the fields and formats the bytes of
 * one current record.
 */
#include "dataview/paradox/pdx_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "dataview/shell/sheet_text.h"

namespace vxr::dataview {

namespace {

// The first read must reach byte 95: a version above 4 has its password long at 92 to 95.
constexpr size_t FIXED_HEADER = 88, FIRST_READ = 96;
constexpr size_t MAX_NAME = 25;
constexpr size_t MAX_PATH = 85;
constexpr uint8_t FLAG_DAY_FIRST = 0x01, FLAG_DECIMAL_COMMA = 0x04;

struct TypeRow {
  uint8_t code;
  char letter;
  const char* name;
};
// The field types this reader knows, and their names in the structure view.
constexpr TypeRow TYPES[] = {
    {1, 'A', "Alphanumeric"}, {2, 'D', "Date"},   {3, 'S', "Short"},        {5, '$', "Currency"},
    {6, 'N', "Numeric"},      {12, 'M', "Memo"},  {13, 'B', "Binary"},      {14, 'F', "Format. Memo"},
    {15, 'O', "OLE"},         {16, 'G', "Graphic"},
};

// Null for an unknown code; PdxTable::open then stores letter 0, which PdxModel::open rejects.
const TypeRow* type_of(uint8_t code) {
  for (const TypeRow& t : TYPES)
    if (t.code == code) return &t;
  return nullptr;
}

uint16_t word_at(const std::vector<uint8_t>& h, size_t at) { return uint16_t(h[at] | h[at + 1] << 8); }
uint32_t long_at(const std::vector<uint8_t>& h, size_t at) { return word_at(h, at) | uint32_t(word_at(h, at + 2)) << 16; }

constexpr int MONTH_DAYS[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                   {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

bool leap(long y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

}  // namespace

// Stored big-endian so that plain byte comparison sorts by value: positives have the sign bit set,
// negatives have every bit inverted. BF F0 then zeros is 1.0, while 40 0F then FF bytes is -1.0.
// Eight zero bytes mean blank.
double pdx_number(const uint8_t* b, bool* blank) {
  uint8_t v[8];
  bool zero = true;
  for (int i = 0; i < 8; ++i) zero = zero && b[i] == 0;
  *blank = zero;
  if (zero) return 0;
  for (int i = 0; i < 8; ++i) v[i] = b[7 - i];  // to little-endian
  if (v[7] & 0x80) v[7] &= 0x7F;
  else
    for (uint8_t& x : v) x = uint8_t(~x);
  double d;
  std::memcpy(&d, v, 8);
  return d;
}

// Big-endian with the sign bit flipped: 0x8005 gives 5 and 0x7FFF gives -1. Raw 0 is kept for
// blank, so -32768 cannot be stored.
int pdx_short(const uint8_t* b, bool* blank) {
  const uint16_t raw = uint16_t(b[0] << 8 | b[1]);
  *blank = raw == 0;
  return raw ? int16_t(raw ^ 0x8000) : 0;
}

// Day 1 is 1 January of year 1. The year is first estimated from the 146097 days in 400 years,
// then corrected when the estimate falls just across a year boundary.
PdxDate pdx_day_to_date(long days) {
  PdxDate d;
  if (days <= 0) return d;
  // Widened to 64 bits because days * 400 can overflow a 32-bit long.
  long year = long((int64_t(days) * 400 + 146097) / 146097);
  const long y = year - 1;
  long rest = days - (365 * y + y / 4 - y / 100 + y / 400);
  // Estimate one year too high: day 1461 gives year 5 with rest 0, which is 31 December of year 4.
  if (rest <= 0) return {12, 31, int(year - 1)};
  const int* months = MONTH_DAYS[leap(year)];
  // Estimate one year too low: the day after the year's last is 1 January of the next.
  if (rest > (leap(year) ? 366 : 365)) return {1, 1, int(year + 1)};
  int m = 0;
  while (m < 11 && rest > months[m]) rest -= months[m++];
  return {m + 1, int(rest), int(year)};
}

PdxDate pdx_date(const uint8_t* b) {
  const uint32_t raw = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
  if (raw == 0) return {};
  return pdx_day_to_date(long(int32_t(raw ^ 0x80000000u)));
}

// The minimums leave room for the texts format_field writes, such as 12 for "Format. Memo", 8 for
// a date with a two-digit year and 6 for "-32767".
int pdx_display_width(const PdxField& f) {
  switch (f.letter) {
    case 'N': case '$': return f.size + 4;
    case 'B': case 'S': return std::max(f.size, 6);
    case 'D': return std::max(f.size, 8);
    case 'F': return std::max(f.size, 12);
    case 'G': return std::max(f.size, 7);
    case 'M': return std::max(f.size, 4);
    case 'O': return std::max(f.size, 3);
    default: return f.size;
  }
}

// ---- The table

bool PdxTable::read_at(uint64_t at, uint8_t* to, size_t n, size_t* got) {
  *got = 0;
  if (at > 0xFFFFFFFFu || !file_.seek(uint32_t(at))) return false;
  while (*got < n) {
    long r = file_.read(to + *got, uint32_t(n - *got));
    if (r < 0) return false;
    // End of file is not a failure: the result is still true, so callers must compare got with
    // what they need.
    if (r == 0) break;
    *got += size_t(r);
  }
  return true;
}

int PdxTable::open() {
  file_size_ = file_.size();
  std::vector<uint8_t> h(FIRST_READ);
  size_t got;
  if (!read_at(0, h.data(), h.size(), &got) || got < FIRST_READ) return fail(311, PDX_READ);
  record_size = word_at(h, 0);
  header_size = word_at(h, 2);
  file_type = h[4];
  version = h[57];
  const int n = h[33];
  const size_t extension = version > 4 ? word_at(h, 86) : 0;
  // 171 is the 88 fixed bytes plus the 83 skipped before the names; 6 per field is a type byte, a
  // size byte and 4 skipped bytes. This keeps the field list below inside h.
  if (size_t(header_size) < 6u * size_t(n) + extension + 171) return fail(312, PDX_WRONG_TYPE);
  // The whole header: the fixed part, the extension, the field list and the names.
  h.resize(size_t(header_size));
  if (!read_at(0, h.data(), h.size(), &got) || got < FIXED_HEADER + extension) return fail(16605, PDX_READ);
  if (got < h.size()) return fail(16609, PDX_WRONG_TYPE);
  if (long_at(h, version > 4 ? 92 : 37) != 0) return fail(16606, PDX_PASSWORD);
  if (file_type != 0 && file_type != 2) return fail(16608, PDX_WRONG_TYPE);
  keyed = file_type == 0;
  record_count = long_at(h, 6);
  block_size = h[5] * 1024;
  block_count = word_at(h, 12);
  first_block = word_at(h, 14);
  last_block = word_at(h, 16);
  key_fields = h[35];
  // Sizes that the block arithmetic divides by, and blocks that hold a record.
  if (record_size < 1 || block_size < 1024 || block_size > 32 * 1024) return fail(16607, PDX_BAD_LAYOUT);
  // Each block starts with a 6-byte head. Blocks of 2048 with records of 100 hold 2042 / 100 = 20.
  per_block = (block_size - 6) / record_size;
  if (per_block < 1) return fail(16607, PDX_BAD_LAYOUT);
  fields.assign(size_t(n), {});
  size_t at = FIXED_HEADER + extension, offset = 0;
  for (PdxField& f : fields) {
    f.code = h[at++];
    f.size = h[at++];
    const TypeRow* t = type_of(f.code);
    f.letter = t ? t->letter : 0;
    f.offset = offset;
    offset += size_t(f.size);
    // The value decoders read the whole value: a field too small for its type is no table.
    const int least = f.letter == 'N' || f.letter == '$' ? 8 : f.letter == 'D' ? 4 : f.letter == 'S' ? 2 : 0;
    if (f.size < least) return fail(1003, PDX_BAD_LAYOUT);
  }
  // Keeps every field inside the record, which lets format_field read at f.offset without a check.
  if (offset > size_t(record_size)) return fail(16607, PDX_BAD_LAYOUT);
  at += 4 * size_t(n) + 83;
  if (at >= h.size() && n > 0) return fail(16610, PDX_BAD_LAYOUT);
  for (PdxField& f : fields) {
    // The search stops at the header's end. If names run out early, at equals h.size(), the search
    // covers zero bytes and the null result fails the open.
    const uint8_t* end = static_cast<const uint8_t*>(std::memchr(h.data() + at, 0, h.size() - at));
    if (!end) return fail(16610, PDX_BAD_LAYOUT);
    const size_t length = size_t(end - (h.data() + at));
    if (length > MAX_NAME) return fail(16613, PDX_BAD_NAME);
    f.name.assign(reinterpret_cast<const char*>(h.data() + at), length);
    at += length + 1;
  }
  // 255 marks a hash entry that was never used, so slot numbers must stay below it. order_ runs
  // from most to least recently used.
  hash_.fill(255);
  slots_.assign(SLOTS, {});
  order_.clear();
  for (int i = 0; i < SLOTS; ++i) {
    slots_[size_t(i)].bytes.assign(size_t(block_size), 0);
    order_.push_back(i);
  }
  return PDX_OK;
}

// Records in a block from the offset of its last one; an empty block has a
// negative offset, and no block holds more than fits.
int PdxTable::records_in(int16_t last_offset) const {
  if (last_offset < 0) return 0;
  // The offset is that of the last record, hence the + 1: offset 300 with records of 100 means 4
  // records.
  return std::min(last_offset / record_size + 1, per_block);
}

// Reads just the 6-byte head when the block is not cached, so a long chain walk evicts nothing.
// Block numbers start at 1, directly after the header.
bool PdxTable::block_head(uint16_t block, BlockHead& head) {
  for (const Slot& s : slots_)
    if (s.valid && s.block == block) {
      head = {s.next, s.prev, s.count};
      return true;
    }
  uint8_t b[6];
  size_t got;
  if (block < 1 || !read_at(uint64_t(header_size) + uint64_t(block - 1) * uint64_t(block_size), b, 6, &got) || got < 6)
    return false;
  head = {uint16_t(b[0] | b[1] << 8), uint16_t(b[2] | b[3] << 8), records_in(int16_t(b[4] | b[5] << 8))};
  return true;
}

// The slot must be in order_, since erasing end() is undefined.
void PdxTable::to_front(int slot) {
  order_.erase(std::find(order_.begin(), order_.end(), slot));
  order_.insert(order_.begin(), slot);
}

// Returns the slot, or -1 on a failed read. Blocks 32 apart share a hash entry, so the entry is
// only a hint and the slot's own block number decides.
int PdxTable::load(uint16_t block) {
  uint8_t& entry = hash_[block % 32];
  if (entry != 255 && slots_[entry].valid && slots_[entry].block == block) {
    to_front(entry);
    return entry;
  }
  // An entry still at 255 means no block with this remainder was ever loaded, so the search can be
  // skipped.
  if (entry != 255)
    for (int i = 0; i < SLOTS; ++i)
      if (slots_[size_t(i)].valid && slots_[size_t(i)].block == block) {
        to_front(i);
        entry = uint8_t(i);
        return i;
      }
  const int i = order_.back();
  Slot& s = slots_[size_t(i)];
  // Invalidated before the read overwrites its bytes, so a failed read cannot leave the old block
  // number on wrong data.
  s.valid = false;
  entry = uint8_t(i);
  size_t got;
  if (block < 1 ||
      !read_at(uint64_t(header_size) + uint64_t(block - 1) * uint64_t(block_size), s.bytes.data(), s.bytes.size(), &got) ||
      got <= 5) {
    location = 17103;
    return -1;
  }
  // A short block at the file's end would otherwise keep bytes of the block evicted from this
  // slot.
  std::fill(s.bytes.begin() + long(got), s.bytes.end(), 0);
  ++block_loads;
  s.block = block;
  s.valid = true;
  // 0 means the first record number is not known yet; locate ignores the slot until get_record
  // fills it in.
  s.first = 0;
  s.next = uint16_t(s.bytes[0] | s.bytes[1] << 8);
  s.prev = uint16_t(s.bytes[2] | s.bytes[3] << 8);
  s.count = records_in(int16_t(s.bytes[4] | s.bytes[5] << 8));
  to_front(i);
  return i;
}

// The block that holds record r and its first record: from the nearest
// cached block, or the first or last block, forwards unless backwards is
// much shorter.
int PdxTable::locate(uint32_t r, uint16_t& block, uint32_t& first) {
  const Slot* near = nullptr;
  for (const Slot& s : slots_) {
    if (!s.valid || !s.first) continue;
    if (r >= s.first && r < s.first + uint32_t(s.count)) {
      block = s.block;
      first = s.first;
      return PDX_OK;
    }
    auto distance = [&](const Slot& x) { return x.first > r ? x.first - r : r - x.first; };
    if (!near || distance(s) < distance(*near)) near = &s;
  }
  uint16_t from = first_block;
  uint32_t from_first = 1, forward = r, backward = record_count - r;
  bool back_from_last = true;
  if (near && near->first <= r) {
    from = near->block, from_first = near->first, forward = r - near->first;
  } else if (near) {
    backward = near->first - r;
    back_from_last = false;
  }
  // Every walk is bounded by the blocks the file can hold, so a chain that
  // loops ends with a read error.
  const uint64_t limit = file_size_ / uint64_t(block_size) + 2;
  BlockHead head;
  // With 10000 records and nothing cached, record 9990 has backward 10 against 9990 / 32 = 312 and
  // walks back from the last block; record 9000 has 1000 against 281 and walks forwards.
  if (backward < forward / 32) {
    uint16_t b = back_from_last ? last_block : near->block;
    uint32_t h;
    if (back_from_last) {
      if (!block_head(b, head)) return fail(1201, PDX_READ);
      // The last block ends at record_count: with 100 records and 7 in that block, it starts at
      // 94.
      h = record_count - uint32_t(head.count) + 1;
    } else {
      h = near->first;
      head = {near->next, near->prev, near->count};
    }
    for (uint64_t steps = 0; h > r; ++steps) {
      if (!head.prev || steps > limit) return fail(1202, PDX_READ);
      b = head.prev;
      // h is unsigned, so a count larger than h would wrap the subtraction below.
      if (!block_head(b, head) || uint32_t(head.count) > h) return fail(1202, PDX_READ);
      h -= uint32_t(head.count);
    }
    block = b;
    first = h;
    return PDX_OK;
  }
  uint16_t b = from;
  uint32_t h = from_first;
  for (uint64_t steps = 0;; ++steps) {
    if (!block_head(b, head) || steps > limit) return fail(1205, PDX_READ);
    // Also stops at the chain's end without having reached r; get_record catches that through its
    // index check.
    if (r < h + uint32_t(head.count) || !head.next) break;
    h += uint32_t(head.count);
    b = head.next;
  }
  block = b;
  first = h;
  return PDX_OK;
}

int PdxTable::get_record(uint32_t r, std::vector<uint8_t>& out) {
  if (r < 1) return fail(1203, PDX_RANGE);
  if (r > record_count) return fail(1204, PDX_RANGE);
  uint16_t block;
  uint32_t first;
  if (int e = locate(r, block, first)) return e;
  int slot = load(block);
  if (slot < 0) return PDX_READ;
  Slot& s = slots_[size_t(slot)];
  // Turns this block into a starting point for later locate calls.
  s.first = first;
  const uint32_t index = r - first;
  // A chain that ends before the record: the table is damaged.
  if (index >= uint32_t(s.count)) return fail(1206, PDX_READ);
  out.assign(s.bytes.begin() + 6 + long(index) * record_size, s.bytes.begin() + 6 + long(index + 1) * record_size);
  return PDX_OK;
}

// ---- The table for the viewer

bool PdxModel::accepts_path(std::string_view path) const {
  if (path.size() > MAX_PATH) return false;
  size_t dot = path.rfind('.');
  // Accepts only names without an extension. A dot followed by a backslash belongs to a directory,
  // so "a.b\table" passes and "table.db" does not.
  return dot == std::string_view::npos || path.find('\\', dot) != std::string_view::npos;
}

TableOpen PdxModel::open(SheetFile& file) {
  table_ = std::make_unique<PdxTable>(file);
  int e = table_->open();
  if (e == PDX_PASSWORD) return TableOpen::PASSWORD;
  if (e) return TableOpen::INVALID;
  columns_.clear();
  for (const PdxField& f : table_->fields) {
    if (!f.letter) {
      table_->location = 1003;  // a field type the viewer cannot show
      return TableOpen::INVALID;
    }
    columns_.push_back({f.name, std::max(pdx_display_width(f), int(f.name.size()))});
  }
  // Sized to the whole record, so field offsets are valid even before a record is read.
  record_.assign(size_t(table_->record_size), 0);
  return TableOpen::OK;
}

std::string PdxModel::format_field(size_t i) const {
  const PdxField& f = table_->fields[i];
  const int w = columns_[i].width;
  const uint8_t* b = record_.data() + f.offset;
  bool blank;
  std::string s;
  switch (f.letter) {
    // Text that fills its field has no terminating zero, so the length is capped at the field
    // size.
    case 'A': s.assign(reinterpret_cast<const char*>(b), strnlen(reinterpret_cast<const char*>(b), size_t(f.size))); break;
    case 'N': s = format_text("%-*.0f", w, pdx_number(b, &blank)); break;
    case '$': {
      s = format_text("%*.2f", w, pdx_number(b, &blank));
      size_t dot = s.find('.');
      if ((flags_ & FLAG_DECIMAL_COMMA) && dot != std::string::npos) s[dot] = ',';
      break;
    }
    case 'S': s = format_text("%-*d", w, pdx_short(b, &blank)); break;
    case 'D': {
      PdxDate d = pdx_date(b);
      // An out-of-range date leaves the text empty.
      if (d.month < 0 || d.month > 12 || d.day < 0 || d.day > 31 || d.year < 0) break;
      // Years 1901-2099 as two digits, so the date fits its column of 8; the others in full.
      const int year = d.year >= 1901 && d.year <= 2099 ? d.year % 100 : d.year;
      const bool day_first = flags_ & FLAG_DAY_FIRST;
      s = format_text("%02d-%02d-%02d", day_first ? d.day : d.month, day_first ? d.month : d.day, year);
      break;
    }
    case 'B': s = "Binary"; break;
    case 'F': s = "Format. Memo"; break;
    case 'G': s = "Graphic"; break;
    case 'M': s = "Memo"; break;
    case 'O': s = "OLE"; break;
    default: break;
  }
  // Every text ends at its column: "%.0f" of a large number is longer.
  if (int(s.size()) > w) s.resize(size_t(w));
  return s;
}

std::string PdxModel::structure_title() const {
  return format_text(" Fields %3d  Width %4d ", int(table_->fields.size()), table_->record_size);
}

std::string PdxModel::structure_row(size_t i) const {
  const PdxField& f = table_->fields[i];
  const TypeRow* t = type_of(f.code);
  return format_text(" %5d  %-25.25s  %-12.12s  %5d", int(i + 1), f.name.c_str(), t ? t->name : "", f.size);
}

}  // namespace vxr::dataview
