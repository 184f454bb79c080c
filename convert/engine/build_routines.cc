/*
 * Small text and byte helpers that keep no state between calls. The parsers stop at the first
 * character that is not a digit and report how many they took, while the formatters write into a
 * buffer whose size the caller must guarantee.
 */
#include "convert/engine/build_routines.h"

#include <algorithm>

namespace vxr::conv {

namespace {
constexpr char HEX[] = "0123456789ABCDEF";

// The -1 for a character that is no hex digit is what ends the loop in parseHexText.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

int drainByteSource(const ByteSource& source) {
  while (source() >= 0) {
  }
  return 0;
}

int parseDecimalText(std::string_view text, int32_t& value) {
  uint32_t v = 0;
  int n = 0;
  // Takes no sign and wraps modulo 2^32: "12ab" gives 12 and returns 2, "4294967297" gives 1 and
  // returns 10. Without a leading digit both are 0.
  for (; static_cast<size_t>(n) < text.size() && text[n] >= '0' && text[n] <= '9'; ++n) v = v * 10 + (text[n] - '0');
  value = static_cast<int32_t>(v);
  return n;
}

int parseHexText(std::string_view text, uint32_t& value) {
  uint32_t v = 0;
  int n = 0;
  // Beyond eight digits only the last eight remain: "123456789" gives 23456789h and returns 9.
  for (int d; static_cast<size_t>(n) < text.size() && (d = hexValue(text[n])) >= 0; ++n) v = v * 16 + static_cast<uint32_t>(d);
  value = v;
  return n;
}

std::string formatLongDecimal(int32_t value) {
  // The magnitude in 64 bits: the most negative value has no 32-bit one.
  const int64_t v = value;
  return (v < 0 ? "-" : "") + std::to_string(v < 0 ? -v : v);
}

int formatDecimalDigits(uint16_t value, char* out) {
  const std::string digits = std::to_string(value);
  std::copy(digits.begin(), digits.end(), out);
  return static_cast<int>(digits.size());
}

int formatDecimalString(uint16_t value, char* out) {
  const int n = formatDecimalDigits(value, out);
  out[n] = '\0';
  return n;
}

void formatHexPair(uint8_t byte, char* out) {
  out[0] = HEX[byte >> 4];
  out[1] = HEX[byte & 15];
}

size_t copyStringLimited(char* out, size_t size, std::string_view text) {
  // With no room even for the NUL, out is left untouched. Otherwise size 4 and "abcdef" store
  // "abc" and return 3.
  if (size == 0) return 0;
  const size_t n = std::min(size - 1, text.size());
  std::copy_n(text.begin(), n, out);
  out[n] = '\0';
  return n;
}

long findChar(std::string_view text, char c) {
  const size_t at = text.find(c);
  return at == std::string_view::npos ? -1 : static_cast<long>(at);
}

uint8_t translateByte(std::span<const uint8_t> first, std::span<const uint8_t> second, int selector, uint8_t byte) {
  // The sum is a size_t, so it cannot wrap at a byte's limit: FFh with selector 1 reads entry 257.
  const size_t at = selector == 1 ? size_t{2} + byte : byte;
  const std::span<const uint8_t> table = selector == 1 ? first : second;
  return at < table.size() ? table[at] : byte;
}

}  // namespace vxr::conv
