// Directory reading: the end-record search (command 2), the buffered reader
// and the walk of the central directory (commands 3 and 4), backwards
// across the volumes of a spanned set.
#include <algorithm>
#include <cstring>

#include "zip/engine/crc32.h"
#include "zip/engine/zip_internal.h"
#include "zip/engine/zip_layout.h"

namespace vxr::zip {

namespace {

constexpr uint32_t END_SEARCH_TAIL = 1024;
constexpr uint32_t END_SEARCH_STEP = 1002;  // consecutive passes overlap by 22 bytes
constexpr unsigned END_SEARCH_PASSES = 8;
constexpr unsigned ESC_SCAN_INTERVAL = 32;

// Internal result of the reader: the end of the data.
constexpr int READER_END = -1;

int reader_next_byte(ZipEngine& e) {
  if (e.reader_count == 0) {
    dos_seek(e, e.archive_handle, e.reader_position);
    uint32_t got = dos_read(e, e.archive_handle, e.reader_buffer, READER_BUFFER_SIZE);
    if (got == 0) return READER_END;
    e.reader_count = got;
    e.reader_next = 0;
  }
  --e.reader_count;
  ++e.reader_position;
  return e.reader_buffer[e.reader_next++];
}

// n bytes into dst; false at the end of the data (dst null: skip them).
bool reader_read(ZipEngine& e, uint8_t* dst, uint32_t n) {
  while (n) {
    if (e.reader_count == 0) {
      int b = reader_next_byte(e);
      if (b == READER_END) return false;
      if (dst) *dst++ = uint8_t(b);
      --n;
      continue;
    }
    uint32_t take = e.reader_count < n ? e.reader_count : n;
    if (dst) {
      std::memcpy(dst, e.reader_buffer + e.reader_next, take);
      dst += take;
    }
    e.reader_next += take;
    e.reader_count -= take;
    e.reader_position += take;
    n -= take;
  }
  return true;
}

// The name in a Unicode path record of the extra field; empty when there is
// none, or when its CRC shows it was made for another name (a tool that
// renamed the entry without knowing the record).
std::string unicode_path(const std::vector<uint8_t>& extra, const uint8_t* name, uint32_t name_length) {
  for (size_t at = 0; at + 4 <= extra.size();) {
    const uint16_t tag = get16(&extra[at]);
    const size_t size = get16(&extra[at + 2]);
    if (at + 4 + size > extra.size()) break;
    const uint8_t* data = &extra[at + 4];
    if (tag == EXTRA_UNICODE_PATH && size > 5 && data[0] == 1 &&
        get32(data + 1) == ~crc32_update(0xFFFFFFFFu, name, name_length))
      return std::string(reinterpret_cast<const char*>(data + 5), size - 5);
    at += 4 + size;
  }
  return {};
}

// Where the directory's part on the current volume ends: the declared end
// (offset + size) on a volume that holds it whole, the end record on the last
// volume of a set, the volume's end elsewhere.
uint64_t directory_limit(const ZipEngine& e) {
  if (e.current_disk != e.last_disk) return UINT64_MAX;
  if (e.current_disk != e.directory_start_disk) return e.end_record_position;
  return uint64_t(e.directory_offset) + e.archive_shift + e.directory_size;
}

// One central directory entry into the caller's buffer (46 fixed bytes, then
// the name); the extra field and the comment are skipped. An entry that runs
// past the end of the directory is damaged, even when the file goes on.
uint16_t read_one_entry(ZipEngine& e, uint8_t* buffer, uint32_t size) {
  if (!buffer) size = 0;
  const uint64_t limit = directory_limit(e);
  unsigned matched = 0;
  uint32_t scanned = 0;
  while (matched < 4) {
    if (e.reader_position >= limit) return ZIP_MSG_NO_DIRECTORY_RECORD;
    int b = reader_next_byte(e);
    if (b == READER_END) return ZIP_MSG_NO_DIRECTORY_RECORD;
    if (b == SIG_CENTRAL[matched]) ++matched;
    else matched = b == SIG_CENTRAL[0] ? 1 : 0;
    if (++scanned % ESC_SCAN_INTERVAL == 0 && e.io->escape_pressed()) return ZIP_MSG_USER_CANCEL;
  }
  uint8_t fixed[CEN_FIXED_SIZE];
  std::memcpy(fixed, SIG_CENTRAL, 4);
  if (!reader_read(e, fixed + 4, CEN_FIXED_SIZE - 4)) return ZIP_MSG_END_OF_FILE;
  if (e.reader_position > limit) return ZIP_MSG_BAD_DIRECTORY_SIZE;
  const uint32_t name_length = get16(fixed + CEN_NAME_LENGTH);
  if (name_length == 0 || int64_t(name_length) >= int64_t(size) - 47) return ZIP_MSG_BAD_DIRECTORY_SIZE;
  std::memcpy(buffer, fixed, CEN_FIXED_SIZE);
  if (!reader_read(e, buffer + CEN_FIXED_SIZE, name_length)) return ZIP_MSG_END_OF_FILE;
  if (e.reader_position > limit) return ZIP_MSG_BAD_DIRECTORY_SIZE;
  const uint32_t extra_length = get16(fixed + CEN_EXTRA_LENGTH);
  std::vector<uint8_t> extra(extra_length);
  if (!reader_read(e, extra.data(), extra_length) ||
      !reader_read(e, nullptr, get16(fixed + CEN_COMMENT_LENGTH)) || e.reader_position > limit)
    return ZIP_MSG_BAD_DIRECTORY_SIZE;
  e.unicode_name = unicode_path(extra, buffer + CEN_FIXED_SIZE, name_length);
  return ZIP_OK;
}

// Offsets of a self-extractor that were written for the bare archive: the
// directory is not where the end record says, but exactly where it would be
// if every offset had been shifted by the program in front. A directory at
// its stated offset, or one that is not found at the shifted place, keeps
// the offsets as they are (the local header scan then looks forward).
uint32_t find_archive_shift(ZipEngine& e) {
  if (e.spanned || e.total_entries == 0) return 0;
  const uint64_t stated_end = uint64_t(e.directory_offset) + e.directory_size;
  if (stated_end >= e.end_record_position) return 0;
  uint8_t sig[4];
  auto central_at = [&](uint32_t position) {
    dos_seek(e, e.archive_handle, position);
    return dos_read(e, e.archive_handle, sig, 4) == 4 && std::memcmp(sig, SIG_CENTRAL, 4) == 0;
  };
  if (central_at(e.directory_offset)) return 0;
  const uint32_t shift = uint32_t(e.end_record_position - stated_end);
  return central_at(e.directory_offset + shift) ? shift : 0;
}

// The part of the directory on the current volume starts at the volume's
// beginning, except on the directory start disk.
void position_walk(ZipEngine& e) {
  reader_seek(e, e.current_disk > e.directory_start_disk ? 0 : e.directory_offset + e.archive_shift);
}

}  // namespace

void reader_seek(ZipEngine& e, uint32_t position) {
  std::memset(e.reader_buffer, 0, sizeof e.reader_buffer);
  e.reader_position = position;
  e.reader_count = 0;
  e.reader_next = 0;
}

uint16_t zip_cmd_read_end_record(ZipEngine& e, ZipArgs& a) {
  uint32_t window = e.archive_length < END_SEARCH_TAIL ? e.archive_length : END_SEARCH_TAIL;
  if (window < END_FIXED_SIZE) return ZIP_MSG_TOO_SHORT;
  uint32_t position = e.archive_length - window;
  window -= 18;
  uint8_t* area = e.reader_buffer;
  for (unsigned pass = 0;; ++pass) {
    // Zeroed first: the record copy takes 4 bytes past the fixed record,
    // which may lie past the end of the file.
    std::memset(area, 0, window + 18 + END_RECORD_COPY);
    dos_seek(e, e.archive_handle, position);
    dos_read(e, e.archive_handle, area, window + 18);
    int found = -1;
    for (uint32_t i = 0; i + 4 <= window; ++i)
      if (std::memcmp(area + i, SIG_END, 4) == 0) found = int(i);
    if (found >= 0) {
      std::memcpy(e.end_record, area + found, END_RECORD_COPY);
      e.end_record_position = position + uint32_t(found);
      break;
    }
    if (position == 0 || pass + 1 == END_SEARCH_PASSES) return ZIP_MSG_NO_END_RECORD;
    if (position < END_SEARCH_STEP) {
      window += position;
      position = 0;
    } else {
      position -= END_SEARCH_STEP;
    }
    if (e.io->escape_pressed()) return ZIP_CANCELLED;
  }
  // The reader's buffer served as the search area.
  reader_seek(e, 0);
  e.total_entries = get16(e.end_record + END_TOTAL_ENTRIES);
  e.directory_offset = get32(e.end_record + END_DIRECTORY_OFFSET);
  e.directory_size = get32(e.end_record + END_DIRECTORY_SIZE);
  e.last_disk = get16(e.end_record + END_THIS_DISK);
  e.directory_start_disk = get16(e.end_record + END_DIRECTORY_DISK);
  e.current_disk = e.last_disk;
  e.spanned = e.last_disk != 0;
  e.archive_shift = 0;
  e.archive_shift = find_archive_shift(e);
  if (a.pointer) std::memcpy(a.pointer, e.end_record, END_RECORD_RESULT);
  return ZIP_OK;
}

uint16_t zip_cmd_first_entry(ZipEngine& e, ZipArgs& a) {
  e.entries_remaining = e.total_entries;
  e.member_spans.clear();
  position_walk(e);
  return zip_cmd_next_entry(e, a);
}

uint16_t zip_cmd_next_entry(ZipEngine& e, ZipArgs& a) {
  e.member_data_mode = false;
  e.unicode_name.clear();
  if (e.entries_remaining == 0) return ZIP_CANCELLED;
  for (;;) {
    uint16_t st = read_one_entry(e, a.pointer, a.length);
    if (st == ZIP_OK) break;
    // Esc is a cancel, never a reason to ask for another disk.
    if (st == ZIP_MSG_USER_CANCEL || !e.spanned || e.current_disk <= e.directory_start_disk) return st;
    st = change_volume(e, uint16_t(e.current_disk - 1));
    if (st) return st;
    position_walk(e);
  }
  --e.entries_remaining;
  a.result = e.reader_position;
  if (a.pointer) {
    const uint8_t* p = a.pointer;
    const uint64_t start = uint64_t(get32(p + CEN_LOCAL_OFFSET)) + (e.spanned ? 0 : e.archive_shift);
    e.member_spans.push_back(
        {start, start + LOC_FIXED_SIZE + get16(p + CEN_NAME_LENGTH) + get32(p + CEN_COMPRESSED), get16(p + CEN_DISK_START)});
  }
  return ZIP_OK;
}

uint16_t zip_check_member_spans(const ZipEngine& e) {
  std::vector<MemberSpan> spans = e.member_spans;
  const uint64_t dir = uint64_t(e.directory_offset) + (e.spanned ? 0 : e.archive_shift);
  spans.push_back({dir, dir + e.directory_size, e.directory_start_disk});
  std::sort(spans.begin(), spans.end(), [](const MemberSpan& x, const MemberSpan& y) {
    return x.disk != y.disk ? x.disk < y.disk : x.start < y.start;
  });
  // Sorted by start, a span that begins before the furthest end so far lies
  // inside an earlier one.
  for (size_t i = 1; i < spans.size(); ++i) {
    uint64_t reach = spans[i - 1].end;
    if (spans[i].disk == spans[i - 1].disk && spans[i].start < reach) return ZIP_MSG_BAD_DIRECTORY_SIZE;
    if (spans[i].disk == spans[i - 1].disk && reach > spans[i].end) spans[i].end = reach;
  }
  return ZIP_OK;
}

}  // namespace vxr::zip
