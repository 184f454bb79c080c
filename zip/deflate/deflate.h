// The compressor's Deflate writer: four levels whose every decision (window,
// hash chains or buckets, match and lazy rules, sub-blocks, block types, code
// building) is fixed, so a file always compresses to the same bytes. The bit
// format is RFC 1951's.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

namespace vxr::deflate {

enum class DeflateLevel : uint8_t { NORMAL, MAXIMUM, FAST, SUPER_FAST };

// General purpose flag bits 1-2 of a member compressed at this level.
uint16_t level_flag_bits(DeflateLevel level);

// Where the file's bytes come from. read() fills up to n bytes and returns
// how many it gave (0 at the end of the file), or a negative code that ends
// the run and is handed back unchanged (a read error, a cancel).
class DeflateInput {
 public:
  virtual ~DeflateInput() = default;
  virtual long read(uint8_t* buf, size_t n) = 0;
};

// Where finished bytes go, 2048 at a time except the last piece. write()
// returns 0, or a negative code that ends the run and is handed back.
class DeflateSink {
 public:
  virtual ~DeflateSink() = default;
  virtual int write(const uint8_t* data, size_t n) = 0;
};

enum class BlockType : uint8_t { STORED = 0, FIXED = 1, DYNAMIC = 2 };

// What a trace sees of one block, after it has been written.
struct BlockInfo {
  BlockType type;
  bool final;
  bool early_split;          // emitted before a sub-block whose statistics differ
  uint32_t sub_blocks;       // sub-blocks in it (the last one may be partial)
  uint32_t literals;         // literal tokens
  uint32_t matched;          // bytes covered by matches
  uint32_t matches;          // match tokens
  uint32_t estimate;         // estimated dynamic size in bytes, 0 when none was made
  uint32_t three_byte_limit; // distance limit for 3-byte matches after this block
  uint64_t bytes_read;       // bytes read from the file when the block was written
  uint64_t bit_start;        // position of the block header in the stream, in bits
  uint64_t bit_end;
  // Dynamic blocks only: the code lengths sent.
  uint16_t hlit, hdist, hclen;
  uint8_t lit_lengths[286];
  uint8_t dist_lengths[30];
  uint8_t cl_lengths[19];
};

// Optional observer of the parse and the blocks, for tests and the tool.
class DeflateTrace {
 public:
  virtual ~DeflateTrace() = default;
  // pos counts from the file's first byte; len 0 is a literal.
  virtual void token(uint64_t pos, unsigned len, unsigned dist) = 0;
  virtual void sub_block(uint32_t literals, uint32_t matched, uint32_t bytes) = 0;
  virtual void block(const BlockInfo& info) = 0;
};

struct DeflateResult {
  int status = 0;           // 0, or the negative code from the input or the sink
  uint64_t compressed = 0;  // bytes written to the sink
  uint64_t consumed = 0;    // bytes taken from the input (at most the file size)
};

struct DeflateWork;

// One compressor's memory, taken once and used for every file of a run; its
// size does not depend on the files.
class Deflater {
 public:
  // nullptr when the memory cannot be had.
  static std::unique_ptr<Deflater> create();
  ~Deflater();
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  // Compresses file_size bytes (fewer when the input ends first) from in to
  // out as one complete raw Deflate stream. is_text is the caller's text check
  // of the file's first buffer; it steers the 3-byte distance limit and, at
  // the fast level, the chain length.
  DeflateResult deflate_file(DeflateLevel level, uint64_t file_size, bool is_text,
                             DeflateInput& in, DeflateSink& out, DeflateTrace* trace = nullptr);

 private:
  Deflater() = default;
  DeflateWork* work_ = nullptr;
};

// Size of each of the compressor's three I/O buffers given the memory still
// free after the chain table and the work area; 0 means out of memory.
uint32_t io_buffer_size(uint32_t free_bytes);

}  // namespace vxr::deflate
