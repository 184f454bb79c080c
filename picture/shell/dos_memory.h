// A DOS memory block of this process (segments in its conventional memory),
// freed with the record.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vxr::picture {

class MemoryBlock {
 public:
  MemoryBlock() = default;
  ~MemoryBlock() { release(); }
  MemoryBlock(MemoryBlock&& o) noexcept { *this = static_cast<MemoryBlock&&>(o); }
  MemoryBlock& operator=(MemoryBlock&& o) noexcept;
  MemoryBlock(const MemoryBlock&) = delete;
  MemoryBlock& operator=(const MemoryBlock&) = delete;

  // Takes `paras` paragraphs; with `or_largest`, the largest free block when
  // fewer are free. False when nothing was taken.
  bool take(uint32_t paras, bool or_largest);
  // Shrinks the block to `paras` paragraphs (DOS 4Ah).
  void shrink(uint32_t paras);
  void release();

  bool held() const { return segment_ != 0; }
  uint16_t segment() const { return segment_; }
  uint8_t* data() const { return data_; }
  size_t size() const { return size_t(paras_) * 16; }

 private:
  uint16_t segment_ = 0;
  uint32_t paras_ = 0;
  uint8_t* data_ = nullptr;
};

}  // namespace vxr::picture
