// Inputs, sinks, traces and the zlib check shared by the compressor's tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "zip/deflate/deflate.h"

namespace vxr::deflate::test {

using Bytes = std::vector<uint8_t>;

// Hands out the bytes in reads of at most chunk bytes (0: as asked).
class MemoryInput : public DeflateInput {
 public:
  explicit MemoryInput(const Bytes& data, size_t chunk = 0) : data_(data), chunk_(chunk) {}
  long read(uint8_t* buf, size_t n) override;
  long fail_at = -1;  // offset at which read() returns FAIL_CODE
  static constexpr long FAIL_CODE = -77;

 private:
  const Bytes& data_;
  size_t chunk_;
  size_t pos_ = 0;
};

class VectorSink : public DeflateSink {
 public:
  int write(const uint8_t* data, size_t n) override;
  Bytes bytes;
  std::vector<size_t> pieces;
  long fail_after = -1;  // bytes accepted before write() returns FAIL_CODE
  static constexpr int FAIL_CODE = -88;
};

struct Token {
  uint64_t pos;
  unsigned len;  // 0: literal
  unsigned dist;
  bool operator==(const Token&) const = default;
};
struct SubBlock {
  uint32_t literals, matched, bytes;
};

class CollectTrace : public DeflateTrace {
 public:
  void token(uint64_t pos, unsigned len, unsigned dist) override { tokens.push_back({pos, len, dist}); }
  void sub_block(uint32_t l, uint32_t m, uint32_t b) override { subs.push_back({l, m, b}); }
  void block(const BlockInfo& info) override;
  std::vector<Token> tokens;
  std::vector<SubBlock> subs;
  std::vector<BlockInfo> blocks;
  std::vector<size_t> subs_before_block;  // sub-blocks traced when each block was written
  std::vector<size_t> tokens_before_block;
};

struct Compressed {
  DeflateResult result;
  Bytes stream;
};
Compressed compress(const Bytes& data, DeflateLevel level, bool text, DeflateTrace* trace = nullptr,
                    size_t chunk = 0);

// Raw inflate through zlib; false when the stream is not one complete,
// valid stream.
bool inflate_raw(const Bytes& stream, Bytes& out);

// Test data, all deterministic.
Bytes random_bytes(size_t n, uint32_t seed);
Bytes english_like(size_t n, uint32_t seed);    // words, spaces and lines
Bytes binary_like(size_t n, uint32_t seed);     // records, small integers, runs
Bytes repeated(size_t n, uint8_t b);
Bytes mixed(size_t n, uint32_t seed);           // changes kind every few KB
Bytes read_file(const std::string& path, size_t limit = SIZE_MAX);

const char* level_name(DeflateLevel level);
inline constexpr DeflateLevel ALL_LEVELS[] = {DeflateLevel::NORMAL, DeflateLevel::MAXIMUM,
                                              DeflateLevel::FAST, DeflateLevel::SUPER_FAST};

}  // namespace vxr::deflate::test
