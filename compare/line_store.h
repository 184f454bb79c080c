// The line store: each file's lines as NUL-terminated strings in 16 KB "az
// blocks", 528 slots a block, strings packed from the bottom and a slot table
// growing down from the top. The block is kept in its byte layout because the
// block map shows its internals.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "compare/messages.h"

namespace vxr::compare {

inline constexpr uint16_t AZ_BLOCK_SIZE = 0x4000;
inline constexpr uint16_t AZ_BLOCK_PARAGRAPHS = 0x400;
inline constexpr uint16_t AZ_SLOTS = 528;
inline constexpr uint16_t AZ_MAX_STRING = 600;     // this long or longer is refused
inline constexpr uint16_t AZ_FIRST_ENTRY = 11;
inline constexpr uint16_t AZ_DELETED = 0xFFFF;
inline constexpr int MAX_AZ_BLOCKS = 32;           // per file
inline constexpr uint16_t MAX_FILE_LINES = 12345;

// Header words of a block.
inline constexpr uint16_t AZ_FREE_OFF = 0;
inline constexpr uint16_t AZ_SIZE_OFF = 2;
inline constexpr uint16_t AZ_SLOTS_OFF = 4;
inline constexpr uint16_t AZ_SLOT0_OFF = 6;
inline constexpr uint16_t AZ_MAXLEN_OFF = 8;
inline constexpr uint16_t AZ_EMPTY_OFF = 10;

// Where az blocks come from. Both files at their 32-block limit would not fit
// in conventional memory, so the store keeps its own pool: 63 blocks, each
// with a paragraph number of its own (0400h, 0800h, ... FC00h) that the block
// map shows as its segment.
inline constexpr int AZ_POOL_BLOCKS = 63;
inline constexpr uint16_t AZ_POOL_FIRST_SEGMENT = 0x0400;

class AzPool {
 public:
  explicit AzPool(int capacity = AZ_POOL_BLOCKS);
  // False when the pool is exhausted.
  bool allocate(uint16_t& segment, uint8_t*& memory);
  // False when the segment is not an allocated block.
  bool release(uint16_t segment);
  int free_blocks() const;
  int capacity() const { return int(used_.size()); }

 private:
  std::vector<std::unique_ptr<uint8_t[]>> memory_;
  std::vector<bool> used_;
};

struct BlockEntry {
  uint16_t segment = 0;
  uint16_t size = 0;
  uint16_t first_line = 0;
  uint16_t last_line = 0;
  uint8_t* memory = nullptr;
};

struct CompareFile {
  std::string path;
  uint16_t line_count = 0;
  uint16_t block_count = 0;
  BlockEntry blocks[MAX_AZ_BLOCKS];
};

uint16_t az_word(const uint8_t* block, uint16_t off);
uint16_t az_free_space(const uint8_t* block);
uint16_t az_slot_offset(const uint8_t* block, uint16_t slot);

Failure init_file_storage(AzPool& pool, BlockEntry& entry);
bool put_line(uint8_t* block, uint16_t slot, const char* text, size_t length);
void compact_block(uint8_t* block);
const char* get_line(const CompareFile& file, uint16_t n);
// Line n of the file when this block holds it (first <= n <= last).
const char* block_line(const BlockEntry& entry, uint16_t n);
// Gives every block of the file back to the pool; FREE_FAILED when one was
// not the pool's.
Failure release_file_storage(AzPool& pool, CompareFile& file);

}  // namespace vxr::compare
