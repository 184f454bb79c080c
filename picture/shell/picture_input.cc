/*
 * Serves a picture file by bytes, blocks and positions through one sliding window in a DOS memory
 * block. base_ is the file offset of the window's start and pos_ the next byte in it, so base_ +
 * pos_ is the read position in both modes. Without a buffer pos_ and valid_ stay 0 and base_ alone
 * moves. get_byte_slow() and input_read() slide the window on when it is used up.
 */
#include "picture/shell/picture_input.h"

#include <cstring>

#include "picture/shell/host_file.h"

namespace vxr::picture {

int PictureInput::input_open(const std::string& name, size_t memory) {
  input_close();
  int h = file_open_read(name);
  if (h < 0) return -1;
  int64_t size = file_seek(h, 0, 2);
  if (size <= 0 || file_seek(h, 0, 0) != 0) {
    file_close(h);
    return -1;
  }
  // Set before the first fill, so that input_close() gives the handle back if that fill fails.
  handle_ = h;
  size_ = size;
  // The extra 16 bytes make up for the division by 16 rounding down: a file of 100 bytes asks for
  // 116, which gives 7 paragraphs or 112 bytes, enough to hold it whole.
  size_t want = size < int64_t(INPUT_BUFFER_SIZE) ? size_t(size) + 16 : INPUT_BUFFER_SIZE;
  if (want > memory) want = memory;
  base_ = 0;
  pos_ = valid_ = 0;
  // Whole paragraphs; when less is free, the largest free block.
  if (want < 16 || !block_.take(uint32_t(want / 16), true)) return 0;  // no memory: plain reads
  buf_ = block_.data();
  buf_size_ = block_.size();
  if (!fill_at(0)) {
    input_close();
    return -1;
  }
  return 0;
}

bool PictureInput::fill_at(int64_t offset) {
  pos_ = valid_ = 0;
  base_ = offset;
  if (!buf_) return file_seek(handle_, offset, 0) == offset;
  if (file_seek(handle_, offset, 0) != offset) return false;
  long n = file_read(handle_, buf_, buf_size_);
  if (n < 0) return false;
  valid_ = size_t(n);
  return true;
}

int PictureInput::get_byte_slow() {
  if (handle_ < 0) return -1;
  if (!buf_) {
    uint8_t b;
    if (file_read(handle_, &b, 1) != 1) return -1;
    base_++;
    return b;
  }
  if (base_ + int64_t(valid_) >= size_) return -1;
  if (!fill_at(base_ + int64_t(valid_)) || valid_ == 0) return -1;
  return buf_[pos_++];
}

size_t PictureInput::input_read(void* dst, size_t count) {
  if (handle_ < 0) return 0;
  auto* out = static_cast<uint8_t*>(dst);
  size_t done = 0;
  if (!buf_) {
    long n = file_read(handle_, out, count);
    if (n <= 0) return 0;
    base_ += n;
    return size_t(n);
  }
  while (done < count) {
    if (pos_ == valid_) {
      int64_t next = base_ + int64_t(valid_);
      if (next >= size_) break;
      // A large read goes straight into the caller's buffer.
      if (count - done >= buf_size_) {
        if (file_seek(handle_, next, 0) != next) break;
        long n = file_read(handle_, out + done, count - done);
        if (n <= 0) break;
        done += size_t(n);
        // The window is left empty but base_ moves on, so input_tell() and the next refill
        // continue from here.
        base_ = next + n;
        pos_ = valid_ = 0;
        continue;
      }
      if (!fill_at(next) || valid_ == 0) break;
    }
    size_t n = valid_ - pos_;
    if (n > count - done) n = count - done;
    std::memcpy(out + done, buf_ + pos_, n);
    pos_ += n;
    done += n;
  }
  return done;
}

int64_t PictureInput::input_seek(int64_t offset, int origin) {
  if (handle_ < 0) return -1;
  int64_t target;
  switch (origin) {
    case 0:
      target = offset;
      if (target < 0 || target >= size_) return -1;
      break;
    // A relative seek may land on size_, just past the last byte; an absolute one may not.
    case 1:
      target = input_tell() + offset;
      if (target < 0 || target > size_) return -1;
      break;
    case 2:
      // Counted from the last byte: 0 is the last byte itself.
      if (offset > 0) return -1;
      target = size_ - 1 + offset;
      if (target < 0) return -1;
      break;
    default:
      return -1;
  }
  // Inside the window only pos_ moves, with no file access.
  if (buf_ && target >= base_ && target < base_ + int64_t(valid_)) {
    pos_ = size_t(target - base_);
    return target;
  }
  if (!fill_at(target)) return -1;
  return target;
}

void PictureInput::input_close() {
  if (handle_ >= 0) file_close(handle_);
  handle_ = -1;
  block_.release();
  buf_ = nullptr;
  buf_size_ = 0;
  size_ = 0;
  base_ = 0;
  pos_ = valid_ = 0;
}

}  // namespace vxr::picture
