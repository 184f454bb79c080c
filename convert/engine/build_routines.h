// The routines only some build lines carry, one place for all of them: a
// reader of such a line uses them from here (the lines that carry each one
// are named beside it). Readers that need another one add it here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "convert/engine/embedded_objects.h"

namespace vxr::conv {

// vxr_vwfw: calls the source until it returns -1 (data that is not converted).
int drainByteSource(const ByteSource& source);

// vxr_v_ws, vxr_voff, vxr_v_mm: the decimal digits at the start of the text
// into the value; the number of characters read.
int parseDecimalText(std::string_view text, int32_t& value);
// vxr_v_ws: hexadecimal digits (either case) at the start of the text into
// the value; the number of digits.
int parseHexText(std::string_view text, uint32_t& value);
// vxr_v_ws: a signed 32-bit number as decimal text, "-" before a negative one.
std::string formatLongDecimal(int32_t value);
// vxr_v_ws, vxr_vwp4: 1 to 5 digits and a NUL into out (6 bytes); the digit count.
int formatDecimalString(uint16_t value, char* out);
// vxr_vwp4, vxr_vpfs, vxr_voff, vxr_v_mm, vxr_vibm: the same without the NUL.
int formatDecimalDigits(uint16_t value, char* out);
// The same builds: two upper-case hexadecimal digits into out.
void formatHexPair(uint8_t byte, char* out);
// vxr_vpfs, vxr_vibm: at most size - 1 characters and a NUL; the count copied.
size_t copyStringLimited(char* out, size_t size, std::string_view text);
// vxr_vpfs, vxr_vibm: where the character first stands in the text, or -1.
long findChar(std::string_view text, char c);
// vxr_vfft: a byte through one of the reader's two tables; selector 1 takes
// the first from its third entry on, any other the second. A table too
// short for the byte leaves it as it is.
uint8_t translateByte(std::span<const uint8_t> first, std::span<const uint8_t> second, int selector, uint8_t byte);

}  // namespace vxr::conv
