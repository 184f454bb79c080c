/*
 * Keeps file lines in fixed 16 KB blocks lent out by AzPool, which owns the memory. An entry is a
 * slot number, the text and a NUL; the slot table at the block's top holds entry offsets, so
 * entries can move while slot numbers stay the same. A block goes through init_file_storage before
 * put_line fills it, and put_line calls compact_block when room runs short. get_line picks the
 * block by line range and block_line reads it. A returned pointer is good only until its block is
 * compacted, changed or released.
 */
#include "compare/line_store.h"

#include <algorithm>
#include <cstring>

namespace vxr::compare {

namespace {

void set_word(uint8_t* b, uint32_t off, uint16_t v) {
  b[off] = uint8_t(v);
  b[off + 1] = uint8_t(v >> 8);
}

const char EMPTY_LINE[1] = {0};

}  // namespace

// The 16-bit segment sets the ceiling: block 62 gets FC00h, and one more would pass FFFFh. used_
// takes its size from memory_, so memory_ must stay declared first.
AzPool::AzPool(int capacity)
    : memory_(size_t(std::clamp(capacity, 0, AZ_POOL_BLOCKS))), used_(memory_.size(), false) {}

bool AzPool::allocate(uint16_t& segment, uint8_t*& memory) {
  for (size_t i = 0; i < used_.size(); ++i) {
    if (used_[i]) continue;
    // Memory is made on first use and kept after release, so a reused block holds old bytes until
    // init_file_storage clears it.
    if (!memory_[i]) memory_[i] = std::make_unique<uint8_t[]>(AZ_BLOCK_SIZE);
    used_[i] = true;
    segment = uint16_t(AZ_POOL_FIRST_SEGMENT + i * AZ_BLOCK_PARAGRAPHS);
    memory = memory_[i].get();
    return true;
  }
  return false;
}

bool AzPool::release(uint16_t segment) {
  // 0C00h gives index 2; a number between two blocks, or a second release of the same block, is
  // refused.
  if (segment < AZ_POOL_FIRST_SEGMENT || (segment - AZ_POOL_FIRST_SEGMENT) % AZ_BLOCK_PARAGRAPHS) return false;
  size_t i = size_t(segment - AZ_POOL_FIRST_SEGMENT) / AZ_BLOCK_PARAGRAPHS;
  if (i >= used_.size() || !used_[i]) return false;
  used_[i] = false;
  return true;
}

int AzPool::free_blocks() const {
  int n = 0;
  for (bool u : used_) n += !u;
  return n;
}

uint16_t az_word(const uint8_t* b, uint16_t off) { return uint16_t(b[off] | (b[off + 1] << 8)); }

uint16_t az_slot_offset(const uint8_t* b, uint16_t slot) {
  return az_word(b, uint16_t(az_word(b, AZ_SLOT0_OFF) - 2 * slot));
}

uint16_t az_free_space(const uint8_t* b) {
  // A fresh block has 16382 - 1056 - 3 - 11 = 15312; the 3 covers an entry's slot word and NUL.
  // The sum is done in int so that a negative result becomes 0 instead of wrapping.
  int space = int(az_word(b, AZ_SLOT0_OFF)) - 2 * int(az_word(b, AZ_SLOTS_OFF)) - 3 - int(az_word(b, AZ_FREE_OFF));
  return space < 0 ? 0 : uint16_t(space);
}

Failure init_file_storage(AzPool& pool, BlockEntry& e) {
  uint16_t seg;
  uint8_t* mem;
  if (!pool.allocate(seg, mem)) return Failure::NO_STORAGE_MEMORY;
  std::memset(mem, 0, AZ_BLOCK_SIZE);
  set_word(mem, AZ_FREE_OFF, AZ_FIRST_ENTRY);
  set_word(mem, AZ_SIZE_OFF, AZ_BLOCK_SIZE);
  set_word(mem, AZ_SLOTS_OFF, AZ_SLOTS);
  set_word(mem, AZ_SLOT0_OFF, AZ_BLOCK_SIZE - 2);
  set_word(mem, AZ_MAXLEN_OFF, AZ_MAX_STRING);
  e = BlockEntry{seg, AZ_BLOCK_SIZE, 0, 0, mem};
  return Failure::NONE;
}

void compact_block(uint8_t* b) {
  uint16_t end = az_word(b, AZ_FREE_OFF);
  uint16_t slot0 = az_word(b, AZ_SLOT0_OFF);
  uint16_t to = AZ_FIRST_ENTRY;
  for (uint16_t from = AZ_FIRST_ENTRY; from < end;) {
    uint16_t slot = az_word(b, from);
    size_t len = std::strlen(reinterpret_cast<const char*>(b + from + 2));
    uint16_t size = uint16_t(len + 3);
    if (slot != AZ_DELETED) {
      // Entries move down, possibly over themselves, hence memmove. If a deleted 8-byte entry sits
      // at 11, the entry at 19 moves to 11 and its slot word is set to 11.
      if (to != from) std::memmove(b + to, b + from, size);
      set_word(b, uint16_t(slot0 - 2 * slot), to);
      to = uint16_t(to + size);
    }
    from = uint16_t(from + size);
  }
  std::memset(b + to, 0, size_t(end - to));
  set_word(b, AZ_FREE_OFF, to);
}

bool put_line(uint8_t* b, uint16_t slot, const char* text, size_t length) {
  if (slot >= az_word(b, AZ_SLOTS_OFF) || length >= az_word(b, AZ_MAXLEN_OFF)) return false;
  uint16_t slot_word = uint16_t(az_word(b, AZ_SLOT0_OFF) - 2 * slot);
  // The old entry goes first so that compact_block can reclaim its room; if the new text still
  // doesn't fit, the slot is left empty.
  if (uint16_t old = az_word(b, slot_word)) {
    set_word(b, old, AZ_DELETED);
    set_word(b, slot_word, 0);
  }
  // Slot offset 0 stands for an empty line; no entry can start there because entries begin at 11.
  if (length == 0) return true;
  if (length >= az_free_space(b)) {
    compact_block(b);
    if (length >= az_free_space(b)) return false;
  }
  uint16_t at = az_word(b, AZ_FREE_OFF);
  set_word(b, at, slot);
  // The text must hold no NUL, since compact_block measures entries with strlen.
  std::memcpy(b + at + 2, text, length);
  b[at + 2 + length] = 0;
  set_word(b, slot_word, at);
  set_word(b, AZ_FREE_OFF, uint16_t(at + length + 3));
  return true;
}

const char* block_line(const BlockEntry& e, uint16_t n) {
  // A line below first_line wraps to a large slot and fails the range check: 4 - 5 gives 65535.
  uint16_t slot = uint16_t(n - e.first_line);
  const char* empty = reinterpret_cast<const char*>(e.memory + AZ_EMPTY_OFF);
  if (slot >= az_word(e.memory, AZ_SLOTS_OFF)) return empty;
  uint16_t off = az_slot_offset(e.memory, slot);
  return off ? reinterpret_cast<const char*>(e.memory + off + 2) : empty;
}

const char* get_line(const CompareFile& f, uint16_t n) {
  for (int i = 0; i < f.block_count; ++i) {
    const BlockEntry& e = f.blocks[i];
    if (e.memory && n >= e.first_line && n <= e.last_line) return block_line(e, n);
  }
  return EMPTY_LINE;
}

Failure release_file_storage(AzPool& pool, CompareFile& f) {
  Failure result = Failure::NONE;
  for (int i = 0; i < f.block_count; ++i) {
    if (f.blocks[i].memory && !pool.release(f.blocks[i].segment)) result = Failure::FREE_FAILED;
    f.blocks[i] = BlockEntry{};
  }
  f.block_count = 0;
  f.line_count = 0;
  return result;
}

}  // namespace vxr::compare
