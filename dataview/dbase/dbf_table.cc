#include "dataview/dbase/dbf_table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace vxr::dataview {

bool dbf_error_is_read(int error) {
  return error == DBF_READ || error == 13 || error == DBF_SHORT || error == 21 || error == DBF_SEEK;
}

// Reads n bytes at a place of the file; got: how many came (a short read is no error).
bool DbfTable::read_at(uint64_t at, uint8_t* to, size_t n, size_t* got) {
  *got = 0;
  if (at > 0xFFFFFFFFu || !file_.seek(uint32_t(at))) {
    error = DBF_SEEK;
    return false;
  }
  while (*got < n) {
    long r = file_.read(to + *got, uint32_t(std::min(n - *got, READ_PIECE)));
    if (r < 0) {
      error = DBF_READ;
      return false;
    }
    if (r == 0) break;
    *got += size_t(r);
  }
  return true;
}

int DbfTable::read_header() {
  uint8_t h[32];
  size_t got;
  if (!read_at(0, h, 32, &got)) return error;
  if (got < 32) return DBF_SHORT;
  if (h[15] != 0) return DBF_BYTE15;
  record_length = uint32_t(h[10] | h[11] << 8);
  header_length = uint32_t(h[8] | h[9] << 8);
  if (record_length == 0 || header_length <= 63) return DBF_LAYOUT;
  std::memcpy(updated, h + 1, 3);
  record_count = uint32_t(h[4] | h[5] << 8 | h[6] << 16 | uint32_t(h[7]) << 24);
  const size_t room = header_length / 32 - 1;
  fields.assign(1, DbfField{"deleted?", '*', 1, 0, 0});
  // The descriptors, up to the CR that ends them wherever it stands.
  bool ended = false;
  uint32_t sum = 1;
  for (size_t i = 1; i <= room; ++i) {
    uint8_t d[32] = {};
    if (!read_at(32 * i, d, 32, &got)) return error;
    if (got >= 1 && d[0] == 0x0D) {
      ended = true;
      break;
    }
    if (got < 32) return DBF_SHORT;
    DbfField f;
    f.name.assign(reinterpret_cast<const char*>(d), strnlen(reinterpret_cast<const char*>(d), 11));
    f.type = char(d[11]);
    f.width = d[16];
    if (f.type == 'C') f.width += 256 * d[17];
    else if (f.type == 'N') f.decimals = d[17];
    else if (d[17] != 0) return DBF_DECIMALS;
    f.offset = sum;
    sum += uint32_t(f.width);
    fields.push_back(f);
  }
  if (sum != record_length) return DBF_LAYOUT;
  if (!ended) {
    // No CR descriptor: the byte after the last descriptor must be the CR.
    uint8_t cr = 0;
    if (!read_at(32 * (room + 1), &cr, 1, &got)) return error;
    if (got < 1) return DBF_SHORT;
    if (cr != 0x0D) return DBF_NO_CR;
  }
  return DBF_OK;
}

int DbfTable::open() {
  error = 0;
  file_size_ = file_.size();
  int e = read_header();
  if (e) return error = e;
  record_.assign(record_length, ' ');
  // Records the file does not hold are not shown: a count past the end of
  // the file would only give read errors.
  // (A last record cut short counts; the end-of-file byte alone does not.)
  const uint64_t data = file_size_ > header_length ? file_size_ - header_length : 0;
  const uint64_t held = data / record_length + (data % record_length > 1 ? 1 : 0);
  if (record_count > held) record_count = uint32_t(held);
  const uint64_t paragraphs = std::min<uint64_t>(file_size_ / 16 + 1, WINDOW_MAX / 16);
  window_.resize(size_t(paragraphs * 16));
  window_valid_ = false;
  return DBF_OK;
}

bool DbfTable::read_record(uint32_t k) {
  if (k >= record_count) return false;
  const uint64_t at = uint64_t(header_length) + uint64_t(k) * record_length;
  if (at >= file_size_) return false;
  const uint64_t size = window_.size();
  if (!window_valid_ || at < window_start_ || at + record_length > window_start_ + window_length_) {
    // Forwards (or at the start, or with a small window) the window starts at
    // the record; backwards it ends 4096 bytes after it.
    uint64_t start;
    if (at >= last_wanted_ || at == 0 || size < WINDOW_LEAST) {
      start = at + size > file_size_ ? (file_size_ > size ? file_size_ - size : 0) : at;
    } else {
      start = at + WINDOW_LEAST > size ? at + WINDOW_LEAST - size : 0;
    }
    size_t got;
    if (!read_at(start, window_.data(), size_t(size), &got)) return false;
    window_start_ = start;
    window_length_ = got;
    window_valid_ = true;
    ++window_loads;
  }
  last_wanted_ = at;
  std::fill(record_.begin(), record_.end(), ' ');
  if (at >= window_start_ && at + record_length <= window_start_ + window_length_) {
    std::memcpy(record_.data(), window_.data() + (at - window_start_), record_length);
    return true;
  }
  // A record longer than the window's reach is read on its own; one that the
  // end of the file cuts short ends in blanks.
  size_t got;
  return read_at(at, record_.data(), record_length, &got);
}

std::string DbfTable::field_text(size_t i) const {
  if (i >= fields.size()) return {};
  const DbfField& f = fields[i];
  std::string s(reinterpret_cast<const char*>(record_.data()) + f.offset, size_t(f.width));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// ---- The table for the viewer

TableOpen DbfModel::open(SheetFile& file) {
  table_ = std::make_unique<DbfTable>(file);
  int e = table_->open();
  if (e) return dbf_error_is_read(e) ? TableOpen::CANNOT_READ : TableOpen::INVALID;
  columns_.clear();
  for (size_t i = 1; i < table_->fields.size(); ++i) {
    const DbfField& f = table_->fields[i];
    columns_.push_back({f.name, std::max(f.width, int(f.name.size()))});
  }
  return TableOpen::OK;
}

std::string DbfModel::display(size_t field) {
  const DbfField& f = table_->fields[field + 1];
  switch (f.type) {
    case 'C': case 'D': case 'L': case 'N': return table_->field_text(field + 1);
    case 'M': return "Memo";
    default: return {};
  }
}

std::string DbfModel::search_text(size_t field) {
  const DbfField& f = table_->fields[field + 1];
  switch (f.type) {
    case 'C': case 'D': case 'L': case 'M': case 'N': return table_->field_text(field + 1);
    default: return {};
  }
}

std::string DbfModel::structure_title() const {
  const uint8_t* d = table_->updated;
  // The year as two digits, also from 2000 on.
  char line[80];
  std::snprintf(line, sizeof line, " Last updated %2d/%02d/%02d  Fields %3d  Width %4d ", d[1], d[2], d[0] % 100,
                int(table_->fields.size() - 1), int(table_->record_length));
  return line;
}

std::string DbfModel::structure_row(size_t i) const {
  const DbfField& f = table_->fields[i + 1];
  const char* type = f.type == 'N' ? "Numeric" : f.type == 'L' ? "Logical" : f.type == 'M' ? "Memo"
                     : f.type == 'D' ? "Date" : "Character";
  char dec = f.type == 'N' && f.decimals > 0 ? char('0' + std::min(f.decimals, 9)) : ' ';
  char line[96];
  std::snprintf(line, sizeof line, " %5d  %-13.11s%-9.9s  %5d    %3c", int(i + 1), f.name.c_str(), type, f.width, dec);
  return line;
}

}  // namespace vxr::dataview
