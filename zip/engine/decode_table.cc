/*
 * Lays a set of prefix codes out as flat lookup tables in one array supplied by the caller. One
 * pass writes the codes that fit the first level; if longer ones remain, a second pass measures
 * how wide each shared slot's second-level table must be, and a third appends those tables behind
 * the first level and fills them. lookup_entry then resolves a code in one or two reads.
 */
#include "zip/engine/decode_table.h"

namespace vxr::zip {

bool build_decode_table(uint32_t* table, size_t capacity, unsigned root_bits,
                        const uint8_t* lengths, const uint16_t* codes, const uint32_t* payload,
                        unsigned n) {
  const uint32_t root_size = 1u << root_bits;
  const uint32_t root_mask = root_size - 1;
  if (capacity < root_size) return false;
  for (uint32_t i = 0; i < root_size; ++i) table[i] = make_entry(0, TAG_BAD, root_bits);

  // Short codes fill every first-level slot whose low bits are the code.
  bool any_long = false;
  for (unsigned s = 0; s < n; ++s) {
    unsigned len = lengths[s];
    if (len == 0) continue;
    if (len > root_bits) {
      any_long = true;
      continue;
    }
    uint32_t e = payload[s] | len;
    // The code sits in the low bits, so the bits above it belong to whatever follows and must not
    // matter: with root_bits 3, the 2-bit code 01 fills slots 1 and 5.
    for (uint32_t i = codes[s]; i < root_size; i += 1u << len) table[i] = e;
  }
  if (!any_long) return true;

  // Long codes: one second-level table per first-level slot, as wide as the
  // longest code that shares the slot's bits.
  uint8_t widest[1u << 12] = {};
  if (root_bits > 12) return false;
  for (unsigned s = 0; s < n; ++s) {
    unsigned len = lengths[s];
    if (len <= root_bits) continue;
    uint32_t slot = codes[s] & root_mask;
    if (len - root_bits > widest[slot]) widest[slot] = uint8_t(len - root_bits);
  }
  size_t next = root_size;
  for (unsigned s = 0; s < n; ++s) {
    unsigned len = lengths[s];
    if (len <= root_bits) continue;
    uint32_t slot = codes[s] & root_mask;
    uint32_t sub = table[slot];
    if (!(entry_tag(sub) & TAG_SUB)) {
      unsigned width = widest[slot];
      size_t sub_size = size_t(1) << width;
      // The start index must fit the 16-bit value field of the SUB entry.
      if (next + sub_size > capacity || next > 0xFFFF) return false;
      sub = make_entry(uint32_t(next), TAG_SUB | width, root_bits);
      table[slot] = sub;
      for (size_t i = 0; i < sub_size; ++i) table[next + i] = make_entry(0, TAG_BAD, width);
      next += sub_size;
    }
    unsigned width = entry_extra(sub);
    uint32_t base = entry_value(sub);
    unsigned rest = len - root_bits;
    uint32_t e = payload[s] | rest;
    // Only the bits past the first level index here: with 11 root bits and width 2, a 12-bit code
    // has rest 1 and fills two of the four entries.
    for (uint32_t i = uint32_t(codes[s]) >> root_bits; i < (1u << width); i += 1u << rest)
      table[base + i] = e;
  }
  return true;
}

}  // namespace vxr::zip
