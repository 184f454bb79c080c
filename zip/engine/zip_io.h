// What the ZIP engine needs from DOS, the BIOS and the archive manager, in one
// small interface: file handles, memory blocks, the Esc test and the disk
// change. The engine itself opens nothing; the open/create/close calls are for
// its callers (the archive manager, zipeng) so that they share one back end.
#pragma once
#include <cstdint>

namespace vxr::zip {

// Results of the file calls besides a byte count.
inline constexpr int32_t IO_FAILED = -1;     // DOS reported an error
inline constexpr int32_t IO_CANCELLED = -2;  // the user chose Cancel in the critical-error box

// DOS memory blocks, counted in 16-byte paragraphs.
class MemoryBlocks {
 public:
  virtual ~MemoryBlocks() = default;
  // A block of `paragraphs` x 16 bytes, or nullptr when DOS has not that much.
  virtual uint8_t* alloc_block(uint32_t paragraphs) = 0;
  virtual void free_block(uint8_t* block) = 0;
};

class ZipIo : public MemoryBlocks {
 public:
  // Files. Handles are DOS handles; a negative result is IO_FAILED or IO_CANCELLED.
  virtual int32_t open_read(const char* path) = 0;
  virtual int32_t create(const char* path) = 0;
  virtual void close(uint16_t handle) = 0;
  virtual int64_t file_length(uint16_t handle) = 0;
  // Returns the bytes read (0 at the end of the file) or a negative result.
  virtual int32_t read(uint16_t handle, uint8_t* buffer, uint32_t n) = 0;
  // Returns the bytes written (fewer than n when the disk is full) or a negative result.
  virtual int32_t write(uint16_t handle, const uint8_t* buffer, uint32_t n) = 0;
  // Moves to `position` from the start of the file; 0 or a negative result.
  virtual int32_t seek(uint16_t handle, uint32_t position) = 0;

  // The keyboard, without waiting: true when Esc is waiting, and then takes it
  // out of the buffer; any other key stays where it is.
  virtual bool escape_pressed() = 0;

  // The archive manager's `request_volume_disk`: makes volume `disk` (0-based)
  // of a spanned set available. Returns 0 and the archive handle opened on it,
  // or a message number (FFFFh when the user cancelled).
  virtual uint16_t request_volume_disk(uint16_t disk, uint16_t* handle) = 0;
};

}  // namespace vxr::zip
