/*
 * Runs the compressor wholly in memory for its tests. compress() feeds a byte vector through
 * MemoryInput, gathers the output in VectorSink and returns it with the result; inflate_raw() then
 * has zlib decode that stream, so a test can compare both ends. Input and sink can each be told to
 * fail at a chosen offset. The data generators draw from a small seeded generator, so adding or
 * reordering a draw changes the bytes a seed stands for.
 */
#include "zip/deflate/tests/test_support.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace vxr::deflate::test {

long MemoryInput::read(uint8_t* buf, size_t n) {
  if (chunk_ && n > chunk_) n = chunk_;
  // The whole request is refused when it would cross fail_at, after the chunk cut. With chunk 40
  // and fail_at 100, the reads at 0 and 40 succeed and the one at 80 fails, as 80 + 40 > 100.
  if (fail_at >= 0 && pos_ + n > size_t(fail_at)) return FAIL_CODE;
  size_t k = std::min(n, data_.size() - pos_);
  std::memcpy(buf, data_.data() + pos_, k);
  pos_ += k;
  return long(k);
}

int VectorSink::write(const uint8_t* data, size_t n) {
  // A refused write leaves nothing behind: bytes and pieces hold accepted writes only.
  if (fail_after >= 0 && bytes.size() + n > size_t(fail_after)) return FAIL_CODE;
  bytes.insert(bytes.end(), data, data + n);
  pieces.push_back(n);
  return 0;
}

void CollectTrace::block(const BlockInfo& info) {
  // The stored counts are running totals, so what was traced between two blocks is the range
  // between their neighbouring entries.
  blocks.push_back(info);
  subs_before_block.push_back(subs.size());
  tokens_before_block.push_back(tokens.size());
}

Compressed compress(const Bytes& data, DeflateLevel level, bool text, DeflateTrace* trace, size_t chunk) {
  auto d = Deflater::create();
  MemoryInput in(data, chunk);
  VectorSink sink;
  Compressed c;
  c.result = d->deflate_file(level, data.size(), text, in, sink, trace);
  // Moved out whatever the result says; after a failure the stream holds what the sink had
  // accepted.
  c.stream = std::move(sink.bytes);
  return c;
}

bool inflate_raw(const Bytes& stream, Bytes& out) {
  out.clear();
  z_stream z{};
  // Negative window bits select raw Deflate, with no zlib header or checksum, and a 32 KB window.
  if (inflateInit2(&z, -15) != Z_OK) return false;
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = uInt(stream.size());
  uint8_t buf[65536];
  int rc;
  do {
    z.next_out = buf;
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    out.insert(out.end(), buf, buf + (sizeof buf - z.avail_out));
  } while (rc == Z_OK);
  // Bytes left over after the end of the stream count as a failure.
  bool ok = rc == Z_STREAM_END && z.avail_in == 0;
  inflateEnd(&z);
  return ok;
}

namespace {
// A xorshift generator. A state of zero would stay zero, so the callers add a constant to the
// scaled seed, which keeps seed 0 usable.
struct Rng {
  uint32_t s;
  uint32_t next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
  uint32_t below(uint32_t n) { return next() % n; }
};
const char* const WORDS[] = {
    "the", "of", "and", "to", "in", "a", "is", "that", "for", "it", "as", "was", "with", "be",
    "by", "on", "not", "he", "this", "are", "or", "his", "from", "at", "which", "but", "have",
    "an", "had", "they", "you", "were", "their", "one", "all", "we", "can", "her", "has",
    "there", "been", "if", "more", "when", "will", "would", "who", "so", "no", "archive",
    "compress", "window", "member", "directory", "volume", "header", "record", "buffer",
    "block", "distance", "length", "literal", "table", "chain", "level", "maximum", "normal"};
}  // namespace

Bytes random_bytes(size_t n, uint32_t seed) {
  Rng r{seed * 2654435761u + 1};
  Bytes b(n);
  for (auto& x : b) x = uint8_t(r.next() >> 24);
  return b;
}

Bytes english_like(size_t n, uint32_t seed) {
  Rng r{seed * 2246822519u + 7};
  Bytes b;
  b.reserve(n + 32);
  size_t col = 0;
  while (b.size() < n) {
    // Zipf-like: low indexes far more often.
    unsigned i = r.below(std::size(WORDS));
    i = std::min<unsigned>(i, r.below(std::size(WORDS)));
    const char* w = WORDS[i];
    size_t len = std::strlen(w);
    if (r.below(19) == 0) {
      b.push_back(uint8_t('A' + r.below(26)));
      ++col;
    }
    b.insert(b.end(), w, w + len);
    col += len;
    // The limit is drawn anew after each word, so lines break once they pass 60 to 74 columns.
    if (col > 60 + r.below(15)) {
      b.push_back('\r');
      b.push_back('\n');
      col = 0;
    } else {
      b.push_back(r.below(11) == 0 ? ',' : ' ');
      ++col;
    }
  }
  // The last word may overshoot n, so the tail is cut here.
  b.resize(n);
  return b;
}

Bytes binary_like(size_t n, uint32_t seed) {
  Rng r{seed * 3266489917u + 3};
  Bytes b;
  b.reserve(n + 64);
  uint32_t counter = r.next() & 0xFFFF;
  while (b.size() < n) {
    switch (r.below(4)) {
      case 0:  // a record: counter, flags, a small value
        for (int k = 0; k < 4; ++k) b.push_back(uint8_t(counter >> (8 * k)));
        b.push_back(uint8_t(r.below(4)));
        b.push_back(0);
        b.push_back(uint8_t(r.below(40)));
        b.push_back(0);
        counter += 1 + r.below(3);
        break;
      case 1:  // a run
        b.insert(b.end(), 3 + r.below(40), uint8_t(r.below(3) ? 0 : 0xFF));
        break;
      case 2:  // noise
        for (unsigned k = 0, m = 1 + r.below(12); k < m; ++k) b.push_back(uint8_t(r.next() >> 24));
        break;
      default:  // a copy of something recent
        // Below 301 bytes nothing is added and the loop draws again; this keeps from inside the
        // buffer.
        if (b.size() > 300) {
          size_t from = b.size() - 1 - r.below(300);
          size_t len = 3 + r.below(30);
          // The source may run into bytes this loop has just added: at distance 1 it repeats the
          // last byte len times.
          for (size_t k = 0; k < len; ++k) b.push_back(b[from + k]);
        }
        break;
    }
  }
  b.resize(n);
  return b;
}

Bytes repeated(size_t n, uint8_t v) { return Bytes(n, v); }

Bytes mixed(size_t n, uint32_t seed) {
  Rng r{seed * 374761393u + 11};
  Bytes b;
  b.reserve(n);
  while (b.size() < n) {
    // Pieces run from 1024 to 13311 bytes, and a repeated one is a quarter of that.
    size_t piece = 1024 + r.below(12288);
    Bytes p;
    switch (r.below(4)) {
      case 0: p = english_like(piece, r.next()); break;
      case 1: p = binary_like(piece, r.next()); break;
      case 2: p = random_bytes(piece, r.next()); break;
      default: p = repeated(piece / 4, uint8_t(r.next())); break;
    }
    b.insert(b.end(), p.begin(), p.end());
  }
  b.resize(n);
  return b;
}

Bytes read_file(const std::string& path, size_t limit) {
  std::ifstream f(path, std::ios::binary);
  Bytes b;
  // A file that cannot be opened looks the same to the caller as an empty one.
  if (!f) return b;
  b.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  if (b.size() > limit) b.resize(limit);
  return b;
}

const char* level_name(DeflateLevel level) {
  switch (level) {
    case DeflateLevel::NORMAL: return "normal";
    case DeflateLevel::MAXIMUM: return "maximum";
    case DeflateLevel::FAST: return "fast";
    case DeflateLevel::SUPER_FAST: return "superfast";
  }
  return "?";
}

}  // namespace vxr::deflate::test
