/*
 * Keeps the converted picture behind file-like calls, whether its bytes lie in a memory block or
 * in a file, and packs its header to a fixed byte layout. In memory, position_ acts as the file
 * pointer and high_water_ as the end of the data. When a write or seek does not fit, spill_to_disk
 * copies the data out and handle_ takes over. Writing ends with temp_close; reading runs from
 * temp_open_for_display to temp_finish.
 */
#include "picture/shell/converted_picture.h"

#include <cstring>

#include "picture/shell/host_file.h"

namespace vxr::picture {

namespace {

void put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

constexpr size_t SPILL_PIECE = 0x7C00;

}  // namespace

void ConvertedPictureHeader::pack(uint8_t out[CP_HEADER_SIZE]) const {
  // Clears the 37 bytes after the palette too, which no field fills.
  std::memset(out, 0, CP_HEADER_SIZE);
  std::memcpy(out, signature, 8);
  put16(out + CP_WIDTH, uint16_t(width));
  put16(out + CP_HEIGHT, uint16_t(height));
  put16(out + CP_BYTES_PER_ROW, uint16_t(bytes_per_row));
  put16(out + CP_STORAGE, storage);
  put16(out + CP_COLOUR_BITS, colour_bits);
  // Low word first: 70000 (11170h) is stored as 1170h, then 1.
  put16(out + CP_TOTAL_BYTES, uint16_t(total_bytes));
  put16(out + CP_TOTAL_BYTES + 2, uint16_t(total_bytes >> 16));
  std::memcpy(out + CP_PALETTE, palette, sizeof palette);
}

void ConvertedPictureHeader::unpack(const uint8_t in[CP_HEADER_SIZE]) {
  std::memcpy(signature, in, 8);
  width = int16_t(get16(in + CP_WIDTH));
  height = int16_t(get16(in + CP_HEIGHT));
  bytes_per_row = int16_t(get16(in + CP_BYTES_PER_ROW));
  storage = get16(in + CP_STORAGE);
  colour_bits = get16(in + CP_COLOUR_BITS);
  total_bytes = get16(in + CP_TOTAL_BYTES) | uint32_t(get16(in + CP_TOTAL_BYTES + 2)) << 16;
  std::memcpy(palette, in + CP_PALETTE, sizeof palette);
}

// Compares eight bytes because the signature has no terminating zero. A fresh header holds zeros
// and fails until the signature is set.
bool ConvertedPictureHeader::signature_ok() const { return std::memcmp(signature, CP_SIGNATURE, 8) == 0; }

ConvertedPictureStore::~ConvertedPictureStore() {
  file_close(handle_);
}

void ConvertedPictureStore::free_block() {
  mem_.release();
  block_ = nullptr;
  block_size_ = 0;
}

int ConvertedPictureStore::temp_create(const std::string& name, size_t memory) {
  // Both calls must come before the resets below: temp_finish looks at the old on_disk_ to choose
  // between freeing the block and closing the reader.
  temp_close();
  temp_finish();
  name_ = name;
  position_ = high_water_ = 0;
  on_disk_ = 0;
  failed_ = false;
  // The largest free block: a request for FFFFh paragraphs, then what DOS reports.
  if (memory >= 16 && mem_.take(0xFFFF, true)) {
    mem_.shrink(uint32_t(memory / 16));
    block_ = mem_.data();
    block_size_ = mem_.size();
    std::memset(block_, 0, block_size_);  // rows never written read as zero
    return 0;
  }
  handle_ = file_create_new(name);
  if (handle_ < 0) return -1;
  on_disk_ = -1;
  return 0;
}

// Copies the data up to high_water_ in pieces; 70000 bytes go out as 31744, 31744 and 6512. The
// members switch to the file only after the whole copy. On failure the partial file is deleted,
// the block stays, and failed_ stops later calls from trying again.
bool ConvertedPictureStore::spill_to_disk() {
  int h = file_create_new(name_);
  bool ok = h >= 0;
  for (size_t at = 0; ok && at < high_water_; at += SPILL_PIECE) {
    size_t n = high_water_ - at < SPILL_PIECE ? high_water_ - at : SPILL_PIECE;
    ok = file_write(h, block_ + at, n) == long(n);
  }
  if (!ok) {
    if (h >= 0) {
      file_close(h);
      file_delete(name_);
    }
    failed_ = true;
    return false;
  }
  // The file stands at the end of the data held so far; a forward seek raised
  // the high-water mark, so that is where the pending operation goes on.
  handle_ = h;
  free_block();
  on_disk_ = 1;
  return true;
}

int ConvertedPictureStore::temp_put_byte(uint8_t b) {
  if (on_disk_ == 0) {
    if (position_ < block_size_) {
      block_[position_++] = b;
      if (position_ > high_water_) high_water_ = position_;
      return b;
    }
    if (failed_ || !spill_to_disk()) return -1;
  }
  return file_write(handle_, &b, 1) == 1 ? b : -1;
}

size_t ConvertedPictureStore::temp_write(const void* buf, size_t count) {
  if (on_disk_ == 0) {
    // A write is not split: with 96 bytes in the block and position 90, ten bytes all go to the
    // file after the spill. A write ending exactly at 96 still fits.
    if (position_ + count <= block_size_) {
      std::memcpy(block_ + position_, buf, count);
      position_ += count;
      if (position_ > high_water_) high_water_ = position_;
      return count;
    }
    if (failed_ || !spill_to_disk()) return 0;
  }
  if (handle_ < 0) return 0;
  return file_write(handle_, buf, count) == long(count) ? count : 0;
}

int64_t ConvertedPictureStore::temp_seek(int64_t offset, int origin) {
  if (on_disk_ == 0) {
    int64_t base = origin == 0 ? 0 : origin == 1 ? int64_t(position_) : origin == 2 ? int64_t(high_water_) : -1;
    if (base < 0) return -1;
    int64_t target = base + offset;
    if (target < 0) return -1;
    if (target < int64_t(block_size_)) {
      position_ = size_t(target);
      // Seeking forward extends the data; the gap reads as zero because the block was cleared.
      if (position_ > high_water_) high_water_ = position_;
      return target;
    }
    // The block must hold the target byte itself; otherwise go to disk and
    // seek from where the data stands there.
    if (failed_ || !spill_to_disk()) return -1;
    // Uses the absolute target, since the file pointer after a spill need not match position_.
    return file_seek(handle_, target, 0);
  }
  if (handle_ < 0) return -1;
  if (origin == 1 || origin == 0) {
    int64_t cur = origin == 1 ? file_seek(handle_, 0, 1) : 0;
    if (cur < 0 || cur + offset < 0) return -1;
    return file_seek(handle_, cur + offset, 0);
  }
  if (origin != 2) return -1;
  // Finding the end moves the file pointer, so it stays there even when the offset is then
  // refused.
  int64_t end = file_seek(handle_, 0, 2);
  if (end < 0 || end + offset < 0) return -1;
  return file_seek(handle_, end + offset, 0);
}

// Moves the same position that writes use, so a decoder must seek before it writes elsewhere. A
// request running past the data is cut short.
size_t ConvertedPictureStore::temp_read_back(int64_t offset, void* buf, size_t count) {
  if (offset < 0) return 0;
  if (on_disk_ == 0) {
    if (offset >= int64_t(high_water_)) return 0;
    size_t n = high_water_ - size_t(offset) < count ? high_water_ - size_t(offset) : count;
    std::memcpy(buf, block_ + offset, n);
    position_ = size_t(offset) + n;
    return n;
  }
  if (handle_ < 0 || file_seek(handle_, offset, 0) != offset) return 0;
  long n = file_read(handle_, buf, count);
  return n < 0 ? 0 : size_t(n);
}

void ConvertedPictureStore::temp_close() {
  // In memory there is nothing to close.
  if (handle_ >= 0) file_close(handle_);
  // Makes a second close do nothing and later writes to an on-disk store fail. The memory block is
  // kept for the display.
  handle_ = -1;
}

int ConvertedPictureStore::temp_open_for_display(const std::string& name) {
  if (on_disk_ == 0) {
    position_ = 0;
    return 0;
  }
  // Opens the file by name through a separate reader, not the handle used for writing; in memory
  // the name is not used.
  return reader_.input_open(name) == 0 ? 0 : -1;
}

size_t ConvertedPictureStore::temp_read(void* buf, size_t count) {
  if (on_disk_ != 0) return reader_.input_read(buf, count);
  if (position_ >= high_water_) return 0;
  size_t n = high_water_ - position_ < count ? high_water_ - position_ : count;
  std::memcpy(buf, block_ + position_, n);
  position_ += n;
  return n;
}

int64_t ConvertedPictureStore::temp_seek_for_read(int64_t offset, int origin) {
  if (on_disk_ != 0) return reader_.input_seek(offset, origin);
  int64_t base = origin == 0 ? 0 : origin == 1 ? int64_t(position_) : origin == 2 ? int64_t(high_water_) : -1;
  if (base < 0) return -1;
  int64_t target = base + offset;
  // The end itself is allowed and the next read gives 0 bytes. Unlike temp_seek, this refuses to
  // go beyond the data rather than extend it.
  if (target < 0 || target > int64_t(high_water_)) return -1;
  position_ = size_t(target);
  return target;
}

// Ends reading but leaves an on-disk file in place; deleting it is up to the caller.
void ConvertedPictureStore::temp_finish() {
  if (on_disk_ == 0) {
    free_block();
  } else {
    reader_.input_close();
  }
}

}  // namespace vxr::picture
