// The Q&A Write reader (Q&A Write 1.0, the word processor of Q&A 3.0 and
// 4.0): the entry of vxr_v_qa.
//
// A document is a 38-byte header ("TB", then "WP" or "TX"), for "WP" a
// line table, the text, and a layout block at the offset the header gives.
// FFh starts a two-byte format code; commands stand between asterisks.
//
// What the file leaves open is fixed here as follows.
// - A line table entry (11 bytes): flags, the left indent (word), the right
//   indent (word), the end of the line's text (32-bit), two kept bytes.
//   Indents are columns from the left margin, as tab stops are.
// - Line ends count from the end of the 38-byte header, the line table
//   included. A "TX" document's text runs to its layout block (or to the
//   end of the file when the block lies before it).
#pragma once
#include <cstdint>

#include "convert/engine/engine.h"

namespace vxr::conv::other {

// Source format number of the intermediate document.
inline constexpr uint16_t QA_SOURCE_FORMAT = 23;

int qaConvert(Engine& eng, int argc, char** argv);

}  // namespace vxr::conv::other
