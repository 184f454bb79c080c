// LMBCS, the character set of Lotus Manuscript text: a character of group 1
// or 2 is the group byte (01h or 02h) and the character byte; a byte from
// 80h up stands alone as a character of group 0. Only the way to the PC
// character set is needed.
#pragma once
#include <cstdint>

#include "convert/engine/code_registry.h"
#include "convert/engine/idf_write.h"

namespace vxr::conv::other {

inline constexpr int LMBCS_TO_PC = 0;

// Replaces the character of a (group, character) pair by its code page 437
// character and returns 0; -1 (the character left as it was) for another
// direction, a group other than 0, 1 or 2, or a character not in the
// group's table.
int lmbcsToPc(int direction, uint8_t& group, uint8_t& character);

// The number of pairs in the table of a group (0 and 1 share one).
int lmbcsPairCount(uint8_t group);

// A character as the reader writes it: a mapped character from 80h up as
// the extended-character code; otherwise the control-character code with
// the byte (mapped or not), which the output pass shows as that character.
template <ByteWriter Out>
void writeLmbcsChar(Out& out, uint8_t group, uint8_t character) {
  const bool mapped = lmbcsToPc(LMBCS_TO_PC, group, character) == 0;
  if (mapped && character >= 0x80) {
    beginCode(out, Code::EXTENDED_CHAR);
    writeHexByteParam(out, character);
  } else {
    beginCode(out, Code::CONTROL_CHAR);
    writeHexByte(out, character, 0);
  }
  endCode(out);
}

}  // namespace vxr::conv::other
