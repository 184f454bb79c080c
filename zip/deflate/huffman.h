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

}  // namespace vxr::deflate
