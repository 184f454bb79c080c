// EBCDIC text as PC characters: the engine's one translation table, which
// the readers of EBCDIC documents share.
#pragma once
#include <array>
#include <cstdint>

namespace vxr::conv {

// The PC character (code page 437) of each EBCDIC byte; FFh where the PC
// set has none. Bytes below 40h are controls and stand for themselves.
extern const std::array<uint8_t, 256> EBCDIC_TO_PC;
inline constexpr uint8_t EBCDIC_NO_CHARACTER = 0xFF;

// The second argument is the table's number; the engine has one.
inline int translateEbcdic(uint8_t byte, int /*table*/ = 1) { return EBCDIC_TO_PC[byte]; }

}  // namespace vxr::conv
