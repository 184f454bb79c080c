// DOS memory blocks: a chain of memory control blocks over the process's
// private conventional memory, allocated first fit in paragraphs. The MCBs
// are real bytes in the arena ('M'/'Z', owner, size), so a program that
// writes past its block breaks the chain as it would on DOS (error 7).
#pragma once
#include <cstdint>

#include "platform/dos/dos_types.h"
#include "platform/memory/arena.h"

namespace vxr::dos {

class McbChain {
 public:
  explicit McbChain(mem::Arena& arena) : arena_(arena) {}

  // One free block over [first, first + paras).
  void init(uint16_t first, uint16_t paras);
  bool valid() const { return paras_ != 0; }

  // 48h: the segment of the new block (its MCB is one paragraph below).
  // Error 8 carries the largest free block.
  Result<uint16_t> allocate(uint16_t paras, uint16_t owner);
  // 49h: error 9 for a segment that is not an allocated block.
  Status release(uint16_t seg);
  // 4Ah: error 8 carries the largest size the block can have; as DOS does,
  // the block is then left at that size.
  Result<uint16_t> resize(uint16_t seg, uint16_t paras);
  // Error 7 when the chain is broken.
  Result<uint16_t> largest_free();

  uint16_t first() const { return first_; }
  uint16_t end() const { return uint16_t(first_ + paras_); }
  // The size of the block at seg, 0 when seg is no block.
  uint16_t size_of(uint16_t seg) const;
  void set_owner(uint16_t seg, uint16_t owner);
  void set_name(uint16_t seg, const char name[8]);

 private:
  struct Mcb {
    uint8_t sig;
    uint16_t owner;
    uint16_t size;
  };
  Mcb get(uint16_t mcb) const;
  void put(uint16_t mcb, const Mcb& m);
  // Checks the whole chain; false when a signature or a size is wrong.
  bool check() const;
  // Joins the free blocks that follow a free block at mcb.
  void merge_free(uint16_t mcb);

  mem::Arena& arena_;
  uint16_t first_ = 0, paras_ = 0;
};

}  // namespace vxr::dos
