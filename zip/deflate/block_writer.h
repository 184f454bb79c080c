// Tokens into sub-blocks and sub-blocks into blocks: the token buffer's size
// in its packed form decides where a sub-block ends, up to five sub-blocks
// make a block, and each block is written as the cheapest of the forms its
// statistics allow.
#pragma once
#include <cstdint>

#include "zip/deflate/bit_output.h"
#include "zip/deflate/deflate.h"
#include "zip/deflate/deflate_tables.h"

namespace vxr::deflate {

class BlockWriter {
 public:
  // In the packed token buffer a literal takes 1 byte, a match 3, and every
  // group of 16 tokens a 2-byte flag word in front.
  static constexpr uint32_t SUB_BLOCK_BYTES = 4071;
  static constexpr unsigned STORE_SUB_BLOCKS = 5;
  static constexpr unsigned MAX_TOKENS = STORE_SUB_BLOCKS * SUB_BLOCK_BYTES;

  // bytes_read: the count of bytes read from the file, kept by the window.
  void begin(DeflateLevel level, bool text, uint64_t file_size, BitOutput* out,
             const uint64_t* bytes_read, DeflateTrace* trace);

  // Both return true when the token buffer has become a full sub-block; the
  // caller then calls end_sub_block with the window pointer just past the
  // bytes the tokens cover.
  bool add_literal(uint8_t b) {
    tokens_[ntok_++] = b;
    sub_lit_++;
    return count_token(1);
  }
  bool add_match(unsigned len, unsigned dist) {
    tokens_[ntok_++] = MATCH_BIT | (len - MIN_MATCH) | ((dist - 1) << 8);
    sub_matched_ += len;
    sub_matches_++;
    return count_token(3);
  }
  void end_sub_block(const uint8_t* data_end);
  // Ends the file: the last block, with BFINAL set.
  void finish(const uint8_t* data_end);

  uint32_t three_byte_limit() const { return three_limit_; }

 private:
  static constexpr uint32_t MATCH_BIT = 0x80000000u;

  struct Counts {
    uint32_t literals = 0, matched = 0, matches = 0;
  };

  bool count_token(uint32_t size) {
    if (group_ == 0) sub_bytes_ += 2;
    group_ = (group_ + 1) & 15;
    sub_bytes_ += size;
    return sub_bytes_ >= SUB_BLOCK_BYTES;
  }
  void close_sub_block();
  void emit_block(uint32_t ntok, const Counts& c, unsigned subs, bool final, bool split,
                  const uint8_t* data_end);
  void write_stored(const uint8_t* data, uint32_t n, bool final);
  void write_tokens(uint32_t ntok, const uint8_t* lit_len, const uint16_t* lit_code,
                    const uint8_t* dist_len, const uint16_t* dist_code);
  void update_limit();

  DeflateLevel level_ = DeflateLevel::NORMAL;
  bool text_ = false;
  BitOutput* out_ = nullptr;
  const uint64_t* bytes_read_ = nullptr;
  DeflateTrace* trace_ = nullptr;
  uint32_t three_limit_ = 0;

  uint32_t ntok_ = 0;        // tokens in the store and the token buffer
  uint32_t sub_start_ = 0;   // first token of the token buffer
  uint32_t sub_bytes_ = 0;   // packed size of the token buffer
  unsigned group_ = 0;       // tokens in the current group of 16
  uint32_t sub_lit_ = 0, sub_matched_ = 0, sub_matches_ = 0;
  Counts store_;             // the token store's sub-blocks
  unsigned store_subs_ = 0;
  uint32_t prev_lit_ = 0, prev_matched_ = 0;  // the store's last sub-block

  uint32_t tokens_[MAX_TOKENS + 8];
};

}  // namespace vxr::deflate
