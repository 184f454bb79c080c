/*
 * Keeps one DOS memory block per object and frees it on release, on reuse and on destruction. A
 * segment_ of 0 means that nothing is held, so a repeated release does nothing, and a move zeroes
 * its source so that the block is not freed twice. take gives back the old block before it asks
 * for a new one.
 */
#include "picture/shell/dos_memory.h"

#include "platform/dos/dos.h"

namespace vxr::picture {

MemoryBlock& MemoryBlock::operator=(MemoryBlock&& o) noexcept {
  if (this != &o) {
    release();
    segment_ = o.segment_;
    paras_ = o.paras_;
    data_ = o.data_;
    o.segment_ = 0;
    o.paras_ = 0;
    o.data_ = nullptr;
  }
  return *this;
}

bool MemoryBlock::take(uint32_t paras, bool or_largest) {
  release();
  if (paras == 0) return false;
  dos::Dos& d = dos::process_dos();
  uint16_t want = paras > 0xFFFF ? 0xFFFF : uint16_t(paras);
  auto r = d.allocate(want);
  if (!r.ok()) {
    // DOS answers with the largest block it has.
    if (!or_largest || r.value == 0) return false;
    want = r.value;
    r = d.allocate(want);
    if (!r.ok()) return false;
  }
  segment_ = r.value;
  paras_ = want;
  data_ = d.arena().far(segment_, 0);
  return true;
}

void MemoryBlock::shrink(uint32_t paras) {
  if (!held() || paras >= paras_) return;
  if (paras == 0) return release();
  // The recorded size changes only when DOS accepts the resize.
  if (dos::process_dos().resize_block(segment_, uint16_t(paras)).ok()) paras_ = paras;
}

void MemoryBlock::release() {
  if (segment_) dos::process_dos().free_block(segment_);
  segment_ = 0;
  paras_ = 0;
  data_ = nullptr;
}

}  // namespace vxr::picture
