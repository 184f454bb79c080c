// Paradox tables made in memory for the tests: the header with its field
// list and names, then data blocks in a chain, and the value encodings.
#pragma once
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace vxr::dataview::test {

// A test fills it by chained calls of field and then record, and bytes lays out the file. The
// fields come first, because record pads each value to the sizes known at that moment. The members
// may be changed until bytes is called, which leaves the builder as it is.
struct PdxBuilder {
  struct Field {
    uint8_t code;
    int size;
    std::string name;
  };
  std::vector<Field> fields;
  std::vector<std::vector<uint8_t>> records;
  uint8_t version = 9;     // above 4: a header extension of 32 bytes
  uint8_t file_type = 2;   // unkeyed
  int block_kb = 2;
  int header_size = 2048;
  int per_block = 0;       // records a block holds; 0: as many as fit
  uint32_t encryption = 0;
  std::vector<int> chain;  // the blocks' order in the chain (block numbers from 1); empty: 1, 2, 3...

  PdxBuilder& field(uint8_t code, int size, const std::string& name) {
    fields.push_back({code, size, name});
    return *this;
  }
  int record_size() const {
    int n = 0;
    for (const Field& f : fields) n += f.size;
    return n;
  }
  PdxBuilder& record(const std::vector<std::vector<uint8_t>>& values) {
    std::vector<uint8_t> r;
    for (size_t i = 0; i < fields.size(); ++i) {
      std::vector<uint8_t> v = i < values.size() ? values[i] : std::vector<uint8_t>();
      // A missing value becomes zero bytes, which the decoders read as blank, and a value longer
      // than its field is cut, so each record is record_size() bytes long.
      v.resize(size_t(fields[i].size), 0);
      r.insert(r.end(), v.begin(), v.end());
    }
    records.push_back(r);
    return *this;
  }

  static std::vector<uint8_t> alpha(const std::string& s) { return {s.begin(), s.end()}; }
  static std::vector<uint8_t> number(double d) {
    uint8_t v[8];
    std::memcpy(v, &d, 8);
    // The top byte of the double is v[7] on a little-endian host. A negative number has all its
    // bits inverted, the others only get the sign bit set, so the bytes sort as the numbers do:
    // 1.5 gives BF F8 and six 00, -1.5 gives 40 07 and six FF.
    if (v[7] & 0x80)
      for (uint8_t& x : v) x = uint8_t(~x);
    else
      v[7] |= 0x80;
    return {v[7], v[6], v[5], v[4], v[3], v[2], v[1], v[0]};
  }
  static std::vector<uint8_t> short_int(int s) {
    // -5 is FFFB, and the flipped sign bit makes it 7F FB.
    uint16_t u = uint16_t(int16_t(s)) ^ 0x8000;
    return {uint8_t(u >> 8), uint8_t(u)};
  }
  static std::vector<uint8_t> date(long days) {
    uint32_t u = uint32_t(int32_t(days)) ^ 0x80000000u;
    return {uint8_t(u >> 24), uint8_t(u >> 16), uint8_t(u >> 8), uint8_t(u)};
  }

  static void put16(std::vector<uint8_t>& b, size_t at, unsigned v) {
    b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8);
  }
  static void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    put16(b, at, v & 0xFFFF), put16(b, at + 2, v >> 16);
  }

  std::vector<uint8_t> bytes() const {
    const int rs = record_size(), block = block_kb * 1024;
    // Each block starts with a head of 6 bytes: with 20-byte records a block of 2048 holds (2048 -
    // 6) / 20 = 102.
    const int fit = per_block ? per_block : (block - 6) / rs;
    const int blocks = records.empty() ? 0 : int((records.size() + size_t(fit) - 1) / size_t(fit));
    std::vector<int> order = chain;
    if (order.empty())
      for (int i = 1; i <= blocks; ++i) order.push_back(i);
    std::vector<uint8_t> b(size_t(header_size), 0);
    put16(b, 0, unsigned(rs));
    put16(b, 2, unsigned(header_size));
    b[4] = file_type;
    b[5] = uint8_t(block_kb);
    put32(b, 6, uint32_t(records.size()));
    put16(b, 10, unsigned(blocks + 1));
    put16(b, 12, unsigned(blocks));
    put16(b, 14, order.empty() ? 0u : unsigned(order.front()));
    put16(b, 16, order.empty() ? 0u : unsigned(order.back()));
    b[33] = uint8_t(fields.size());
    b[57] = version;
    size_t at = 88;
    if (version > 4) {
      put16(b, 86, 32);
      put32(b, 92, encryption);
      at = 120;
    } else {
      put32(b, 37, encryption);
    }
    for (const Field& f : fields) b[at++] = f.code, b[at++] = uint8_t(f.size);
    at += 4 * fields.size() + 83;
    for (const Field& f : fields) {
      std::memcpy(b.data() + at, f.name.data(), f.name.size());
      at += f.name.size() + 1;
    }
    b.resize(size_t(header_size) + size_t(blocks) * size_t(block), 0);
    for (size_t i = 0; i < order.size(); ++i) {
      const size_t start = size_t(header_size) + size_t(order[i] - 1) * size_t(block);
      put16(b, start, i + 1 < order.size() ? unsigned(order[i + 1]) : 0u);
      put16(b, start + 2, i > 0 ? unsigned(order[i - 1]) : 0u);
      // Records are dealt out by position in the chain, not by block number: with the chain 3, 1,
      // 2 the first records land in block 3. The chain must name each block once, and then only
      // its last block may be partly filled.
      const size_t first = i * size_t(fit), n = std::min(size_t(fit), records.size() - first);
      // The head keeps the offset of the last record, not a count: 102 records of 20 bytes store
      // 101 * 20 = 2020.
      put16(b, start + 4, unsigned(int(n - 1) * rs));
      for (size_t k = 0; k < n; ++k)
        std::memcpy(b.data() + start + 6 + k * size_t(rs), records[first + k].data(), size_t(rs));
    }
    return b;
  }
};

}  // namespace vxr::dataview::test
