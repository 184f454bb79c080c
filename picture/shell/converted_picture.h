// The converted picture: an 827-byte header and the picture's rows, held in
// one memory block while it fits and spilled to the temporary file when it
// does not. Decoders write it; the display loop reads it back.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "picture/shell/dos_memory.h"
#include "picture/shell/picture_input.h"

namespace vxr::picture {

inline constexpr size_t CP_HEADER_SIZE = 827;
inline constexpr char CP_SIGNATURE[8] = {'V', 'E', 'X', 'A', 'R', 'S', 'I', 'G'};
inline constexpr size_t CP_WIDTH = 0x08, CP_HEIGHT = 0x0A, CP_BYTES_PER_ROW = 0x0C, CP_STORAGE = 0x0E,
                        CP_COLOUR_BITS = 0x10, CP_TOTAL_BYTES = 0x12, CP_PALETTE = 0x16, CP_RESERVED = 0x316;
inline constexpr int CP_MAX_ROW_BYTES = 4096;  // the display refuses longer rows

struct ConvertedPictureHeader {
  char signature[8] = {};
  int16_t width = 0;
  int16_t height = 0;
  int16_t bytes_per_row = 0;
  uint16_t storage = 0;      // 1: a bit a pixel, 8: a byte a pixel
  uint16_t colour_bits = 0;  // 1..8
  uint32_t total_bytes = 0;
  uint8_t palette[768] = {};

  void pack(uint8_t out[CP_HEADER_SIZE]) const;
  void unpack(const uint8_t in[CP_HEADER_SIZE]);
  bool signature_ok() const;
};

// The store. Offsets are those of the converted picture file.
class ConvertedPictureStore {
 public:
  ConvertedPictureStore() = default;
  ~ConvertedPictureStore();
  ConvertedPictureStore(const ConvertedPictureStore&) = delete;
  ConvertedPictureStore& operator=(const ConvertedPictureStore&) = delete;

  // The rows go into the largest free DOS block (at most `memory` bytes);
  // with none the file is made at once. 0, or -1.
  int temp_create(const std::string& name, size_t memory = SIZE_MAX);
  int temp_put_byte(uint8_t b);                             // the byte, or -1
  size_t temp_write(const void* buf, size_t count);         // count, or 0 on failure
  int64_t temp_seek(int64_t offset, int origin);            // the new offset, or -1
  int64_t temp_rewind() { return temp_seek(0, 0); }
  // Bytes written before, read back at `offset` while the picture is being
  // written (rows merged plane by plane); the position ends after them.
  // The bytes read, fewer past the data.
  size_t temp_read_back(int64_t offset, void* buf, size_t count);
  void temp_close();

  // Reading back for the display.
  int temp_open_for_display(const std::string& name);  // 0, or -1
  size_t temp_read(void* buf, size_t count);
  int64_t temp_seek_for_read(int64_t offset, int origin);
  void temp_finish();

  // 0 in memory, -1 when made on disk at once, 1 after a spill.
  int on_disk() const { return on_disk_; }
  bool failed() const { return failed_; }
  size_t block_size() const { return block_size_; }

 private:
  bool spill_to_disk();
  void free_block();

  MemoryBlock mem_;
  uint8_t* block_ = nullptr;  // the memory block; null once on disk
  size_t block_size_ = 0;
  size_t position_ = 0;
  size_t high_water_ = 0;
  std::string name_;
  int handle_ = -1;
  int on_disk_ = 0;
  bool failed_ = false;
  PictureInput reader_;  // reading an on-disk store back
};

}  // namespace vxr::picture
