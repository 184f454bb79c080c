/*
 * Hands out a sheet file's records one at a time from a buffer that moves over the file. start()
 * has to run first, since it takes the size and allocates the buffer; read() then takes the record
 * at position_ and moves past it. When the bytes wanted are not in the buffer, refill() moves it,
 * comparing the position with that of the last refill to tell which way the reader is going.
 */
#include "dataview/shell/record_window.h"

#include <cstring>

namespace vxr::dataview {

// The end itself is a valid position, where a read gives 0 bytes. Refusing anything beyond keeps
// the subtraction in read() from wrapping.
bool MemoryFile::seek(uint32_t position) {
  if (position > bytes_.size()) return false;
  at_ = position;
  return true;
}

long MemoryFile::read(uint8_t* buffer, uint32_t count) {
  uint32_t n = uint32_t(bytes_.size()) - at_;
  if (count < n) n = count;
  std::memcpy(buffer, bytes_.data() + at_, n);
  at_ += n;
  return long(n);
}

bool RecordWindow::start() {
  size_ = file_.size();
  // As much of the file as fits, rounded up to whole paragraphs.
  uint64_t want = (uint64_t(size_) / 16 + 1) * 16;
  buffer_.resize(want < WINDOW_MOST ? size_t(want) : WINDOW_MOST);
  start_ = count_ = position_ = previous_ = 0;
  fault_ = ReadFault::NONE;
  return refill(0);
}

bool RecordWindow::refill(uint32_t p) {
  if (p > size_) return true;
  uint32_t b = uint32_t(buffer_.size());
  uint32_t start;
  if (p < previous_ && p != 0 && b >= BACK_KEEP) {
    // Going back: keep the 4096 bytes after p.
    int64_t s = int64_t(p) + BACK_KEEP - b;
    // With p at 20000 and a buffer of 17408, the window starts at 6688 and ends 4096 bytes after
    // p, which leaves room for the longest record.
    start = s < 0 ? 0 : uint32_t(s);
  } else {
    start = p;
    // Near the end the window slides back to stay full: for a file of 20000 bytes and p at 10000
    // it starts at 2592.
    if (uint64_t(start) + b > size_) start = size_ > b ? size_ - b : 0;
  }
  count_ = 0;
  start_ = start;
  if (!file_.seek(start)) {
    fault_ = ReadFault::CANNOT_READ;
    return false;
  }
  while (count_ < b) {
    uint32_t piece = b - count_ < 32768 ? b - count_ : 32768;
    long got = file_.read(buffer_.data() + count_, piece);
    if (got < 0) {
      fault_ = ReadFault::CANNOT_READ;
      return false;
    }
    count_ += uint32_t(got);
    if (uint32_t(got) < piece) break;
  }
  previous_ = p;
  return true;
}

int RecordWindow::read(SheetRecord& r, LengthCheck check, const void* reader) {
  fault_ = ReadFault::NONE;
  for (;;) {
    uint32_t p = position_;
    if (uint64_t(p) + 4 > size_) return 0;
    // The second test catches a file that delivers less than its stated size; that counts as the
    // end, not as a fault.
    if (!holds(p, 4) && (!refill(p) || !holds(p, 4))) return fault_ == ReadFault::NONE ? 0 : -1;
    const uint8_t* h = buffer_.data() + (p - start_);
    uint16_t type = uint16_t(h[0] | h[1] << 8);
    int16_t length = int16_t(h[2] | h[3] << 8);
    // A length word of 0x8000 or more turns negative here and ends the reading, as does a body
    // running past the file.
    if (length < 0 || uint64_t(p) + 4 + uint16_t(length) > size_) return 0;
    if (length > LONGEST_BODY) {
      position_ = p + 4 + uint32_t(length);
      continue;
    }
    if (int e = check(reader, type, length)) {
      error_ = e;
      fault_ = ReadFault::INVALID_DATA;
      return -1;
    }
    uint32_t n = 4 + uint32_t(length);
    if (!holds(p, n) && (!refill(p) || !holds(p, n))) return fault_ == ReadFault::NONE ? 0 : -1;
    std::memcpy(r.bytes.data(), buffer_.data() + (p - start_), n);
    r.type = type;
    r.length = uint16_t(length);
    r.position = p;
    position_ = p + n;
    // The end record is still copied into r and passed over, although the result is 0.
    return type == end_type_ ? 0 : int(n);
  }
}

}  // namespace vxr::dataview
