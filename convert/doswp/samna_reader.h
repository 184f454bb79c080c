// The Samna Word IV and IV Plus reader: the entry of vxr_vsam.
//
// The layouts the reader fixes where the format's description leaves them
// open (the test kit's builder writes the same):
//   set-up record (types 3, 12): ruler count byte, the ruler entries, then
//     the 36-byte set-up block: 0 spacing (quarter lines), 1 pitch (eighths),
//     2 left and 3 right margin (columns), 4 top and 5 bottom margin (eighths
//     of an inch), 6-7 the set-up word (bit 5 justified, bits 0-1 widow
//     control), 8 the page-number style; the rest is kept only.
//   ruler entry: top, bottom, spacing, pitch, a length byte and that many
//     stop characters, one a column from the first ('L', 'R', 'N', 'T' or a
//     blank); an entry of length 0 is empty.
//   header and footer tables (types 8, 9): rows of 7 bytes: page word (0:
//     every page), kind byte (0 every page, 1 odd, 2 even), the position's
//     block word and offset word.
//   footnote table (type 7): rows of 7 bytes: the 3-byte reference, the
//     position's block word and offset word.
//   paragraph record (type 1): the paragraph header (14 bytes, 2 more when
//     byte 13 is not 0; byte 6 bit 2 centres the paragraph), the text's
//     length word and its bytes, then the run count word and the runs, each
//     an attribute word and a length word, covering the text in order.
#pragma once
#include <cstdint>

#include "convert/engine/engine.h"

namespace vxr::conv::doswp {

inline constexpr uint16_t SAMNA_SOURCE_FORMAT = 22;

int convertSamnaWord(Engine& eng, int argc, char** argv);

}  // namespace vxr::conv::doswp
