// Buffered reading of the picture file: a window of up to 4400h bytes, small
// files read whole in one read. Decoders read the picture only through this.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "picture/shell/dos_memory.h"

namespace vxr::picture {

inline constexpr size_t INPUT_BUFFER_SIZE = 0x4400;

class PictureInput {
 public:
  PictureInput() = default;
  ~PictureInput() { input_close(); }
  PictureInput(const PictureInput&) = delete;
  PictureInput& operator=(const PictureInput&) = delete;

  // 0, or -1 when the file cannot be opened, is empty or the first fill fails.
  // The buffer is a DOS memory block of at most `memory` bytes.
  int input_open(const std::string& name, size_t memory = INPUT_BUFFER_SIZE + 16);
  // 0 to 255, or -1 at the end of the file or on a read error.
  int input_get_byte() {
    if (pos_ < valid_) return buf_[pos_++];
    return get_byte_slow();
  }
  size_t input_read(void* dst, size_t count);
  int64_t input_seek(int64_t offset, int origin);
  int64_t input_tell() const { return handle_ < 0 ? -1 : base_ + int64_t(pos_); }
  void input_rewind() { input_seek(0, 0); }
  void input_close();
  int64_t size() const { return size_; }
  bool is_open() const { return handle_ >= 0; }

 private:
  int get_byte_slow();
  bool fill_at(int64_t offset);

  int handle_ = -1;
  int64_t size_ = 0;
  MemoryBlock block_;
  uint8_t* buf_ = nullptr;  // null: unbuffered
  size_t buf_size_ = 0;
  int64_t base_ = 0;          // file offset of buf_[0]
  size_t valid_ = 0;
  size_t pos_ = 0;
};

}  // namespace vxr::picture
