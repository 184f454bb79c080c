// Length-limited Huffman codes, built the compressor's way so that equal
// frequencies always give equal codes.
#pragma once
#include <cstdint>

namespace vxr::deflate {

// Code lengths (at most limit bits) for n symbols (n <= 286) from their
// frequencies. A lone used symbol, or symbol 0 when none is used, gets
// length 1 (0 when its frequency is 0).
void build_lengths(const uint32_t* freq, unsigned n, unsigned limit, uint8_t* len);

// Canonical codes for the lengths, bit-reversed for sending.
void assign_codes(const uint8_t* len, unsigned n, uint16_t* code);

// One entry of a dynamic block's run-length coded length sequence: a length
// (0-15) sent plainly, or a repeat code (16-18) with its count.
struct LengthItem {
  uint8_t sym;
  uint8_t rep;
};
inline constexpr unsigned REP_PREV = 16, REP_ZERO_SHORT = 17, REP_ZERO_LONG = 18;

// Codes n lengths into items (at most n of them); returns how many.
unsigned run_length_code(const uint8_t* seq, unsigned n, LengthItem* items);

}  // namespace vxr::deflate
