// Numbered byte queues that live in memory and move whole pages into a spill
// file beside the target when they outgrow it. A queue is read first in,
// popped last in, and can take bytes back in front of what it will read next.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace vxr::conv {

class Engine;

inline constexpr int VIRTUAL_BUFFER_SLOTS = 250;
inline constexpr uint32_t VIRTUAL_BUFFER_MAX = 0xFFFF;  // sizes are 16-bit
inline constexpr uint32_t VIRTUAL_BUFFER_STEP = 128;    // a size that does not fit is lowered by this
inline constexpr uint32_t OVERFLOW_MIN = 128, OVERFLOW_MAX = 2048;
// Names tried before giving up: one full turn of the six digits.
inline constexpr uint32_t SPILL_NAMES = 1000000;

// One buffer. The first page holds the oldest bytes; the second page takes
// new ones and goes to the spill file each time it is full. Positions point
// at the last byte put and the last byte read.
struct VirtualBufferHead {
  uint8_t* data = nullptr;
  uint32_t writePosition = 0;
  uint32_t readPosition = 0;
  uint32_t pagesSpilled = 0;   // 32-bit: a 16-bit count would wrap on long streams
  uint32_t pagesReadBack = 0;
  uint32_t pageSize = 0;
  uint32_t capacity = 0;
  bool hasOverflow = false;    // bytes given back wait in another buffer
  int overflow = -1;
  std::string spillName;       // empty until the first spill; kept until the buffer is closed
};

class VirtualBuffers {
 public:
  explicit VirtualBuffers(Engine& engine) : engine_(engine) {}
  // Spill files never outlive the run.
  ~VirtualBuffers();
  VirtualBuffers(const VirtualBuffers&) = delete;
  VirtualBuffers& operator=(const VirtualBuffers&) = delete;

  // A slot number, or -1 when all slots are taken or no size fits.
  int openVirtualBuffer(uint32_t size) { return createVirtualBuffer(size); }
  int createVirtualBuffer(uint32_t size);

  // The common cases (room in the block; a byte waiting in the first page)
  // are here, where the compiler can inline them: the output pass moves
  // every byte of a document through several buffers.
  int putBufferByte(int byte, int slot) {
    if (static_cast<unsigned>(slot) < VIRTUAL_BUFFER_SLOTS) {
      VirtualBufferHead& b = slots_[slot];
      if (b.data != nullptr && b.writePosition + 1 < b.capacity) {
        b.data[++b.writePosition] = static_cast<uint8_t>(byte);
        return 0;
      }
    }
    return putBufferByteSlow(byte, slot);
  }
  int putBufferBytes(int slot, const void* memory, uint32_t count);
  // First in, first out; -1 when empty.
  int getBufferByte(int slot) {
    if (static_cast<unsigned>(slot) < VIRTUAL_BUFFER_SLOTS) {
      VirtualBufferHead& b = slots_[slot];
      if (b.data != nullptr && !b.hasOverflow && b.readPosition < b.writePosition && b.readPosition + 1 < b.pageSize)
        return b.data[++b.readPosition];
    }
    return getBufferByteSlow(slot);
  }
  uint32_t getBufferBytes(int slot, void* memory, uint32_t count);
  // The newest byte; -1 when empty.
  int popBufferByte(int slot);
  // count bytes, newest first; 255 for each byte an empty buffer lacks.
  int popBufferBytes(int slot, void* memory, uint32_t count);
  // In front of the read position: the next getBufferByte returns it.
  int ungetBufferByte(int byte, int slot);
  uint32_t bufferLength(int slot) const;

  // Frees the buffer, its overflow buffer and its spill file.
  int closeVirtualBuffer(int slot);
  int closeAllVirtualBuffers();

  // The next "QJnnnnnn.TMP" in the directory of path that does not exist.
  int makeTempName(const char* path, std::string& name);

  int openCount() const { return count_; }
  const VirtualBufferHead* head(int slot) const { return valid(slot) ? &slots_[slot] : nullptr; }

 private:
  int putBufferByteSlow(int byte, int slot);
  int getBufferByteSlow(int slot);
  bool valid(int slot) const { return slot >= 0 && slot < VIRTUAL_BUFFER_SLOTS && slots_[slot].data != nullptr; }
  // The diagnostic build says so on the console when a slot is not in use.
  bool checkSlot(int slot);
  std::string nextSpillName(const std::string& directory);
  void spillSecondPage(int slot, VirtualBufferHead& b);
  void readSpilledPage(int slot, VirtualBufferHead& b, uint32_t page, uint8_t* into);
  void useSpillFile(int slot, VirtualBufferHead& b);
  void seekSpill(uint64_t position);
  void closeSpill();
  void dropSpillFile(int slot, VirtualBufferHead& b);
  void spillReadBack(VirtualBufferHead& b);
  void afterSpillAccess();

  Engine& engine_;
  std::array<VirtualBufferHead, VIRTUAL_BUFFER_SLOTS> slots_{};
  int count_ = 0;
  uint32_t nameCounter_ = 0;
  // One spill file is open at a time, for whichever buffer used it last.
  int spillHandle_ = -1;
  uint64_t spillPosition_ = 0;
  int lastUser_ = -1;
};

}  // namespace vxr::conv
