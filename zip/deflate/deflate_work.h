// The compressor's working memory and the sliding window over the file.
//
// Positions are 32-bit numbers that grow through the file (and from one file
// to the next; the first file's first byte is POS_START, so 0 is never a
// position and reads as empty). The window is the
// range [base, end): base moves on by the level's step each time the parse
// passes the look-ahead limit, exactly as a 32 KB window would slide, while
// the bytes themselves sit in a larger buffer that is compacted only now and
// then. A link or bucket entry that points below base is gone.
#pragma once
#include <cstdint>

#include "zip/deflate/bit_output.h"
#include "zip/deflate/block_writer.h"
#include "zip/deflate/deflate.h"
#include "zip/deflate/deflate_tables.h"

namespace vxr::deflate {

inline constexpr uint32_t POS_START = 0x10000;
inline constexpr uint32_t WINDOW_BYTES = 32768 + MAX_MATCH;  // history + step + look-ahead
inline constexpr uint32_t BUFFER_BYTES = 1u << 18;
inline constexpr uint32_t BUFFER_SLACK = 64;                 // compares read a word past the data
inline constexpr uint32_t LINK_RING = 1u << 16;              // links, by position mod 65536
inline constexpr uint32_t RING_MASK = LINK_RING - 1;
inline constexpr uint32_t HASH_SIZE = 4096;
inline constexpr uint32_t FINE_HASH_SIZE = 1u << 18;
inline constexpr uint32_t BUCKETS = 8192;
// Positions are shifted down by REBASE_BY once the window passes REBASE_AT,
// so files of any size fit 32 bits. A test build lowers the threshold.
#ifndef VXR_DEFLATE_REBASE_AT
#define VXR_DEFLATE_REBASE_AT 0x80000000u
#endif
inline constexpr uint32_t REBASE_AT = VXR_DEFLATE_REBASE_AT;
inline constexpr uint32_t REBASE_BY = REBASE_AT / 2;
static_assert(REBASE_BY % LINK_RING == 0 && REBASE_BY >= 2 * POS_START, "rebasing keeps the link ring's order");

struct Window {
  DeflateInput* in = nullptr;
  uint8_t* buf = nullptr;
  uint32_t origin = 0;   // position of buf[0]
  uint32_t base = 0;     // first position still in the window
  uint32_t end = 0;      // end of the window's data
  uint32_t limit = 0;    // look-ahead limit: the parse slides before passing it
  uint32_t have = 0;     // end of the bytes read so far (read-ahead included)
  uint32_t step = 0;
  bool more = false;     // the file goes on past end
  bool input_done = false;
  int status = 0;
  uint64_t remaining = 0;   // bytes of the file not yet asked for
  uint64_t slid = 0;        // bytes that have left the window
  uint64_t bytes_read = 0;  // bytes read into the window so far
  uint64_t rebased = 0;     // total subtracted from positions
  uint32_t start = 0;       // position of the file's first byte

  const uint8_t* at(uint32_t pos) const { return buf + (pos - origin); }
  uint64_t file_offset(uint32_t pos) const { return pos + rebased - start; }
};

struct FineLink {
  uint16_t delta;    // back to the previous position of the same fine hash; 0 none
  uint16_t ordinal;  // among the positions of the same hash, counting on
};

struct DeflateWork {
  Window win;
  uint32_t head[HASH_SIZE];        // latest position of each hash
  uint16_t delta[LINK_RING];       // distance back to the previous position of the same hash; 0 none
  // The same chains split further by a finer hash, so a search skips the
  // candidates whose three bytes differ: each position's distance back to
  // the previous one of its fine hash, and its ordinal among the positions
  // of its hash, which tells how many links of the whole chain a skip
  // jumps over (the chain budget counts those).
  // Side by side, since a search reads both of a candidate.
  uint32_t fine_head[FINE_HASH_SIZE];
  FineLink fine[LINK_RING];
  uint16_t hash_count[HASH_SIZE];
  bool fine_heads_valid;           // fine_head holds positions, all before the window
  uint32_t inserted;               // next position whose hash goes in
  uint32_t buckets[BUCKETS][2];    // super fast: the two latest positions per bucket
  bool chains;                     // hash chains (else buckets)
  DeflateTrace* trace;
  BitOutput out;
  BlockWriter blocks;
  uint8_t buffer[BUFFER_BYTES + BUFFER_SLACK];
};

// Starts a file: clears the level's tables, reads the first window and
// inserts its hashes. Returns the input's code on failure.
int window_begin(DeflateWork& w, DeflateInput& in, uint64_t file_size, uint32_t step, bool chains);

// Slides the window by one step and reads on. pos is shifted with every other
// position when they are rebased.
int window_slide(DeflateWork& w, uint32_t& pos);

inline unsigned hash3(const uint8_t* s) {
  return ((unsigned(s[0]) << 8) + (unsigned(s[1]) << 4) + s[2]) & (HASH_SIZE - 1);
}

// hash3 and bits it drops (the first byte's high half, two of the second's):
// equal bytes give equal fine hashes, and equal fine hashes equal hashes.
inline unsigned fine_hash3(const uint8_t* s, unsigned hash) {
  return hash | (unsigned(s[0] >> 4) << 12) | (unsigned(s[1] >> 6) << 16);
}

}  // namespace vxr::deflate
