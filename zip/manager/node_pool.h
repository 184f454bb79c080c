// The node pool: one DOS memory block cut into 32-byte blocks, each named by
// the segment it starts at. It holds the archive tree's directory nodes, a
// file record and a member record per member; word 0 of block k, block
// after block, is slot k of the window file list.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/dos/dos.h"
#include "platform/memory/arena.h"

namespace vxr::zip {

inline constexpr uint16_t POOL_BLOCK_PARAS = 2;
inline constexpr uint16_t POOL_MIN_PARAS = 0x600;   // the block must hold this at start
inline constexpr uint16_t POOL_KEPT_PARAS = 0x400;  // kept out of the pool

// Block layout.
inline constexpr uint16_t PB_LIST_SLOT = 0x00;
inline constexpr uint16_t PB_LINK = 0x06;  // the free list's link
inline constexpr uint16_t PB_MARK = 0x1F;
inline constexpr uint8_t MARK_FREE = 0x00;
inline constexpr uint8_t MARK_FILE = 0xFF;    // a file record (and the two templates)
// A member record has a mark of its own, so that compaction can tell it
// from a file record and patch the chains each kind is on.
inline constexpr uint8_t MARK_MEMBER = 0xFE;
// Directory nodes carry their drive number, 1-26.

// File record (ArchiveFileRecord).
inline constexpr uint16_t AF_DIRECTORY = 0x02;
inline constexpr uint16_t AF_PREV = 0x04;
inline constexpr uint16_t AF_NEXT = 0x06;
inline constexpr uint16_t AF_FLAGS = 0x08;
inline constexpr uint16_t AF_NAME = 0x09;  // 8 + 3, blank-filled
inline constexpr uint16_t AF_DATE = 0x14;
inline constexpr uint16_t AF_TIME = 0x16;
inline constexpr uint16_t AF_SIZE_HIGH = 0x18;
inline constexpr uint16_t AF_SIZE_LOW = 0x1A;
inline constexpr uint16_t AF_MEMBER = 0x1C;
inline constexpr uint16_t AF_ATTRIBUTE = 0x1E;
inline constexpr uint8_t AF_TAGGED = 0x01, AF_MATCHES = 0x02;

// Member record (MemberRecord).
inline constexpr uint16_t MR_NEXT = 0x02;
inline constexpr uint16_t MR_FILE = 0x04;
inline constexpr uint16_t MR_LOCAL_OFFSET = 0x07;
inline constexpr uint16_t MR_COMPRESSED = 0x0B;
inline constexpr uint16_t MR_MADE_BY = 0x0F;
inline constexpr uint16_t MR_NEEDED = 0x10;
inline constexpr uint16_t MR_DISK = 0x11;
inline constexpr uint16_t MR_METHOD = 0x13;
inline constexpr uint16_t MR_CRC = 0x15;
inline constexpr uint16_t MR_INTERNAL = 0x19;
inline constexpr uint16_t MR_ORDINAL = 0x1B;
inline constexpr uint16_t MR_FLAGS = 0x1D;

// Directory node fields beyond the library's tree node.
inline constexpr uint16_t DN_FILE_COUNT = 0x16;
inline constexpr uint16_t DN_FIRST_FILE = 0x18;
inline constexpr uint16_t DN_CONNECTORS = 0x1A;
inline constexpr uint16_t DN_ORDINAL = 0x1C;
inline constexpr uint8_t DN_MEASURED = 0x10;

enum class PoolState : uint8_t { NONE = 0, FULL = 1, SHRUNK = 6 };

struct NodePool {
  NodePool(dos::Dos& dos) : dos(dos), arena(dos.arena()) {}

  dos::Dos& dos;
  mem::Arena& arena;
  uint16_t first_segment = 0, first_size = 0;  // the block as first obtained
  uint16_t block_segment = 0, block_size = 0;
  uint16_t pool_paras = 0xFFFF;  // only shrinks
  uint16_t free_head = 0, free_count = 0, total_blocks = 0;
  PoolState state = PoolState::NONE;

  uint16_t word(uint16_t seg, uint16_t off) const { return arena.rd16(mem::linear(seg, off)); }
  void set_word(uint16_t seg, uint16_t off, uint16_t v) { arena.wr16(mem::linear(seg, off), v); }
  uint8_t byte(uint16_t seg, uint16_t off) const { return arena.rd8(mem::linear(seg, off)); }
  void set_byte(uint16_t seg, uint16_t off, uint8_t v) { arena.wr8(mem::linear(seg, off), v); }
  uint32_t dword(uint16_t seg, uint16_t off) const { return arena.rd32(mem::linear(seg, off)); }
  void set_dword(uint16_t seg, uint16_t off, uint32_t v) { arena.wr32(mem::linear(seg, off), v); }

  uint16_t block_at(uint16_t k) const { return uint16_t(block_segment + k * POOL_BLOCK_PARAS); }
  uint16_t index_of(uint16_t seg) const { return uint16_t((seg - block_segment) / POOL_BLOCK_PARAS); }
  // A segment that names a block of the pool.
  bool holds(uint16_t seg) const {
    return state != PoolState::NONE && seg >= block_segment && ((seg - block_segment) % POOL_BLOCK_PARAS) == 0 &&
           index_of(seg) < total_blocks;
  }
  // Slot k of the window file list.
  uint16_t list_slot(uint16_t k) const { return word(block_at(k), PB_LIST_SLOT); }
  void set_list_slot(uint16_t k, uint16_t v) { set_word(block_at(k), PB_LIST_SLOT, v); }
  // The most slots a list can have: one a block.
  uint16_t list_capacity() const { return total_blocks; }
};

// Takes the largest DOS block (at least 600h paragraphs), zeroes the pool
// and puts every block on the free list in address order. After the first
// time the block must come back at the same place and size. False when it
// cannot be had. The caller then makes the drive roots.
bool set_up_node_pool(NodePool& pool);
void release_node_pool(NodePool& pool);

std::optional<uint16_t> take_free_node(NodePool& pool);
void free_node(NodePool& pool, uint16_t block);
// A block with its link word cleared.
std::optional<uint16_t> alloc_tree_node(NodePool& pool);
// Bytes 2 to 31 of one block into another.
void copy_block_body(NodePool& pool, uint16_t from, uint16_t to);

}  // namespace vxr::zip
