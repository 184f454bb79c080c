/*
 * Runs a pool of 32-byte blocks inside one DOS memory block, with the free blocks chained through
 * their own link words. Set-up takes the memory and builds the chain, take and free work at its
 * head, and release hands the memory back but keeps the first segment and size, against which the
 * next set-up checks.
 */
#include "zip/manager/node_pool.h"

namespace vxr::zip {

bool set_up_node_pool(NodePool& pool) {
  // Asking for everything fails and reports the largest block.
  dos::Result<uint16_t> probe = pool.dos.allocate(0xFFFF);
  uint16_t size = 0;
  if (probe.ok()) {
    // Never on our DOS, which keeps no 1 MiB block; give it back.
    pool.dos.free_block(probe.value);
    return false;
  }
  // Rounded down to whole two-paragraph blocks: 7BFFh becomes 7BFEh.
  size = uint16_t(probe.value & ~1u);
  if (size < POOL_MIN_PARAS) return false;
  dos::Result<uint16_t> block = pool.dos.allocate(size);
  if (!block.ok()) return false;
  if (pool.first_segment == 0) {
    pool.first_segment = block.value;
    pool.first_size = size;
  } else if (block.value != pool.first_segment || size != pool.first_size) {
    // The tree would no longer be where its segments say.
    pool.dos.free_block(block.value);
    return false;
  }
  pool.block_segment = block.value;
  pool.block_size = size;
  // Cannot wrap: the smallest size, 600h, leaves 200h paragraphs, or 256 blocks.
  uint16_t paras = uint16_t(size - POOL_KEPT_PARAS);
  if (paras < pool.pool_paras) pool.pool_paras = paras;
  pool.total_blocks = uint16_t(pool.pool_paras / POOL_BLOCK_PARAS);
  uint32_t start = mem::linear(pool.block_segment, 0);
  for (uint32_t i = 0; i < uint32_t(pool.total_blocks) * 32; ++i) pool.arena.wr8(start + i, 0);
  for (uint16_t k = 0; k < pool.total_blocks; ++k)
    pool.set_word(pool.block_at(k), PB_LINK, k + 1 < pool.total_blocks ? pool.block_at(uint16_t(k + 1)) : 0);
  pool.free_head = pool.total_blocks ? pool.block_at(0) : 0;
  pool.free_count = pool.total_blocks;
  pool.state = PoolState::FULL;
  return true;
}

void release_node_pool(NodePool& pool) {
  if (pool.state == PoolState::NONE) return;
  pool.dos.free_block(pool.block_segment);
  pool.state = PoolState::NONE;
  pool.free_head = pool.free_count = pool.total_blocks = 0;
}

std::optional<uint16_t> take_free_node(NodePool& pool) {
  if (pool.free_count == 0 || pool.free_head == 0) return std::nullopt;
  uint16_t block = pool.free_head;
  pool.free_head = pool.word(block, PB_LINK);
  --pool.free_count;
  return block;
}

// The block goes to the head, so it is the next one taken. It must not be free already, or the
// chain would loop.
void free_node(NodePool& pool, uint16_t block) {
  pool.set_word(block, PB_LINK, pool.free_head);
  pool.set_byte(block, PB_MARK, MARK_FREE);
  pool.free_head = block;
  ++pool.free_count;
}

// The link shares offset 06h with a file record's AF_NEXT, so a stale one would read as a next
// file. The other bytes are left as they were.
std::optional<uint16_t> alloc_tree_node(NodePool& pool) {
  std::optional<uint16_t> b = take_free_node(pool);
  if (b) pool.set_word(*b, PB_LINK, 0);
  return b;
}

// Word 0 stays behind because it is a window list slot, which belongs to the block's position and
// not to the record in it.
void copy_block_body(NodePool& pool, uint16_t from, uint16_t to) {
  for (uint16_t off = 2; off < 32; ++off) pool.set_byte(to, off, pool.byte(from, off));
}

}  // namespace vxr::zip
