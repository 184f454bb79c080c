// The engine's memory blocks. Every block a converter takes is recorded, so a
// fatal error anywhere can still free everything on the way out.
#pragma once
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace vxr::conv {

class Engine;

class MemoryLayer {
 public:
  // Blocks beyond this many are handed out but not recorded.
  static constexpr size_t MAX_RECORDED_BLOCKS = 350;

  explicit MemoryLayer(Engine& engine) : engine_(engine) {}
  ~MemoryLayer();
  MemoryLayer(const MemoryLayer&) = delete;
  MemoryLayer& operator=(const MemoryLayer&) = delete;

  // A block of size bytes, recorded in the block table; nullptr when there is
  // no room. Without room for the table itself the conversion ends with 8.
  void* allocMemory(size_t size);
  // 0, or -1 (reported as 20) when the block was not recorded. A block the
  // engine never handed out is not freed.
  int freeMemory(void* block);
  // Plain blocks, never recorded.
  void* nearAlloc(size_t size);
  void nearFree(void* block);
  // At exit: frees every recorded block (reported as 21 when there were any)
  // and the table.
  int freeAllMemory();

  size_t recordedBlocks() const { return table_.size(); }
  size_t liveBlocks() const { return live_.size(); }

  // Test knob: the bytes that may be live at once (0 = no limit), so that the
  // out-of-memory paths can be reached.
  void setLimit(size_t bytes) { limit_ = bytes; }

 private:
  struct Block {
    uint8_t* base;   // what malloc gave
    size_t size;     // bytes the caller asked for
    bool guarded;    // diagnostic layout: FF FF, size (high, low), block, FF FF
  };

  void* take(size_t size, bool guarded);
  void release(void* block);
  bool guardsHold(const Block& b, const uint8_t* block) const;
  void recordBlock(void* block);
  int forgetBlock(void* block);

  Engine& engine_;
  std::vector<void*> table_;
  bool tableMade_ = false;
  std::unordered_map<void*, Block> live_;  // every block handed out and not yet freed
  size_t limit_ = 0;
  size_t inUse_ = 0;
};

}  // namespace vxr::conv
