// Enable word-processor documents (1.0 to 2.15): a 56-byte header, then
// items. An item whose second byte is FFh is a typed record (type, FFh,
// count), any other is a text line (length, bytes). Lines carry escapes
// for attributes and print modes (F8h), repeated characters (F4h) and blank
// runs (F5h); typed records carry rulers, running heads and feet,
// footnotes, hidden text and page controls.
//
// What the format leaves to the reader, as this one fixes it:
// - The count byte after a record's FFh is the number of bytes that follow
//   it in the record. Records of types 0 and 4 are followed at once by a
//   text line of that many bytes; other types without bit 80h, 08h or 01h
//   only set the line type, and their count bytes are skipped.
// - A record with bit 80h, 08h or 01h in its type is laid out as d, d + 10
//   data bytes, a kind byte and bytes of that kind. The lines of a running
//   head or foot, a footnote or a title page follow the record, each as a
//   length, a line type and its bytes, up to C0h FFh.
// - The print modes give the pitch: 02h 17 characters an inch, 01h 12, 08h
//   5, none 10. The second form of a running foot (after "%ALT") has kind 8,
//   as a head's second form has 5.
// - The bit-7 attribute (02h of the attribute word) prints as a double
//   underline, as in the Framework reader.
#pragma once
#include "convert/engine/engine.h"

namespace vxr::conv::other {

inline constexpr int ENABLE_SOURCE_FORMAT = 28;

// The converter's entry (vxr_v_en).
int convertEnable(Engine& eng, int argc, char** argv);

}  // namespace vxr::conv::other
