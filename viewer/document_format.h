// Recognising a document's format from its first bytes: the fixed chain of
// detectors the formatted view runs before it picks a converter.
#pragma once

#include <cstdint>

namespace vxr::viewer {

// The most bytes the chain is given: the first min(window length, 4096).
constexpr int DETECT_BUFFER_MAX = 4096;

// Runs the chain over buffer[0..length) and returns the format code of the
// first detector that answers (0: not recognised); *version gets its
// version number (0 when the code is 0). Bytes past length read as NUL, so a
// detector never looks beyond what it was given; a length outside 0..4096 is
// taken as its nearest bound.
int detect_document_format(const uint8_t* buffer, int length, int* version);

// 0 when the first count bytes of a and b are equal (also for count 0), else -1.
int compare_bytes(const void* a, const void* b, int count);

// Collapses each run of blanks in a NUL-ended text to one blank, in place.
void collapse_blanks(char* text);

}  // namespace vxr::viewer
