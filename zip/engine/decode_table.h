// Prefix-code decoding tables shared by Inflate and Explode: a first level
// indexed by the next `root_bits` input bits, and second-level tables behind
// the entries of longer codes.
//
// An entry is a 32-bit word: value (bits 16-31), tag (bits 8-15), and the
// number of bits the entry consumes (bits 0-7).
#pragma once
#include <cstddef>
#include <cstdint>

namespace vxr::zip {

// Tag bits. The low four bits carry the count of extra bits that follow the
// code (Deflate lengths and distances) or, in a SUB entry, the index width
// of the second-level table.
inline constexpr uint32_t TAG_LITERAL = 0x10;
inline constexpr uint32_t TAG_END = 0x20;   // end of block
inline constexpr uint32_t TAG_BAD = 0x40;   // no code has these bits
inline constexpr uint32_t TAG_SUB = 0x80;   // value = index of the second-level table

inline constexpr uint32_t make_entry(uint32_t value, uint32_t tag, uint32_t nbits) {
  return (value << 16) | (tag << 8) | nbits;
}
inline constexpr uint32_t entry_value(uint32_t e) { return e >> 16; }
inline constexpr uint32_t entry_tag(uint32_t e) { return (e >> 8) & 0xFF; }
inline constexpr uint32_t entry_bits(uint32_t e) { return e & 0xFF; }
inline constexpr uint32_t entry_extra(uint32_t e) { return (e >> 8) & 0x0F; }

// Reverses the low n bits of v.
inline uint32_t reverse_bits(uint32_t v, unsigned n) {
  uint32_t r = 0;
  for (unsigned i = 0; i < n; ++i, v >>= 1) r = (r << 1) | (v & 1);
  return r;
}

// Fills `table` (room for `capacity` entries) for n symbols with code lengths
// `lengths` (0 = no code) and codes `codes` already bit-reversed into input
// order. `payload[s]` is symbol s's entry without its bit count. The codes
// must form a prefix code (the caller checks). Unused bit patterns decode to
// TAG_BAD. Returns false when the second-level tables do not fit.
bool build_decode_table(uint32_t* table, size_t capacity, unsigned root_bits,
                        const uint8_t* lengths, const uint16_t* codes, const uint32_t* payload,
                        unsigned n);

// Looks up one code with at least max-code-length bits available in `bits`;
// returns the final entry, whose bit count is what the code takes beyond the
// `*consumed` bits already taken by a first-level SUB entry.
inline uint32_t lookup_entry(const uint32_t* table, unsigned root_bits, uint64_t bits,
                             unsigned* consumed) {
  uint32_t e = table[bits & ((1u << root_bits) - 1)];
  if (e & (TAG_SUB << 8)) {
    bits >>= root_bits;
    *consumed = root_bits;
    e = table[entry_value(e) + (bits & ((1u << entry_extra(e)) - 1))];
  } else {
    *consumed = 0;
  }
  return e;
}

}  // namespace vxr::zip
