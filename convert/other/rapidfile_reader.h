// RapidFile memos: a 4-byte signature (variant 16, 18 or 32), a settings
// record (page layout, paragraph format, tab bitmap, running head and foot,
// printer codes, field names), then the text: characters, control bytes and
// embedded records. Paragraphs hold no line ends, so the reader wraps lines
// at the memo's line width and aligns them by reading each line ahead.
//
// What the format leaves to the reader, as this one fixes it:
// - A record is its type byte, a 16-bit count, a byte, its kind, the type
//   again, then count data bytes; the settings record is followed by count + 6
//   bytes of which the last is 05h. Records 04h and 10h in the text end with
//   a 6-byte trailer; a field reference (12h) ends with a trailer of its own
//   that starts with 13h.
// - A word taken back at a wrap moves to the next line as the output it was
//   (codes, accented letters and all), not as input read again.
// - A line holds at least one character, so a line width of 0 cannot stop
//   the text.
#pragma once
#include "convert/engine/engine.h"

namespace vxr::conv::other {

inline constexpr int RAPIDFILE_SOURCE_FORMAT = 25;

// The converter's entry (vxr_vrap).
int convertRapidFile(Engine& eng, int argc, char** argv);

}  // namespace vxr::conv::other
